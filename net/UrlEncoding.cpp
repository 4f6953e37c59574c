#include "net/UrlEncoding.h"

namespace velisto::net {

namespace {
bool keptAsIs(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!': case '$': case '\'': case '(': case ')': case '*':
    case '-': case '.': case '@': case '_':
        return true;
    default:
        return false;
    }
}
} // namespace

QByteArray urlEncodeName(const QString &name)
{
    static const char hex[] = "0123456789ABCDEF";
    // A lone surrogate has no UTF-8 form; toUtf8 writes U+FFFD for it.
    const QByteArray utf8 = name.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (keptAsIs(c)) {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

} // namespace velisto::net
