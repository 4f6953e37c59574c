/*
 * Builds the whole engraving program into memos.Nccode and writes it to the Downloads folder.
 * Button72Click first checks the diameter, then calls `accepted`, then buildProgram. buildProgram
 * writes the header, builds the carve map, runs the main pass and then the outline pass on a copy
 * of the settings whose diameter may be enlarged, and writes the footer. In the save-only mode the
 * set-up file is written only when absent, and its lines then replace Nccode.
 */
#include "engraving/ProgramDriver.h"

#include "engraving/CarveMap.h"
#include "engraving/Passes.h"
#include "link/MachineProtocol.h"
#include "platform/Platform.h"
#include "raster/SealSizes.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace velisto::engraving {

const QStringList &setupLines()
{
    static const QStringList lines{QLatin1String(machine::kHome), QLatin1String(machine::kSetupOrigin),
                                   QLatin1String(machine::kSetupGoXY), QLatin1String(machine::kSetupGoZ)};
    return lines;
}

RunMode modeForCaption(const QString &caption)
{
    // Any caption other than kSaveCaption, including an unknown one, selects MakeAndEngrave.
    return caption == kSaveCaption ? RunMode::SaveOnly : RunMode::MakeAndEngrave;
}

void buildProgram(DesignState &s, const NcSettings &settings, NcMemos &memos, QString *passDiameterText)
{
    LineText &out = memos.Nccode;
    // The passes append to this same LineText, so clearing it here drops the previous run's
    // program.
    out.clear();
    out << QStringLiteral("S") + settings.spindleSpeed << QStringLiteral("F") + settings.programFeed
        << QStringLiteral("G0 Z1") << QStringLiteral("M3");

    // A copy, so the caller's settings keep the diameter as typed.
    NcSettings passSettings = settings;
    if (!seal::waku_hanbetsu(s)) {
        // Without a frame the square of side H - 60 inside the ring's band
        // spans the blank; the passes divide by H - 40 and read the diameter
        // back from this text.
        passSettings.diameterText = enlargedDiameterText(readDiameter(settings.diameterText), planeHeight(s));
    }
    if (passDiameterText)
        *passDiameterText = passSettings.diameterText;

    // The carve map must exist before the passes read BmpAryHori; the main pass runs first, so its
    // lines precede the outline's.
    tyokokudata(s);
    HonBori2(s, passSettings, memos);
    rinkakuHori(s, passSettings, memos);

    out << QStringLiteral("G0 Z1") << QStringLiteral("G0 X0Y0") << QStringLiteral("M5");
}

QString designSizeText(const DesignState &s)
{
    const QString mark = seal::kakumaru_hanbetsu(s) ? QStringLiteral("角") : QString();
    // With 'g' and 4 significant digits, 15.0 is written as "15" and 21.5 as "21.5".
    return mark + QString::number(seal::mmForSide(planeWidth(s)), 'g', 4) + QStringLiteral("mm");
}

RunOutcome Button72Click(DesignState &s, const NcSettings &settings, RunMode mode, NcMemos &memos,
                         const std::function<void()> &accepted)
{
    // The diameter drives the machine: refuse it before anything is written.
    checkedDiameter(settings.diameterText, designSizeText(s));
    if (accepted)
        accepted();

    RunOutcome outcome;
    outcome.edit3 = settings.diameterText;
    buildProgram(s, settings, memos, &outcome.passDiameter);

    const QDir downloads(platform().downloadsDir());
    outcome.programPath = downloads.filePath(kProgramFileName);
    // Both modes write the program file before the mode is checked.
    writeLineText(outcome.programPath, memos.Nccode);
    platform().showMessage(QStringLiteral("NCCode:") + outcome.programPath);

    if (mode == RunMode::MakeAndEngrave) {
        outcome.showEngraver = true;
        // The engraver window shows the user's diameter, not the enlarged one.
        outcome.inzaiSize = outcome.edit3;
        return outcome;
    }
    const QString setupPath = downloads.filePath(kSetupFileName);
    // An existing set-up file is left untouched, and setupPath then stays empty.
    if (!QFileInfo(setupPath).isFile()) {
        memos.Nccode = setupLines();
        writeLineText(setupPath, memos.Nccode);
        outcome.setupPath = setupPath;
        platform().showMessage(QStringLiteral("inzaiset:") + setupPath);
    }
    return outcome;
}

} // namespace velisto::engraving
