/*
 * Drives the engraving settings panel through hooks that hand it the fixture's design and memos
 * and record what it asks for. A single process-wide QApplication is created before any fixture
 * widget. The tests check the panel's labels, geometry and combo lists, and that the two menu
 * entry points set the button's mode. A make run writes the program, notifies the platform and
 * closes the panel, while a save run writes the setup file. A refused diameter leaves the panel,
 * the memo and the files untouched.
 */
#include "raster/FrameRings.h"
#include "engraving/ui/NcSettingsPanel.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_Panel26.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::engraving;

namespace {

QApplication &application()
{
    // These are static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "test_nc_panel";
    static char *argv[] = {name, nullptr};
    // The application is built on the first call only; every later fixture shares it.
    static QApplication app(argc, argv);
    return app;
}

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The application object exists before the fixture's widgets.
struct WithApplication {
    WithApplication() { application(); }
};

// Base classes are constructed before members, so the application exists before the panel member
// builds its widgets.
struct Panel : ::testing::Test, WithApplication {
    void SetUp() override
    {
        design.create();
        NcSettingsPanel::Hooks hooks;
        // The hooks capture this, so the panel reads and writes the fixture's own design and
        // memos.
        hooks.designState = [this]() -> DesignState & { return design; };
        hooks.memos = [this]() -> NcMemos & { return memos; };
        hooks.setDrawerVisible = [this](bool v) { drawer.push_back(v); };
        hooks.setFilePageVisible = [this](bool v) { filePage.push_back(v); };
        hooks.setMainPageVisible = [this](bool v) { mainPage.push_back(v); };
        hooks.nccodeChanged = [this] { ++nccodeChanges; };
        hooks.showEngraver = [this](const QString &size) { engraverSizes << size; };
        panel.setHooks(hooks);
    }
    Ui::Panel26 &ui() { return *panel.ui(); }

    // Declared before the panel; the tests read its messages and downloadsDir.
    test::RecordingPlatform platform;
    DesignState design;
    NcMemos memos;
    NcSettingsPanel panel;
    std::vector<bool> drawer, filePage, mainPage;
    int nccodeChanges = 0;
    QStringList engraverSizes;
};

} // namespace

TEST_F(Panel, ControlsItemsAndDefaults)
{
    EXPECT_EQ(panel.objectName(), QStringLiteral("Panel26"));
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.height(), 345);
    EXPECT_EQ(ui().Label7->text(), QStringLiteral("印材直径"));
    EXPECT_EQ(ui().Label8->text(), QStringLiteral("彫刻深さ"));
    EXPECT_EQ(ui().Label9->text(), QStringLiteral("彫刻速度"));
    EXPECT_EQ(ui().Label10->text(), QStringLiteral("スピンドル回転値"));
    EXPECT_EQ(ui().Label11->text(), QStringLiteral("彫刻角度"));
    EXPECT_EQ(ui().CheckBox2->text(), QStringLiteral("往復彫刻"));
    EXPECT_EQ(ui().CheckBox3->text(), QStringLiteral("左右反転"));
    EXPECT_EQ(ui().Button72->text(), QStringLiteral("コード作成"));
    EXPECT_EQ(ui().Edit3->geometry(), QRect(96, 8, 153, 41));
    EXPECT_EQ(ui().Button72->geometry(), QRect(48, 288, 385, 49));
    EXPECT_EQ(ui().ComboBox10->pos(), QPoint(328, 104));

    // Each combo is paired with its item list, to check that it is not editable and to check its
    // items and default index.
    const struct {
        QComboBox *box;
        const ItemList &list;
    } lists[] = {{ui().ComboBox6, outlineDepthItems()}, {ui().ComboBox7, mainDepthItems()},
                 {ui().ComboBox8, outlineFeedItems()},  {ui().ComboBox9, mainFeedItems()},
                 {ui().ComboBox10, programFeedItems()}, {ui().ComboBox11, spindleItems()},
                 {ui().ComboBox12, angleItems()}};
    for (const auto &l : lists) {
        SCOPED_TRACE(l.box->objectName().toStdString());
        EXPECT_FALSE(l.box->isEditable());
        EXPECT_EQ(itemsOf(l.box), l.list.items);
        EXPECT_EQ(l.box->currentIndex(), l.list.defaultIndex);
    }
    // What the panel reads back from its untouched controls must equal a default NcSettings.
    const NcSettings read = panel.settings(), defaults;
    EXPECT_EQ(read.diameterText, defaults.diameterText);
    EXPECT_EQ(read.outlineDepth, defaults.outlineDepth);
    EXPECT_EQ(read.mainDepth, defaults.mainDepth);
    EXPECT_EQ(read.outlineFeed, defaults.outlineFeed);
    EXPECT_EQ(read.mainFeed, defaults.mainFeed);
    EXPECT_EQ(read.programFeed, defaults.programFeed);
    EXPECT_EQ(read.spindleSpeed, defaults.spindleSpeed);
    EXPECT_EQ(read.angle, defaults.angle);
    EXPECT_EQ(read.roundTrip, false);
    EXPECT_EQ(read.mirror, false);
}

