/*
 * Tests design file handling against a temporary folder: the save-name rule, saving and opening
 * through the menu handlers with answers queued on a recording platform, which picture sides are
 * accepted and the size index each gets, colour thresholds when decoding, autosave and autoload,
 * failing writes, and the impression image. The fixture owns the RecordingPlatform, the folder and
 * one FileDialogState passed to every handler, so later dialogs in a test see the names chosen
 * earlier in it. A handler that finds no queued answer behaves as cancelled.
 */
#include "raster/Bitmap.h"
#include "editor/core/DesignFiles.h"
#include "raster/DesignState.h"
#include "raster/FrameRings.h"
#include "raster/Normalisers.h"
#include "raster/Preview.h"
#include "raster/SealSizes.h"
#include "tests/support/DesignFixture.h"
#include "tests/support/RecordingPlatform.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::files;

namespace {

// A design of the given side: its ring (square or round), some ink, one stroke on the ring.
DesignState makeDesign(int side, bool square)
{
    // The ink is a block from x = side/3 up to side/2, nine rows tall from y = side/3; a 20-pixel
    // vertical stroke at x = side/2 + 3; and one pixel at (2, 2). For side 250 the block spans x
    // 83 to 124 and y 83 to 91, and the stroke sits at x 128.
    DesignState s;
    test::paintDesign(s, side, square, [side](int x, int y) {
        const bool block = x >= side / 3 && x < side / 2 && y >= side / 3 && y < side / 3 + 9;
        const bool onRing = x == side / 2 + 3 && y >= 20 && y < 40;
        const bool outside = x == 2 && y == 2;
        return block || onRing || outside;
    });
    return s;
}

bool samePlanes(const Plane &a, const Plane &b, int w, int h)
{
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (a(x, y) != b(x, y))
                return false;
    return true;
}

bool allZero(const Plane &p, int w, int h)
{
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (p(x, y))
                return false;
    return true;
}

class DesignFiles : public ::testing::Test {
protected:
    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }
    void writePicture(const QImage &img, const QString &file, const char *format = "PNG")
    {
        ASSERT_TRUE(img.save(file, format));
    }
    // Opens `file` through the open dialog into the editor state `s`.
    std::optional<FileReadResult> open(DesignState &s, const QString &file)
    {
        // The path is queued first because the open handler takes its answer from the platform
        // during the call.
        p.openAnswers.push_back(file);
        return MenuItem6Click(s, dialogs);
    }

    test::RecordingPlatform p;
    QTemporaryDir folder;
    FileDialogState dialogs;
};

} // namespace

TEST(DesignFileNames, Rule)
{
    struct Row { const char *chosen, *saved, *format; };
    // Only a lowercase .png or .bmp ending is kept. Every other name gets .png appended, including
    // upper case, .jpg, no dot, a trailing dot or an empty name, and only a kept .bmp ending
    // selects BMP. So x.bmp. becomes x.bmp..png, and the empty name becomes .png.
    const Row rows[] = {
        {"/d/x.PNG", "/d/x.PNG.png", "PNG"}, {"/d/x.png", "/d/x.png", "PNG"},
        {"/d/x.bmp", "/d/x.bmp", "BMP"},     {"/d/x.BMP", "/d/x.BMP.png", "PNG"},
        {"/d/x", "/d/x.png", "PNG"},         {"/d/x.jpg", "/d/x.jpg.png", "PNG"},
        {".bmp", ".bmp", "BMP"},             {"bmp", "bmp.png", "PNG"},
        {"ab", "ab.png", "PNG"},             {"", ".png", "PNG"},
        {"x.png.bmp", "x.png.bmp", "BMP"},   {"x.bmp.", "x.bmp..png", "PNG"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.chosen);
        const QString saved = designFileName(QString::fromUtf8(r.chosen));
        EXPECT_EQ(saved, QString::fromUtf8(r.saved));
        EXPECT_EQ(pictureFormat(saved), QByteArray(r.format));
    }
}

