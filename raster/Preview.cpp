#include "Preview.h"

#include "Bitmap.h"

namespace velisto {

void preview(DesignState &s, bool)
{
    setBitmapSize(s.bmp5, s.width(), s.height());
}

QStringList bmptostr(const DesignState &) { return {}; }

} // namespace velisto
