// The drawer menu and the view operations of the editor's core.
#include "raster/Bitmap.h"
#include "editor/EditorCore.h"
#include "tests/support/RecordingPlatform.h"

#include <gtest/gtest.h>
#include <vector>

using namespace velisto;

namespace {
// Fixture shared by the drawer and view suites. Each test starts from a created form and a
// composed default design, with the route and terminate hooks recorded so that tests can compare
// them.
struct Core : ::testing::Test {
    test::RecordingPlatform platform;
    EditorCore core;
    // Every Switch handed to the route hook, in call order; LeavesCloseAndRun compares the whole
    // sequence.
    std::vector<Switch> routes;
    // Number of terminate hook calls, expected to reach exactly 1 after the quit leaf.
    int terminations = 0;
    void SetUp() override
    {
        // Both hooks are installed before FormCreate and Button1Click, so any route or terminate
        // call made during set-up is captured as well.
        core.hooks.route = [this](Switch s) { routes.push_back(s); };
        core.hooks.terminate = [this] { ++terminations; };
        core.FormCreate();
        // A fatal assertion in SetUp stops the test before its body runs, so no test works on a
        // design that failed to compose.
        ASSERT_TRUE(core.Button1Click());
    }
    // Walks the indices 0 to kDrawerPageCount - 1 and casts each to DrawerPage, returning the set
    // pages in enum order. Tests compare the result with a one-element vector, so a second visible
    // page also fails.
    std::vector<DrawerPage> shownPages() const
    {
        std::vector<DrawerPage> v;
        for (int i = 0; i < kDrawerPageCount; ++i)
            if (core.drawer.pages[i])
                v.push_back(DrawerPage(i));
        return v;
    }
};
using Drawer = Core;
using View = Core;
} // namespace

// The expected heights are indexed by DrawerPage's enum order, so inserting a page into the enum
// shifts every later entry of this table. drawerPageName labels any failing entry.
TEST(DrawerPages, HeightsAreTheirButtonsHeights)
{
    const int heights[kDrawerPageCount] = {240, 240, 80, 160, 120, 200, 120, 240, 120};
    for (int i = 0; i < kDrawerPageCount; ++i)
        EXPECT_EQ(drawerPageHeight(DrawerPage(i)), heights[i]) << drawerPageName(DrawerPage(i));
}

// One walk through the opener. The first press shows the main menu at 240. A page button replaces
// it. A press while open closes the drawer, including a panel opened inside it. With a transform
// phase the same press opens Panel20 instead, and a leaf choice closes it.
TEST_F(Drawer, ButtonOpensTheMainPageOrTheEditPageAndClosesAgain)
{
    core.SpeedButton1Click();
    EXPECT_TRUE(core.drawer.Panel14Visible);
    EXPECT_EQ(core.drawer.Panel14Height, 240);
    EXPECT_EQ(shownPages(), std::vector<DrawerPage>{DrawerPage::PanelMainMenu});

    core.Button20Click(); // "ファイル"
    EXPECT_EQ(shownPages(), std::vector<DrawerPage>{DrawerPage::Panel15});
    // Set directly, so that the next press can show that closing the drawer hides this panel too.
    core.drawer.Panel26Visible = true; // an NC settings panel open in the drawer
    core.SpeedButton1Click();
    EXPECT_FALSE(core.drawer.Panel14Visible);
    EXPECT_FALSE(core.drawer.Panel26Visible);

    // With Panel4Visible true, the opener is expected to pick Panel20 at height 200 instead of the
    // main menu.
    core.Panel4Visible = true; // a transform phase
    core.SpeedButton1Click();
    EXPECT_TRUE(core.drawer.Panel14Visible);
    EXPECT_EQ(core.drawer.Panel14Height, 200);
    EXPECT_EQ(shownPages(), std::vector<DrawerPage>{DrawerPage::Panel20});
    core.Button62Click(); // "移動量"
    EXPECT_EQ(shownPages(), std::vector<DrawerPage>{DrawerPage::Panel25});
    // The height follows the page now shown: Panel25 takes 120, not the 200 of Panel20.
    EXPECT_EQ(core.drawer.Panel14Height, 120);
    // ComboBox5 stores the list index, not the caption; choosing an entry is a leaf, so the drawer
    // closes.
    core.setMoveStepIndex(19); // "20"
    EXPECT_EQ(core.ComboBox5, 19);
    EXPECT_FALSE(core.drawer.Panel14Visible);
}

