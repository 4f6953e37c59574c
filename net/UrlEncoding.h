#pragma once
#include <QByteArray>
#include <QString>

namespace velisto::net {

// The URL encoding of the names in the typeface request: A-Z a-z 0-9 and
// ! $ ' ( ) * - . @ _ stay, a space becomes "+", every other character
// becomes "%" and two upper-case hex digits for each byte of its UTF-8 form.
QByteArray urlEncodeName(const QString &name);

} // namespace velisto::net
