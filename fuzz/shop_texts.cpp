// The shop's text answers over arbitrary bytes: the first byte says which
// (even: the material list, odd: the order fragment), the rest is the body
// as the shop sent it, in Shift_JIS (code page 932) or anything else.
//
// Invariant: no crash and no sanitizer report. The body's lines hold no line
// break, and there are no more of them than line breaks plus one. The
// material list gives no more entries than its first line has ","; every
// entry's display text has two characters or more, no field holds a ",", the
// display text and the code hold no ":", and each entry is a record of the
// line ("text:code:key," or, without a code, "text:key,"). The order page
// has its nineteen entries, the fragment's lines joined by line feeds as its
// eleventh, and the design's size as given.
#include "fuzz/FuzzSupport.h"

#include "ordering/MaterialList.h"
#include "ordering/OrderPage.h"
#include "ordering/ShopText.h"

#include <cstddef>
#include <cstdint>

using namespace velisto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static test::RecordingPlatform &platform = fuzz::setUp();
    (void)platform;
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = ordering::decodeShopText(body);
    const QStringList lines = ordering::textLines(text);
    const qsizetype breaks = text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r'));
    fuzz::check(lines.size() <= breaks + 1, "no more lines than line breaks plus one");
    for (const QString &line : lines)
        fuzz::check(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')), "no line break in a line");
    fuzz::check(lines.join(QString()).size() <= text.size(), "the lines are the text's own characters");

    if ((data[0] & 1) == 0) {
        const QString first = lines.value(0);
        const QList<ordering::MaterialEntry> entries = ordering::parseMaterialRecords(first);
        fuzz::check(entries.size() <= first.count(QLatin1Char(',')), "no more entries than records");
        for (const ordering::MaterialEntry &e : entries) {
            fuzz::check(e.text.size() >= 2, "a display text of two characters or more");
            fuzz::check(!e.text.contains(QLatin1Char(',')) && !e.code.contains(QLatin1Char(','))
                            && !e.sizeKey.contains(QLatin1Char(',')),
                        "no field holds the record end");
            fuzz::check(!e.text.contains(QLatin1Char(':')) && !e.code.contains(QLatin1Char(':')),
                        "the text and the code hold no field separator");
            const QString record = e.code.isEmpty() && !first.contains(e.text + QStringLiteral("::") + e.sizeKey + QLatin1Char(','))
                ? e.text + QLatin1Char(':') + e.sizeKey + QLatin1Char(',')
                : e.text + QLatin1Char(':') + e.code + QLatin1Char(':') + e.sizeKey + QLatin1Char(',');
            fuzz::check(first.contains(record), "each entry is a record of the line");
        }
        return 0;
    }
    const QStringList design{QStringLiteral("0000"), QStringLiteral("0110")};
    const QStringList page = ordering::orderPageLines(QStringLiteral("127.0.0.1:9"), lines, 4, 2, design);
    fuzz::check(page.size() == 19, "nineteen entries");
    fuzz::check(page[10] == lines.join(QLatin1Char('\n')), "the fragment as the shop sent it");
    fuzz::check(page[12].contains(QStringLiteral("value=\"4\"")) && page[13].contains(QStringLiteral("value=\"2\"")),
                "the design's size");
    return 0;
}
