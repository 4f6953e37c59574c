/*
 * Engraver form built from its generated UI; every close is accepted, then routed as the engraver
 * close box inside the error guard.
 */
#include "TFormTyokoku.h"

#include "ErrorGuard.h"
#include "WindowRouter.h"
#include "ui_TFormTyokoku.h"

#include <QCloseEvent>

TFormTyokoku::TFormTyokoku(QWidget *parent) : FormWindow(parent), ui(std::make_unique<Ui::TFormTyokoku>())
{
    ui->setupUi(this);
}

TFormTyokoku::~TFormTyokoku() = default;

void TFormTyokoku::closeEvent(QCloseEvent *event)
{
    event->accept();
    velisto::guarded([] { router().go(velisto::Switch::EngraverCloseBox); });
}
