#pragma once
// The editor window: a thin window over EditorCore.
#include "EditorCore.h"
#include "Forms.h"

#include <memory>

namespace Ui {
class TForm2;
}

class TForm2 : public FormWindow {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    std::unique_ptr<Ui::TForm2> ui;
    velisto::EditorCore core;

    void FormCreate();
    void FormActivate() override;
    void Button16Click(); // "閉じる"
    void Button1Click();  // compose; returns normally also when it failed
    bool compose();       // compose; false when it failed
    void Button15Click(); // size change
    void Button38Click(); // frame toggle
    void MenuItem6Click(); // open a design
    void MenuItem7Click(); // save the design
    void MenuItem11Click(); // picture import
    void Button51Click(); // save the impression image
    void Button53Click(); // order preview
    void Button56Click(); // autosave
    void Button57Click(); // start-up autoload
    void openCartPage();

    void repaintPaintBox();
    // Shows the core's captions and visibilities in the controls.
    void syncControls();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintPaintBox();
};
