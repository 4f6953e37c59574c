#include "imaging/ui/TForm_camera.h"

TForm_camera::TForm_camera(QWidget *parent) : UiForm(parent)
{
    setCloseBoxRoute(velisto::Switch::ImportCloseBox);
}

TForm_camera0::TForm_camera0(QWidget *parent) : UiForm(parent)
{
    // No control opens this window; its close box only hides it.
}
