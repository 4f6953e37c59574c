#pragma once
#include <QByteArray>
#include <QString>

namespace velisto::net {

// Which characters of a URL part stay as they are: A-Z a-z 0-9 always, and
// the ASCII characters listed; a space becomes "+" or "%20". Every other
// character becomes "%" and two upper-case hex digits for each byte of its
// UTF-8 form.
struct UrlCharacterSet {
    const char *kept;
    bool spaceAsPlus;
};

// The names in the typeface request: ! $ ' ( ) * - . @ _ stay, a space is "+".
inline constexpr UrlCharacterSet kNameCharacters{"!$'()*-.@_", true};
// A value the program puts into a query of the shop (the material code): the
// unreserved characters - . _ ~ stay, so that no value adds a field or
// changes the path.
inline constexpr UrlCharacterSet kQueryValueCharacters{"-._~", false};

QByteArray urlEncode(const QString &text, const UrlCharacterSet &set);

inline QByteArray urlEncodeName(const QString &name) { return urlEncode(name, kNameCharacters); }
inline QString urlEncodeQueryValue(const QString &value)
{
    return QString::fromLatin1(urlEncode(value, kQueryValueCharacters));
}

} // namespace velisto::net
