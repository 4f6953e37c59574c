#pragma once
// The editor's drawer menu: its pages, their buttons and heights.
#include <QString>
#include <array>
#include <vector>

namespace velisto {

enum class DrawerPage {
    PanelMainMenu, // main page
    Panel15,       // file
    Panel17,       // name
    Panel16,       // selection
    Panel19,       // engrave
    Panel20,       // edit
    Panel21,       // corner
    Panel24,       // pen width
    Panel25,       // move step
};
constexpr int kDrawerPageCount = 9;
constexpr int kDrawerButtonHeight = 40;

struct DrawerButton {
    const char *name;    // object name of the button
    const char *caption; // UTF-8
};

// The buttons of a page in their order from the top.
const std::vector<DrawerButton> &drawerButtons(DrawerPage page);
// The object name of a page's panel.
const char *drawerPageName(DrawerPage page);
// A page's height: the sum of its own buttons' heights.
int drawerPageHeight(DrawerPage page);

// What the drawer shows: the drawer panel, its height and each page.
struct DrawerState {
    bool Panel14Visible = false;
    int Panel14Height = 0;
    std::array<bool, kDrawerPageCount> pages{};
    std::array<int, kDrawerPageCount> pageHeights{};
    bool Panel26Visible = false; // NC settings panel

    bool shown(DrawerPage p) const { return pages[int(p)]; }
    void show(DrawerPage p) { pages[int(p)] = true; }
    void hide(DrawerPage p) { pages[int(p)] = false; }
    void setHeights();
    // Shows `p` in place of the main page and takes its height.
    void open(DrawerPage p);
};

} // namespace velisto
