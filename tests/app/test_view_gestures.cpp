// The view under the user's fingers and a trackpad, and when the window is
// resized.
#include "app/Application.h"
#include "app/Tform_assist.h"
#include "editor/ui/TForm2.h"
#include "platform/Forms.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_TForm2.h"
#include "ui_Tform_assist.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace velisto;

namespace {
// Every test starts with the forms created, Main shown and the editor opened by the "3." button;
// core is a shortcut into Form2.
struct View : ::testing::Test {
    test::RecordingPlatform platform;
    Application app;
    EditorCore *core = nullptr;
    void SetUp() override
    {
        app.createForms();
        app.showMainWindow();
        QTest::mouseClick(form_assist->ui->Button11, Qt::LeftButton); // "3."
        core = &Form2->core;
    }
    // Each step is one wheel notch, an angle delta of 120 upward at (100,100) in Form2; five steps
    // move ComboBox1 from entry 0 to 5.
    void wheel(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            QWheelEvent e(QPointF(100, 100), Form2->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(Form2, &e);
        }
    }
    void scrollTool() { QTest::mouseClick(Form2->radio(Radio::RadioButton1), Qt::LeftButton); }
    // A trackpad pinch over the paint box, as the window system delivers it.
    void trackpadPinch(std::initializer_list<double> steps)
    {
        // static, so the device is looked up once and reused by every pinch.
        static const QPointingDevice *pad = QPointingDevice::primaryPointingDevice();
        QWidget *box = Form2->ui->PaintBox1;
        const QPointF at(100, 100);
        const auto send = [&](Qt::NativeGestureType type, double value) {
            // The point is given in box, window and screen coordinates, all from the same at, and
            // the event goes straight to the paint box.
            QNativeGestureEvent e(type, pad, 2, at, box->mapTo(Form2, at), box->mapToGlobal(at), value, {});
            QApplication::sendEvent(box, &e);
        };
        // Zoom steps only count between a begin and an end event, as the window system frames
        // them.
        send(Qt::BeginNativeGesture, 0);
        for (double v : steps)
            send(Qt::ZoomNativeGesture, v);
        send(Qt::EndNativeGesture, 0);
    }
};
} // namespace

TEST_F(View, TwoFingersDraggedTogetherDoNotZoom)
{
    // static, so one touch device is created for the whole run rather than one per test.
    static QPointingDevice *touch = QTest::createTouchDevice();
    wheel(5); // zoom 6
    ASSERT_EQ(core->ComboBox1.index, 5);
    scrollTool();
    QWidget *view = Form2->ui->Panel1;
    // Touch points are written in Panel1 coordinates and mapped into Form2, which receives the
    // touch events.
    const auto at = [&](int x, int y) { return view->mapTo(Form2, QPoint(x, y)); };
    QTest::touchEvent(Form2, touch).press(0, at(100, 200)).press(1, at(200, 200));
    // Both fingers shift by the same dx, so their distance stays 100 and only their position
    // changes.
    for (int dx : {10, 25, 40, 60})
        QTest::touchEvent(Form2, touch).move(0, at(100 + dx, 200 + dx / 2)).move(1, at(200 + dx, 200 + dx / 2));
    QTest::touchEvent(Form2, touch).release(0, at(160, 230)).release(1, at(260, 230));
    EXPECT_EQ(core->ComboBox1.index, 5);
    EXPECT_EQ(core->view.scale, 6);

    // Spread apart, the same fingers zoom: 100 -> 300 adds 200 to 50, entry 4.
    QTest::touchEvent(Form2, touch).press(0, at(100, 200)).press(1, at(200, 200));
    QTest::touchEvent(Form2, touch).move(0, at(100, 200)).move(1, at(400, 200));
    QTest::touchEvent(Form2, touch).release(0, at(100, 200)).release(1, at(400, 200));
    EXPECT_EQ(core->ComboBox1.index, 4);
    EXPECT_EQ(core->view.scale, 5);
}

TEST_F(View, TrackpadPinchZoomsOnlyWithTheScrollTool)
{
    // A pinch that doubles the span: 100 -> 200 adds 100 to 50, entry 2 (zoom 3).
    trackpadPinch({0.25, 0.25, 0.5});
    // The pen tool is checked after SetUp, so this first pinch leaves the zoom at entry 0.
    EXPECT_EQ(core->ComboBox1.index, 0) << "the pen tool is checked";
    scrollTool();
    // The deltas add up: 0.25 + 0.25 + 0.5 = 1.0 matches 100 -> 200, and -0.3 - 0.3 = -0.6 below
    // matches 100 -> 40.
    trackpadPinch({0.25, 0.25, 0.5});
    EXPECT_EQ(core->ComboBox1.index, 2);
    EXPECT_EQ(core->view.scale, 3);
    trackpadPinch({-0.3, -0.3}); // 100 -> 40: back down by 60 to 90, entry 1
    EXPECT_EQ(core->ComboBox1.index, 1);
}

TEST_F(View, AfterTheWindowShrankAndGrewTheViewFillsItsWidth)
{
    // Shrinking first and then growing checks that the view follows the window back out, not only
    // its first size.
    Form2->resize(600, 579);
    EXPECT_EQ(Form2->ui->Panel1->width(), 600);
    Form2->resize(981, 579);
    EXPECT_EQ(Form2->ui->Panel1->width(), 981);
    EXPECT_EQ(Form2->ui->PaintBox1->width(), 981);
    // The wide window fits the raster by the view's height.
    EXPECT_DOUBLE_EQ(core->view.scale, double(Form2->ui->Panel1->height()) / 250);
}
