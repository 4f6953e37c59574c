#include "net/HttpText.h"

namespace velisto::net {

QString returnedErrorText(const QString &who, int status)
{
    // The host is not a format: a "%1" in it stays as it is.
    return who + QStringLiteral("がエラーを返しました (HTTP %1)").arg(status);
}

QString bodyReason(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body);
    QString line;
    line.reserve(text.size());
    for (const QChar c : text)
        line += (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            ? QLatin1Char(' ')
            : c;
    line = line.simplified();
    if (line.size() > kReasonLength) {
        line.truncate(kReasonLength - 1);
        // A character outside the basic plane is not cut in half.
        if (line.back().isHighSurrogate())
            line.chop(1);
        line += QChar(0x2026);
    }
    return line;
}

} // namespace velisto::net
