/*
 * Words one status report from the machine's figures. The work offset is added only when it has
 * not been shown since the reset or differs from the offset last shown, which is then kept.
 */
#include "engraver/StatusReport.h"

#include "engraver/Grbl.h"

#include <algorithm>

namespace engraver {

std::string StatusReport::text(const MachineReport &r)
{
    std::string text = "<" + r.state + "|MPos:" + formatPoint(r.position.data()) + "|Bf:"
                       + std::to_string(r.freeBlocks) + "," + std::to_string(r.freeBytes)
                       + "|FS:" + formatNumber(r.feed, 0) + "," + formatNumber(r.spindle, 0);
    if (!wcoShown_ || !std::equal(r.offset, r.offset + 3, wcoShownOffset_)) {
        text += "|WCO:" + formatPoint(r.offset);
        std::copy(r.offset, r.offset + 3, wcoShownOffset_);
        wcoShown_ = true;
    }
    return text + ">";
}

} // namespace engraver
