/*
 * The editor window over an EditorCore. It gives the core its hooks for repainting, routing,
 * checking radio buttons and ending the event loop, binds each button and drawer entry to a core
 * command, and lays out its panels from the core's visibility and size fields. The core holds the
 * state and the window only shows it: handlers run inside guarded and end in syncControls, which
 * copies the core's captions and flags onto the widgets, lays them out and repaints. Mouse input
 * reaches the core through PaintBox, while touches and trackpad pinches on the view panels are
 * caught in eventFilter. The NC settings panel is built in code inside the drawer and reports its
 * visibility back into core.drawer.
 */
#include "editor/ui/TForm2.h"

#include "platform/ErrorGuard.h"
#include "editor/print/ImpressionPrinter.h"
#include "engraving/ui/NcSettingsPanel.h"
#include "platform/Platform.h"
#include "raster/Rounding.h"
#include "platform/WindowRouter.h"
#include "ui_TForm2.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QWheelEvent>

using velisto::DrawerPage;
using velisto::guarded;
using velisto::Radio;
using velisto::Switch;

TForm2::TForm2(QWidget *parent) : FormWindow(parent), ui(std::make_unique<Ui::TForm2>())
{
    // setupUi must run first, because every line below uses the widgets it creates.
    ui->setupUi(this);
    // The paint box gets its core before any paint or mouse event can reach it. Without a core it
    // ignores those events.
    ui->PaintBox1->setCore(&core);
    connect(ui->PaintBox1, &PaintBox::handled, this, [this] { syncControls(); });
    // Panel1 must accept touch events, or no QTouchEvent reaches eventFilter for it.
    ui->Panel1->setAttribute(Qt::WA_AcceptTouchEvents);
    // Native gestures are filtered on all three view widgets, but touches only on Panel1 (see
    // eventFilter).
    ui->Panel1->installEventFilter(this);
    ui->Panel10->installEventFilter(this);
    ui->PaintBox1->installEventFilter(this);

    core.hooks.repaintPaintBox = [this] { repaintPaintBox(); };
    core.hooks.repaintThumbnail = [this] { emit impressionChanged(); };
    core.hooks.route = [](Switch s) { router().go(s); };
    // Ends the event loop without closing the windows: QApplication::quit()
    // would first close them, and the main window's close saves.
    core.hooks.terminate = [] { QCoreApplication::exit(0); };

    // One exclusive group over every radio button of the window; each
    // change of a check state reaches the core, the losing one first.
    toolGroup_ = new QButtonGroup(this);
    toolGroup_->setExclusive(true);
    for (int i = 0; i < velisto::kRadioCount; ++i) {
        const Radio r = Radio(i);
        // Each radio button is found by the object name radioName gives. Its id in the group
        // equals its Radio index, so radios_ and the group share one numbering.
        auto *b = findChild<QRadioButton *>(QString::fromLatin1(velisto::radioName(r)));
        Q_ASSERT(b);
        radios_[i] = b;
        toolGroup_->addButton(b, i);
        connect(b, &QRadioButton::toggled, this, [this, r](bool checked) {
            guarded([&] { core.radioChanged(r, checked); });
            syncControls();
        });
    }
    // Checking a radio button from the core emits toggled, which calls core.radioChanged back for
    // both the losing and the winning button.
    core.hooks.checkRadio = [this](Radio r) { radios_[int(r)]->setChecked(true); };
    // The check box writes straight into the core with no syncControls. syncControls copies the
    // value back under a signal blocker.
    connect(ui->CheckBox1, &QCheckBox::toggled, this, [this](bool on) { core.CheckBox1 = on; });

    // A generic lambda is used because each handler has its own closure type. bindClick turns each
    // one into a std::function.
    const auto bind = [this](QAbstractButton *b, auto handler) { bindClick(b, std::move(handler)); };
    bind(ui->Button16, [this] { Button16Click(); });
    bind(ui->Button38, [this] { Button38Click(); });
    bind(ui->Button8, [this] { core.Button8Click(); });
    bind(ui->Button50, [this] { core.Button50Click(); });
    bind(ui->Button74, [this] { core.Button74Click(); });
    bind(ui->Button73, [this] { core.Button73Click(); });
    bind(ui->SpeedButton1, [this] { core.SpeedButton1Click(); });
    bind(ui->Button58, [this] { core.Button58Click(); });
    // The menu bar is never shown; its entry is the order operation itself.
    velisto::connectGuarded(ui->MenuItem24, &QAction::triggered, this, [this] { core.MenuItem24Click(); },
                            [this] { syncControls(); });
    // Panel26 is created here, before layoutPanels and syncControls read it. Until then they skip
    // it because it is null.
    embedNcPanel();
    bindDrawer();
    bindSelectionCommands();

    // The core needs the window and Panel1 widths before the first layout. layoutPanels writes
    // Panel1Height back into the core.
    core.windowWidth = width();
    core.Panel1Width = ui->Panel1->width();
    layoutPanels();
    // Runs after every hook and binding is in place, so anything the core triggers while starting
    // up already reaches the window.
    FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::bindClick(QAbstractButton *button, std::function<void()> handler)
{
    Q_ASSERT(button);
    // The second callable is the follow-up that runs after the handler, so each click ends by
    // showing the core's state.
    velisto::connectGuarded(button, &QAbstractButton::clicked, this, std::move(handler), [this] { syncControls(); });
}

QPushButton *TForm2::drawerButton(const char *name) const
{
    // Only Panel14's descendants are searched. findChild gives null when no child has the name.
    return ui->Panel14->findChild<QPushButton *>(QString::fromLatin1(name));
}

void TForm2::embedNcPanel()
{
    // Parented to Panel14, so the panel sits inside the drawer. layoutPanels places it at the
    // drawer's origin.
    Panel26 = new velisto::engraving::NcSettingsPanel(ui->Panel14);
    Panel26->setObjectName(QStringLiteral("Panel26"));
    velisto::engraving::NcSettingsPanel::Hooks h;
    h.designState = [this]() -> velisto::DesignState & { return core.design; };
    h.setDrawerVisible = [this](bool v) {
        core.drawer.Panel14Visible = v;
        // Panel26Visible is read back from the widget itself, because the panel shows and hides
        // itself through its own calls.
        core.drawer.Panel26Visible = !Panel26->isHidden();
    };
    h.setFilePageVisible = [this](bool v) { core.drawer.pages[int(DrawerPage::Panel15)] = v; };
    h.setMainPageVisible = [this](bool v) { core.drawer.pages[int(DrawerPage::PanelMainMenu)] = v; };
    // "コード作成" switches to the engraver window with the blank diameter.
    h.showEngraver = [this](const QString &inzaiSize) { emit engraverRequested(inzaiSize); };
    // The panel's actions get the same treatment as the window's buttons: they run in the error
    // handler, then the panel's visibility is read back and the controls are synced.
    h.guard = [this](const std::function<void()> &run) {
        guarded(run);
        core.drawer.Panel26Visible = !Panel26->isHidden();
        syncControls();
    };
    Panel26->setHooks(std::move(h));
}

void TForm2::bindDrawer()
{
    const auto bind = [this](const char *name, auto handler) { bindClick(drawerButton(name), std::move(handler)); };
    bind("Button61", [this] { core.Button61Click(); });
    bind("Button20", [this] { core.Button20Click(); });
    bind("Button21", [this] { core.Button21Click(); });
    bind("Button22", [this] { core.Button22Click(); });
    bind("Button23", [this] { core.Button23Click(); });
    bind("Button24", [this] { core.Button24Click(); });
    bind("Button62", [this] { core.Button62Click(); });
    bind("Button29", [this] { core.Button29Click(); });
    bind("Button37", [this] { core.Button37Click(); });
    bind("Button52", [this] { core.Button52Click(); });
    // closeDrawerNow syncs and repaints at once, whereas core.closeDrawer only changes the core's
    // state until bindClick's follow-up sync runs.
    bind("Button53", [this] { // "彫刻依頼": its notice opens over the window
        closeDrawerNow();
        core.Button53Click();
    });
    bind("Button12", [this] { // "印材の選択"
        core.closeDrawer();
        core.hooks.route(Switch::EditorMaterial);
    });
    bind("Button25", [this] { // "ファイルを開く"
        closeDrawerNow();
        MenuItem6Click();
    });
    bind("Button26", [this] { // "ファイルに保存"
        closeDrawerNow();
        MenuItem7Click();
    });
    bind("Button54", [this] { // "彫刻": the panel in make-and-engrave mode
        // The Panel19 page is hidden, and Panel26Visible is set after the panel's call, so the
        // follow-up sync shows the panel in the drawer.
        core.drawer.hide(DrawerPage::Panel19);
        Panel26->MenuItem23Click();
        core.drawer.Panel26Visible = true;
    });
    bind("Button36", [this] { // "NCcode保存": the panel in save-only mode
        Panel26->MenuItem9Click();
        core.drawer.Panel26Visible = true;
    });
    bind("Button28", [this] { // "画像から取り込み"
        core.closeDrawer();
        MenuItem11Click();
    });
    bind("Button27", [this] { // "印刷"
        core.closeDrawer();
        MenuItem10Click();
    });
    const char *penButtons[] = {"Button63", "Button64", "Button65", "Button66", "Button67", "Button68"};
    // The indexes do not run in order: the sixth pen button, Button68, sets pen width index 9, not
    // 5.
    const int penIndexes[] = {0, 1, 2, 3, 4, 9};
    // The loop counts match the arrays' lengths (6 here, 3 below). Each index is copied into its
    // lambda by an init-capture.
    for (int i = 0; i < 6; ++i)
        bind(penButtons[i], [this, index = penIndexes[i]] { core.setPenWidthIndex(index); });
    const char *stepButtons[] = {"Button69", "Button70", "Button71"};
    // Example: Button70 sets move step index 4, and Button71 sets 19.
    const int stepIndexes[] = {0, 4, 19};
    for (int i = 0; i < 3; ++i)
        bind(stepButtons[i], [this, index = stepIndexes[i]] { core.setMoveStepIndex(index); });
}

void TForm2::closeDrawerNow()
{
    // Hidden and painted before a modal dialog opens over the window, which
    // would otherwise show the drawer behind it.
    core.closeDrawer();
    // repaint paints at once, unlike update, which only schedules a paint. The drawer is therefore
    // gone from the screen before the dialog's own event loop starts.
    syncControls();
    repaint();
}

// The transform panel and the drawer's selection, edit and corner entries.
void TForm2::bindSelectionCommands()
{
    const auto bind = [this](QAbstractButton *b, auto handler) { bindClick(b, std::move(handler)); };
    bind(ui->Button3, [this] { core.Button3Click(); });
    bind(ui->Button4, [this] { core.Button4Click(); });
    bind(ui->Button5, [this] { core.Button5Click(); });
    bind(ui->Button6, [this] { core.Button6Click(); });
    bind(ui->Button7, [this] { core.Button7Click(); });
    bind(ui->Button19, [this] { core.Button19Click(); });
    // Leaves that close the drawer and run their command.
    const std::pair<const char *, void (velisto::EditorCore::*)()> leaves[] = {
        {"Button30", &velisto::EditorCore::MenuItem16Click}, // "全てを選択"
        {"Button31", &velisto::EditorCore::MenuItem26Click}, // "四角で選択"
        {"Button32", &velisto::EditorCore::MenuItem27Click}, // "直線で選択"
        {"Button34", &velisto::EditorCore::MenuItem29Click}, // "再選択"
        {"Button46", &velisto::EditorCore::MenuItem56Click}, // "削除"
        {"Button44", &velisto::EditorCore::MenuItem54Click}, // "複製-正像"
        {"Button45", &velisto::EditorCore::MenuItem55Click}, // "複製-鏡像"
        {"Button35", &velisto::EditorCore::MenuItem30Click}, // "選択を反転"
        {"Button48", &velisto::EditorCore::MenuItem50Click}, // "角丸"
        {"Button49", &velisto::EditorCore::MenuItem51Click}, // "直角"
    };
    // command is copied into the lambda through an init-capture, because a structured binding
    // cannot be captured directly before C++20.
    for (const auto &[name, command] : leaves)
        bind(drawerButton(name), [this, command = command] {
            // The drawer is closed before the command runs, so the command sees the drawer's state
            // already closed.
            core.closeDrawer();
            (core.*command)();
        });
}

void TForm2::FormCreate()
{
    // The core starts first. Then Button57Click either restores the autosaved design or composes
    // the default one, and the window shows the result.
    core.FormCreate();
    Button57Click();
    syncControls();
}

void TForm2::FormActivate()
{
    // The width is refreshed first, so core.FormActivate sees the window's current width.
    core.windowWidth = width();
    core.FormActivate();
    syncControls();
}

void TForm2::Button16Click()
{
    core.Button16Click();
    syncControls();
}

bool TForm2::compose()
{
    // The core's state is shown whatever the outcome.
    const velisto::AtScopeExit sync([this] { syncControls(); });
    // compose has no guarded of its own, so an exception from the core passes to the caller, after
    // the scope guard has synced the controls.
    return core.Button1Click();
}

void TForm2::Button1Click() { compose(); }

void TForm2::Button15Click()
{
    core.Button15Click();
    syncControls();
}

void TForm2::Button38Click()
{
    core.Button38Click();
    syncControls();
}

void TForm2::applyFileRead(const velisto::files::FileReadResult &r)
{
    // Only an accepted read changes the size index, the frame caption and the two point pairs. A
    // rejected read only resyncs the controls.
    if (r.accepted) {
        core.Panel7.ComboBox2 = r.sizeIndex;
        core.Button38Caption = r.frameCaption();
        core.preX = core.preY = -1;
        core.x00 = core.y00 = -1;
    }
    syncControls();
}

void TForm2::MenuItem6Click()
{
    // Nothing happens when no result comes back. Otherwise the core learns whether the file was
    // accepted before the window shows it.
    if (const auto r = velisto::files::MenuItem6Click(core.design, dialogs)) {
        core.designFileOpened(r->accepted);
        applyFileRead(*r);
    }
}

void TForm2::MenuItem7Click() { velisto::files::MenuItem7Click(core.design, dialogs, core.Panel4Visible); }
void TForm2::MenuItem10Click() { Button14Click(); }
void TForm2::MenuItem11Click()
{
    // The import window is routed to before importPicture runs. importPicture does nothing until
    // the application sets it.
    router().go(Switch::EditorImport);
    importPicture();
}
// Printing errors thrown here are caught by the guarded wrapper of the click that led here, such
// as the drawer's Button27.
void TForm2::Button14Click() { velisto::files::Button14Click(core.design, core.Panel4Visible); }
void TForm2::Button51Click() { velisto::files::Button51Click(core.design, dialogs, core.Panel4Visible); }
void TForm2::Button53Click()
{
    core.Button53Click();
    syncControls();
}
void TForm2::Button56Click() { velisto::files::Button56Click(core.design, core.Panel4Visible); }

void TForm2::Button57Click()
{
    // The autosaved design when there is one the loader accepts; otherwise
    // the default design, the empty-name compose.
    velisto::files::FileReadResult restored;
    // If the loader throws, guarded catches the error and restored keeps its initial value.
    guarded([&] { restored = velisto::files::Button57Click(core.design); });
    if (restored.accepted) {
        applyFileRead(restored);
        return;
    }
    // Both name fields are cleared, so the compose below runs on empty names.
    core.Panel7.Edit1.clear();
    core.Panel7.Edit2.clear();
    core.Button1Click();
}

void TForm2::repaintPaintBox() { ui->PaintBox1->update(); }

void TForm2::layoutPanels()
{
    // Stacks the window from the top and from the bottom. The toolbar takes 57 px, then the drawer
    // when it is visible. From the bottom, each visible bar takes its height: Panel11 41 px,
    // Panel3 47 px, Panel4 99 px. The view gets what remains. Example: with h = 800, the drawer
    // hidden and all three bars shown, top = 57 and bottom = 800 − 41 − 47 − 99 = 613, so the view
    // is 556 px high.
    const int w = width();
    const int h = height();
    ui->ToolBar1->setGeometry(0, 0, w, 57);
    ui->SpeedButton1->setGeometry(w - 57, 0, 57, 57);

    int top = 57;
    const velisto::DrawerState &d = core.drawer;
    if (d.Panel14Visible) {
        // The NC settings panel is taller than the page it replaces: the
        // drawer grows to hold it while it is shown.
        int drawerHeight = d.Panel14Height;
        if (d.Panel26Visible && Panel26)
            drawerHeight = std::max(drawerHeight, Panel26->height());
        ui->Panel14->setGeometry(0, top, w, drawerHeight);
        top += drawerHeight;
    }
    if (Panel26)
        Panel26->move(0, 0);
    for (int i = 0; i < velisto::kDrawerPageCount; ++i) {
        const DrawerPage p = DrawerPage(i);
        auto *page = ui->Panel14->findChild<QWidget *>(QString::fromLatin1(velisto::drawerPageName(p)));
        // Every page is sized whether it is shown or not. Its buttons are stacked from y = 0 in
        // steps of kDrawerButtonHeight, each the full window width.
        page->setGeometry(0, 0, w, d.pageHeights[i]);
        int y = 0;
        for (const velisto::DrawerButton &b : velisto::drawerButtons(p)) {
            drawerButton(b.name)->setGeometry(0, y, w, velisto::kDrawerButtonHeight);
            y += velisto::kDrawerButtonHeight;
        }
    }

    int bottom = h;
    if (!ui->Panel11->isHidden()) {
        ui->Panel11->setGeometry(0, bottom - 41, w, 41);
        // The order button takes the right of the bar beside "閉じる".
        const int orderWidth = core.Button58Visible ? std::min(core.Button58Width, w) : 0;
        ui->Button16->setGeometry(0, 0, w - orderWidth, 41);
        ui->Button58->setGeometry(w - orderWidth, 0, orderWidth, 41);
        bottom -= 41;
    }
    if (!ui->Panel3->isHidden()) {
        ui->Panel3->setGeometry(0, bottom - 47, w, 47);
        bottom -= 47;
    }
    if (!ui->Panel4->isHidden()) {
        ui->Panel4->setGeometry(0, bottom - 99, w, 99);
        bottom -= 99;
    }
    // Clamped so the view's height never goes negative when the bars are taller than the window.
    const int viewHeight = std::max(0, bottom - top);
    ui->Panel1->setGeometry(0, top, core.Panel1Width, viewHeight);
    // Panel10's width comes from the core, not from the window, and the paint box always fills
    // Panel10.
    ui->Panel10->setGeometry(0, 0, core.Panel10Width, viewHeight);
    ui->PaintBox1->setGeometry(ui->Panel10->rect());
    core.windowWidth = w;
    core.Panel1Height = viewHeight;
}

void TForm2::syncControls()
{
    // The copy runs one way only, from the core to the widgets. No widget state is read back here.
    ui->Button38->setText(core.Button38Caption);
    ui->Panel3->setVisible(core.Panel3Visible);
    ui->Panel11->setVisible(core.Panel11Visible);
    ui->Panel4->setVisible(core.Panel4Visible);
    ui->Button58->setVisible(core.Button58Visible);
    ui->Panel14->setVisible(core.drawer.Panel14Visible);
    for (int i = 0; i < velisto::kDrawerPageCount; ++i)
        ui->Panel14->findChild<QWidget *>(QString::fromLatin1(velisto::drawerPageName(DrawerPage(i))))
            ->setVisible(core.drawer.pages[i]);
    if (Panel26)
        Panel26->setVisible(core.drawer.Panel26Visible);
    // Under the signal blocker, setting the check box does not emit toggled, so the core is not
    // written back from its own value.
    if (ui->CheckBox1->isChecked() != core.CheckBox1) {
        const QSignalBlocker block(ui->CheckBox1);
        ui->CheckBox1->setChecked(core.CheckBox1);
    }
    // Layout runs after the visibility changes, because layoutPanels reads isHidden on Panel11,
    // Panel3 and Panel4.
    layoutPanels();
    ui->PaintBox1->update();
}

void TForm2::resizeEvent(QResizeEvent *event)
{
    FormWindow::resizeEvent(event);
    guarded([&] {
        // The first layout gives core.FormResize the new window width and view height. The second
        // applies the sizes the core holds after FormResize.
        layoutPanels();
        core.FormResize();
        layoutPanels();
    });
}

void TForm2::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // angleDelta is in eighths of a degree, so one standard wheel notch gives 120. Only the
    // vertical part is passed on.
    const int delta = event->angleDelta().y();
    guarded([&] { core.FormMouseWheel(delta); });
    syncControls();
}

