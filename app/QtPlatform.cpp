/*
 * Qt implementations of the platform services: message boxes and file dialogs parented to the
 * active window, a downloads folder that is made to exist, and a millisecond tick. Each dialog
 * blocks until the user answers; cancelling an open or save dialog yields no path.
 */
#include "QtPlatform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

namespace velisto {

void QtPlatform::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

std::optional<QString> QtPlatform::openFile(const FileDialogRequest &r)
{
    // The dialog starts in the directory, or at the file name inside it when one is given: "/tmp"
    // with "a.nc" gives "/tmp/a.nc".
    QString start = r.directory;
    if (!r.fileName.isEmpty())
        start = QDir(r.directory).filePath(r.fileName);
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), r.title, start, r.filter);
    // Qt returns an empty path on cancel; callers get nullopt instead.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> QtPlatform::saveFile(const FileDialogRequest &r)
{
    QString start = r.directory;
    if (!r.fileName.isEmpty())
        start = QDir(r.directory).filePath(r.fileName);
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), r.title, start, r.filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QString QtPlatform::downloadsDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Without a standard downloads location, the folder "Downloads" in the home directory is used,
    // and either one is created if it is missing.
    if (dir.isEmpty())
        dir = QDir::home().filePath(QStringLiteral("Downloads"));
    QDir().mkpath(dir);
    return dir;
}

std::int64_t QtPlatform::tickMs()
{
    // The timer starts on the first call, so ticks count from then; a function-local static is
    // initialised once.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace velisto
