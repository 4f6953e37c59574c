/*
 * Lays out the import window by hand and forwards its buttons, slider, resizes, activations and
 * view-panel touch events to the Camera core. Afterwards it calls syncControls so the label, the
 * visibility and the slider show the core's state. Activation refits the picture to the view, but
 * an activation that FormActivate already handled during a window switch is not refitted twice.
 * The design and the paint-box repaint come from setEditor; without a design, cropping and
 * hand-over do nothing.
 */
#include "imaging/ui/TForm_camera.h"

#include "platform/ErrorGuard.h"
#include "platform/Platform.h"

#include <utility>


using velisto::guarded;
using velisto::Switch;

namespace {
constexpr int kToolBarHeight = 40;
constexpr int kHintHeight = 25;
constexpr int kBottomHeight = 50;
constexpr int kButton3Width = 100;
constexpr int kButton1Width = 80;
constexpr int kLabel1Width = 90;
constexpr int kOpenWidth = 110;
} // namespace

TForm_camera::TForm_camera(QWidget *parent) : UiForm(parent)
{
    setCloseBoxRoute(Switch::ImportCloseBox);
    ui->Image1->setCore(&core);
    ui->Panel1->setAttribute(Qt::WA_AcceptTouchEvents);
    ui->Panel1->installEventFilter(this);

    // handler is a pointer to a member function, called on this inside guarded, and the controls
    // are synced after it.
    const auto bind = [this](QAbstractButton *b, auto handler) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] {
            guarded([&] { (this->*handler)(); });
            syncControls();
        });
    };
    bind(ui->Button4, &TForm_camera::Button4Click);
    bind(ui->Button5, &TForm_camera::Button5Click);
    bind(ui->Button3, &TForm_camera::Button3Click);
    bind(ui->Button1, &TForm_camera::Button1Click);
    bind(ui->SpeedButton2, &TForm_camera::SpeedButton2Click);
    connect(ui->ScrollBar1, &QScrollBar::valueChanged, this, [this](int value) {
        guarded([&] { ScrollBar1Change(value); });
        syncControls();
    });

    layoutPanels();
    FormCreate();
}

void TForm_camera::setEditor(velisto::DesignState *design, std::function<void()> repaintPaintBox)
{
    design_ = design;
    // An empty function is replaced by a do-nothing one, so Button1Click can call repaintPaintBox_
    // without a check.
    repaintPaintBox_ = repaintPaintBox ? std::move(repaintPaintBox) : [] {};
}

void TForm_camera::FormCreate()
{
    core.FormCreate(ui->Image1->size());
    syncControls();
}

void TForm_camera::FormActivate()
{
    // A window switch runs this before the window system makes the window
    // active: that activation is the same one and does not refit again.
    switchActivation_ = !isActiveWindow();
    refit();
}

void TForm_camera::refit()
{
    guarded([&] {
        // The mask is brought to the view's size first, because coverFit reads W2 and H2 from it.
        core.setViewSize(ui->Image1->size());
        core.FormActivate(ui->Image1->size());
    });
    syncControls();
}

void TForm_camera::SpeedButton2Click()
{
    const std::optional<QString> path = velisto::platform().openFile(velisto::FileDialogRequest{});
    // A cancelled dialog leaves the picture and the controls as they were.
    if (!path)
        return;
    // openPicture throws on a refused file before changing the core. In that case this
    // syncControls is skipped and the button binding runs its own.
    core.openPicture(*path);
    syncControls();
}

void TForm_camera::Button4Click() { core.Button4Click(); }
void TForm_camera::Button5Click() { core.Button5Click(); }

void TForm_camera::Button3Click()
{
    if (!design_)
        return;
    core.Button3Click(design_->height());
}

void TForm_camera::ScrollBar1Change(int value) { core.ScrollBar1Change(value); }

void TForm_camera::Button1Click()
{
    // Before the first crop there is nothing to hand over: back to the editor.
    const bool handed = design_ && core.Button1Click(*design_);
    // The window is left even when nothing was handed over; the paint box repaints only after a
    // hand-over.
    router().go(Switch::ImportOk);
    if (handed)
        repaintPaintBox_();
}

