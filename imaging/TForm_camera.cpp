/*
 * Builds both windows from their generated forms. Closing the import window accepts the event and
 * routes ImportCloseBox through guarded, while closing the other window only accepts the event.
 */
#include "TForm_camera.h"

#include "ErrorGuard.h"
#include "WindowRouter.h"
#include "ui_TForm_camera.h"

#include <QCloseEvent>

TForm_camera::TForm_camera(QWidget *parent) : FormWindow(parent), ui(std::make_unique<Ui::TForm_camera>())
{
    ui->setupUi(this);
}

TForm_camera::~TForm_camera() = default;

void TForm_camera::closeEvent(QCloseEvent *event)
{
    event->accept();
    velisto::guarded([] { router().go(velisto::Switch::ImportCloseBox); });
}
#include "ui_TForm_camera0.h"

#include <QCloseEvent>

TForm_camera0::TForm_camera0(QWidget *parent) : FormWindow(parent), ui(std::make_unique<Ui::TForm_camera0>())
{
    ui->setupUi(this);
}

TForm_camera0::~TForm_camera0() = default;

void TForm_camera0::closeEvent(QCloseEvent *event)
{
    event->accept();
    // No control opens this window; closing it only hides it.
}
