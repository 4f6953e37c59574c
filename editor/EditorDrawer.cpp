// The editor's drawer menu and the command operations it reaches.
#include "editor/EditorCore.h"

#include "net/ShopAddress.h"
#include "platform/Platform.h"

namespace velisto {

// Toggles the drawer. Every page flag is cleared and Panel26 and Panel7 are hidden. The page shown
// is Panel20 while Panel4 is visible and the main menu otherwise. Panel14 then flips between shown
// and hidden.
void EditorCore::SpeedButton1Click()
{
    // Heights are refreshed first because the chosen page's stored height is read when Panel14
    // opens.
    drawer.setHeights();
    const DrawerPage chosen = Panel4Visible ? DrawerPage::Panel20 : DrawerPage::PanelMainMenu;
    for (int i = 0; i < kDrawerPageCount; ++i)
        drawer.pages[i] = false;
    drawer.Panel26Visible = false;
    Panel7Visible = false;
    drawer.show(chosen);
    if (!drawer.Panel14Visible) {
        drawer.Panel14Visible = true;
        // Only opening resizes Panel14; closing leaves its last height.
        drawer.Panel14Height = drawer.pageHeights[int(chosen)];
    } else {
        drawer.Panel14Visible = false;
    }
}

void EditorCore::Button20Click() { drawer.open(DrawerPage::Panel15); }
void EditorCore::Button21Click() { drawer.open(DrawerPage::Panel17); }
void EditorCore::Button22Click() { drawer.open(DrawerPage::Panel16); }
void EditorCore::Button24Click() { drawer.open(DrawerPage::Panel19); }

void EditorCore::Button61Click()
{
    drawer.hide(DrawerPage::Panel20);
    drawer.hide(DrawerPage::Panel21);
    drawer.open(DrawerPage::Panel24);
}

// Goes back from the sub-pages. Both pages are re-measured because either one may be shown, and
// Panel14 is fitted to the shown one.
void EditorCore::Button23Click()
{
    drawer.hide(DrawerPage::Panel24);
    drawer.hide(DrawerPage::Panel25);
    drawer.hide(DrawerPage::PanelMainMenu);
    drawer.pageHeights[int(DrawerPage::Panel20)] = drawerPageHeight(DrawerPage::Panel20);
    drawer.pageHeights[int(DrawerPage::Panel21)] = drawerPageHeight(DrawerPage::Panel21);
    // Shown and hidden are always opposites: Panel20 with Panel4 visible, otherwise Panel21.
    const DrawerPage shown = Panel4Visible ? DrawerPage::Panel20 : DrawerPage::Panel21;
    const DrawerPage hidden = Panel4Visible ? DrawerPage::Panel21 : DrawerPage::Panel20;
    drawer.show(shown);
    drawer.hide(hidden);
    drawer.Panel14Height = drawer.pageHeights[int(shown)];
}

void EditorCore::Button62Click()
{
    drawer.hide(DrawerPage::Panel20);
    drawer.hide(DrawerPage::Panel21);
    drawer.show(DrawerPage::Panel25);
    // Panel25 is fitted to its stored height, which is not re-measured here.
    drawer.Panel14Height = drawer.pageHeights[int(DrawerPage::Panel25)];
}

// The drawer closes before the index is stored; the index is not range-checked here.
void EditorCore::setPenWidthIndex(int index)
{
    closeDrawer();
    ComboBox4 = index;
}

void EditorCore::setMoveStepIndex(int index)
{
    closeDrawer();
    ComboBox5 = index;
}

void EditorCore::Button37Click()
{
    closeDrawer();
    // Every drawer command closes the drawer before it hands control on.
    hooks.route(Switch::EditorNameEntry);
}

void EditorCore::Button52Click()
{
    closeDrawer();
    MenuItem14Click();
}

void EditorCore::Button29Click()
{
    closeDrawer();
    MenuItem3Click();
}

void EditorCore::MenuItem3Click() { hooks.terminate(); }

// These menu items only select a tool through checkRadio.
void EditorCore::MenuItem26Click() { checkRadio(Radio::RadioButton10); }
void EditorCore::MenuItem27Click() { checkRadio(Radio::RadioButton9); }
void EditorCore::MenuItem50Click() { checkRadio(Radio::RadioButton13); }
void EditorCore::MenuItem51Click() { checkRadio(Radio::RadioButton14); }

} // namespace velisto

// Ordering.
namespace velisto {

void EditorCore::Button53Click()
{
    closeDrawer();
    // Preview mode 1 makes PaintBox1Paint draw the bmp5 preview, and Button58 is shown at half the
    // window width.
    design.previewmode = 1;
    Button58Visible = true;
    Button58Width = windowWidth / 2;
    platform().showMessage(
        QStringLiteral("彫刻の際、細い線は切れてしまう場合があります。よろしければ彫刻申込ボタンを押してください"));
}

void EditorCore::Button58Click()
{
    Button58Visible = false;
    // Preview ends before ordering, so painting goes back to bmp1.
    design.previewmode = 0;
    MenuItem24Click();
}

void EditorCore::MenuItem24Click()
{
    // The order page comes from the design, the chosen material, the shop host and the downloads
    // directory, and it is opened before routing to the order screen.
    const QUrl page =
        orders.placeOrder(design, hooks.chosenMaterial(), net::shopHost(), platform().downloadsDir());
    hooks.openOrderPage(page);
    hooks.route(Switch::EditorOrder);
}

} // namespace velisto
