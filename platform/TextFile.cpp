#include "platform/TextFile.h"

#include "platform/Platform.h"

#include <QFile>
#include <QSaveFile>

namespace velisto {

void writeTextFile(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw VelistoError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += lines.join(QLatin1Char('\n')).toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw VelistoError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}

QStringList readTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VelistoError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.isEmpty())
        return {};
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

} // namespace velisto
