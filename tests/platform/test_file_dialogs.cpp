// The application's own open and save dialogs (offscreen): where they start
// and what their file list shows beside Qt's Japanese texts.
#include "platform/QtPlatform.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace velisto;

namespace {

// What the dialog showed once its list held the file `name`.
struct Seen {
    // Absolute path of the folder the dialog was showing.
    QString directory;
    // Column headers of the file list, in column order.
    QStringList headers;
    // Display text of the last column in the file's row.
    QString date;
};

// Runs the dialog and reads it once it lists `name`; then cancels it.
template <typename Run>
Seen whileOpen(const QString &name, Run run)
{
    // Polls every 10 ms while run() blocks inside the dialog's modal loop. The timer's slot fires
    // from within that loop and reads the dialog as soon as the file is listed.
    Seen seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Until the dialog has been shown there is no active modal widget, or it is not a
        // QFileDialog, so the poll simply waits.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!list || !list->model())
            return;
        const QAbstractItemModel *model = list->model();
        // Looks only under the list's current root for an exact display-name match, stopping at
        // the first hit.
        const QModelIndexList found =
            model->match(model->index(0, 0, list->rootIndex()), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        if (found.isEmpty())
            return; // the folder is still being read
        poll.stop();
        seen.directory = dialog->directory().absolutePath();
        for (int c = 0; c < model->columnCount(list->rootIndex()); ++c)
            seen.headers << model->headerData(c, Qt::Horizontal).toString();
        // The date is read from the last column of the row that matched.
        seen.date = model->index(found[0].row(), model->columnCount(list->rootIndex()) - 1, list->rootIndex())
                        .data()
                        .toString();
        // Rejecting closes the dialog, so run() should return an empty optional; the expectation
        // below checks that.
        dialog->reject();
    });
    poll.start(10);
    EXPECT_FALSE(run()) << "cancelled";
    return seen;
}

} // namespace

TEST(FileDialogs, StartInTheDownloadsFolderWithJapaneseDatesAndNoTypeColumn)
{
    // A Downloads folder of the test's own.
    QTemporaryDir config, downloads;
    // A user-dirs.dirs in a temporary config folder points the Downloads folder at a temporary
    // directory. XDG_CONFIG_HOME is set before QtPlatform is built so the platform reads this
    // file.
    QFile dirs(QDir(config.path()).filePath(QStringLiteral("user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloads.path()) + "\"\n");
    dirs.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

    QtPlatform platform;
    ASSERT_EQ(QDir(platform.downloadsDir()).absolutePath(), QDir(downloads.path()).absolutePath());
    const QString file = QDir(downloads.path()).filePath(QStringLiteral("design.png"));
    QFile picture(file);
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    // A fixed modification time makes the date text in the list exactly predictable.
    const QDateTime modified(QDate(2026, 3, 4), QTime(5, 6));
    ASSERT_TRUE(picture.open(QIODevice::ReadWrite));
    ASSERT_TRUE(picture.setFileTime(modified, QFileDevice::FileModificationTime));
    picture.close();

    // Both dialogs are checked with the same file and expectations.
    const std::function<std::optional<QString>()> runs[] = {
        [&] { return platform.openFile({QString(), QStringLiteral("*.png"), QString(), QString()}); },
        [&] { return platform.saveFile({QString(), QStringLiteral("*.png"), QString(), QString()}); },
    };
    for (const auto &run : runs) {
        const Seen seen = whileOpen(QStringLiteral("design.png"), run);
        EXPECT_EQ(seen.directory, QDir(downloads.path()).absolutePath());
        ASSERT_EQ(seen.headers.size(), 3) << seen.headers.join(',').toStdString(); // name, size, date
        // The expected text uses slashes and an hour without a leading zero.
        EXPECT_EQ(seen.date, QStringLiteral("2026/03/04 5:06"));
    }
}
