/*
 * Declares the material window: a FormWindow that owns its generated form and overrides the close
 * event to route the close box.
 */
#pragma once
#include "Forms.h"

#include <memory>

namespace Ui {
class TForm_inzaiselect;
}

class TForm_inzaiselect : public FormWindow {
    Q_OBJECT
public:
    explicit TForm_inzaiselect(QWidget *parent = nullptr);
    ~TForm_inzaiselect() override;

    std::unique_ptr<Ui::TForm_inzaiselect> ui;

protected:
    void closeEvent(QCloseEvent *event) override;
};
