#include "ordering/ui/TForm_inzaiselect.h"

TForm_inzaiselect::TForm_inzaiselect(QWidget *parent) : UiForm(parent)
{
    setCloseBoxRoute(velisto::Switch::MaterialCloseBox);
}
