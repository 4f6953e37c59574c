#pragma once
// The name entry window.
#include "platform/Forms.h"

#include "ui_TForm_mojiire.h"

namespace velisto {
// The first field's label and whether the given-name field shows, by size index.
struct NameFields {
    QString label1;
    QString label2;
    bool two = false;
};
NameFields nameFieldsForSizeIndex(int n);
} // namespace velisto

class TForm_mojiire : public UiForm<Ui::TForm_mojiire> {
    Q_OBJECT
public:
    explicit TForm_mojiire(QWidget *parent = nullptr);

    void FormActivate() override;
    void Button1Click(); // "OK"
    void Button2Click(); // "キャンセル"
};