TEST_F(DesignFiles, SaveWritesTheCodecOfTheRuleAndTheDialogsKeepTheirNames)
{
    DesignState s = makeDesign(250, false);
    struct Row { const char *chosen, *written, *codec; };
    // Each chosen name is written under the rule's name, and the reader reports the codec of that
    // file: d.jpg is stored as PNG in d.jpg.png.
    const Row rows[] = {{"a", "a.png", "png"}, {"b.PNG", "b.PNG.png", "png"},
                        {"c.bmp", "c.bmp", "bmp"}, {"d.jpg", "d.jpg.png", "png"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.chosen);
        p.saveAnswers.push_back(path(QString::fromUtf8(r.chosen)));
        ASSERT_TRUE(MenuItem7Click(s, dialogs));
        QImageReader reader(path(QString::fromUtf8(r.written)));
        EXPECT_EQ(reader.format(), QByteArray(r.codec));
        EXPECT_EQ(reader.size(), QSize(250, 250));
    }
    // First use proposes "*.png"; later the last name chosen, also for the impression image.
    ASSERT_EQ(p.saveRequests.size(), 4u);
    // The first save dialog proposes *.png with an empty filter and title; after that it proposes
    // the name as chosen, so a rather than the written a.png.
    EXPECT_EQ(p.saveRequests[0].fileName, "*.png");
    EXPECT_EQ(p.saveRequests[0].filter, "");
    EXPECT_EQ(p.saveRequests[0].title, "");
    EXPECT_EQ(p.saveRequests[1].fileName, path("a"));
    // The impression save shares the design save's remembered name: with nothing queued it returns
    // false, yet its request still proposed d.jpg.
    EXPECT_FALSE(Button51Click(s, dialogs, false)); // cancelled
    EXPECT_EQ(p.saveRequests.back().fileName, path("d.jpg"));
    // A cancelled design save returns false and creates no file under the proposed name.
    EXPECT_FALSE(MenuItem7Click(s, dialogs));
    EXPECT_FALSE(QFile::exists(path("d.jpg")));

    // The open dialog keeps its own name.
    EXPECT_FALSE(MenuItem6Click(s, dialogs).has_value()); // cancelled
    // The open dialog starts at *.png on its own, and after a.png is opened it proposes a.png
    // while the save dialog still proposes d.jpg.
    EXPECT_EQ(p.openRequests.at(0).fileName, "*.png");
    ASSERT_TRUE(open(s, path("a.png")).has_value());
    EXPECT_FALSE(MenuItem6Click(s, dialogs).has_value());
    EXPECT_EQ(p.openRequests.back().fileName, path("a.png"));
    EXPECT_EQ(p.saveRequests.back().fileName, path("d.jpg"));
}

TEST_F(DesignFiles, AcceptedSidesAndTheirSizeIndex)
{
    struct Row { int side; bool square; int index; };
    // Round sides 240 to 400 in steps of 30 map to indexes 0 to 6; square sides 220, 250, 280,
    // 310, 340, 400, 460 and 520 map to 7 to 14. A side with no entry for its shape takes the
    // other shape's index: square 370 gives 5, round 460 gives 13 and round 220 gives 7.
    const Row rows[] = {
        {240, false, 0}, {250, false, 1}, {280, false, 2}, {310, false, 3}, {340, false, 4},
        {370, false, 5}, {400, false, 6}, {220, true, 7},  {250, true, 8},  {280, true, 9},
        {310, true, 10}, {340, true, 11}, {400, true, 12}, {460, true, 13}, {520, true, 14},
        {370, true, 5},  // no square size of this side: the round index
        {460, false, 13}, {220, false, 7},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.side << (r.square ? " square" : " round"));
        const DesignState source = makeDesign(r.side, r.square);
        const QString file = path(QStringLiteral("side%1.png").arg(r.side));
        writePicture(source.bmp1, file);
        DesignState s = makeDesign(250, false);
        const auto result = open(s, file);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->accepted);
        EXPECT_EQ(result->sizeIndex, r.index);
        // Every picture accepted here comes from makeDesign and reports a frame.
        EXPECT_TRUE(result->frame);
        EXPECT_EQ(result->frameCaption(), "白文");
        EXPECT_EQ(s.bmp1.size(), QSize(r.side, r.side));
    }
    EXPECT_TRUE(p.messages.isEmpty());
}

