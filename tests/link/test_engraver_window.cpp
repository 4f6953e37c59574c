// The whole road through the windows: the editor makes the program and
// switches to the engraver window, which connects to velisto-engraver over
// its pseudo-terminal, previews, engraves and is stopped mid-stream.
#include "app/Application.h"
#include "app/Tform_assist.h"
#include "editor/ui/TForm2.h"
#include "engraving/ui/NcSettingsPanel.h"
#include "link/ui/TFormTyokoku.h"
#include "platform/Forms.h"
#include "tests/link/LinkFixtures.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_Panel26.h"
#include "ui_TForm2.h"
#include "ui_Tform_assist.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velisto;

namespace {

struct EngraverWindow : ::testing::Test {
    test::RecordingPlatform platform;
    test::LocalEngraver engraver;
    std::unique_ptr<Application> app;

    void start(const QString &device)
    {
        qputenv(link::kEngraverDeviceVariable, device.toLocal8Bit());
        app = std::make_unique<Application>();
        app->createForms();
        qunsetenv(link::kEngraverDeviceVariable);
        app->showMainWindow();
    }
    // "3." into the editor (unless it is shown), the drawer's "彫刻" twice,
    // then "コード作成".
    void makeCode(const QString &diameter)
    {
        if (!Form2->isVisible())
            QTest::mouseClick(form_assist->ui->Button11, Qt::LeftButton);
        QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
        QTest::mouseClick(Form2->drawerButton("Button24"), Qt::LeftButton);
        QTest::mouseClick(Form2->drawerButton("Button54"), Qt::LeftButton);
        Form2->Panel26->ui()->Edit3->setText(diameter);
        QTest::mouseClick(Form2->Panel26->ui()->Button72, Qt::LeftButton);
    }
};

} // namespace

TEST_F(EngraverWindow, MakeCodeConnectPreviewEngraveAndStop)
{
    ASSERT_TRUE(engraver.start({"--motion-time", "0.05"}));
    start(engraver.device);
    TFormTyokoku *w = FormTyokoku;
    EXPECT_EQ(w->ui->ComboBox1->currentText(), engraver.device);
    EXPECT_EQ(w->ui->Edit1->text(), "20");
    EXPECT_EQ(w->ui->inzai_size->text(), "18");
    EXPECT_EQ(w->ui->Button4->text(), "印材取り付け");

    makeCode("12");
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(w->ui->inzai_size->text(), "12");
    const QStringList program = Form2->Panel26->memos().Nccode.lines();
    ASSERT_GT(program.size(), 100);
    ASSERT_EQ(platform.messages.size(), 1); // "NCCode:" + path
    platform.messages.clear();

    w->core.calibrationMs = 300;
    QTest::mouseClick(w->ui->Button12, Qt::LeftButton); // 通信開始
    ASSERT_TRUE(w->core.linkOpen()) << platform.messages.join('\n').toStdString();
    EXPECT_FALSE(w->ui->soshin_wait0->text().isEmpty());
    QTest::mouseClick(w->ui->Button11, Qt::LeftButton); // プレビュー
    EXPECT_TRUE(w->ui->Label4->text().startsWith("彫刻時間：")) << w->ui->Label4->text().toStdString();
    EXPECT_FALSE(w->ui->Edit41->text().isEmpty());
    // The program's heights are above home: the work origin is set first.
    QTest::mouseClick(w->ui->Button4, Qt::LeftButton); // 印材取り付け
    ASSERT_EQ(w->ui->Button4->text(), "刃UP");

    // 停止 while the program streams: the click is handled in the stream's
    // pauses, the stop byte goes out at once and no further line is sent.
    // Leaving through the close box and coming back through "コード作成"
    // activates the window: the running stream keeps its queue and goes on.
    QStringList progress;
    int countAtReturn = 0;
    QTimer::singleShot(300, w, [&] {
        w->close();
        makeCode("12");
        if (platform.messages.size() == 1 && platform.messages[0].startsWith("NCCode:"))
            platform.messages.clear();
        countAtReturn = w->ui->soshin_gyobango->text().toInt();
    });
    QTimer::singleShot(700, w, [&] {
        progress << w->ui->Label4->text() << w->ui->soshin_gyobango->text();
        QTest::mouseClick(w->ui->Button8, Qt::LeftButton);
    });
    QTest::mouseClick(w->ui->Button6, Qt::LeftButton); // 彫刻
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
    ASSERT_EQ(progress.size(), 2);
    EXPECT_TRUE(progress[0].contains("%完了　彫刻時間：")) << progress[0].toStdString();
    EXPECT_GT(countAtReturn, 0);
    EXPECT_GT(progress[1].toInt(), countAtReturn);
    EXPECT_EQ(w->ui->soshin_gyobango->text(), "0");
    EXPECT_EQ(w->ui->soshin_naiyo->count(), 0);
    EXPECT_FALSE(w->core.streaming());

    const QStringList received = engraver.received();
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received.last(), "<0x18>");
    // After "$$", "$H" and the mount's four lines; before the stop.
    const QStringList sentLines = received.mid(6, received.size() - 7);
    ASSERT_GT(sentLines.size(), 0);
    EXPECT_LT(sentLines.size(), program.size());
    EXPECT_EQ(sentLines.join('\n').toStdString(), program.mid(0, sentLines.size()).join('\n').toStdString());

    // Mounting again homes the machine out of the stop's alarm.
    QTest::mouseClick(w->ui->Button4, Qt::LeftButton);
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
    EXPECT_EQ(w->ui->Button4->text(), "刃UP");
    EXPECT_EQ(engraver.received().mid(received.size()),
              (QStringList{"$H", "G92 X-20 Y-20Z1", "G0 X0 Y0", "G0 Z0"}));

    // The close box leaves the link open; "閉じる" closes it and shows the editor.
    w->close();
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_TRUE(w->core.linkOpen());
    ::router().go(Switch::EditorMakeCode);
    QTest::mouseClick(w->ui->Button13, Qt::LeftButton); // 機械原点 without connecting again
    EXPECT_EQ(engraver.received().last(), "$H");
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
    QTest::mouseClick(w->ui->Button10, Qt::LeftButton);
    EXPECT_FALSE(w->core.linkOpen());
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_FALSE(w->isVisible());
}

TEST_F(EngraverWindow, DeviceSearchWithoutBluetoothSaysWhatToDo)
{
    start(QString());
    EXPECT_TRUE(platform.messages.isEmpty()); // not at start
    QTest::mouseClick(FormTyokoku->ui->Button3, Qt::LeftButton);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("Bluetooth")) << platform.messages[0].toStdString();
    EXPECT_TRUE(platform.messages[0].contains("VELISTO_ENGRAVER_DEVICE"));
    EXPECT_EQ(FormTyokoku->ui->ComboBox1->count(), 0);
    // Connecting with no device says so.
    FormTyokoku->core.calibrationMs = 50;
    QTest::mouseClick(FormTyokoku->ui->Button12, Qt::LeftButton);
    ASSERT_EQ(platform.messages.size(), 2);
    EXPECT_TRUE(platform.messages[1].contains("デバイス検出"));
}
