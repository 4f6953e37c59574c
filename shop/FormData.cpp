/*
 * Parses urlencoded query strings and form bodies into ordered key and value pairs, decoding "+"
 * and well-formed %XX escapes in both the key and the value. Lookups return the first pair with a
 * matching key, and text values are decoded as UTF-8, or as Shift_JIS when the bytes are not valid
 * UTF-8.
 */
#include "shop/FormData.h"

#include <QStringDecoder>

namespace velisto::shopserver {

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

QByteArray formDecode(const QByteArray &encoded)
{
    // QByteArray::fromPercentEncoding reads any two characters after "%" as
    // hex digits ("%zz" would become a byte); here a malformed escape stays.
    QByteArray out;
    out.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0
                   && hexValue(encoded[i + 2]) >= 0) {
            // For example, "%2B" gives 2 × 16 + 11 = 43, which is "+", and the two digits are
            // skipped.
            out += char(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QString decodeSubmittedText(const QByteArray &bytes)
{
    // Stateless, so hasError below reports only on these bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder sjis("Shift_JIS");
    // The Shift_JIS codec may be unavailable, and then the UTF-8 result is kept.
    if (sjis.isValid()) {
        QString other = sjis.decode(bytes);
        if (!sjis.hasError())
            return other;
    }
    // When both decodings fail, the UTF-8 text is returned, with replacement characters where the
    // bytes were invalid.
    return text;
}

FormData FormData::parse(const QByteArray &encoded)
{
    FormData form;
    for (const QByteArray &piece : encoded.split('&')) {
        // Empty pieces, as in "a=1&&b=2" or a trailing "&", are skipped. A piece with no "="
        // becomes a key with an empty value.
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        const QByteArray key = eq < 0 ? piece : piece.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : piece.mid(eq + 1);
        // Duplicate keys are all kept in order, but the lookups below only ever see the first one.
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
