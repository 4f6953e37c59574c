#include "FormData.h"

#include <QStringDecoder>

namespace velisto::shopserver {

QByteArray formDecode(const QByteArray &encoded)
{
    QByteArray spaced = encoded;
    spaced.replace('+', ' ');
    return QByteArray::fromPercentEncoding(spaced);
}

QString decodeSubmittedText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder sjis("Shift_JIS");
    if (sjis.isValid()) {
        QString other = sjis.decode(bytes);
        if (!sjis.hasError())
            return other;
    }
    return text;
}

FormData FormData::parse(const QByteArray &encoded)
{
    FormData form;
    for (const QByteArray &piece : encoded.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        const QByteArray key = eq < 0 ? piece : piece.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : piece.mid(eq + 1);
        form.pairs_.append({formDecode(key), formDecode(value)});
    }
    return form;
}

bool FormData::contains(const QByteArray &key) const
{
    for (const auto &p : pairs_)
        if (p.first == key)
            return true;
    return false;
}

QByteArray FormData::bytes(const QByteArray &key) const
{
    for (const auto &p : pairs_)
        if (p.first == key)
            return p.second;
    return {};
}

QString FormData::text(const QByteArray &key) const { return decodeSubmittedText(bytes(key)); }

} // namespace velisto::shopserver
