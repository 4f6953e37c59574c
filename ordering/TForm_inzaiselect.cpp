/*
 * Sets up the material window from its generated form. A close by the close box is accepted, and
 * the router's MaterialCloseBox switch then runs under velisto::guarded.
 */
#include "TForm_inzaiselect.h"

#include "ErrorGuard.h"
#include "WindowRouter.h"
#include "ui_TForm_inzaiselect.h"

#include <QCloseEvent>

TForm_inzaiselect::TForm_inzaiselect(QWidget *parent) : FormWindow(parent), ui(std::make_unique<Ui::TForm_inzaiselect>())
{
    ui->setupUi(this);
}

TForm_inzaiselect::~TForm_inzaiselect() = default;

void TForm_inzaiselect::closeEvent(QCloseEvent *event)
{
    event->accept();
    velisto::guarded([] { router().go(velisto::Switch::MaterialCloseBox); });
}
