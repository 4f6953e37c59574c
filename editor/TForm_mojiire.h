#pragma once
// The name entry window.
#include "Forms.h"

#include <memory>

namespace Ui {
class TForm_mojiire;
}

namespace velisto {
// The first field's label and whether the given-name field shows, by size index.
struct NameFields {
    QString label1;
    QString label2;
    bool two = false;
};
NameFields nameFieldsForSizeIndex(int n);
} // namespace velisto

class TForm_mojiire : public FormWindow {
    Q_OBJECT
public:
    explicit TForm_mojiire(QWidget *parent = nullptr);
    ~TForm_mojiire() override;

    std::unique_ptr<Ui::TForm_mojiire> ui;

    void FormActivate() override;
    void Button1Click(); // "OK"
    void Button2Click(); // "キャンセル"

protected:
    void closeEvent(QCloseEvent *event) override;
};
