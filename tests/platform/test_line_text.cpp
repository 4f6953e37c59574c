// The program text's appender: lines written straight into the text's spare
// room, copies of earlier lines while the room grows, and a line left open.
#include "platform/LineText.h"

#include <gtest/gtest.h>

using namespace velisto;

namespace {
// The text as the lines joined by line feeds, the way a LineText keeps it.
QByteArray joined(const QStringList &lines) { return lines.join(QLatin1Char('\n')).toUtf8(); }
} // namespace

TEST(LineAppender, LinesOnAnEmptyAndOnAFilledText)
{
    LineText empty;
    {
        LineText::Appender out(empty);
        out.append("G0 Z1");
        out.append("");
        out.append("M5");
        EXPECT_EQ(out.size(), 3);
    }
    EXPECT_EQ(empty.text(), QByteArray("G0 Z1\n\nM5"));
    EXPECT_EQ(empty.lines(), (QStringList{"G0 Z1", "", "M5"}));

    LineText filled(QStringList{"S850", "F500"});
    LineText::Appender out(filled);
    char *p = out.open(8);
    std::memcpy(p, "M3", 2);
    out.close(p + 2);
    out.appendCopy(0, " F1000");
    out.appendCopy(2);
    out.finish();
    EXPECT_EQ(filled.text(), QByteArray("S850\nF500\nM3\nS850 F1000\nM3"));
    EXPECT_EQ(filled.size(), 5);
    EXPECT_EQ(filled.last(), QStringLiteral("M3"));
}

TEST(LineAppender, CopiesWhileTheRoomGrows)
{
    // Far more than the first room, with copies of the line just written and
    // of the first one, which the text's moves must not lose.
    LineText text;
    QStringList expected;
    {
        LineText::Appender out(text);
        for (int i = 0; i < 40000; ++i) {
            const QString line = QStringLiteral("G01 X%1 Y-%2").arg(i).arg(i % 977);
            out.append(line.toUtf8());
            expected << line;
            if (i % 7 == 0) {
                out.appendCopy(out.size() - 1, " F500");
                expected << line + QStringLiteral(" F500");
                out.appendCopy(0);
                expected << expected.first();
            }
        }
    }
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_EQ(text.text(), joined(expected));
    EXPECT_EQ(text.lines(), expected);
}

TEST(LineAppender, ALineLeftOpenIsDroppedAndClearKeepsNothing)
{
    LineText text(QStringList{"(1honbori-1)"});
    {
        LineText::Appender out(text);
        char *p = out.open(32);
        std::memcpy(p, "G00 X", 5); // as when a coordinate cannot be written
    }
    EXPECT_EQ(text.text(), QByteArray("(1honbori-1)"));
    EXPECT_EQ(text.size(), 1);

    text.clear();
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(text.text().isEmpty());
    {
        LineText::Appender out(text);
        out.append("S850");
    }
    EXPECT_EQ(text, LineText(QStringList{"S850"}));
}
