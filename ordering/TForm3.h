/*
 * Declares the web page window: a FormWindow that owns its generated form and overrides the close
 * event.
 */
#pragma once
#include "Forms.h"

#include <memory>

namespace Ui {
class TForm3;
}

class TForm3 : public FormWindow {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);
    ~TForm3() override;

    std::unique_ptr<Ui::TForm3> ui;

protected:
    void closeEvent(QCloseEvent *event) override;
};
