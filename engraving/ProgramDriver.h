#pragma once
// The make-code run of the NC settings panel: the whole engraving program
// (header, main pass, outline pass, footer) and the two files it writes.
#include "raster/DesignState.h"
#include "engraving/NcSettings.h"
#include "engraving/TraceEngine.h"

#include <functional>

namespace velisto::engraving {

// File names in the Downloads folder.
inline const QString kProgramFileName = QStringLiteral("tyokokudata.nc");
inline const QString kSetupFileName = QStringLiteral("inzaiset.nc");

// Machine set-up lines of "inzaiset.nc".
const QStringList &setupLines();

// Button72's two captions; the caption chooses the mode of the run.
inline const QString kMakeCaption = QStringLiteral("コード作成");
inline const QString kSaveCaption = QStringLiteral("コード保存");
enum class RunMode { MakeAndEngrave, SaveOnly };
RunMode modeForCaption(const QString &caption);

// Empties Nccode and fills it with the whole program: "S", "F", "G0 Z1", "M3",
// the main pass, the outline pass, "G0 Z1", "G0 X0Y0", "M5". Builds the carve
// map first. A design without a frame is engraved with the enlarged diameter
// (its text is returned through passDiameterText when given). The settings
// are not changed: the diameter the user typed stays as it was.
void buildProgram(DesignState &s, const NcSettings &settings, NcMemos &memos,
                  QString *passDiameterText = nullptr);

struct RunOutcome {
    QString edit3;             // what Edit3 shows after the run: the user's text
    QString passDiameter;      // the diameter text the passes read (enlarged without a frame)
    bool showEngraver = false; // make-and-engrave: switch to the engraver window
    QString inzaiSize;         // the engraver window's display size (the user's diameter)
    QString programPath;       // the written "tyokokudata.nc"
    QString setupPath;         // the written "inzaiset.nc" ("" when not written)
};

// The design's size as the diameter's refusal names it: "15mm", "角21mm".
QString designSizeText(const DesignState &s);

// The run (Button72Click): checks the blank diameter before anything else
// and then runs `accepted` (the panel closes there); builds the program into
// memos.Nccode, writes "tyokokudata.nc" and shows "NCCode:" + path; in the
// save-only mode also writes "inzaiset.nc" when it is absent (Nccode then
// holds its four lines) and shows "inzaiset:" + path. Errors are thrown as
// VelistoError.
RunOutcome Button72Click(DesignState &s, const NcSettings &settings, RunMode mode, NcMemos &memos,
                         const std::function<void()> &accepted = {});

} // namespace velisto::engraving
