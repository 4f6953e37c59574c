#pragma once
#include "platform/Forms.h"

#include "ui_TForm3.h"

class TForm3 : public UiForm<Ui::TForm3> {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);
};
