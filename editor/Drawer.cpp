/*
 * Gives each drawer page its buttons (object name and caption), its panel's object name and a
 * height of 40 per button, and keeps which pages the drawer shows. setHeights copies each page's
 * height into pageHeights, and open reads that array, so open yields a height of 0 until
 * setHeights has run.
 */
#include "editor/Drawer.h"

namespace velisto {

const std::vector<DrawerButton> &drawerButtons(DrawerPage page)
{
    // One entry per page, in DrawerPage order, built once on first call; Panel15 (file) has six
    // buttons, so its height is 240.
    static const std::array<std::vector<DrawerButton>, kDrawerPageCount> pages = {{
        {{"Button61", "ペンの太さ"}, {"Button20", "ファイル"}, {"Button21", "字入れ"},
         {"Button22", "選択"}, {"Button23", "編集"}, {"Button24", "彫刻"}},
        {{"Button25", "ファイルを開く"}, {"Button26", "ファイルに保存"}, {"Button28", "画像から取り込み"},
         {"Button36", "NCcode保存"}, {"Button27", "印刷"}, {"Button29", "終了"}},
        {{"Button12", "印材の選択"}, {"Button37", "字入れ"}},
        {{"Button30", "全てを選択"}, {"Button31", "四角で選択"}, {"Button32", "直線で選択"},
         {"Button34", "再選択"}},
        {{"Button52", "プレビュー"}, {"Button53", "彫刻依頼"}, {"Button54", "彫刻"}},
        {{"Button46", "削除"}, {"Button44", "複製-正像"}, {"Button45", "複製-鏡像"},
         {"Button35", "選択を反転"}, {"Button62", "移動量"}},
        {{"Button48", "角丸"}, {"Button49", "直角"}, {"Button38", "白文/朱文"}},
        {{"Button63", "1"}, {"Button64", "2"}, {"Button65", "3"}, {"Button66", "4"},
         {"Button67", "5"}, {"Button68", "10"}},
        {{"Button69", "1"}, {"Button70", "5"}, {"Button71", "20"}},
    }};
    // The page's value must lie in 0..8; the index is not checked.
    return pages[int(page)];
}

const char *drawerPageName(DrawerPage page)
{
    static const char *names[kDrawerPageCount] = {"PanelMainMenu", "Panel15", "Panel17", "Panel16", "Panel19",
                                                  "Panel20",       "Panel21", "Panel24", "Panel25"};
    return names[int(page)];
}

// For example, Panel17 has two buttons, so 2 × 40 = 80.
int drawerPageHeight(DrawerPage page) { return int(drawerButtons(page).size()) * kDrawerButtonHeight; }

void DrawerState::setHeights()
{
    for (int i = 0; i < kDrawerPageCount; ++i)
        pageHeights[i] = drawerPageHeight(DrawerPage(i));
}

void DrawerState::open(DrawerPage p)
{
    // Only the main page is hidden; other pages' flags and Panel14Visible are left as they were.
    hide(DrawerPage::PanelMainMenu);
    show(p);
    Panel14Height = pageHeights[int(p)];
}

} // namespace velisto
