#include "platform/QtPlatform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTranslator>

namespace velisto {

bool installQtTranslation()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void QtPlatform::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // A message is plain text: what a server said is never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

namespace {
using DialogFunction = QString (*)(QWidget *, const QString &, const QString &, const QString &, QString *,
                                   QFileDialog::Options);

std::optional<QString> runFileDialog(DialogFunction dialog, const FileDialogRequest &r)
{
    // Not the program's working folder: the user's home, unless the request
    // names a folder or the file name is already a full path.
    const QString directory = r.directory.isEmpty() ? QDir::homePath() : r.directory;
    QString start = directory;
    if (!r.fileName.isEmpty())
        start = QDir(directory).filePath(r.fileName);
    const QString path = dialog(QApplication::activeWindow(), r.title, start, r.filter, nullptr, {});
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
} // namespace

std::optional<QString> QtPlatform::openFile(const FileDialogRequest &r)
{
    return runFileDialog(&QFileDialog::getOpenFileName, r);
}

std::optional<QString> QtPlatform::saveFile(const FileDialogRequest &r)
{
    return runFileDialog(&QFileDialog::getSaveFileName, r);
}

QString QtPlatform::downloadsDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty())
        dir = QDir::home().filePath(QStringLiteral("Downloads"));
    QDir().mkpath(dir);
    return dir;
}

std::int64_t QtPlatform::tickMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace velisto