TEST_F(DesignFiles, RefusedPicturesLeaveTheDesign)
{
    struct Row { int w, h; };
    // One non-square picture, plus squares whose side has no size index, down to a single pixel.
    const Row rows[] = {{250, 280}, {200, 200}, {230, 230}, {260, 260}, {600, 600}, {601, 601}, {700, 700}, {1, 1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
        const QString file = path(QStringLiteral("bad%1x%2.png").arg(r.w).arg(r.h));
        writePicture(makeBitmap(r.w, r.h, colour::kInk), file);
        DesignState s = makeDesign(280, true);
        s.bmp3 = makeBitmap(280, 280, colour::kOverlayLifted);
        const DesignState before = s;
        p.messages.clear();
        const auto result = open(s, file);
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->accepted);
        // A refusal still returns a result, with index -1 and exactly one message.
        EXPECT_EQ(result->sizeIndex, -1);
        EXPECT_EQ(p.messages, QStringList{refusalText()});
        EXPECT_TRUE(s.bmp1 == before.bmp1);
        EXPECT_TRUE(s.BmpAry1 == before.BmpAry1);
        EXPECT_TRUE(s.BmpAryWaku == before.BmpAryWaku);
        EXPECT_TRUE(s.BmpAryInzai == before.BmpAryInzai);
        // After a refusal bmp1 and the three planes keep their values, but bmp3 is replaced by a
        // transparent raster of the same side.
        EXPECT_TRUE(s.bmp3 == makeBitmap(280, 280, colour::kTransparent));
    }
}

TEST_F(DesignFiles, AnUnreadableFileIsAnErrorAndChangesNothing)
{
    const QString file = path("broken.png");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content starts like a PNG but cannot be decoded.
    f.write("\x89PNG\r\n\x1a\nnot really");
    f.close();
    DesignState s = makeDesign(250, false);
    const DesignState before = s;
    // Unlike a refusal, an unreadable or missing file throws VelistoError, shows no message and
    // leaves the state as it was.
    EXPECT_THROW(open(s, file), VelistoError);
    EXPECT_THROW(open(s, path("does-not-exist.png")), VelistoError);
    EXPECT_TRUE(s.bmp1 == before.bmp1);
    EXPECT_TRUE(s.BmpAry1 == before.BmpAry1);
    EXPECT_TRUE(p.messages.isEmpty());
}

TEST_F(DesignFiles, SaveThenOpenRestoresPlanesAndResetsSnapshots)
{
    // Both codecs must carry the planes through a save and an open exactly.
    for (const char *name : {"round.png", "round.bmp"}) {
        SCOPED_TRACE(name);
        const DesignState saved = makeDesign(340, true);
        p.saveAnswers.push_back(path(QString::fromLatin1(name)));
        ASSERT_TRUE(MenuItem7Click(saved, dialogs));

        DesignState s = makeDesign(250, false);
        // A pending selection and undo snapshots of the old design.
        s.bmp3 = makeBitmap(250, 250, colour::kOverlayLifted);
        MyClearner2(s);
        s.bmp1bak = makeBitmap(250, 250, colour::kInk);
        s.bmp1prebak = makeBitmap(250, 250, colour::kInk);
        // Opening replaces the old snapshots: bmp1bak and bmp1prebak become the loaded bmp1, bmp3
        // turns transparent, and BmpAry3 and BmpAry4 are cleared, all at the new side of 340.
        const auto result = open(s, path(QString::fromLatin1(name)));
        ASSERT_TRUE(result && result->accepted);
        EXPECT_EQ(result->sizeIndex, 11); // "角15"
        EXPECT_TRUE(s.bmp1 == saved.bmp1);
        EXPECT_TRUE(samePlanes(s.BmpAry1, saved.BmpAry1, 340, 340));
        EXPECT_TRUE(samePlanes(s.BmpAryWaku, saved.BmpAryWaku, 340, 340));
        EXPECT_TRUE(samePlanes(s.BmpAryInzai, saved.BmpAryInzai, 340, 340));
        EXPECT_TRUE(s.bmp1bak == s.bmp1);
        EXPECT_TRUE(s.bmp1prebak == s.bmp1);
        EXPECT_TRUE(s.bmp3 == makeBitmap(340, 340, colour::kTransparent));
        EXPECT_TRUE(allZero(s.BmpAry3, 340, 340));
        EXPECT_TRUE(allZero(s.BmpAry4, 340, 340));
        EXPECT_EQ(s.bmp1.format(), kBitmapFormat);
    }
}

