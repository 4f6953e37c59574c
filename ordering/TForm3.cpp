/*
 * Sets up the web page window from its generated form and sends a close by the close box to the
 * router's WebPageCloseBox switch.
 */
#include "TForm3.h"

#include "ErrorGuard.h"
#include "WindowRouter.h"
#include "ui_TForm3.h"

#include <QCloseEvent>

TForm3::TForm3(QWidget *parent) : FormWindow(parent), ui(std::make_unique<Ui::TForm3>())
{
    ui->setupUi(this);
}

TForm3::~TForm3() = default;

void TForm3::closeEvent(QCloseEvent *event)
{
    // The close is accepted first, and the routing then runs under velisto::guarded.
    event->accept();
    velisto::guarded([] { router().go(velisto::Switch::WebPageCloseBox); });
}
