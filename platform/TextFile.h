#pragma once
// The program's own text files: UTF-8 with a byte-order mark, lines separated
// by a line feed and no line break after the last line.
#include <QString>
#include <QStringList>

namespace velisto {

// Writes the lines; throws VelistoError with the file error when it cannot.
void writeTextFile(const QString &path, const QStringList &lines);

// Reads such a file (a byte-order mark is skipped; CR LF, LF and CR each end a line).
// Throws VelistoError when the file cannot be read.
QStringList readTextFile(const QString &path);

} // namespace velisto
