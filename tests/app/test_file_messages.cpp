// What the editor says, in Japanese, when a design file cannot be opened or
// saved: through the drawer's open and save commands (their dialogs answered
// by the recording platform) and the autosave of "7.アプリを終了する". A FIFO
// picked in the open dialog is refused without waiting for a writer.
#include "app/Application.h"
#include "app/Tform_assist.h"
#include "editor/core/DesignFiles.h"
#include "editor/ui/TForm2.h"
#include "platform/Forms.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_TForm2.h"
#include "ui_Tform_assist.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace velisto;

namespace {

// The Downloads folder, or a regular file standing where it should be.
struct FilesPlatform : test::RecordingPlatform {
    QString blocked;
    QString downloadsDir() override { return blocked.isEmpty() ? RecordingPlatform::downloadsDir() : blocked; }
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct FileMessages : ::testing::Test {
    FilesPlatform platform;
    Application app;
    QDir folder;
    void SetUp() override
    {
        folder = QDir(platform.downloadsDir());
        app.createForms();
        app.showMainWindow();
        QTest::mouseClick(form_assist->ui->Button11, Qt::LeftButton); // "3."
        ASSERT_TRUE(Form2->isVisible());
        platform.messages.clear();
    }
    void drawer(const char *command)
    {
        QTest::mouseClick(Form2->ui->SpeedButton1, Qt::LeftButton);
        QTest::mouseClick(Form2->drawerButton("Button20"), Qt::LeftButton); // ファイル
        QTest::mouseClick(Form2->drawerButton(command), Qt::LeftButton);
    }
    void open(const QString &path)
    {
        platform.openAnswers.push_back(path);
        drawer("Button25"); // ファイルを開く
    }
};

} // namespace

TEST_F(FileMessages, EachFailureIsToldInJapanese)
{
    // A design of side 250 in PNG, and that file cut short after its header.
    QByteArray png;
    {
        ASSERT_TRUE(Form2->core.design.bmp1.save(folder.filePath("whole.png"), "PNG"));
        QFile f(folder.filePath("whole.png"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        png = f.readAll();
        ASSERT_GT(png.size(), 200);
    }
    const QString notAPicture = folder.filePath("notes.png");
    ASSERT_TRUE(writeFile(notAPicture, "this is a shopping list, not a picture"));
    const QString cutShort = folder.filePath("cut.png");
    ASSERT_TRUE(writeFile(cutShort, png.left(100)));
    const QString missing = folder.filePath("gone.png");
    const QString aFile = folder.filePath("list.txt");
    ASSERT_TRUE(writeFile(aFile, "a file, not a folder"));

    struct Row {
        const char *what;
        std::function<void()> act;
        QString message;
    };
    const Row rows[] = {
        {"open: not a picture", [&] { open(notAPicture); },
         "画像「" + notAPicture + "」を読み込めませんでした（画像の形式に対応していません）。"},
        {"open: a picture cut short", [&] { open(cutShort); },
         "画像「" + cutShort + "」を読み込めませんでした（画像のデータが壊れています）。"},
        {"open: a file that has gone", [&] { open(missing); },
         "画像「" + missing + "」を読み込めませんでした（ファイルが見つかりません）。"},
        {"save: into a file as if it were a folder",
         [&] {
             platform.saveAnswers.push_back(aFile + "/design.png");
             drawer("Button26"); // ファイルに保存
         },
         "「" + aFile + "/design.png」を保存できませんでした（Not a directory）。"},
        {"autosave: the Downloads folder is a file",
         [&] {
             platform.blocked = aFile;
             QTest::mouseClick(Form2->ui->Button16, Qt::LeftButton);     // 閉じる
             QTest::mouseClick(form_assist->ui->Button10, Qt::LeftButton); // 7.アプリを終了する
         },
         "「" + aFile + "/velisto.png」を保存できませんでした（Not a directory）。"},
    };
    const QImage design = Form2->core.design.bmp1.copy();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        platform.messages.clear();
        r.act();
        EXPECT_EQ(platform.messages, QStringList{r.message}) << platform.messages.join('\n').toStdString();
        EXPECT_EQ(Form2->core.design.bmp1, design) << "the design stays as it was";
    }
    EXPECT_TRUE(form_assist->isVisible()) << "a failed autosave keeps the program running";
}

TEST_F(FileMessages, AFifoIsRefusedWithoutWaiting)
{
    const QString fifo = folder.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Should the open wait for a writer, a writer that comes after a long
    // while and writes nothing lets it go on, so that the test fails instead
    // of hanging.
    std::mutex m;
    std::condition_variable cv;
    bool done = false, released = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; }))
            return;
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        released = fd >= 0;
        if (fd >= 0)
            ::close(fd);
    });
    const QImage design = Form2->core.design.bmp1.copy();
    const int size = Form2->core.Panel7.ComboBox2;
    open(fifo);
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    EXPECT_FALSE(released) << "the open waited on the FIFO";
    EXPECT_EQ(platform.messages, QStringList{files::refusalText()}) << platform.messages.join('\n').toStdString();
    EXPECT_EQ(Form2->core.design.bmp1, design);
    EXPECT_EQ(Form2->core.Panel7.ComboBox2, size);
}
