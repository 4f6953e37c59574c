/*
 * Ties the editor window's widgets to EditorCore. The core's repaint and routing hooks are bound
 * to this window. Each click runs a core handler, and syncControls then copies the core's captions
 * and visibilities into the widgets. The paint box is painted from an event filter that draws the
 * raster, or the preview, and lays the overlay over it at half opacity. The constructor ends with
 * FormCreate, which composes the default design.
 */
#include "TForm2.h"

#include "ErrorGuard.h"
#include "Platform.h"
#include "Tform_assist.h"
#include "WindowRouter.h"
#include "ui_TForm2.h"
#include "ui_Tform_assist.h"

#include <QCloseEvent>
#include <QPainter>

using velisto::guarded;
using velisto::Switch;

TForm2::TForm2(QWidget *parent) : FormWindow(parent), ui(std::make_unique<Ui::TForm2>())
{
    ui->setupUi(this);
    ui->PaintBox1->installEventFilter(this);
    // The hooks are set before FormCreate runs at the end of the constructor, so core calls made
    // from there already reach this window.
    core.hooks.repaintPaintBox = [this] { repaintPaintBox(); };
    // While form_assist is null, the thumbnail repaint does nothing.
    core.hooks.repaintThumbnail = [] {
        if (form_assist)
            form_assist->ui->Image1->update();
    };
    core.hooks.route = [](Switch s) { router().go(s); };

    const auto bind = [this](QPushButton *b, void (TForm2::*handler)()) {
        // Each bound click runs its member handler inside guarded.
        connect(b, &QPushButton::clicked, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    bind(ui->Button16, &TForm2::Button16Click);
    bind(ui->Button38, &TForm2::Button38Click);
    FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::FormCreate()
{
    core.FormCreate();
    // Panel10 takes Panel1's width first, and the paint box then takes Panel10's new width, so the
    // order matters.
    ui->Panel10->resize(ui->Panel1->width(), ui->Panel10->height());
    ui->PaintBox1->resize(ui->Panel10->width(), ui->PaintBox1->height());
    // The default design is composed before syncControls, so the controls show its state.
    Button57Click();
    syncControls();
}

void TForm2::FormActivate()
{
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
    bool done = false;
    // The core's state is shown whatever the outcome.
    struct Sync {
        TForm2 *f;
        ~Sync() { f->syncControls(); }
    } sync{this};
    done = core.Button1Click();
    return done;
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

void TForm2::MenuItem6Click() {}
void TForm2::MenuItem7Click() {}
void TForm2::MenuItem11Click() {}
void TForm2::Button51Click() {}
void TForm2::Button53Click() {}
void TForm2::Button56Click() {}
void TForm2::openCartPage() {}

void TForm2::Button57Click()
{
    // Without an autosave the default design: the empty-name compose.
    core.Panel7.Edit1.clear();
    core.Panel7.Edit2.clear();
    core.Button1Click();
}

void TForm2::repaintPaintBox() { ui->PaintBox1->update(); }

void TForm2::syncControls()
{
    ui->Button38->setText(core.Button38Caption);
    ui->Panel3->setVisible(core.Panel3Visible);
    ui->Panel11->setVisible(core.Panel11Visible);
    ui->Panel14->setVisible(core.Panel14Visible);
    ui->Panel21->setVisible(core.Panel21Visible);
    ui->Button58->setVisible(core.Button58Visible);
}

void TForm2::closeEvent(QCloseEvent *event)
{
    // The close is accepted at once; the router, sent EditorCloseBox, decides what follows.
    event->accept();
    guarded([] { router().go(Switch::EditorCloseBox); });
}

void TForm2::paintPaintBox()
{
    const velisto::DesignState &d = core.design;
    // In preview mode bmp5 is refreshed before it is drawn.
    if (d.previewmode == 1)
        core.preview();
    QPainter painter(ui->PaintBox1);
    // Without smoothing, scaled raster pixels keep hard edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QImage &shown = d.previewmode == 1 ? d.bmp5 : d.bmp1;
    // Each image is scaled into a square of the paint box's smaller side, so it is never stretched
    // out of square.
    const int side = std::min(ui->PaintBox1->width(), ui->PaintBox1->height());
    painter.drawImage(QRect(0, 0, side, side), shown);
    painter.setOpacity(0.5);
    painter.drawImage(QRect(0, 0, side, side), d.bmp3);
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->PaintBox1 && event->type() == QEvent::Paint) {
        guarded([&] { paintPaintBox(); });
        // Returning true keeps the paint event from going on to the widget's own handling.
        return true;
    }
    return FormWindow::eventFilter(watched, event);
}
