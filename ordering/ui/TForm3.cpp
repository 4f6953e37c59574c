#include "ordering/ui/TForm3.h"

TForm3::TForm3(QWidget *parent) : UiForm(parent)
{
    setCloseBoxRoute(velisto::Switch::WebPageCloseBox);
}
