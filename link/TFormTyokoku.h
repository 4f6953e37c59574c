/*
 * Declares a form window that owns its generated UI object and overrides its close event.
 */
#pragma once
#include "Forms.h"

#include <memory>

namespace Ui {
class TFormTyokoku;
}

class TFormTyokoku : public FormWindow {
    Q_OBJECT
public:
    explicit TFormTyokoku(QWidget *parent = nullptr);
    ~TFormTyokoku() override;

    std::unique_ptr<Ui::TFormTyokoku> ui;

protected:
    void closeEvent(QCloseEvent *event) override;
};