// Button23 reads Panel4Visible when it is pressed: false gives Panel21 at 120, true gives Panel20
// at 200.
TEST_F(Drawer, EditOpenerChoosesAtThePress)
{
    core.SpeedButton1Click();
    core.Button23Click();
    EXPECT_EQ(shownPages(), std::vector<DrawerPage>{DrawerPage::Panel21});
    EXPECT_EQ(core.drawer.Panel14Height, 120);
    // The first press closes the drawer; the second reopens it on the main page.
    core.SpeedButton1Click();
    core.SpeedButton1Click();
    core.Panel4Visible = true; // a selection made while the main page is open
    // Forces exactly the main page, so only the Panel4Visible value at the press can decide what
    // Button23 opens.
    core.drawer.pages.fill(false);
    core.drawer.show(DrawerPage::PanelMainMenu);
    core.Button23Click();
    EXPECT_EQ(shownPages(), std::vector<DrawerPage>{DrawerPage::Panel20});
    EXPECT_EQ(core.drawer.Panel14Height, 200);
}

// Each row is called through a member-function pointer, so one loop checks the page and height of
// every opener.
TEST_F(Drawer, PageOpenersTakeTheirPagesHeights)
{
    struct Row { void (EditorCore::*opener)(); DrawerPage page; int height; };
    const Row rows[] = {
        {&EditorCore::Button61Click, DrawerPage::Panel24, 240}, {&EditorCore::Button20Click, DrawerPage::Panel15, 240},
        {&EditorCore::Button21Click, DrawerPage::Panel17, 80},  {&EditorCore::Button22Click, DrawerPage::Panel16, 160},
        {&EditorCore::Button24Click, DrawerPage::Panel19, 120},
    };
    for (const Row &r : rows) {
        // Forcing the drawer closed makes the next SpeedButton1Click open it on the main page,
        // whatever the previous row left.
        core.drawer.Panel14Visible = false;
        core.SpeedButton1Click();
        (core.*r.opener)();
        EXPECT_EQ(shownPages(), std::vector<DrawerPage>{r.page}) << drawerPageName(r.page);
        EXPECT_EQ(core.drawer.Panel14Height, r.height);
    }
}

// Each leaf closes the drawer and then performs its own effect: setting the pen width, routing to
// name entry, switching preview on, or calling terminate once.
TEST_F(Drawer, LeavesCloseAndRun)
{
    core.SpeedButton1Click();
    core.Button61Click();
    // penWidth returns the width itself: index 9 maps to 10.
    core.setPenWidthIndex(9); // "10"
    EXPECT_EQ(core.penWidth(), 10);
    EXPECT_FALSE(core.drawer.Panel14Visible);

    core.SpeedButton1Click();
    core.Button21Click();
    core.Button37Click(); // "字入れ"
    EXPECT_FALSE(core.drawer.Panel14Visible);
    EXPECT_EQ(routes, std::vector<Switch>{Switch::EditorNameEntry});

    core.SpeedButton1Click();
    core.Button24Click();
    core.Button52Click(); // "プレビュー"
    EXPECT_FALSE(core.drawer.Panel14Visible);
    EXPECT_EQ(core.design.previewmode, 1);

    core.SpeedButton1Click();
    core.Button20Click();
    core.Button29Click(); // "終了"
    EXPECT_FALSE(core.drawer.Panel14Visible);
    EXPECT_EQ(terminations, 1);
}

// Each menu command is expected to check its own radio in the tool group.
TEST_F(Drawer, ToolCommandsCheckTheirTools)
{
    core.MenuItem26Click();
    EXPECT_TRUE(core.isChecked(Radio::RadioButton10));
    core.MenuItem27Click();
    EXPECT_TRUE(core.isChecked(Radio::RadioButton9));
    core.MenuItem50Click();
    EXPECT_TRUE(core.isChecked(Radio::RadioButton13));
    core.MenuItem51Click();
    EXPECT_TRUE(core.isChecked(Radio::RadioButton14));
}

// The fit scale is recorded before zooming. Two wheel steps reach entry 2 (scale 3). Activation
// must restore entry 0, the fit, a zero pan, and both panel widths equal to windowWidth.
TEST_F(View, ActivationBringsBackTheFitAndTheTopLeftCorner)
{
    const double fit = core.view.scale;
    core.FormMouseWheel(120);
    core.FormMouseWheel(120);
    EXPECT_EQ(core.ComboBox1.index, 2);
    EXPECT_EQ(core.view.scale, 3);
    core.view.px = -40;
    core.windowWidth = 1200;
    core.FormActivate();
    EXPECT_EQ(core.ComboBox1.index, 0);
    EXPECT_DOUBLE_EQ(core.view.scale, fit);
    EXPECT_EQ(core.view.px, 0);
    EXPECT_EQ(core.view.py, 0);
    EXPECT_EQ(core.Panel1Width, 1200);
    EXPECT_EQ(core.Panel10Width, 1200);
}