TEST_F(DesignFiles, DecodingThresholdsAndTheFrameCaption)
{
    // Row 0: all white; the rest: one pixel per threshold case.
    QImage img = makeBitmap(250, 250, 0xFFFFFFFFu);
    // Each row sets one pixel of row 100. Ink follows green above 128, frame follows red above
    // 128, and inside follows blue below 128, and each threshold is tested on both sides.
    struct Row { int x; std::uint8_t r, g, b; int ink, frame, inside; };
    const Row rows[] = {
        {0, 0, 128, 0, 0, 0, 1},   {1, 0, 129, 0, 1, 0, 1},   {2, 128, 0, 0, 0, 0, 1},
        {3, 129, 0, 0, 0, 1, 1},   {4, 0, 0, 127, 0, 0, 1},   {5, 0, 0, 128, 0, 0, 0},
        {6, 200, 200, 200, 1, 1, 0},
    };
    for (const Row &r : rows)
        setWordAt(img, r.x, 100, 0x80000000u | (colour::Word(r.b) << 16) | (colour::Word(r.g) << 8) | r.r);
    writePicture(img, path("odd.png"));
    DesignState s = makeDesign(250, false);
    const auto result = open(s, path("odd.png"));
    ASSERT_TRUE(result && result->accepted);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.x);
        EXPECT_EQ(s.BmpAry1(r.x, 100), r.ink);
        EXPECT_EQ(s.BmpAryWaku(r.x, 100), r.frame);
        EXPECT_EQ(s.BmpAryInzai(r.x, 100), r.inside);
        EXPECT_EQ(wordAt(s.bmp1, r.x, 100), colour::encode(r.ink, r.frame, r.inside));
    }
    // White: ink, frame and outside the blank everywhere else.
    EXPECT_EQ(s.BmpAry1(10, 10), 1);
    EXPECT_EQ(s.BmpAryWaku(10, 10), 1);
    EXPECT_EQ(s.BmpAryInzai(10, 10), 0);
    // The three plane values are encoded back into bmp1, so white reads back as the ink-and-frame
    // word.
    EXPECT_EQ(wordAt(s.bmp1, 10, 10), colour::kInkFrame);
    EXPECT_TRUE(result->frame);

    // Without a frame ring the caption offers to add one.
    DesignState bare = makeDesign(250, false);
    for (int x = 0; x < 250; ++x)
        for (int y = 0; y < 250; ++y)
            bare.BmpAryWaku(x, y) = 0;
    MyClearner(bare);
    writePicture(bare.bmp1, path("bare.png"));
    const auto r2 = open(s, path("bare.png"));
    ASSERT_TRUE(r2 && r2->accepted);
    EXPECT_FALSE(r2->frame);
    EXPECT_EQ(r2->frameCaption(), "朱文");
}

TEST_F(DesignFiles, AutosaveAndAutoload)
{
    // The autosave file is velisto.png in the platform's downloads folder, and autosavePath must
    // give that same path.
    const QString autosave = QDir(p.downloadsDir()).filePath("velisto.png");
    EXPECT_EQ(autosavePath(), autosave);

    // No file: not loaded, nothing shown.
    DesignState fresh;
    fresh.create();
    // A missing autosave file is not an error and shows no message.
    EXPECT_FALSE(Button57Click(fresh).accepted);
    EXPECT_TRUE(p.messages.isEmpty());

    // A "角9" design survives the next start.
    const DesignState small = makeDesign(220, true);
    Button56Click(small);
    EXPECT_EQ(QImageReader(autosave).format(), "png");
    DesignState next;
    next.create();
    const FileReadResult r = Button57Click(next);
    EXPECT_TRUE(r.accepted);
    // A 220 square design reopens as index 7 with an identical raster.
    EXPECT_EQ(r.sizeIndex, 7);
    EXPECT_TRUE(next.bmp1 == small.bmp1);
    EXPECT_TRUE(p.messages.isEmpty());
}

