#pragma once
#include "platform/Forms.h"

#include "ui_TFormTyokoku.h"

class TFormTyokoku : public UiForm<Ui::TFormTyokoku> {
    Q_OBJECT
public:
    explicit TFormTyokoku(QWidget *parent = nullptr);
};
