#pragma once
// The program's text of a coordinate, as a string.
#include "engraving/NcGeometry.h"

#include <QString>

namespace velisto::engraving::test {

inline QString writtenText(double v)
{
    char buf[32];
    const int n = writeCoordinate(v, buf);
    return QString::fromLatin1(buf, n);
}

} // namespace velisto::engraving::test
