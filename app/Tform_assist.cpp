/*
 * The main window: a numbered column of workflow buttons and a thumbnail of the editor's
 * impression. Each button switches windows through the router and calls the editor window's
 * operations in a fixed order. The layout is recomputed from the window size at construction and
 * on every resize. The thumbnail's painting and clicks are taken from the image widget through an
 * event filter.
 */
#include "app/Tform_assist.h"

#include "platform/ErrorGuard.h"
#include "app/MainLayout.h"
#include "raster/Rounding.h"
#include "editor/ui/TForm2.h"
#include "ordering/ui/TForm3.h"
#include "platform/WindowRouter.h"
#include "ui_Tform_assist.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

using velisto::guarded;
using velisto::roundInt;
using velisto::Switch;

Tform_assist::Tform_assist(QWidget *parent) : FormWindow(parent), ui(std::make_unique<Ui::Tform_assist>())
{
    ui->setupUi(this);
    // Paint and mouse events of Image1 reach eventFilter below before the widget sees them.
    ui->Image1->installEventFilter(this);
    const auto bind = [this](QPushButton *b, void (Tform_assist::*handler)()) {
        velisto::connectGuarded(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    bind(ui->Button6, &Tform_assist::Button6Click);
    bind(ui->Button1, &Tform_assist::Button1Click);
    bind(ui->Button2, &Tform_assist::Button2Click);
    bind(ui->Button3, &Tform_assist::Button3Click);
    bind(ui->Button11, &Tform_assist::Button11Click);
    bind(ui->Button8, &Tform_assist::Button8Click);
    bind(ui->Button7, &Tform_assist::Button7Click);
    bind(ui->Button9, &Tform_assist::Button9Click);
    bind(ui->Button10, &Tform_assist::Button10Click);
    bind(ui->Button5, &Tform_assist::Button5Click);
    // Lays out the controls once before the first resize arrives.
    FormCreate();
}

Tform_assist::~Tform_assist() = default;

void Tform_assist::FormCreate() { Button5Click(); }

void Tform_assist::FormActivate() { ui->Image1->update(); }

void Tform_assist::resizeEvent(QResizeEvent *event)
{
    FormWindow::resizeEvent(event);
    guarded([&] { Button5Click(); });
}

void Tform_assist::Button5Click()
{
    ui->Panel3->setGeometry(rect());
    ui->Button4->hide();
    // With Panel3 400 high and the window 300 wide, u is 50, the columns 150 high and 150 wide,
    // the preview 100 high and the thumbnail side 100.
    const velisto::MainLayout l = velisto::computeMainLayout(ui->Panel3->height(), width());
    const int u = roundInt(l.u);
    const int columnHeight = roundInt(l.columnHeight);
    const int w = l.columnWidth;
    const int full = ui->Panel3->width();

    ui->Panel2->setGeometry(0, 0, w, columnHeight);
    ui->Panel1->setGeometry(w, 0, w, columnHeight);
    ui->Button6->setGeometry(0, 0, w, u);
    ui->Panel4->setGeometry(0, u, w, roundInt(l.previewHeight));
    ui->Button1->setGeometry(0, 0, w, u);
    // Button2 and Button3 sit at the bottom of the right column, above the hidden Button4.
    ui->Button4->setGeometry(0, columnHeight, w, 0);
    // Counted up from the column's bottom: with u 50 and columns 150 high, Button3 is at 100 and
    // Button2 at 50.
    ui->Button3->setGeometry(0, columnHeight - u, w, u);
    ui->Button2->setGeometry(0, columnHeight - 2 * u, w, u);

    // Five rows stacked from the bottom of the client area upward.
    QPushButton *rows[] = {ui->Button10, ui->Button9, ui->Button7, ui->Button8, ui->Button11};
    for (int i = 0; i < 5; ++i)
        rows[i]->setGeometry(0, roundInt(ui->Panel3->height() - (i + 1) * l.u), full, u);

    const int side = roundInt(l.thumbnailSide);
    // Centres the square thumbnail inside Panel4.
    ui->Image1->setGeometry((ui->Panel4->width() - side) / 2, (ui->Panel4->height() - side) / 2, side, side);
}

void Tform_assist::Button6Click()
{
    // The switch comes first, then the editor opens the file, refreshes its preview and runs
    // Button16Click.
    router().go(Switch::MainOpenDesign);
    Form2->MenuItem6Click();
    Form2->core.preview();
    Form2->Button16Click();
}

void Tform_assist::Button1Click() { router().go(Switch::MainMaterial); }

void Tform_assist::Button2Click() { router().go(Switch::MainNameEntry); }

void Tform_assist::Button3Click()
{
    router().go(Switch::MainImport);
    Form2->MenuItem11Click();
}

void Tform_assist::Button11Click() { router().go(Switch::MainEdit); }

void Tform_assist::Button8Click()
{
    // Here the editor acts before the switch, unlike the other buttons.
    Form2->MenuItem7Click();
    router().go(Switch::MainSave);
}

void Tform_assist::Button7Click()
{
    router().go(Switch::MainOrder);
    Form2->Button53Click();
    Form2->repaintPaintBox();
}

void Tform_assist::Button9Click()
{
    Form3->openCartPage();
    router().go(Switch::MainCart);
}

void Tform_assist::Button10Click() { quitWithAutosave(); }

bool Tform_assist::quitWithAutosave()
{
    // A failed autosave returns before exit, so the program keeps running.
    if (!guarded([] { Form2->Button56Click(); }))
        return false;
    // The loop ends here; QApplication::quit() would send this window a close
    // event first, whose handler saves a second time.
    QCoreApplication::exit(0);
    return true;
}

void Tform_assist::closeEvent(QCloseEvent *event)
{
    // Closing the main window quits; when the autosave fails the window stays.
    if (quitWithAutosave())
        event->accept();
    else
        event->ignore();
}

void Tform_assist::Image1Click()
{
    router().go(Switch::MainThumbnail);
    // The result of guarded is ignored, so MainThumbnailDone follows either way.
    guarded([] { Form2->Button51Click(); });
    router().go(Switch::MainThumbnailDone);
}

void Tform_assist::repaintThumbnail() { ui->Image1->update(); }

void Tform_assist::Image1Paint()
{
    const QImage &bmp5 = Form2->core.design.bmp5;
    const QImage &bmp1 = Form2->core.design.bmp1;
    const double w = ui->Image1->width();
    const double h = ui->Image1->height();
    QPainter painter(ui->Image1);
    // Without smoothing, the scaled impression keeps hard pixel edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A w-by-w square centred vertically: with w 100 and h 120 it spans rows 10 to 110.
    const QRect target(QPoint(0, roundInt((h - w) / 2)), QPoint(roundInt(w), roundInt((w + h) / 2)));
    painter.drawImage(QRectF(target.left(), target.top(), target.right() - target.left(),
                             target.bottom() - target.top()),
                      bmp5, QRectF(0, 0, bmp1.width(), bmp1.height()));
}

bool Tform_assist::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Image1) {
        if (event->type() == QEvent::Paint) {
            guarded([&] { Image1Paint(); });
            // Returning true keeps the widget from painting over the thumbnail.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            // Only a left-button release inside the image counts as a click; every release is
            // consumed.
            if (me->button() == Qt::LeftButton && ui->Image1->rect().contains(me->position().toPoint()))
                guarded([&] { Image1Click(); });
            return true;
        }
    }
    return FormWindow::eventFilter(watched, event);
}
