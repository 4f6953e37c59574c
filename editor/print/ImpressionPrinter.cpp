/*
 * Prints the design's impression on one page with no dialog. The preview is rendered first, then
 * the printer's resolution is set as close to 600 dpi as it allows, and the impression bitmap is
 * drawn at the resolution actually granted. The overload without a printer picks the system
 * default printer and hands it to the one that takes a printer.
 */
#include "editor/print/ImpressionPrinter.h"

#include "platform/Platform.h"
#include "editor/core/PrintLayout.h"
#include "raster/Preview.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace velisto::files {

namespace {
// This is the resolution asked for. A printer that is not a PDF gets whichever of its listed
// resolutions nearestResolution picks for this value.
constexpr int kWantedDpi = 600;
}

void Button14Click(DesignState &s, bool panel4Visible, QPrinter &printer)
{
    preview(s, panel4Visible);
    // The PDF engine takes any resolution but lists only 72.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setResolution(kWantedDpi);
    else
        printer.setResolution(nearestResolution(printer.supportedResolutions(), printer.resolution(), kWantedDpi));
    // The printer is checked after its resolution is set, so a printer that cannot be used is
    // refused before a painter is opened on it.
    if (!printer.isValid())
        throw VelistoError(QStringLiteral("プリンタを使えません。"));
    QPainter painter;
    if (!painter.begin(&printer))
        throw VelistoError(QStringLiteral("プリンタ「") + printer.printerName() + QStringLiteral("」で印刷を始められません。"));
    // Computed with the resolution actually granted, so the print is true size.
    drawImpression(painter, s.bmp5, printer.resolution());
    if (!painter.end())
        throw VelistoError(QStringLiteral("印刷を終えられませんでした。"));
}

void Button14Click(DesignState &s, bool panel4Visible)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw VelistoError(QStringLiteral("使えるプリンタがありません。"));
    // HighResolution mode makes the printer start at the device's own resolution rather than the
    // screen's, and that resolution is then handed to nearestResolution.
    QPrinter printer(info, QPrinter::HighResolution);
    Button14Click(s, panel4Visible, printer);
}

} // namespace velisto::files
