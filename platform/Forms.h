#pragma once
// The windows of the application, created at start in this order and alive
// for the whole run; each instance is a global named after its class.
#include "platform/WindowRouter.h"

#include <QWidget>
#include <memory>
#include <optional>

class Tform_assist;
class TForm2;
class TForm_camera;
class TForm_camera0;
class TForm_mojiire;
class TForm3;
class TForm_inzaiselect;
class TFormTyokoku;

extern Tform_assist *form_assist;
extern TForm2 *Form2;
extern TForm_camera *Form_camera;
extern TForm_camera0 *Form_camera0;
extern TForm_mojiire *Form_mojiire;
extern TForm3 *Form3;
extern TForm_inzaiselect *Form_inzaiselect;
extern TFormTyokoku *FormTyokoku;

// The router that switches between the windows; the application sets it
// once its windows exist.
velisto::WindowRouter &router();
void setRouter(velisto::WindowRouter *r);

// Base of every window: an activation handler that window switches run, and
// the close box, which hides the window and then takes the route set for it.
class FormWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void FormActivate() {}

protected:
    // A close request that reaches a window no longer shown (held back while
    // a blocking request ran, and the window hidden meanwhile) does nothing.
    bool event(QEvent *event) override;
    void setCloseBoxRoute(velisto::Switch s) { closeBoxRoute_ = s; }
    void closeEvent(QCloseEvent *event) override;

private:
    std::optional<velisto::Switch> closeBoxRoute_;
};

// A window built from its window description `UiT` (forms/*.ui).
template <typename UiT>
class UiForm : public FormWindow {
public:
    explicit UiForm(QWidget *parent = nullptr) : FormWindow(parent), ui(std::make_unique<UiT>())
    {
        ui->setupUi(this);
    }
    std::unique_ptr<UiT> ui;
};
