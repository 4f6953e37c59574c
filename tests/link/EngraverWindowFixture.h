#pragma once
// The engraver window over a machine on a pseudo-terminal: the application
// with its windows, the engraver window on the device, and the steps a user
// takes there (make the program in the editor, click, connect).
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
#include <gtest/gtest.h>

namespace velisto::test {

struct EngraverWindow : ::testing::Test {
    test::RecordingPlatform platform;
    test::LocalEngraver engraver;
    std::unique_ptr<Application> app;
    TFormTyokoku *w = nullptr;

    void start(const QString &device)
    {
        qputenv(link::kEngraverDeviceVariable, device.toLocal8Bit());
        app = std::make_unique<Application>();
        app->createForms();
        qunsetenv(link::kEngraverDeviceVariable);
        app->showMainWindow();
        w = FormTyokoku;
        // Short waits where the machine is quick; the bounds stay the
        // session's own rules.
        w->core.calibrationMs = 100;
        w->core.drainSilenceMs = 300;
        w->core.settleMs = 0;
    }
    // velisto-engraver with the options, then the window on it.
    void startEngraver(const QStringList &options = {})
    {
        ASSERT_TRUE(engraver.start(options));
        start(engraver.device);
        ASSERT_EQ(w->ui->ComboBox1->currentText(), engraver.device);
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
    void click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Clicks and waits until the window's session is idle again.
    void clickAndSettle(QAbstractButton *b, int ms = 120000)
    {
        click(b);
        ASSERT_TRUE(test::settle(w->core, ms)) << b->text().toStdString();
    }
    void connect()
    {
        clickAndSettle(w->ui->Button12); // 通信開始
        ASSERT_TRUE(w->core.linkOpen()) << platform.messages.join('\n').toStdString();
        ASSERT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
    }
    void useProgram(const QStringList &program)
    {
        w->setProgramSource([program] { return LineText(program); });
    }
    // The reply log's last n lines but the status lines (which answer no line).
    QStringList replies(int n) const
    {
        const QStringList log = test::withoutStatus(w->core.Memo2);
        return log.mid(log.size() - n);
    }
    std::string messages() const { return platform.messages.join('\n').toStdString(); }
};

} // namespace velisto::test
