#include "platform/QtPlatform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSortFilterProxyModel>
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

// What the file dialog's list shows beyond Qt's Japanese texts: the type
// column ("Folder", the formats' English names) is left out and the dates
// are written the Japanese way.
class DialogColumns : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &) const override
    {
        return sourceColumn != kTypeColumn;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const QModelIndex source = mapToSource(index);
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (files && role == Qt::DisplayRole && source.column() == kDateColumn)
            return QLocale(QLocale::Japanese, QLocale::Japan).toString(files->lastModified(source),
                                                                      QLocale::ShortFormat);
        return QSortFilterProxyModel::data(index, role);
    }

private:
    static constexpr int kTypeColumn = 2; // of QFileSystemModel: name, size, type, date
    static constexpr int kDateColumn = 3;
};

std::optional<QString> runFileDialog(QFileDialog::AcceptMode mode, const FileDialogRequest &r,
                                     const QString &downloads)
{
    // The folder where the program writes its own files, unless the request
    // names one or the file name is already a full path.
    const QString directory = r.directory.isEmpty() ? downloads : r.directory;
    QString start = directory;
    if (!r.fileName.isEmpty())
        start = QDir(directory).filePath(r.fileName);
    QFileDialog dialog(QApplication::activeWindow(), r.title, start, r.filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setProxyModel(new DialogColumns(&dialog));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
} // namespace

std::optional<QString> QtPlatform::openFile(const FileDialogRequest &r)
{
    return runFileDialog(QFileDialog::AcceptOpen, r, downloadsDir());
}

std::optional<QString> QtPlatform::saveFile(const FileDialogRequest &r)
{
    return runFileDialog(QFileDialog::AcceptSave, r, downloadsDir());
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
