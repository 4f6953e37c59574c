// Saving over an earlier file when the write fails half way: the earlier
// file stays byte for byte and the message names the cause. The open and
// save dialogs: in the user's home folder, in Japanese, with the drawer
// closed and painted away behind them.
#include "app/Application.h"
#include "app/Tform_assist.h"
#include "editor/core/DesignFiles.h"
#include "editor/ui/PaintBox.h"
#include "editor/ui/TForm2.h"
#include "platform/Forms.h"
#include "platform/QtPlatform.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_TForm2.h"
#include "ui_Tform_assist.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace velisto;

namespace {

// A limit on the size of the files this process writes (as a full disk
// would); the write past it fails with "File too large".
struct FileSizeLimit {
    rlimit saved{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        ok = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    bool ok = false;
};

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Saving : ::testing::Test {
    test::RecordingPlatform platform;
    Application app;
    void SetUp() override
    {
        app.createForms();
        app.showMainWindow();
        QTest::mouseClick(form_assist->ui->Button11, Qt::LeftButton); // "3."
    }
    void drawer(std::initializer_list<const char *> buttons)
    {
        QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
        for (const char *b : buttons)
            QTest::mouseClick(Form2->drawerButton(b), Qt::LeftButton);
    }
    // Ink in the middle, so that the next save writes other bytes.
    void edit(int x)
    {
        EditorCore &core = Form2->core;
        const ShiftState left{false, false, false, true};
        core.checkRadio(Radio::RadioButton2);
        core.PaintBox1MouseDown(left, {double(x), 100});
        core.PaintBox1MouseMove(left, {double(x), 100});
        core.PaintBox1MouseMove(left, {double(x), 160});
        core.PaintBox1MouseUp(left, {double(x), 160});
    }
};

} // namespace

TEST_F(Saving, AFailedSaveKeepsTheEarlierFile)
{
    const QDir downloads(platform.downloadsDir());
    const QString design = downloads.filePath("design.png");
    struct Row {
        const char *what;
        QString file;
        std::function<void()> save;
    };
    const Row rows[] = {
        {"ファイルに保存", design,
         [&] {
             platform.saveAnswers.push_back(design);
             drawer({"Button20", "Button26"});
         }},
        {"7.アプリを終了する", files::autosavePath(),
         [&] {
             QTest::mouseClick(Form2->ui->Button16, Qt::LeftButton); // 閉じる
             QTest::mouseClick(form_assist->ui->Button10, Qt::LeftButton);
             QTest::mouseClick(form_assist->ui->Button11, Qt::LeftButton); // back in the editor
         }},
        {"コード作成", downloads.filePath("tyokokudata.nc"),
         [&] {
             drawer({"Button24", "Button54"});
             QTest::mouseClick(Form2->findChild<QPushButton *>("Button72"), Qt::LeftButton);
         }},
    };
    int x = 80;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        r.save();
        const QByteArray earlier = contents(r.file);
        ASSERT_GT(earlier.size(), 300);
        const QStringList files = downloads.entryList(QDir::Files);
        edit(x += 10);
        platform.messages.clear();
        {
            FileSizeLimit limit(200);
            ASSERT_TRUE(limit.ok);
            r.save();
        }
        EXPECT_TRUE(contents(r.file) == earlier) << "the earlier file is left as it was";
        EXPECT_EQ(downloads.entryList(QDir::Files), files) << "no half-written file is left beside it";
        ASSERT_FALSE(platform.messages.isEmpty());
        EXPECT_TRUE(platform.messages.last().contains("File too large")) << platform.messages.last().toStdString();
        // Without the limit the same save goes through.
        r.save();
        EXPECT_FALSE(contents(r.file) == earlier);
    }
}

TEST_F(Saving, DialogsOpenInTheDownloadsFolderInJapaneseWithTheDrawerGone)
{
    ASSERT_TRUE(installQtTranslation());
    QtPlatform real;
    setPlatform(&real);
    struct Seen {
        bool dialog = false;
        QString folder;
        QStringList buttons;
        bool drawerHidden = false;
        int paintsBefore = -1;
    };
    int paints = 0;
    Seen seen;
    // What the user sees when the dialog comes up, and a cancel.
    struct Watch : QObject {
        std::function<void(QObject *, QEvent *)> f;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            f(o, e);
            return false;
        }
    } watch;
    watch.f = [&](QObject *o, QEvent *e) {
        if (e->type() == QEvent::Paint && o == Form2->ui->PaintBox1)
            ++paints;
        auto *dialog = qobject_cast<QFileDialog *>(o);
        if (e->type() != QEvent::Show || !dialog || seen.dialog)
            return;
        seen.dialog = true;
        seen.folder = dialog->directory().absolutePath();
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            seen.buttons << b->text();
        seen.drawerHidden = !Form2->ui->Panel14->isVisible();
        seen.paintsBefore = paints;
        QTimer::singleShot(0, dialog, &QDialog::reject);
    };
    qApp->installEventFilter(&watch);
    // Whatever happens below, no later dialog meets the real platform.
    struct Restore {
        QObject *watch;
        Platform *platform;
        ~Restore()
        {
            qApp->removeEventFilter(watch);
            setPlatform(platform);
        }
    } restore{&watch, &platform};
    for (const char *button : {"Button25", "Button26"}) { // ファイルを開く, ファイルに保存
        SCOPED_TRACE(button);
        seen = Seen{};
        QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
        QTest::mouseClick(Form2->drawerButton("Button20"), Qt::LeftButton);
        QApplication::processEvents();
        paints = 0;
        QTest::mouseClick(Form2->drawerButton(button), Qt::LeftButton);
        ASSERT_TRUE(seen.dialog);
        EXPECT_EQ(seen.folder.toStdString(), QDir(real.downloadsDir()).absolutePath().toStdString());
        EXPECT_TRUE(seen.buttons.contains("キャンセル")) << seen.buttons.join('|').toStdString();
        EXPECT_TRUE(seen.drawerHidden);
        EXPECT_GT(seen.paintsBefore, 0) << "the view was painted where the drawer was";
    }
}
