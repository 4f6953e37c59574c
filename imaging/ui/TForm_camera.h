#pragma once
// The image import window and the camera window: thin windows; the import
// window forwards its events to velisto::Camera.
#include "imaging/Camera.h"
#include "platform/Forms.h"
#include "platform/TouchGestures.h"

#include "ui_TForm_camera.h"
#include "ui_TForm_camera0.h"

#include <functional>

class TForm_camera : public UiForm<Ui::TForm_camera> {
    Q_OBJECT
public:
    explicit TForm_camera(QWidget *parent = nullptr);

    velisto::Camera core;

    // The editor's design and its paint box repaint, handed over by the
    // application once the windows exist.
    void setEditor(velisto::DesignState *design, std::function<void()> repaintPaintBox);

    void FormCreate();
    void FormActivate() override;
    void SpeedButton2Click(); // "画像を開く": open a picture
    void Button4Click();      // "拡大"
    void Button5Click();      // "縮小"
    void Button3Click();      // "範囲確定"
    void ScrollBar1Change(int value);
    void Button1Click();      // "ＯＫ"
    // A zoom-gesture event over the view with finger distance d.
    void Panel1Gesture(int distance, bool first);

    // Shows the core's captions and phase in the controls.
    void syncControls();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPanels();
    // The activation's refit of the picture.
    void refit();
    bool switchActivation_ = false;
    velisto::DesignState *design_ = nullptr;
    std::function<void()> repaintPaintBox_ = [] {};
    TouchGestures touch_;
};

class TForm_camera0 : public UiForm<Ui::TForm_camera0> {
    Q_OBJECT
public:
    explicit TForm_camera0(QWidget *parent = nullptr);
};
