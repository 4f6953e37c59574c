#pragma once
// The editor window: a thin window over EditorCore.
#include "editor/core/DesignFiles.h"
#include "editor/EditorCore.h"
#include "platform/Forms.h"
#include "platform/TouchGestures.h"

#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QRadioButton;
class QPushButton;
class QTouchEvent;
class QNativeGestureEvent;

namespace Ui {
class TForm2;
}
namespace velisto::engraving {
class NcSettingsPanel;
}

class TForm2 : public FormWindow {
    Q_OBJECT
signals:
    // The impression (bmp5) changed: the main window's thumbnail repaints.
    void impressionChanged();
    // The make-code run asks for the engraver window with its display size.
    void engraverRequested(const QString &inzaiSize);

public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    std::unique_ptr<Ui::TForm2> ui;
    velisto::EditorCore core;
    velisto::files::FileDialogState dialogs; // the open and save dialogs' file names
    velisto::engraving::NcSettingsPanel *Panel26 = nullptr; // NC settings panel, in the drawer
    // The image import window's open-picture operation (set by the application).
    std::function<void()> importPicture = [] {};

    void FormCreate();
    void FormActivate() override;
    void Button16Click(); // "閉じる"
    void Button1Click();  // compose; returns normally also when it failed
    bool compose();       // compose; false when it failed
    void Button15Click(); // size change
    void Button38Click(); // frame toggle
    void MenuItem6Click(); // open a design
    void MenuItem7Click(); // save the design
    void MenuItem10Click(); // print
    void MenuItem11Click(); // picture import
    void Button14Click(); // print
    void Button51Click(); // save the impression image
    void Button53Click(); // order preview
    void Button56Click(); // autosave
    void Button57Click(); // start-up autoload

    // The radio button of a tool group member, and the group itself.
    QRadioButton *radio(velisto::Radio r) const { return radios_[int(r)]; }
    QButtonGroup *toolGroup() const { return toolGroup_; }
    // A drawer button by its name.
    QPushButton *drawerButton(const char *name) const;

    void repaintPaintBox();
    // Shows the core's captions, visibilities and view in the controls.
    void syncControls();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPanels();
    // A click runs the handler inside the error handler, then the window
    // shows the core's state.
    void bindClick(QAbstractButton *button, std::function<void()> handler);
    // Shows what an accepted design file means for the window.
    void applyFileRead(const velisto::files::FileReadResult &r);
    void bindDrawer();
    void bindSelectionCommands();
    void embedNcPanel();
    std::array<QRadioButton *, velisto::kRadioCount> radios_{};
    QButtonGroup *toolGroup_ = nullptr;
    bool viewTouch(QTouchEvent *touch);
    bool viewNativeGesture(QNativeGestureEvent *gesture);
    void closeDrawerNow();
    bool touchView_ = false; // the touch sequence is the view's (scroll tool)
    TouchGestures touch_;
};
