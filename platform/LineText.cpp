/*
 * Builds a LineText from a list and reads it back as QStrings; the searches compare the line's
 * UTF-8 bytes against each stored line, so scanning makes no QString.
 */
#include "platform/LineText.h"

namespace velisto {

LineText::LineText(const QStringList &lines)
{
    for (const QString &l : lines)
        append(l);
}

QStringList LineText::lines() const { return mid(0); }

QStringList LineText::mid(qsizetype pos, qsizetype length) const
{
    // A negative length means up to the end, and the end is clamped to size: size 5, pos 3, length
    // 4 gives end 5.
    const qsizetype end = length < 0 ? size() : std::min(size(), pos + length);
    QStringList out;
    out.reserve(std::max<qsizetype>(end - pos, 0));
    for (qsizetype i = pos; i < end; ++i)
        out.append(at(i));
    return out;
}

qsizetype LineText::indexOf(const QString &line) const
{
    const QByteArray u = line.toUtf8();
    for (qsizetype i = 0; i < size(); ++i)
        if (view(i) == u)
            return i;
    return -1;
}

qsizetype LineText::lastIndexOf(const QString &line) const
{
    const QByteArray u = line.toUtf8();
    for (qsizetype i = size() - 1; i >= 0; --i)
        if (view(i) == u)
            return i;
    return -1;
}

} // namespace velisto
