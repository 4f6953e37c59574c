// The editor window's file commands: start-up autoload, drawer open and save.
#include "app/Application.h"
#include "raster/Bitmap.h"
#include "editor/core/DesignFiles.h"
#include "platform/Forms.h"
#include "editor/ui/TForm2.h"
#include "tests/support/EarlierSession.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_TForm2.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace velisto;

namespace {
// The recording platform is declared before the application, so it is constructed first and
// destroyed last. Tests read its messages and queue its dialog answers.
struct FileCommands : ::testing::Test {
    test::RecordingPlatform platform;
    Application app;
    // Each test arranges the autosave file before calling this, so whatever start-up reads finds
    // that file. Forms are created before the main window is shown.
    void start()
    {
        app.createForms();
        app.showMainWindow();
    }
};
} // namespace

TEST_F(FileCommands, AutosavedDesignIsRestoredWithNoToolChecked)
{
    ASSERT_TRUE(test::autosaveEarlierDesign());
    // Messages from writing the earlier design are dropped, so the check below sees only
    // start-up's messages.
    platform.messages.clear();
    start();
    EXPECT_TRUE(platform.messages.isEmpty());
    EXPECT_EQ(Form2->core.design.width(), 340);
    EXPECT_EQ(Form2->core.Panel7.ComboBox2, 4);
    EXPECT_EQ(Form2->ui->Button38->text(), "白文");
    // No tool is checked after a restore, whereas the default design of the next test checks
    // RadioButton2.
    EXPECT_EQ(Form2->toolGroup()->checkedButton(), nullptr);
    // The backup raster is set to the restored raster as well.
    EXPECT_EQ(Form2->core.design.bmp1bak, Form2->core.design.bmp1);
}

TEST_F(FileCommands, RefusedAutosaveGivesTheDefaultDesign)
{
    // Start-up refuses the file and shows refusalText exactly once. It then falls back to the
    // default design of side 250.
    ASSERT_TRUE(makeBitmap(300, 300, colour::kInk).save(files::autosavePath(), "PNG")); // no size has side 300
    start();
    EXPECT_EQ(platform.messages, QStringList{files::refusalText()});
    EXPECT_EQ(Form2->core.design.width(), 250);
    EXPECT_TRUE(Form2->core.waku_hanbetsu());
    EXPECT_TRUE(Form2->radio(Radio::RadioButton2)->isChecked());
}

TEST_F(FileCommands, DrawerSavesAndOpensADesign)
{
    start();
    EditorCore &core = Form2->core;
    // This is one stroke along row 100 from x 60 to 90. Down and the first Move share a point, so
    // the segment starts at 60.
    core.setPenWidthIndex(4);
    core.PaintBox1MouseDown({false, false, false, true}, {60, 100});
    core.PaintBox1MouseMove({false, false, false, true}, {60, 100});
    core.PaintBox1MouseMove({false, false, false, true}, {90, 100});
    core.PaintBox1MouseUp({false, false, false, true}, {90, 100});
    const QImage drawn = core.design.bmp1.copy();

    const QString chosen = QDir(platform.downloadsDir()).filePath("design");
    // The answer is queued before the clicks, so the save dialog the command opens takes it.
    platform.saveAnswers.push_back(chosen);
    QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(Form2->drawerButton("Button20"), Qt::LeftButton); // ファイル
    QTest::mouseClick(Form2->drawerButton("Button26"), Qt::LeftButton); // ファイルに保存
    EXPECT_FALSE(Form2->ui->Panel14->isVisible());
    ASSERT_TRUE(QFile::exists(chosen + ".png"));

    // Undo makes bmp1 differ from the saved raster, and preX is set to 40, so the open is seen to
    // restore the raster and reset preX to -1.
    core.Button8Click(); // undo the stroke
    ASSERT_NE(core.design.bmp1, drawn);
    core.preX = 40;
    platform.openAnswers.push_back(chosen + ".png");
    QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(Form2->drawerButton("Button20"), Qt::LeftButton);
    QTest::mouseClick(Form2->drawerButton("Button25"), Qt::LeftButton); // ファイルを開く
    EXPECT_EQ(core.design.bmp1, drawn);
    EXPECT_EQ(core.design.bmp1bak, drawn);
    EXPECT_EQ(core.preX, -1);
    // Opening also sets the size index from the file, here 1.
    EXPECT_EQ(core.Panel7.ComboBox2, 1);
    EXPECT_FALSE(Form2->ui->Panel14->isVisible());
}
