/*
 * Tests print placement: the side and corner offset in printer dots for each design side and
 * resolution, the choice of resolution, the square that drawImpression paints onto an image, and a
 * full print to PDF that pdftoppm rasterises back. redBox finds where the preview's red landed, so
 * each test compares one rectangle. The printing tests need a QGuiApplication, which ensureApp
 * creates once, and a print that cannot start must throw VelistoError.
 */
#include "raster/Bitmap.h"
#include "raster/DesignState.h"
#include "editor/print/ImpressionPrinter.h"
#include "platform/Platform.h"
#include "editor/core/PrintLayout.h"
#include "raster/Preview.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::files;

namespace {

void ensureApp()
{
    // argc and argv are static because QGuiApplication keeps references to them for its lifetime;
    // the application is created once and kept for the whole process.
    static int argc = 1;
    static char name[] = "test_editor_files";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

// A design whose preview is red all over: everything inside the blank,
// framed, all ink.
DesignState allPrinting(int side)
{
    DesignState s;
    s.create();
    s.bmp1 = makeBitmap(side, side, colour::kInk);
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y) {
            s.BmpAryInzai(x, y) = 1;
            s.BmpAry1(x, y) = 1;
        }
    s.BmpAryWaku(side / 2, 25) = 1;
    return s;
}

// The bounding box of the reddish pixels (red high, green low).
QRect redBox(const QImage &page)
{
    // Converting to RGB32 makes each scan line an array of QRgb, which the reinterpret_cast relies
    // on.
    const QImage img = page.convertToFormat(QImage::Format_RGB32);
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qRed(row[x]) > 128 && qGreen(row[x]) < 128) {
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x);
                b = std::max(b, y);
            }
    }
    // r stays -1 when no pixel matches, which gives an empty rect; a QRect built from two points
    // includes both corners.
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

} // namespace

TEST(PrintLayout, SidesAndCornerAtTheGrantedResolution)
{
    struct Row { int side, dpi, dots, corner; };
    // Side and corner are rounded to the nearest dot. Taking 250 as 12.5 mm at 600 dpi, 12.5 × 600
    // / 25.4 is 295.3, so 295; the 20 mm corner is 472.4, so 472. At 72 dpi, 35.4 rounds to 35 and
    // 56.7 rounds to 57.
    const Row rows[] = {
        {250, 600, 295, 472}, {280, 600, 331, 472}, {310, 600, 366, 472}, {340, 600, 402, 472},
        {370, 600, 437, 472}, {400, 600, 472, 472}, {460, 600, 543, 472}, {520, 600, 614, 472},
        {220, 600, 260, 472}, {240, 600, 283, 472},
        {250, 300, 148, 236}, {520, 300, 307, 236}, {250, 1200, 591, 945}, {250, 72, 35, 57},
    };
    for (const Row &r : rows) {
        const PrintGeometry g = printGeometry(r.side, r.dpi);
        EXPECT_EQ(g.side, r.dots) << r.side << " at " << r.dpi;
        EXPECT_EQ(g.corner, r.corner) << r.side << " at " << r.dpi;
    }
}

TEST(PrintLayout, NearestResolution)
{
    // The expected values match the entry nearest 600: 150 beats 1200, and the tie between 300 and
    // 900 goes to 900. The second argument comes back only for an empty list.
    EXPECT_EQ(nearestResolution({300, 600, 1200}, 72), 600);
    EXPECT_EQ(nearestResolution({300}, 72), 300);
    EXPECT_EQ(nearestResolution({72, 150, 1200}, 72), 150);
    EXPECT_EQ(nearestResolution({300, 900}, 72), 900);
    EXPECT_EQ(nearestResolution({}, 96), 96);
}

TEST(PrintLayout, DrawsTheSquareAtTheComputedPlace)
{
    DesignState s = allPrinting(250);
    // drawImpression takes s.bmp5, so the preview runs first.
    preview(s, false);
    // 600 dpi: 20 mm is 472 dots, the 12.5 mm side of a 250 design 295 dots;
    // at 300 dpi, 236 and 148.
    struct Row { int dpi, corner, side; };
    for (const Row r : {Row{600, 472, 295}, Row{300, 236, 148}}) {
        SCOPED_TRACE(r.dpi);
        QImage page(800, 800, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        drawImpression(painter, s.bmp5, r.dpi);
        painter.end();
        EXPECT_EQ(redBox(page), QRect(r.corner, r.corner, r.side, r.side));
    }
}

TEST(Printing, ToPdfTrueSizeAt20mm)
{
    ensureApp();
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) not installed";
    QTemporaryDir dir;
    const QString pdf = QDir(dir.path()).filePath("print.pdf");
    DesignState s = allPrinting(250);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setFullPage(true); // canvas origin at the page's corner
        Button14Click(s, false, printer);
        // The handler leaves the high-resolution PDF printer at 600 dpi, which the page checks
        // below assume.
        EXPECT_EQ(printer.resolution(), 600);
    }
    ASSERT_TRUE(QFile::exists(pdf));
    const QString out = QDir(dir.path()).filePath("page");
    QProcess proc;
    // The page is rasterised at the same 600 dpi from its corner; a 1000-dot crop covers the
    // expected square, which ends near 472 + 295 = 767.
    proc.start(pdftoppm, {"-r", "600", "-x", "0", "-y", "0", "-W", "1000", "-H", "1000", "-png",
                          "-singlefile", pdf, out});
    ASSERT_TRUE(proc.waitForFinished(60000));
    ASSERT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    const QImage page(out + ".png");
    ASSERT_FALSE(page.isNull());
    const QRect box = redBox(page);
    // 472 dots from the left and top edge, 295 dots square (12.5 mm).
    EXPECT_NEAR(box.left(), 472, 1);
    EXPECT_NEAR(box.top(), 472, 1);
    EXPECT_NEAR(box.width(), 295, 2);
    EXPECT_NEAR(box.height(), 295, 2);
}

TEST(Printing, AFailedStartIsAnError)
{
    ensureApp();
    DesignState s = allPrinting(250);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("/nonexistent-folder/x/print.pdf"));
    // An output file in a folder that does not exist must make the print fail.
    EXPECT_THROW(Button14Click(s, false, printer), VelistoError);
    if (QPrinterInfo::defaultPrinter().isNull()) {
        // Without a default printer, the overload that takes no printer must fail too.
        EXPECT_THROW(Button14Click(s, false), VelistoError);
    }
}
