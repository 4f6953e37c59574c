#include "link/ui/TFormTyokoku.h"

TFormTyokoku::TFormTyokoku(QWidget *parent) : UiForm(parent)
{
    setCloseBoxRoute(velisto::Switch::EngraverCloseBox);
}
