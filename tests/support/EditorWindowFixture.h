#pragma once
// The whole application with the editor window opened from the main window
// by "3." as a user does.
#include "app/Application.h"
#include "app/Tform_assist.h"
#include "editor/ui/PaintBox.h"
#include "editor/ui/TForm2.h"
#include "platform/Forms.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_TForm2.h"
#include "ui_Tform_assist.h"

#include <QTest>
#include <gtest/gtest.h>

namespace velisto::test {

struct EditorWindowFixture : ::testing::Test {
    RecordingPlatform platform;
    Application app;
    EditorCore *core = nullptr;
    PaintBox *box = nullptr;

    void SetUp() override
    {
        app.createForms();
        app.showMainWindow();
        QTest::mouseClick(form_assist->ui->Button11, Qt::LeftButton); // "3." into the editor
        ASSERT_TRUE(Form2->isVisible());
        core = &Form2->core;
        box = Form2->ui->PaintBox1;
    }
};

} // namespace velisto::test
