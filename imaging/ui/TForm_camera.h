#pragma once
#include "platform/Forms.h"

#include "ui_TForm_camera.h"
#include "ui_TForm_camera0.h"

class TForm_camera : public UiForm<Ui::TForm_camera> {
    Q_OBJECT
public:
    explicit TForm_camera(QWidget *parent = nullptr);
};

class TForm_camera0 : public UiForm<Ui::TForm_camera0> {
    Q_OBJECT
public:
    explicit TForm_camera0(QWidget *parent = nullptr);
};
