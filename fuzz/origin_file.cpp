// The engraving origin file "homeposition.dat" over arbitrary bytes: the
// bytes are written as the file in the Downloads folder and the engraver
// window's recall reads it into the three origin fields.
//
// Invariant: no crash and no sanitizer report. The file is read as the
// program's text files are: a UTF-8 byte-order mark skipped, CR LF, LF and CR
// each ending a line. With three lines or more the fields are the first
// three lines; with fewer, the recall is refused with a message naming the
// file, the fields of the lines there are hold them and the others keep what
// the user had. No field holds a line break.
#include "fuzz/FuzzSupport.h"

#include "link/EngraverSession.h"

#include <QFile>
#include <cstddef>
#include <cstdint>

using namespace velisto;

namespace {

// The file's lines, worked out from its bytes: the text after the mark,
// cut at each line end.
QStringList linesOf(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.isEmpty())
        return {};
    const QString text = QString::fromUtf8(bytes);
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << line;
            line.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            line += c;
        }
    }
    lines << line;
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static test::RecordingPlatform &platform = fuzz::setUp();
    static link::EngraverSession s;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile f(s.originPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            fuzz::finding("the origin file could not be written");
    }
    const QStringList before{QStringLiteral("user x"), QStringLiteral("user y"), QStringLiteral("user z")};
    s.Edit1 = before[0];
    s.Edit2 = before[1];
    s.Edit3 = before[2];
    const QStringList lines = linesOf(bytes);

    bool refused = false;
    try {
        s.Button9Click();
    } catch (const VelistoError &e) {
        refused = true;
        fuzz::check(e.text().contains(QStringLiteral("homeposition.dat")), "the refusal names the file");
    }
    const QStringList fields{s.Edit1, s.Edit2, s.Edit3};
    fuzz::check(refused == (lines.size() < 3), "refused exactly when fewer than three lines");
    for (int i = 0; i < 3; ++i) {
        fuzz::check(fields[i] == (i < lines.size() ? lines[i] : before[i]), "a field holds its line or what was there");
        fuzz::check(!fields[i].contains(QLatin1Char('\n')) && !fields[i].contains(QLatin1Char('\r')),
                    "no line break in a field");
    }
    if (!refused)
        fuzz::check(s.Memo1.isEmpty(), "the scratch list is emptied");
    platform.messages.clear();
    return 0;
}
