// Quitting through the running event loop: the drawer's "終了", the main
// window's "7.アプリを終了する" and its close box, with the autosave folder
// writable or not.
#include "app/Application.h"
#include "app/Tform_assist.h"
#include "editor/core/DesignFiles.h"
#include "editor/ui/PaintBox.h"
#include "editor/ui/TForm2.h"
#include "platform/Forms.h"
#include "tests/support/EarlierSession.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_TForm2.h"
#include "ui_Tform_assist.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

using namespace velisto;

namespace {

constexpr int kStillRunning = 99;

// The Downloads folder, or where it cannot be written: a regular file in
// its place.
struct SessionPlatform : test::RecordingPlatform {
    bool writable = true;
    QString downloadsDir() override
    {
        if (writable)
            return RecordingPlatform::downloadsDir();
        const QString blocked = QDir(downloads.path()).filePath("Downloads");
        QFile f(blocked);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write("not a folder");
        return blocked;
    }
};

// Counts the close events that reach the program's windows.
struct CloseEvents : QObject {
    int count = 0;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Close && qobject_cast<FormWindow *>(o))
            ++count;
        return false;
    }
};

// Runs the application's event loop with the user's actions as its first
// event; the loop's exit code, or kStillRunning when the program had not
// ended half a second later.
int runSession(const std::function<void()> &user)
{
    QTimer start, deadline;
    start.setSingleShot(true);
    deadline.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, user);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
    start.start(0);
    deadline.start(500);
    return QApplication::exec();
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A pen stroke across the middle of the design, in the editor.
void drawStroke()
{
    PaintBox *box = Form2->ui->PaintBox1;
    const ViewState &v = Form2->core.view;
    const auto at = [&](int x, int y) { return QPoint(int(v.px + v.scale * x), int(v.py + v.scale * y)); };
    QTest::mousePress(box, Qt::LeftButton, {}, at(60, 125));
    QTest::mouseMove(box, at(100, 125));
    QTest::mouseMove(box, at(180, 125));
    QTest::mouseRelease(box, Qt::LeftButton, {}, at(180, 125));
}

enum class Way { DrawerQuit, MainQuit, MainCloseBox };

} // namespace

TEST(Quit, EndsOrStaysAndSavesAsTheWayOutSays)
{
    struct Row {
        const char *what;
        Way way;
        bool writable;
        bool ends;
        bool saves; // the edited design is in the autosave file afterwards
    };
    const Row rows[] = {
        {"終了", Way::DrawerQuit, true, true, false},
        {"終了, autosave folder not writable", Way::DrawerQuit, false, true, false},
        {"7.", Way::MainQuit, true, true, true},
        {"7., autosave folder not writable", Way::MainQuit, false, false, false},
        {"close box", Way::MainCloseBox, true, true, true},
        {"close box, autosave folder not writable", Way::MainCloseBox, false, false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        SessionPlatform platform;
        platform.writable = r.writable;
        // An earlier session left its design in the autosave file, where it can be written.
        const QString autosave = files::autosavePath();
        if (r.writable) {
            ASSERT_TRUE(test::autosaveEarlierDesign());
            platform.messages.clear();
        }
        const QByteArray before = contents(autosave);
        ASSERT_EQ(before.isEmpty(), !r.writable);

        QImage edited;
        CloseEvents closes;
        int rc = 0;
        {
            Application app;
            app.createForms();
            app.showMainWindow();
            if (r.writable)
                ASSERT_EQ(Form2->core.design.width(), 340) << "the autosave was restored";
            qApp->installEventFilter(&closes);
            rc = runSession([&] {
                QTest::mouseClick(form_assist->ui->Button11, Qt::LeftButton); // "3."
                const QImage restored = Form2->core.design.bmp1.copy();
                QTest::mouseClick(Form2->radio(Radio::RadioButton2), Qt::LeftButton); // ペン
                drawStroke();
                edited = Form2->core.design.bmp1.copy();
                EXPECT_NE(edited, restored);
                if (r.way == Way::DrawerQuit) {
                    QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
                    QTest::mouseClick(Form2->drawerButton("Button20"), Qt::LeftButton); // ファイル
                    QTest::mouseClick(Form2->drawerButton("Button29"), Qt::LeftButton); // 終了
                    return;
                }
                QTest::mouseClick(Form2->ui->Button16, Qt::LeftButton); // 閉じる
                if (r.way == Way::MainQuit)
                    QTest::mouseClick(form_assist->ui->Button10, Qt::LeftButton);
                else
                    form_assist->close();
            });
            qApp->removeEventFilter(&closes);
            if (!r.ends) {
                EXPECT_TRUE(form_assist->isVisible()) << "the main window stays open";
                ASSERT_EQ(platform.messages.size(), 1);
                EXPECT_FALSE(platform.messages[0].contains("Unknown error")) << platform.messages[0].toStdString();
            } else {
                EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('|').toStdString();
            }
        }
        EXPECT_EQ(rc, r.ends ? 0 : kStillRunning);
        // Only the close box sends a close event (its own); no quit closes the windows.
        EXPECT_EQ(closes.count, r.way == Way::MainCloseBox ? 1 : 0);
        if (r.saves) {
            EXPECT_EQ(QImage(autosave).convertToFormat(edited.format()), edited);
        } else {
            EXPECT_TRUE(contents(autosave) == before) << "the autosave file is left as it was";
        }
        if (r.way == Way::DrawerQuit && r.writable) {
            // The next start shows the design of the last autosave, not the edits.
            Application next;
            next.createForms();
            EXPECT_EQ(Form2->core.design.width(), 340);
            EXPECT_NE(Form2->core.design.bmp1, edited);
        }
    }
}