TEST_F(DesignFiles, RefusedOrUndecodableAutosaveShowsTheRefusalAndIsNotLoaded)
{
    const QString autosave = autosavePath();
    {
        // 300 is not an accepted side.
        writePicture(makeBitmap(300, 300, colour::kInk), autosave);
        DesignState s;
        s.create();
        EXPECT_FALSE(Button57Click(s).accepted);
        EXPECT_EQ(p.messages, QStringList{refusalText()});
    }
    {
        writePicture(makeBitmap(900, 900, colour::kInk), autosave);
        p.messages.clear();
        DesignState s;
        s.create();
        EXPECT_FALSE(Button57Click(s).accepted);
        EXPECT_EQ(p.messages, QStringList{refusalText()});
        // After the refusal, the fresh design keeps the 250 side it had after create().
        EXPECT_EQ(s.bmp1.size(), QSize(250, 250));
    }
    {
        // Unlike opening through the dialog, an undecodable autosave is refused with the message
        // instead of throwing.
        QFile f(autosave);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("garbage");
        f.close();
        p.messages.clear();
        DesignState s;
        s.create();
        EXPECT_FALSE(Button57Click(s).accepted);
        EXPECT_EQ(p.messages, QStringList{refusalText()});
    }
}

TEST_F(DesignFiles, FailedWritesAreErrors)
{
    const DesignState s = makeDesign(250, false);
    // A folder at the autosave path makes the write fail; a missing folder and an empty image fail
    // too.
    QDir().mkpath(autosavePath()); // a folder where the file should go
    EXPECT_THROW(Button56Click(s), VelistoError);
    p.saveAnswers.push_back(path("no/such/folder/x.png"));
    EXPECT_THROW(MenuItem7Click(s, dialogs), VelistoError);
    EXPECT_THROW(savePicture(QImage(), path("empty.png"), "PNG"), VelistoError);
}

TEST_F(DesignFiles, ImpressionImageIsThePreviewWithoutItsMargin)
{
    DesignState s = makeDesign(280, false);
    // A floating selection that is not yet in the raster shows in the impression image.
    for (int x = 60; x < 100; ++x)
        for (int y = 150; y < 190; ++y)
            s.BmpAry4(x, y) = 1;
    for (const char *name : {"imp", "imp.bmp"}) {
        SCOPED_TRACE(name);
        p.saveAnswers.push_back(path(QString::fromLatin1(name)));
        ASSERT_TRUE(Button51Click(s, dialogs, true));
        // The file is stored under the name rule, so imp becomes imp.png.
        const QString written = designFileName(path(QString::fromLatin1(name)));
        QImageReader reader(written);
        EXPECT_EQ(reader.format(), QByteArray(QString::fromLatin1(name).endsWith(".bmp") ? "bmp" : "png"));
        const QImage img = toBitmapFormat(reader.read());
        // The 280-side preview minus a 20-pixel margin on each side gives 240, so file pixel (x,
        // y) is bmp5 pixel (x + 20, y + 20).
        ASSERT_EQ(img.size(), QSize(240, 240));
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 240; ++x)
                ASSERT_EQ(wordAt(img, x, y), wordAt(s.bmp5, x + 20, y + 20)) << x << "," << y;
        // Design point (80, 170), inside the selection, sits at (60, 150) in the file.
        EXPECT_EQ(wordAt(img, 80 - 20, 170 - 20), previewcolour::kPrintsFloating);
    }
    // The design save of the same moment lacks the floating selection.
    p.saveAnswers.push_back(path("design.png"));
    ASSERT_TRUE(MenuItem7Click(s, dialogs));
    const QImage design = toBitmapFormat(QImage(path("design.png")));
    // At the same point the design file is not ink, unlike the impression image.
    EXPECT_FALSE(colour::isInk(wordAt(design, 80, 170)));
}
