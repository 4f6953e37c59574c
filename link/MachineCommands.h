#pragma once
// The lines the engraver window's commands send.
#include "platform/LineText.h"

#include <QString>

namespace velisto::link {

LineText homeCommand();
LineText bladeUpCommand();
// Raises the tool and stops the spindle: what ends a job stopped mid-cut.
LineText liftCommands();
// The mount: homing, the work origin from the fields as typed ("G92"), then
// the tool to the origin. The origin goes into "G92" as typed, so each field
// must be a plain non-negative number with '.'; throws VelistoError naming
// the first that is not.
LineText mountCommands(const QString &x, const QString &y, const QString &z);

} // namespace velisto::link