// The design point under the panel centre is taken before the zoom and must stay under the centre
// to within 1e-9 afterwards.
TEST_F(View, ZoomKeepsTheCentreAndEveryZoomControlChecksThePen)
{
    core.checkRadio(Radio::RadioButton7);
    core.PaintBox1MouseUp(ShiftState{}, {40, 50}); // the line's first click draws guides
    const QPointF centre(core.Panel1Width / 2.0, core.Panel1Height / 2.0);
    const QPointF under = core.view.toPaintBox(centre);
    core.Button74Click(); // 1.736 rounds to 2: entry 2, zoom 3
    EXPECT_EQ(core.ComboBox1.index, 2);
    EXPECT_EQ(core.view.scale, 3);
    EXPECT_NEAR(core.view.toPaintBox(centre).x(), under.x(), 1e-9);
    EXPECT_NEAR(core.view.toPaintBox(centre).y(), under.y(), 1e-9);
    // Every zoom control checks the pen, so the guide the line click drew at column 40 is expected
    // to be cleared.
    EXPECT_TRUE(core.isChecked(Radio::RadioButton2));
    EXPECT_EQ(wordAt(core.design.bmp3, 40, 0), colour::kTransparent);

    // Button73 steps the list down one entry at a time, from 2 to 1 and then to 0, the fit.
    core.Button73Click(); // entry 1 (zoom 2) is above the fit: stays
    EXPECT_EQ(core.ComboBox1.index, 1);
    core.Button73Click();
    EXPECT_EQ(core.ComboBox1.index, 0);
    EXPECT_DOUBLE_EQ(core.view.scale, 434.0 / 250);
    core.checkRadio(Radio::RadioButton1);
    // The scroll tool is checked first so that the test can see a wheel step with no lower entry
    // still switch back to the pen.
    core.FormMouseWheel(-120); // nothing to lower, still the pen
    EXPECT_TRUE(core.isChecked(Radio::RadioButton2));
}

// Resizing recomputes entry 0 from the panel. A height of 500 gives 500 / 250 = 2.0, while the
// index stays 1.
TEST_F(View, ResizeFitsWhateverTheListShowsAndAnEmptyPanelKeepsTheZoom)
{
    core.FormMouseWheel(120);
    core.Panel1Height = 500;
    core.windowWidth = 800;
    core.FormResize();
    EXPECT_EQ(core.ComboBox1.index, 1);
    EXPECT_DOUBLE_EQ(core.view.scale, 2.0);
    EXPECT_DOUBLE_EQ(core.ComboBox1.value(0), 2.0);

    // The panel widths follow windowWidth 400, and the scale becomes 400 / 250 = 1.6.
    core.windowWidth = 400; // a tall window: by its width
    core.Panel1Width = 800;
    core.FormResize();
    EXPECT_EQ(core.Panel10Width, 400);
    EXPECT_EQ(core.Panel1Width, 400);
    EXPECT_DOUBLE_EQ(core.view.scale, 1.6);
    // At 900 wide the height limits the scale again: 500 / 250 = 2.0.
    core.windowWidth = 900; // larger again: the view follows the window
    core.FormResize();
    EXPECT_EQ(core.Panel1Width, 900);
    EXPECT_EQ(core.Panel10Width, 900);
    EXPECT_DOUBLE_EQ(core.view.scale, 2.0);
    core.windowWidth = 400;
    core.FormResize();

    // With Panel1Height at 0, the scale and entry 0 are expected to keep the 1.6 left by the
    // previous 400-wide resize.
    core.windowWidth = 981;
    core.Panel1Height = 0;
    core.FormResize();
    EXPECT_DOUBLE_EQ(core.view.scale, 1.6);
    EXPECT_DOUBLE_EQ(core.ComboBox1.value(0), 1.6);
    core.FormMouseWheel(-120); // back to the fit entry without a division by zero
    EXPECT_DOUBLE_EQ(core.view.scale, 1.6);
}

// Without the scroll tool the zoom index stays at 0, although the stored pinch distance is still
// expected to become 50.
TEST_F(View, PinchOnlyWithTheScrollTool)
{
    core.Panel1Gesture(100, true);
    core.Panel1Gesture(300, false);
    EXPECT_EQ(core.ComboBox1.index, 0);
    EXPECT_EQ(core.pinch.FLastDistance0, 50);
    core.checkRadio(Radio::RadioButton1);
    core.Panel1Gesture(100, true);
    core.Panel1Gesture(300, false); // 250: entry 4
    EXPECT_EQ(core.ComboBox1.index, 4);
    EXPECT_EQ(core.view.scale, 5);
}

// MenuItem14 toggles preview. Turning it on resets the zoom index and both pans; turning it off
// leaves the pan where the test set it (30).
TEST_F(View, PreviewToggle)
{
    core.FormMouseWheel(120);
    core.view.px = 30;
    core.MenuItem14Click();
    EXPECT_EQ(core.design.previewmode, 1);
    EXPECT_EQ(core.ComboBox1.index, 0);
    EXPECT_EQ(core.view.px, 0);
    EXPECT_EQ(core.view.py, 0);
    core.view.px = 30;
    core.MenuItem14Click();
    EXPECT_EQ(core.design.previewmode, 0);
    EXPECT_EQ(core.view.px, 30);
}
