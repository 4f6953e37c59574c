#include "CarveMap.h"

#include "Rounding.h"

#include <algorithm>

namespace velisto::engraving {

int planeWidth(const DesignState &s) { return std::clamp(s.width(), 0, kPlaneSide); }
int planeHeight(const DesignState &s) { return std::clamp(s.height(), 0, kPlaneSide); }

void tyokokudata(DesignState &s)
{
    const int W = planeWidth(s), H = planeHeight(s);
    const bool framed = s.BmpAryWaku.get(roundInt(s.width() / 2.0), 25) != 0;
    for (int x = 0; x < W; ++x) {
        const std::uint8_t *ink = s.BmpAry1.column(x);
        const std::uint8_t *frame = s.BmpAryWaku.column(x);
        const std::uint8_t *material = s.BmpAryInzai.column(x);
        std::uint8_t *carve = s.BmpAryHori.column(x);
        for (int y = 0; y < H; ++y) {
            bool remove = framed ? ink[y] != 1 : ink[y] == 1;
            if (material[y] == 0 || frame[y] == 1)
                remove = false;
            carve[y] = remove ? 1 : 0;
        }
    }
}

} // namespace velisto::engraving
