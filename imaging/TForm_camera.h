/*
 * Declares two windows on FormWindow, each owning its generated form through a unique_ptr. The
 * destructors are defined out of line, so the unique_ptr deletes a complete Ui type.
 */
#pragma once
#include "Forms.h"

#include <memory>

namespace Ui {
class TForm_camera;
}

class TForm_camera : public FormWindow {
    Q_OBJECT
public:
    explicit TForm_camera(QWidget *parent = nullptr);
    ~TForm_camera() override;

    std::unique_ptr<Ui::TForm_camera> ui;

protected:
    void closeEvent(QCloseEvent *event) override;
};

namespace Ui {
class TForm_camera0;
}

class TForm_camera0 : public FormWindow {
    Q_OBJECT
public:
    explicit TForm_camera0(QWidget *parent = nullptr);
    ~TForm_camera0() override;

    std::unique_ptr<Ui::TForm_camera0> ui;

protected:
    void closeEvent(QCloseEvent *event) override;
};
