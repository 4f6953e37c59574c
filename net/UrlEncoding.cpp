/*
 * Percent-encodes text for one part of a URL: the text becomes UTF-8, and each byte is kept,
 * turned into "+" or written as %XX, as the character set says.
 */
#include "net/UrlEncoding.h"

#include <cstring>

namespace velisto::net {

namespace {
bool keptAsIs(unsigned char c, const UrlCharacterSet &set)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // The c != 0 test is needed because strchr finds the terminator when asked for 0. Bytes of
    // 0x80 and up, which means every byte of a multi-byte character, are never kept.
    return c != 0 && c < 0x80 && std::strchr(set.kept, c) != nullptr;
}
} // namespace

QByteArray urlEncode(const QString &text, const UrlCharacterSet &set)
{
    static const char hex[] = "0123456789ABCDEF";
    // A lone surrogate has no UTF-8 form; toUtf8 writes U+FFFD for it.
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // Each input byte yields at most three output bytes.
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (keptAsIs(c, set)) {
            out += char(c);
        } else if (c == ' ' && set.spaceAsPlus) {
            out += '+';
        } else {
            out += '%';
            // For example, "é" is C3 A9 in UTF-8 and becomes "%C3%A9".
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

} // namespace velisto::net
