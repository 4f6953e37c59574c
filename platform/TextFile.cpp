#include "platform/TextFile.h"

#include "platform/LineText.h"
#include "platform/Platform.h"

#include <QFile>
#include <QSaveFile>

namespace velisto {

QString writeWholeFile(const QString &path, const std::function<bool(QIODevice &device, QString &cause)> &fill)
{
    const auto named = [](const QString &cause) {
        return cause.isEmpty() ? QStringLiteral("書き込みが終わりませんでした") : cause;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return named(file.errorString());
    QString cause;
    const bool filled = fill(file, cause);
    // Flushed here while the file's own error text (a full disk, a size
    // limit) is still there to name the cause; commit() would lose it.
    if (!filled || !file.flush() || file.error() != QFileDevice::NoError) {
        if (file.error() != QFileDevice::NoError)
            cause = file.errorString();
        file.cancelWriting();
        return named(cause);
    }
    if (!file.commit())
        return named(file.errorString());
    return {};
}

namespace {

// The byte-order mark and the UTF-8 text, whole or not at all.
void writeUtf8File(const QString &path, QByteArrayView text)
{
    static const char kMark[] = "\xEF\xBB\xBF";
    const QString cause = writeWholeFile(path, [&](QIODevice &device, QString &) {
        // A short write is retried: the next write reports why it stopped.
        for (const QByteArrayView part : {QByteArrayView(kMark, 3), text}) {
            qint64 done = 0;
            while (done < part.size()) {
                const qint64 n = device.write(part.constData() + done, part.size() - done);
                if (n <= 0)
                    return false;
                done += n;
            }
        }
        return true;
    });
    if (!cause.isEmpty())
        throw VelistoError(
            withSystemText(QStringLiteral("ファイル「") + path + QStringLiteral("」に書き込めませんでした"), cause));
}

} // namespace

void writeTextFile(const QString &path, const QStringList &lines)
{
    writeUtf8File(path, lines.join(QLatin1Char('\n')).toUtf8());
}

void writeLineText(const QString &path, const LineText &text) { writeUtf8File(path, text.text()); }

QStringList readTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VelistoError(withSystemText(QStringLiteral("ファイル「") + path + QStringLiteral("」を開けませんでした"),
                                          file.errorString()));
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
