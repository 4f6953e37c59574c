#include "engraving/CarveMap.h"

#include "raster/SealSizes.h"

#include <algorithm>

namespace velisto::engraving {

int planeWidth(const DesignState &s) { return std::clamp(s.width(), 0, kPlaneSide); }
int planeHeight(const DesignState &s) { return std::clamp(s.height(), 0, kPlaneSide); }

void tyokokudata(DesignState &s)
{
    const int W = planeWidth(s), H = planeHeight(s);
    const bool framed = seal::waku_hanbetsu(s);
    for (int y = 0; y < H; ++y) {
        const std::uint8_t *__restrict ink = s.BmpAry1.row(y);
        const std::uint8_t *__restrict frame = s.BmpAryWaku.row(y);
        const std::uint8_t *__restrict material = s.BmpAryInzai.row(y);
        std::uint8_t *__restrict carve = s.BmpAryHori.row(y);
        // Branch-free so the loop vectorises: remove where the ink test
        // holds, inside the blank and off the ring.
        const std::uint8_t inkWanted = framed ? 0 : 1;
        for (int x = 0; x < W; ++x)
            carve[x] = std::uint8_t((ink[x] == 1) == inkWanted) & std::uint8_t(material[x] != 0) &
                       std::uint8_t(frame[x] != 1);
    }
}

} // namespace velisto::engraving
