#pragma once
// The engraving-origin file "homeposition.dat" in the Downloads folder: the
// three origin fields as typed, one a line. The link log serves as the
// scratch list of lines, as the window has always used it.
#include <QString>
#include <QStringList>

namespace velisto::link {

inline const QString kOriginFileName = QStringLiteral("homeposition.dat");

QString originFilePath();

// Writes the fields through the scratch list, which is left empty.
void saveOrigin(QStringList &scratch, const QString &x, const QString &y, const QString &z);

// Reads the file when it exists into the fields. A file of fewer than three
// lines sets the fields it has and throws VelistoError naming the file; the
// scratch list then keeps its lines, else it is left empty.
void recallOrigin(QStringList &scratch, QString &x, QString &y, QString &z);

} // namespace velisto::link
