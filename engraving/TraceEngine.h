#pragma once
// The trace engine both passes share: the remaining and target maps, the
// start scan over 5 x 5 tiles, the step tests, the merging of steps into runs
// and runs into "G01" lines, the closing line, the return path and the retract.
#include "engraving/NcGeometry.h"
#include "platform/LineText.h"

#include <QStringList>
#include <cstdint>
#include <vector>

namespace velisto::engraving {

// The editor's hidden memos: the engraving program and the last trace's return path.
struct NcMemos {
    LineText Nccode;
    LineText nccode3;
};

// The order of the step tests, the first that applies being taken. With
// P = (x, y), R the remaining map and T the target map:
//   forward X "XF": R(x + 1, y) = 1; backward X "XR": R(x - 1, y) = 1;
//   forward Y "YF": R(x, y + 1) = 1; backward Y "YR": R(x, y - 1) = 1;
//   jump right/left: over cut target pixels of the row (T 1, R 0) onto the
//     first uncut one behind at least one of them;
//   slide right/left: along cut target pixels of the row to the first with
//     an uncut pixel right below it;
//   shorter side (main pass): back X when the uncut run to the right is
//     longer than the one to the left and R(x - 1, y) = 1.
enum class StepOrder : std::uint8_t {
    // forward X, forward Y, backward X, backward Y, jump right, jump left,
    // slide right, slide left
    Outline,
    // shorter side, forward X, backward X, jump right, jump left, forward Y,
    // slide right, slide left, backward Y
    Main,
};

// The remaining and target maps of one pass in one map, row-major over the
// raster's W x H cells: 0 where there is no target pixel, kUncut for a target
// pixel still to cut (remaining 1, target 1), kCut for one cut (remaining 0,
// target 1). Only rows 1..H-2 and columns 1..W-2 can hold a target pixel, so
// every look-ahead from a pixel of that range stops inside the map.
class TraceMaps {
public:
    static constexpr std::uint8_t kUncut = 1, kCut = 2;

    TraceMaps(int W, int H);
    int width() const { return W_; }
    int height() const { return H_; }

    // Row y's cells; 16 bytes past either end of a row are readable (zeros
    // outside the map). Filled in rows 1..H-2, columns 1..W-2 only.
    std::uint8_t *row(int y) { return cells_.data() + at(0, y); }

private:
    // Room before the first row and after the last for whole 16-byte reads.
    static constexpr std::size_t kPad = 16;
    std::size_t at(int x, int y) const { return kPad + std::size_t(y) * W_ + x; }
    int W_, H_;
    std::vector<std::uint8_t> cells_;
};

struct PassStyle {
    QString traceComment;  // "(1honbori-1)" / "(3rinkaku-1)"
    QString returnComment; // "(2honbori-2)" / "(4rinkaku-2)"
    QString depth;         // the depth item text
    QString feed;          // the feed item text
    StepOrder order;
};

struct RoundTrip {
    bool on = false;    // CheckBox2
    QString feed;       // ComboBox10
};

// Rows (or columns) of tile index k (0..4) along a side: Round(side / 5 x k) + 1
// to min(Round(side / 5 x (k + 1)), side - 2).
struct TileSpan {
    int first, last;
};
TileSpan tileSpan(int side, int k);

// Runs the start scan over the tiles in serpentine order, one trace per
// uncut target pixel met, appending the traces to memos.Nccode and leaving the
// last trace's return path in memos.nccode3.
void runTraces(TraceMaps &maps, const Geometry &g, const PassStyle &style, const RoundTrip &roundTrip,
               NcMemos &memos);

} // namespace velisto::engraving
