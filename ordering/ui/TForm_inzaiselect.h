#pragma once
#include "platform/Forms.h"

#include "ui_TForm_inzaiselect.h"

class TForm_inzaiselect : public UiForm<Ui::TForm_inzaiselect> {
    Q_OBJECT
public:
    explicit TForm_inzaiselect(QWidget *parent = nullptr);
};