void TForm_camera::Panel1Gesture(int distance, bool first)
{
    core.handleZoom(distance, first);
    ui->Image1->update();
}

void TForm_camera::syncControls()
{
    ui->Label2->setText(core.Label2Caption);
    ui->Button3->setVisible(core.Button3Visible);
    ui->Panel3->setVisible(core.Panel3Visible);
    // The signal is blocked so that setting the value does not re-enter ScrollBar1Change and rerun
    // the threshold pass.
    if (ui->ScrollBar1->value() != core.ScrollBar1) {
        const QSignalBlocker block(ui->ScrollBar1);
        ui->ScrollBar1->setValue(core.ScrollBar1);
    }
    ui->Image1->update();
}

void TForm_camera::layoutPanels()
{
    const int w = width();
    const int h = height();
    ui->ToolBar1->setGeometry(0, 0, w, kToolBarHeight);
    ui->SpeedButton2->setGeometry(std::max(0, w - kOpenWidth), 0, std::min(w, kOpenWidth), kToolBarHeight);
    ui->Label2->setGeometry(0, kToolBarHeight, w, kHintHeight);
    const int top = kToolBarHeight + kHintHeight;
    // bottom never goes above top. In a 100-pixel-high window, 100 − 50 = 50 < 65, so the view
    // panel gets height 0 and the bottom panel starts at 65.
    const int bottom = std::max(top, h - kBottomHeight);
    ui->Panel1->setGeometry(0, top, w, bottom - top);
    ui->Image1->setGeometry(ui->Panel1->rect());
    ui->Panel2->setGeometry(0, bottom, w, kBottomHeight);
    const int panel3Width = std::max(0, w - kButton3Width);
    ui->Panel3->setGeometry(0, 0, panel3Width, kBottomHeight);
    ui->Button3->setGeometry(panel3Width, 0, kButton3Width, kBottomHeight);
    ui->Button1->setGeometry(panel3Width - kButton1Width, 0, kButton1Width, kBottomHeight);
    ui->ScrollBar1->setGeometry(kLabel1Width, 13, std::max(0, panel3Width - kButton1Width - kLabel1Width - 10), 24);
}

void TForm_camera::resizeEvent(QResizeEvent *event)
{
    FormWindow::resizeEvent(event);
    layoutPanels();
    // A resize only rebuilds the mask; the placement is refitted on activation.
    guarded([&] { core.setViewSize(ui->Image1->size()); });
}

void TForm_camera::changeEvent(QEvent *event)
{
    FormWindow::changeEvent(event);
    // Every activation refits the picture, also one that no window switch
    // brought (back from another application or a dialog).
    if (event->type() != QEvent::ActivationChange)
        return;
    // The flag is cleared here, so only the one activation that follows a switch is skipped.
    const bool afterSwitch = std::exchange(switchActivation_, false);
    if (isActiveWindow() && !afterSwitch)
        refit();
}

bool TForm_camera::eventFilter(QObject *watched, QEvent *event)
{
    // Only touch events on the view panel are taken; all other events go to the base filter.
    if (watched != ui->Panel1 || !TouchGestures::isTouch(event))
        return FormWindow::eventFilter(watched, event);
    // Two fingers zoom; one finger drags like the left button. The view
    // fills the panel, so panel positions are view positions.
    event->accept();
    TouchGestures::Handlers h;
    h.pinch = [this](int d, bool first) { Panel1Gesture(d, first); };
    h.press = [this](QPointF p) { core.Image1MouseDown(p); };
    h.move = [this](QPointF p) {
        if (core.Image1MouseMove(p, true))
            ui->Image1->update();
    };
    guarded([&] { touch_.handle(event, h); });
    return true;
}

TForm_camera0::TForm_camera0(QWidget *parent) : UiForm(parent)
{
    // No control opens this window; its close box only hides it.
}
