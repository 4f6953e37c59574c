/*
 * Saves and recalls the three typed origin fields as a three-line text file in the Downloads
 * folder, passing the lines through a list the caller supplies.
 */
#include "link/OriginFile.h"

#include "platform/Platform.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace velisto::link {

QString originFilePath() { return QDir(platform().downloadsDir()).filePath(kOriginFileName); }

void saveOrigin(QStringList &scratch, const QString &x, const QString &y, const QString &z)
{
    const QString path = originFilePath();
    scratch.clear();
    scratch << x << y << z;
    writeTextFile(path, scratch);
    scratch.clear();
}

void recallOrigin(QStringList &scratch, QString &x, QString &y, QString &z)
{
    scratch.clear();
    const QString path = originFilePath();
    // With no file yet, the fields keep whatever they held and no error is raised.
    if (!QFileInfo::exists(path))
        return;
    scratch = readTextFile(path);
    QString *fields[] = {&x, &y, &z};
    // Fields are set in order, so a two-line file sets x and y before the throw.
    for (int i = 0; i < 3; ++i) {
        if (i >= scratch.size())
            throw VelistoError(QStringLiteral("彫刻原点ファイル \"%1\" には 3 行が必要ですが %2 行しかありません。")
                                   .arg(path, QString::number(scratch.size())));
        *fields[i] = scratch.at(i);
    }
    scratch.clear();
}

} // namespace velisto::link
