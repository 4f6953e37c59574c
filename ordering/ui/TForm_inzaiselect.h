#pragma once
// The material window "印材の選択": the material and size an order uses and
// the design's seal size.
#include "ordering/MaterialList.h"
#include "ordering/MaterialSelection.h"
#include "ordering/OrderPage.h"
#include "platform/Forms.h"

#include <functional>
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
    velisto::ordering::MaterialLister lister; // the entries behind the three lists

    // What "閉じる" has the editor do, handed by the application.
    struct SizeChange {
        // Sets the editor's size index.
        std::function<void(int sizeIndex)> selectSize = [](int) {};
        // Brings the design to the side of the size index, refreshes the
        // impression preview and runs the editor's close operation; the
        // editor window shows the result also when a step fails.
        std::function<void()> apply = [] {};
    };
    // The design whose size the activation reads, and the size change.
    void setEditor(const velisto::DesignState *design, SizeChange sizeChange);

    void FormCreate();
    void FormActivate() override;
    void Button1Click();     // "閉じる"
    void Button2Click();     // "印材と価格を表示"
    void ComboBox1Change();
    void CheckBox1Change();

    // What the order reads: the selected entry's material code.
    velisto::ordering::MaterialChoice chosenMaterial() const;

protected:
    // Becoming the active window again runs the activation as well.
    void changeEvent(QEvent *event) override;

private:
    void showLists();        // the three lists from the entries
    void select(int index);  // ComboBox1 first, then the hidden two
    void showExplanation(const QString &code);
    const velisto::DesignState *design_ = nullptr;
    SizeChange sizeChange_;
};