void TForm2::closeEvent(QCloseEvent *event)
{
    // The close is always accepted here, and the router is told of the close box.
    event->accept();
    guarded([] { router().go(Switch::EditorCloseBox); });
}

bool TForm2::viewTouch(QTouchEvent *touch)
{
    // The zoom gesture works only with the scroll tool; otherwise the touch
    // is left to become mouse events for the paint box.
    if (touch->type() == QEvent::TouchBegin)
        touchView_ = core.isChecked(Radio::RadioButton1);
    if (!touchView_) {
        touch->ignore();
        return false;
    }
    touch->accept();
    // Touches on the view act as left-button presses and drags on the core.
    velisto::ShiftState left;
    left.left = true;
    // Touch points arrive in Panel1's coordinates. They are mapped into the paint box first and
    // then into view units.
    const auto units = [&](QPointF p) { return core.view.toPaintBox(ui->PaintBox1->mapFrom(ui->Panel1, p)); };
    TouchGestures::Handlers h;
    h.pinch = [this](int d, bool first) { core.Panel1Gesture(d, first); };
    h.press = [&](QPointF p) { core.PaintBox1MouseDown(left, units(p)); };
    h.move = [&](QPointF p) { core.PaintBox1MouseMove(left, units(p)); };
    h.release = [&](QPointF p) { core.PaintBox1MouseUp(left, units(p)); };
    guarded([&] { touch_.handle(touch, h); });
    syncControls();
    return true;
}

bool TForm2::viewNativeGesture(QNativeGestureEvent *gesture)
{
    // A trackpad pinch feeds the zoom gesture like two fingers on the view.
    // Accepted, so that it does not travel on to the view's other panels.
    gesture->accept();
    guarded([&] {
        // Begin, zoom and end map to the core's three trackpad calls. Other gesture types are
        // accepted and do nothing.
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            core.trackpadPinchBegin();
            break;
        case Qt::ZoomNativeGesture:
            core.trackpadPinch(gesture->value());
            break;
        case Qt::EndNativeGesture:
            core.trackpadPinchEnd();
            break;
        default:
            break;
        }
    });
    syncControls();
    return true;
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    // A native gesture is caught on any of the three view widgets, but touches only on Panel1.
    // Everything else goes on to FormWindow's filter.
    if (event->type() == QEvent::NativeGesture
        && (watched == ui->Panel1 || watched == ui->Panel10 || watched == ui->PaintBox1))
        return viewNativeGesture(static_cast<QNativeGestureEvent *>(event));
    if (watched == ui->Panel1 && TouchGestures::isTouch(event))
        return viewTouch(static_cast<QTouchEvent *>(event));
    return FormWindow::eventFilter(watched, event);
}
