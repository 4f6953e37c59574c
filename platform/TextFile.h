#pragma once
// The program's own files. Every file is written whole or not at all: through
// a temporary file beside it that replaces it only once everything has been
// written, so a failed write (a full disk, a size limit) leaves the file that
// was there. Text files are UTF-8 with a byte-order mark, lines separated by a
// line feed and no line break after the last line.
#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

namespace velisto {

// Writes `path` whole: `fill` writes the contents into the device and returns
// false when it failed (setting `cause` where the device has no error of its
// own). Returns the cause of a failure, empty when the file was written.
QString writeWholeFile(const QString &path, const std::function<bool(QIODevice &device, QString &cause)> &fill);

// Writes the lines; throws VelistoError naming the cause when it cannot.
void writeTextFile(const QString &path, const QStringList &lines);

// Reads such a file (a byte-order mark is skipped; CR LF, LF and CR each end a line).
// Throws VelistoError when the file cannot be read.
QStringList readTextFile(const QString &path);

} // namespace velisto