TEST_F(Panel, EntryPointsSetTheModeAndShowThePanel)
{
    // This entry point sets the save caption and hides the file and main pages, but leaves the
    // drawer alone.
    panel.MenuItem9Click();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(ui().Button72->text(), QStringLiteral("コード保存"));
    EXPECT_EQ(filePage, std::vector<bool>{false});
    EXPECT_EQ(mainPage, std::vector<bool>{false});
    EXPECT_TRUE(drawer.empty());

    // Hidden first, so the visibility check that follows proves the next entry point shows the
    // panel itself.
    panel.hide();
    panel.MenuItem23Click();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(ui().Button72->text(), QStringLiteral("コード作成"));
    EXPECT_EQ(drawer, std::vector<bool>{true});
}

TEST_F(Panel, MakeCodeRunsTheDriverAndKeepsTheUsersDiameter)
{
    // A frameless design: the passes use the enlarged diameter, the field keeps "10".
    design.BmpAryInzai.fill(1);
    design.BmpAry1(100, 100) = 1;
    // Selects "1000", which must become the program's first line, S1000.
    ui().ComboBox11->setCurrentIndex(4); // "1000"
    panel.MenuItem23Click();
    ui().Button72->click();

    EXPECT_FALSE(panel.isVisible());
    // The drawer is shown on entry and hidden after the run.
    EXPECT_EQ(drawer, (std::vector<bool>{true, false}));
    const QString path = QDir(platform.downloadsDir()).filePath(QStringLiteral("tyokokudata.nc"));
    // Exactly one notice is sent, naming the program file in the downloads folder.
    EXPECT_EQ(platform.messages, QStringList{QStringLiteral("NCCode:") + path});
    ASSERT_GE(memos.Nccode.size(), 7);
    EXPECT_EQ(memos.Nccode.first(), QStringLiteral("S1000"));
    EXPECT_EQ(memos.Nccode.last(), QStringLiteral("M5"));
    EXPECT_EQ(ui().Edit3->text(), QStringLiteral("10"));
    // The engraver is given the diameter as typed, not the enlarged one.
    EXPECT_EQ(engraverSizes, QStringList{QStringLiteral("10")});
    EXPECT_EQ(nccodeChanges, 1);

    // The settings stay as the user left them for the next run.
    panel.MenuItem23Click();
    // A second run must reuse the spindle choice left in the combo.
    ui().Button72->click();
    EXPECT_EQ(memos.Nccode.first(), QStringLiteral("S1000"));
}

TEST_F(Panel, SaveCodeWritesTheSetupFileAndStaysInTheEditor)
{
    panel.MenuItem9Click();
    ui().Button72->click();
    const QString setup = QDir(platform.downloadsDir()).filePath(QStringLiteral("inzaiset.nc"));
    // The program notice comes first, then the setup notice; the memo ends holding the four setup
    // lines.
    ASSERT_EQ(platform.messages.size(), 2);
    EXPECT_EQ(platform.messages[1], QStringLiteral("inzaiset:") + setup);
    EXPECT_EQ(memos.Nccode.size(), 4);
    EXPECT_TRUE(engraverSizes.isEmpty());
}

TEST_F(Panel, RefusedDiameterLeavesThePanelOpenAndTheTextAsTyped)
{
    memos.Nccode = QStringList{QStringLiteral("earlier")};
    panel.MenuItem23Click();
    // The first value uses a capital O in place of zero; the others are zero and a negative.
    for (const char *bad : {"1O", "0", "-2"}) {
        platform.messages.clear();
        ui().Edit3->setText(QString::fromLatin1(bad));
        ui().Button72->click();
        ASSERT_EQ(platform.messages.size(), 1) << bad;
        EXPECT_TRUE(platform.messages[0].contains(QString::fromLatin1(bad))) << bad;
        EXPECT_TRUE(panel.isVisible());
        EXPECT_EQ(ui().Edit3->text(), QString::fromLatin1(bad));
    }
    // The earlier memo, the absent program file and the single drawer call show that nothing ran.
    EXPECT_EQ(memos.Nccode, QStringList{QStringLiteral("earlier")});
    EXPECT_FALSE(QFileInfo::exists(QDir(platform.downloadsDir()).filePath(QStringLiteral("tyokokudata.nc"))));
    EXPECT_EQ(drawer, std::vector<bool>{true});
    EXPECT_TRUE(engraverSizes.isEmpty());
}
