// The engraver session over a scripted link: reply framing, the exact bytes
// of the machine commands, replies matched to their lines, the stream's
// counters and refusals, the origin file.
#include "link/EngraverSession.h"
#include "link/MachineProtocol.h"
#include "link/MachineTiming.h"
#include "link/ReplyReader.h"
#include "tests/link/LinkFixtures.h"
#include "tests/support/RecordingPlatform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::link;
using velisto::test::ScriptedLinkState;

namespace {

struct Session : ::testing::Test {
    test::RecordingPlatform platform;
    std::shared_ptr<ScriptedLinkState> link = std::make_shared<ScriptedLinkState>();
    EngraverSession s;

    Session()
    {
        test::ensureGuiApp();
        test::useScriptedDevice(s, link);
        s.FormCreate(300);
    }
    // Connects with "$$" answered by two settings lines and "ok", and the
    // homing answered "ok", then mounts the blank unless told not to (the
    // program's coordinates are the work origin's); forgets what was sent.
    void connect(bool mount = true)
    {
        script({"$0=10\r\n$1=25\r\nok\r\n", "ok\r\n"});
        s.Button12Click();
        ASSERT_TRUE(test::settle(s));
        ASSERT_TRUE(s.linkOpen()) << platform.messages.join('\n').toStdString();
        if (mount) {
            script({"ok\r\n", "ok\r\n", "ok\r\n", "ok\r\n"});
            s.Button4Click();
            ASSERT_TRUE(test::settle(s));
            ASSERT_TRUE(s.machine().originSet) << platform.messages.join('\n').toStdString();
        }
        link->sent.clear();
        s.Memo2.clear();
    }
    void script(std::initializer_list<const char *> chunks)
    {
        for (const char *c : chunks)
            link->chunks.push_back(QByteArray(c));
    }
    // Runs a command and waits until the session is idle again.
    template <typename Command>
    void run(Command command)
    {
        (s.*command)();
        ASSERT_TRUE(test::settle(s));
    }
    void writeOrigin(const QByteArray &bytes)
    {
        QFile f(s.originPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

} // namespace

TEST(Replies, AReplyIsTheBytesUpToItsLineFeedHoweverTheyAreCut)
{
    struct Case {
        std::vector<QByteArray> chunks;
        QStringList replies;
        QByteArray kept; // what the reader keeps until its line feed
    };
    const QByteArray long1100(1100, 'a');
    const Case cases[] = {
        {{"ok\r\n"}, {"ok"}, ""},
        {{"ok\r\nok\r\n"}, {"ok", "ok"}, ""},
        {{"ok\r", "\n"}, {"ok"}, ""},                             // "ok\r" and "\n" written apart
        {{"err", "or:20\r\n"}, {"error:20"}, ""},                 // one reply, not two lines
        {{"o", "k\r", "\nerr", "or:2\r\n"}, {"ok", "error:2"}, ""},
        {{"\r\n", "ok\r\n"}, {"", "ok"}, ""},                      // a blank line is no reply
        {{long1100}, {QString(1024, 'a')}, QByteArray(76, 'a')}, // 1024 bytes; the rest waits for its end
        {{"  RX:abc \r\n[MSG:x"}, {"RX:abc"}, "[MSG:x"},
    };
    for (const Case &c : cases) {
        ReplyReader reader;
        QStringList got;
        for (const QByteArray &chunk : c.chunks) {
            reader.feed(chunk);
            while (const auto r = reader.next())
                got << r->text;
        }
        EXPECT_EQ(got, c.replies);
        reader.feed("\n");
        const std::optional<Reply> rest = reader.next();
        EXPECT_EQ(rest ? rest->text : QString(), QString::fromLatin1(c.kept).trimmed());
    }
    const std::pair<const char *, ReplyKind> kinds[] = {
        {"", ReplyKind::Blank},       {"ok", ReplyKind::Ok},
        {"error:9", ReplyKind::Error}, {"ALARM:2", ReplyKind::Alarm},
        {"Grbl 1.1h ['$' for help]", ReplyKind::Startup}, {"[MSG:Pgm End]", ReplyKind::Other},
        {"<Hold:1|MPos:0.000,0.000,0.000|FS:0,0>", ReplyKind::Status}, {"<Idle", ReplyKind::Other},
    };
    for (const auto &[text, kind] : kinds)
        EXPECT_EQ((Reply{QString::fromLatin1(text)}.kind()), kind) << text;
}

TEST(Replies, TheMachinesMovesAreTimedFromItsSettings)
{
    MachineRates rates;
    // GRBL's defaults until "$$" reports: 500 mm/min, 10 mm/s².
    MachinePosition from, to;
    to.X = 10;
    to.F = 300;
    // v = 5 mm/s, a = 10: 2.5 mm to reach it; 10 / 5 + 5 / 10 = 2.5 s.
    EXPECT_NEAR(machineSeconds(from, to, false, rates), 2.5, 1e-9);
    // Rapid at 500 mm/min: v = 8.333; v²/a = 6.94 mm < 10: 10/8.333 + 0.8333.
    EXPECT_NEAR(machineSeconds(from, to, true, rates), 1.2 + 500.0 / 60 / 10, 1e-9);
    using Read = MachineRates::Read;
    EXPECT_EQ(rates.read("$110=1000.000"), Read::Taken);
    EXPECT_EQ(rates.read("$120=500"), Read::Taken);
    EXPECT_EQ(rates.read("$23=3"), Read::Taken);
    EXPECT_EQ(rates.read("ok"), Read::Other);
    // Rates no move can be timed by keep what was there.
    for (const char *absurd : {"$110=0", "$110=-5", "$110=1e-310", "$111=inf", "$112=nan", "$121=1e400", "$122=x"})
        EXPECT_EQ(rates.read(absurd), Read::KeptDefault) << absurd;
    EXPECT_EQ(rates.rate[0], 1000);
    EXPECT_EQ(rates.rate[1], 500);
    EXPECT_EQ(rates.accel[0], 500);
    EXPECT_EQ(rates.accel[1], 10);
    // A short move never reaches the speed: 2 √(d / a).
    to.X = 0.01;
    EXPECT_NEAR(machineSeconds(from, to, true, rates), 2 * std::sqrt(0.01 / 500), 1e-12);
    // Moving Y too: the slower axis (Y at the default 10 mm/s²) bounds it.
    to.X = 0;
    to.Y = 0.01;
    EXPECT_NEAR(machineSeconds(from, to, true, rates), 2 * std::sqrt(0.01 / 10), 1e-12);
    PlannedMoves planned;
    for (int i = 1; i <= 20; ++i)
        planned.accept(i);
    EXPECT_DOUBLE_EQ(planned.seconds(), (6 + 20) * 15 / 2.0); // the last 15: 6 .. 20
    // Comments and moves to where the tool stands take no block.
    for (int i = 0; i < 20; ++i)
        planned.accept(0);
    planned.accept(21);
    EXPECT_DOUBLE_EQ(planned.seconds(), (7 + 21) * 15 / 2.0); // 7 .. 21
}

TEST_F(Session, TheReplyLogShowsWhatFollowsRx)
{
    connect();
    script({"RX:abc\r\nRX:\r\nabcRX:\r\nok\r\n"});
    s.soshin_naiyo = QStringList{"G0 Z1"};
    run(&EngraverSession::Button1Click);
    EXPECT_EQ(s.Memo2, (QStringList{"abc", "0", "0", ">>ok", "G0 Z1"}));
}

TEST_F(Session, ConnectReadsWhatTheMachineSaidFirstThenSettingsToTheirOkThenHomes)
{
    // Mounted before: the toggle says "刃UP", and a new connect sets it back.
    connect();
    ASSERT_EQ(s.Button4Text(), kBladeUpCaption);
    // A fresh memory: "error:7" and the settings before anything was sent.
    link->opening = "error:7\r\n$0=10\r\n$110=800.000\r\nok\r\n";
    script({"$0=10\r\n$110=1000.000\r\n$120=500.000\r\n\r\nok\r\n", "ok\r\n"});
    s.Memo1.clear();
    s.Button12Click();
    EXPECT_TRUE(s.busy()); // from its first step
    ASSERT_TRUE(test::settle(s));
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
    EXPECT_EQ(link->sent, QByteArray("$$\r$H\r"));
    EXPECT_TRUE(s.Memo1[0].startsWith("SocketConnect : "));
    const QStringList read = s.Memo1.filter("CR -> ");
    EXPECT_EQ(read, (QStringList{"CR -> error:7", "CR -> $0=10", "CR -> $110=800.000", "CR -> ok", "CR -> $0=10",
                                 "CR -> $110=1000.000", "CR -> $120=500.000", "CR -> ok"}));
    EXPECT_EQ(s.Memo1.filter("Command : ").size(), read.size());
    EXPECT_EQ(s.machineRates().rate[0], 1000); // "$$"'s own answer
    EXPECT_EQ(s.machineRates().accel[0], 500);
    EXPECT_EQ(s.Memo2, (QStringList{">>ok", "$H"})); // the homing
    EXPECT_EQ(s.Button4Text(), kMountCaption);
    EXPECT_FALSE(s.soshin_wait0.isEmpty());
    EXPECT_EQ(s.soshin_gyobango(), "0");
}

TEST_F(Session, AFailedConnectSaysWhy)
{
    // No device found yet.
    s.hooks.searchDevices = [] { return DeviceSearch{}; };
    s.Button3Click();
    run(&EngraverSession::Button12Click);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("デバイス検出"));
    EXPECT_FALSE(s.soshin_wait0.isEmpty()); // the calibration ran all the same
    // The device refuses the link.
    test::useScriptedDevice(s, link);
    s.Button3Click();
    s.hooks.openLink = [](const PairedDevice &) -> std::unique_ptr<ByteLink> {
        throw LinkError(QStringLiteral("/dev/rfcomm0 を開けません: No such file or directory"));
    };
    run(&EngraverSession::Button12Click);
    ASSERT_EQ(platform.messages.size(), 2);
    EXPECT_EQ(platform.messages[1], "/dev/rfcomm0 を開けません: No such file or directory");
    EXPECT_FALSE(s.linkOpen());
    // A machine that answers nothing to "$$", nor to the reset that follows:
    // reported after both bounds, no link.
    test::useScriptedDevice(s, link);
    s.replyFloorMs = 300;
    script({"", ""});
    QElapsedTimer t;
    t.start();
    run(&EngraverSession::Button12Click);
    ASSERT_EQ(platform.messages.size(), 3);
    EXPECT_TRUE(platform.messages[2].contains("「$$」に 0.3 秒応答しませんでした")) << platform.messages[2].toStdString();
    EXPECT_FALSE(s.linkOpen());
    EXPECT_EQ(link->sent, QByteArray("$$\r\x18")); // the reset once, no homing
    EXPECT_GE(t.elapsed(), 600);
    EXPECT_TRUE(s.Label4().isEmpty()) << s.Label4().toStdString();
}

TEST_F(Session, DeviceSearchListsThePairedDevicesAndSelectsTheLast)
{
    s.hooks.searchDevices = [] {
        DeviceSearch d;
        d.adapterOn = true;
        d.adapterName = QStringLiteral("hci0");
        d.devices << PairedDevice{"first", "01", ""} << PairedDevice{"second", "02", ""};
        return d;
    };
    s.Memo1.clear();
    s.Button3Click();
    EXPECT_EQ(s.ComboBox1, (QStringList{"first", "second"}));
    EXPECT_EQ(s.ComboBox1Index, 1);
    EXPECT_EQ(s.Memo1, (QStringList{"CurrentAdapterName : hci0", "PairedDevicesCount : 2"}));
    // No adapter: an empty list and the reason, only when the user asked.
    s.hooks.searchDevices = [] {
        DeviceSearch d;
        d.unavailable = QStringLiteral("Bluetooth アダプタが見つかりません。");
        return d;
    };
    s.Memo1.clear();
    s.Button3Click(false);
    EXPECT_TRUE(s.ComboBox1.isEmpty());
    EXPECT_TRUE(s.Memo1.isEmpty());
    try {
        s.Button3Click();
        FAIL();
    } catch (const VelistoError &e) {
        EXPECT_TRUE(e.text().startsWith("Bluetooth アダプタが見つかりません。"));
        EXPECT_TRUE(e.text().contains("VELISTO_ENGRAVER_DEVICE"));
    }
}

TEST_F(Session, MachineCommandsSendTheirLines)
{
    connect(false);
    struct Case {
        void (EngraverSession::*command)();
        QByteArray bytes;
        QString caption;
    };
    const Case cases[] = {
        {&EngraverSession::Button4Click, "$H\rG92 X-20 Y-20Z1\rG0 X0 Y0\rG0 Z0\r", kBladeUpCaption},
        {&EngraverSession::Button4Click, "G0 Z0.5\r", kMountCaption},
        {&EngraverSession::Button13Click, "$H\r", kMountCaption},
        {&EngraverSession::Button8Click, "\x18", kMountCaption}, // stop with an empty queue
    };
    for (const Case &c : cases) {
        link->sent.clear();
        for (int i = 0; i < c.bytes.count('\r'); ++i)
            script({"ok\r\n"});
        if (c.bytes == "\x18")
            script({"\r\nGrbl 1.1h ['$' for help]\r\n"}); // a reset is done at its start-up line
        run(c.command);
        EXPECT_EQ(link->sent, c.bytes);
        EXPECT_EQ(s.Button4Text(), c.caption);
        EXPECT_EQ(s.soshin_gyobango(), "0");
        EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
    }
}

TEST_F(Session, MountRefusesAnOriginTheMachineCannotRead)
{
    connect(false);
    struct Case {
        QString x, y, z;
        const char *field;
    };
    const Case cases[] = {{"-5", "20", "1", "X"}, {"20", "2,5", "1", "Y"}, {"20", "20", "", "Z"},
                          {"20", "20", "1 ", "Z"}, {"1e2", "20", "1", "X"}};
    for (const Case &c : cases) {
        s.Edit1 = c.x;
        s.Edit2 = c.y;
        s.Edit3 = c.z;
        try {
            s.Button4Click();
            ADD_FAILURE() << c.field;
        } catch (const VelistoError &e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("彫刻原点の %1 ").arg(c.field))) << e.text().toStdString();
        }
        EXPECT_TRUE(link->sent.isEmpty());
        EXPECT_EQ(s.Button4Text(), kMountCaption);
    }
    s.Edit1 = "12.5";
    s.Edit2 = "0";
    s.Edit3 = ".5";
    script({"ok\r\n", "ok\r\n", "ok\r\n", "ok\r\n"});
    run(&EngraverSession::Button4Click);
    EXPECT_EQ(link->sent, QByteArray("$H\rG92 X-12.5 Y-0Z.5\rG0 X0 Y0\rG0 Z0\r"));
}

TEST_F(Session, EngraveRefusesADisplaySizeOrAngleItCannotReadBeforeSendingAnything)
{
    connect();
    s.hooks.program = [] { return QStringList{"S850", "M3", "G01 Z-0.5 F300", "M5"}; };
    struct Case {
        QString size, angle, field;
    };
    const Case cases[] = {{"", "0", "表示サイズｍｍ \"\""}, {"1x", "0", "表示サイズｍｍ \"1x\""},
                          {"18", "abc", "彫刻角度 \"abc\""}};
    for (const Case &c : cases) {
        s.inzai_size = c.size;
        s.kakudo = c.angle;
        try {
            s.Button6Click();
            ADD_FAILURE() << c.field.toStdString();
        } catch (const VelistoError &e) {
            EXPECT_TRUE(e.text().startsWith(c.field)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("何も送信していません")) << e.text().toStdString();
        }
        EXPECT_TRUE(link->sent.isEmpty());
        EXPECT_FALSE(s.busy());
    }
    // Taken once at the start: an edit during the job changes nothing.
    s.inzai_size = "18";
    s.kakudo = "0";
    script({"ok\r\n", "ok\r\n", "ok\r\n", "ok\r\n"});
    s.hooks.changed = [&] {
        if (s.soshin_gyobango() == "1")
            s.inzai_size = "";
    };
    run(&EngraverSession::Button6Click);
    EXPECT_EQ(link->sent, QByteArray("S850\rM3\rG01 Z-0.5 F300\rM5\r"));
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
}

TEST_F(Session, StreamsCountTheirLinesAndKeepMessagesOutOfStep)
{
    connect();
    s.hooks.program = [] { return QStringList{"G0 Z1", "G01 X1 Y1 F300", "M5"}; };
    QStringList counts;
    QStringList status;
    s.hooks.changed = [&] {
        counts << s.soshin_gyobango();
        if (s.streaming())
            status << s.Label4();
    };
    // A message between the lines' answers is logged and the wait goes on.
    script({"ok\r\n", "[MSG:Pgm End]\r\nok\r\n", "ok\r\n"});
    run(&EngraverSession::Button6Click);
    // No preview of this program: no progress while it runs, and its end at the end.
    EXPECT_EQ(status.filter(QRegularExpression(".+")), QStringList()) << status.join('|').toStdString();
    EXPECT_TRUE(s.Label4().startsWith("彫刻が終わりました　彫刻時間：")) << s.Label4().toStdString();
    EXPECT_EQ(link->sent, QByteArray("G0 Z1\rG01 X1 Y1 F300\rM5\r"));
    EXPECT_EQ(counts.mid(0, 3), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(s.soshin_gyobango(), "0");
    EXPECT_EQ(s.Memo2, (QStringList{">>ok", "G0 Z1", ">>[MSG:Pgm End]", ">>ok", "G01 X1 Y1 F300", ">>ok", "M5"}));
    EXPECT_EQ(s.bmp1.size(), QSize(450, 450));
    EXPECT_TRUE(link->chunks.empty());
    EXPECT_TRUE(s.notice.startsWith("送信が終わりました")) << s.notice.toStdString();

    // An empty program sends nothing.
    s.hooks.program = [] { return QStringList(); };
    link->sent.clear();
    run(&EngraverSession::Button6Click);
    EXPECT_TRUE(link->sent.isEmpty());
    EXPECT_EQ(s.soshin_gyobango(), "0");
}

TEST_F(Session, OnlyOkErrorOrAlarmAnswersALine)
{
    connect();
    s.replyFloorMs = 400;
    // Messages and settings lines, then nothing: the line is not taken as
    // answered; once it is late the machine is asked for its status, and a
    // machine that answers neither is reset past the wait and the job stops.
    // The wait: "M5" is answered after all motion, then GRBL's defaults
    // (rapid 500 mm/min, 10 mm/s²) for two 1 mm moves of 2 √(1 / 10) s
    // each, times 2: 2.53 s, above the floor.
    s.hooks.program = [] { return QStringList{"M5", "G0 Z1", "G0 Z2", "G0 Z3"}; };
    script({"ok\r\n", "ok\r\n", "[MSG:a]\r\n[GC:G0]\r\n$1=25\r\n",
            "ALARM:3\r\nok\r\n\r\nGrbl 1.1h ['$' for help]\r\n"});
    QElapsedTimer t;
    t.start();
    run(&EngraverSession::Button6Click);
    EXPECT_GE(t.elapsed(), 2530);
    EXPECT_EQ(link->sent, QByteArray("M5\rG0 Z1\rG0 Z2\r\x18"));
    EXPECT_GT(link->asked, 0);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("2.5 秒応答しないため、リセットして送信を止めました（3 行目: G0 Z2）"))
        << platform.messages[0].toStdString();
    EXPECT_TRUE(s.needsHoming());
    EXPECT_TRUE(s.Memo2.contains(">>Grbl 1.1h ['$' for help]"));
}

TEST_F(Session, AnErrorOrAlarmReplyStopsTheJobAtItsLineAndSaysWhatItMeans)
{
    struct Case {
        QStringList program;
        std::vector<QByteArray> replies; // the lift's included
        int refusedLine;
        QByteArray sent; // all that went out, the lift included
        const char *meaning;
        bool lifted, locked;
    };
    const Case cases[] = {
        // Refused before the spindle runs: nothing more is sent.
        {{"G0 Z1", "G5", "G0 Z1", "M5"}, {"ok", "error:20"}, 2, "G0 Z1\rG5\r",
         "対応していないか、正しくない G コード", false, false},
        // Refused with the spindle on: the tool is raised, the spindle stopped,
        // each line answered.
        {{"M3", "G01 Z-0.5 F300", "G01 X1 Y1", "M5"}, {"ok", "ok", "error:22", "ok", "ok"}, 3,
         "M3\rG01 Z-0.5 F300\rG01 X1 Y1\rG0 Z0.5\rM5\r", "送り速度（F）がまだ設定されていません", true, false},
        // An alarm: the machine stopped itself; homing comes next.
        {{"M3", "G0 X500", "G0 X0", "M5"}, {"ok", "ALARM:2"}, 2, "M3\rG0 X500\r", "ソフトリミット", false, true},
    };
    for (const Case &c : cases) {
        connect();
        platform.messages.clear();
        s.hooks.program = [&] { return c.program; };
        for (const QByteArray &r : c.replies)
            link->chunks.push_back(r + "\r\n");
        run(&EngraverSession::Button6Click);
        const QString refusal = QString::fromLatin1(c.replies[c.refusedLine - 1]);
        EXPECT_EQ(link->sent, c.sent) << refusal.toStdString();
        ASSERT_EQ(platform.messages.size(), 1) << refusal.toStdString();
        const QString &m = platform.messages[0];
        EXPECT_TRUE(m.contains(QStringLiteral("\"%1\" を返したため、送信を止めました（%2 行目: %3）")
                                   .arg(refusal, QString::number(c.refusedLine), c.program[c.refusedLine - 1])))
            << m.toStdString();
        EXPECT_TRUE(m.contains(QString::fromUtf8(c.meaning))) << m.toStdString();
        EXPECT_EQ(m.contains("刃を上げ（G0 Z0.5）、主軸を止めました（M5）"), c.lifted) << m.toStdString();
        EXPECT_EQ(m.contains("「機械原点」"), c.locked) << m.toStdString();
        EXPECT_EQ(s.needsHoming(), c.locked);
        EXPECT_EQ(s.soshin_gyobango(), "0");
        EXPECT_FALSE(s.streaming());
        EXPECT_TRUE(link->chunks.empty());
        s.Button14Click();
    }
}

TEST_F(Session, AfterAnAlarmHomingResetsFirstAndTheOtherCommandsWait)
{
    connect();
    s.hooks.program = [] { return QStringList{"G0 X500", "G0 X0"}; };
    script({"ALARM:2\r\n"});
    run(&EngraverSession::Button6Click);
    ASSERT_TRUE(s.needsHoming());
    platform.messages.clear();
    link->sent.clear();
    using Command = void (EngraverSession::*)();
    for (Command command : {Command(&EngraverSession::Button4Click), Command(&EngraverSession::Button6Click)}) {
        try {
            (s.*command)();
            ADD_FAILURE();
        } catch (const VelistoError &e) {
            EXPECT_TRUE(e.text().contains("先に「機械原点」を押して")) << e.text().toStdString();
        }
    }
    EXPECT_TRUE(link->sent.isEmpty());
    // The preview stays.
    s.Button11Click();
    // "機械原点" after a soft limit: the reset waits until the machine says
    // it takes one, is read to its start-up line, then "$H".
    script({"\r\nGrbl 1.1h ['$' for help]\r\n[MSG:'$H'|'$X' to unlock]\r\n", "ok\r\n"});
    s.Button13Click();
    ASSERT_TRUE(s.busy());
    EXPECT_TRUE(link->sent.isEmpty()); // a reset would have gone at once
    link->say("[MSG:Reset to continue]\r\n");
    ASSERT_TRUE(test::settle(s));
    EXPECT_EQ(link->sent, QByteArray("\x18$H\r"));
    EXPECT_FALSE(s.needsHoming());
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
    EXPECT_EQ(s.Memo2.mid(s.Memo2.size() - 5), (QStringList{">>[MSG:Reset to continue]", ">>Grbl 1.1h ['$' for help]",
                                                            ">>[MSG:'$H'|'$X' to unlock]", ">>ok", "$H"}));
    script({"ok\r\n", "ok\r\n", "ok\r\n", "ok\r\n"});
    link->sent.clear();
    run(&EngraverSession::Button4Click);
    EXPECT_EQ(link->sent, QByteArray("$H\rG92 X-20 Y-20Z1\rG0 X0 Y0\rG0 Z0\r"));
}

TEST_F(Session, StopWhileTheResetRepliesAreReadSendsNothingAfterThem)
{
    connect();
    s.hooks.program = [] { return QStringList{"G0 X500"}; };
    script({"ALARM:2\r\n[MSG:Reset to continue]\r\n"});
    run(&EngraverSession::Button6Click);
    ASSERT_TRUE(s.needsHoming());
    link->sent.clear();
    platform.messages.clear();
    // "機械原点" sends the reset; "停止" while its replies are read: they are
    // read to the start-up line, and no "$H" follows.
    script({"\r\nGrbl 1.1h ['$' for help]\r\n[MSG:'$H'|'$X' to unlock]\r\n"});
    s.Button13Click();
    ASSERT_TRUE(s.busy());
    s.Button8Click();
    ASSERT_TRUE(test::settle(s));
    EXPECT_EQ(link->sent, QByteArray("\x18"));
    EXPECT_TRUE(s.Memo2.contains(">>Grbl 1.1h ['$' for help]"));
    EXPECT_TRUE(s.needsHoming());
    EXPECT_FALSE(s.streaming());
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
}

TEST_F(Session, StopActivationAndRefusalsDuringAStream)
{
    connect();
    s.hooks.program = [] { return QStringList{"G0 Z1", "G0 Z2", "G0 Z3", "G0 Z4", "M5"}; };
    // The third line waits (the machine's planner is full); the stop's
    // replies: an "ok" for the line that waited, a blank line, the start-up line.
    script({"ok\r\n", "ok\r\n", "", "ok\r\n\r\nGrbl 1.1h ['$' for help]\r\n"});
    s.soshin_wait0 = "1";
    // The user's clicks before the third line goes out.
    QStringList notices;
    bool clicked = false;
    s.hooks.changed = [&] {
        if (s.soshin_gyobango() != "2" || clicked)
            return;
        clicked = true;
        s.FormActivate(); // another application and back: the queue stays
        using Command = void (EngraverSession::*)();
        for (Command command : {Command(&EngraverSession::Button11Click), Command(&EngraverSession::Button13Click),
                                Command(&EngraverSession::Button14Click), Command(&EngraverSession::Button10Click),
                                Command(&EngraverSession::Button12Click)}) {
            s.notice.clear();
            (s.*command)(); // refused beside the status line, no box
            notices << s.notice;
        }
        QTimer::singleShot(0, [&] { s.Button8Click(); });
    };
    run(&EngraverSession::Button6Click);
    EXPECT_EQ(link->sent, QByteArray("G0 Z1\rG0 Z2\rG0 Z3\r\x18"));
    ASSERT_EQ(notices.size(), 5);
    for (const QString &n : notices)
        EXPECT_TRUE(n.startsWith("送信中はプレビューできません") || n.startsWith("彫刻機へ送信中です")) << n.toStdString();
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
    EXPECT_TRUE(s.linkOpen());
    EXPECT_TRUE(s.soshin_naiyo.isEmpty());
    EXPECT_EQ(s.soshin_gyobango(), "0");
    EXPECT_FALSE(s.streaming());
    EXPECT_FALSE(s.needsHoming()); // no alarm: the machine was idle
    // The stop's replies were read: the next line gets its own answer.
    EXPECT_EQ(s.Memo2.mid(s.Memo2.size() - 3), (QStringList{"G0 Z3", ">>ok", ">>Grbl 1.1h ['$' for help]"}));
    script({"ok\r\n"});
    link->sent.clear();
    run(&EngraverSession::Button13Click);
    EXPECT_EQ(link->sent, QByteArray("$H\r"));
    EXPECT_EQ(s.Memo2.mid(s.Memo2.size() - 2), (QStringList{">>ok", "$H"}));
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
    // With no stream running an activation empties the queue.
    s.soshin_naiyo = QStringList{"G0 Z1"};
    s.FormActivate();
    EXPECT_TRUE(s.soshin_naiyo.isEmpty());
}

TEST_F(Session, ALinkThatDropsEndsTheStreamAndSaysTheDeviceIsGone)
{
    connect();
    s.hooks.program = [] { return QStringList{"G0 Z1", "G0 Z2", "G0 Z3"}; };
    script({"ok\r\n"});
    link->dropOnEmpty = true;
    run(&EngraverSession::Button6Click);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("見つからないか、読み取れなくなりました")) << platform.messages[0].toStdString();
    EXPECT_TRUE(platform.messages[0].contains("2 行目: G0 Z2")) << platform.messages[0].toStdString();
    EXPECT_EQ(link->sent, QByteArray("G0 Z1\rG0 Z2\r"));
    EXPECT_EQ(s.Memo2, (QStringList{">>ok", "G0 Z1", "G0 Z2"}));
    EXPECT_FALSE(s.linkOpen());
    EXPECT_FALSE(s.streaming());
    EXPECT_EQ(s.soshin_gyobango(), "0");
    // Nothing more is sent and a new stream says there is no link.
    EXPECT_THROW(s.Button13Click(), VelistoError);
}

TEST_F(Session, StreamsNeedALinkThenACalibration)
{
    // Before any connect the link is what is missing, whatever the pause
    // count says: the message tells the user to connect, nothing changes.
    s.hooks.program = [] { return QStringList{"G0 Z1"}; };
    for (const QString &passes : {QString(), QStringLiteral("0")}) {
        s.soshin_wait0 = passes;
        try {
            s.Button6Click();
            ADD_FAILURE();
        } catch (const VelistoError &e) {
            EXPECT_EQ(e.text(), "彫刻機に接続していません。「通信開始」で接続してください。");
        }
        EXPECT_TRUE(s.soshin_naiyo.isEmpty());
        EXPECT_FALSE(s.busy());
    }
    EXPECT_TRUE(link->sent.isEmpty());
    // A link taken without the connect's calibration: the empty pause count
    // is the platform's conversion error, before anything is sent.
    s.soshin_wait0.clear();
    s.useLink(std::make_unique<test::ScriptedLink>(link));
    try {
        s.Button13Click();
        ADD_FAILURE();
    } catch (const VelistoError &e) {
        EXPECT_EQ(e.text(), "'' は有効な整数値ではありません");
    }
    EXPECT_TRUE(link->sent.isEmpty());
    EXPECT_EQ(EngraverSession::waitPasses(100000, "10"), "500");
    EXPECT_EQ(EngraverSession::waitPasses(1500, "1"), "1"); // 0.75 rounds to 1
    EXPECT_EQ(EngraverSession::waitPasses(500, "5"), "1");  // 1.25 rounds to 1
}

TEST_F(Session, PreviewDrawsTheCutMovesAndEstimatesTheTime)
{
    s.inzai_size = "20";
    s.FormResize(450);
    s.hooks.program = [] {
        return QStringList{"(3rinkaku-1)", "G00 X10 Y0 Z1", "G01 Z-0.5 F300", "G01 X0 Y0", "G0 Z1", "G0 X-5"};
    };
    s.Button11Click();
    // Blue from the comment line; X 10 at column 0, X 0 at the centre.
    EXPECT_EQ(s.bmp1.pixel(0, 225), qRgb(0, 0, 255));
    EXPECT_EQ(s.bmp1.pixel(112, 225), qRgb(0, 0, 255));
    EXPECT_EQ(s.bmp1.pixel(225, 225), qRgb(0, 0, 255));
    EXPECT_EQ(s.bmp1.pixel(300, 225), qRgb(255, 255, 255)); // the move at Z 1 is not drawn
    EXPECT_EQ(s.bmp1.pixel(225, 226), qRgb(255, 255, 255));
    double expected = 0;
    expected += segmentTime(std::sqrt(100.0 + 1.0), 1000); // to (10, 0, 1)
    expected += segmentTime(1.5, 300) + segmentTime(10, 300) + segmentTime(1.5, 300) + segmentTime(5, 300);
    EXPECT_NEAR(s.Edit41.toDouble(), expected, 1e-9);
    EXPECT_EQ(s.Label4(), previewTimeText(expected));
    EXPECT_EQ(s.soshin_naiyo.size(), 6);
    EXPECT_EQ(s.soshin_gyobango(), "0");

    // A display size of 0 draws as 10; a bad word keeps the last estimate.
    s.inzai_size = "0";
    s.hooks.program = [] { return QStringList{"G01 X5 Y0 Z-1 F300"}; };
    s.Button11Click();
    EXPECT_EQ(s.bmp1.pixel(0, 225), qRgb(0, 0, 255));
    const QString estimate = s.Edit41;
    s.hooks.program = [] { return QStringList{"G01 X1 F100 Y2"}; };
    EXPECT_THROW(s.Button11Click(), VelistoError);
    EXPECT_EQ(s.Edit41, estimate);
}

TEST_F(Session, OriginFileRoundTrip)
{
    // Defaults with no file.
    EXPECT_EQ(s.Edit1, "20");
    EXPECT_EQ(s.Edit3, "1");
    s.Edit1 = "20";
    s.Edit2 = "20";
    s.Edit3 = "";
    s.Memo1 << "CurrentAdapterName : x";
    s.Button2Click();
    QFile f(s.originPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF" "20\n20\n"));
    EXPECT_TRUE(s.Memo1.isEmpty());
    s.Edit3 = "9";
    s.Button9Click();
    EXPECT_EQ(s.Edit3, "");

    struct Case {
        QByteArray bytes;
        QStringList fields;
    };
    const Case cases[] = {
        {"5\r\n6\r\n0.5", {"5", "6", "0.5"}},
        {"\xEF\xBB\xBF" "1\n2\n3\nextra", {"1", "2", "3"}},
        {"7\r8\r9", {"7", "8", "9"}},
    };
    for (const Case &c : cases) {
        writeOrigin(c.bytes);
        s.Button9Click();
        EXPECT_EQ((QStringList{s.Edit1, s.Edit2, s.Edit3}), c.fields);
        EXPECT_TRUE(s.Memo1.isEmpty());
    }
}

TEST_F(Session, AShortOriginFileIsReportedAndTheWindowStillComesUp)
{
    writeOrigin("5\n6");
    EngraverSession fresh;
    test::useScriptedDevice(fresh, link);
    fresh.FormCreate(200);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("homeposition.dat")) << platform.messages[0].toStdString();
    EXPECT_EQ((QStringList{fresh.Edit1, fresh.Edit2, fresh.Edit3}), (QStringList{"5", "6", "1"}));
    EXPECT_EQ(fresh.ComboBox1, QStringList{"engraver"}); // the device search ran
    EXPECT_EQ(fresh.bmp1.size(), QSize(200, 200));
}

TEST_F(Session, AnEstimateBelongsToTheProgramItWasMadeFor)
{
    connect();
    const QStringList previewed{"G0 Z1", "G01 X5 F300", "M5"};
    s.hooks.program = [&] { return previewed; };
    s.Button11Click();
    ASSERT_FALSE(s.Edit41.isEmpty());
    QStringList progress;
    s.hooks.changed = [&] {
        if (s.streaming() && s.Label4().contains("%完了"))
            progress << s.Label4();
    };
    // Another program: the last preview's estimate is not its own.
    s.hooks.program = [] { return QStringList{"G0 Z1", "G01 X9 F300", "M5"}; };
    script({"ok\r\n", "ok\r\n", "ok\r\n"});
    run(&EngraverSession::Button6Click);
    EXPECT_TRUE(progress.isEmpty()) << progress.join('|').toStdString();
    // The previewed program shows its progress.
    s.hooks.program = [&] { return previewed; };
    script({"ok\r\n", "ok\r\n", "ok\r\n"});
    run(&EngraverSession::Button6Click);
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_TRUE(s.Label4().startsWith("彫刻が終わりました")) << s.Label4().toStdString();
}

TEST_F(Session, AStartUpLineMidJobMeansTheMachineHasResetAndTheOriginIsGone)
{
    connect();
    ASSERT_TRUE(s.machine().originSet);
    s.hooks.program = [] { return QStringList{"G0 Z1", "G0 Z2", "G0 Z3"}; };
    // Powered off and on, or its USB port opened anew: the start-up line in
    // place of the second line's answer.
    script({"ok\r\n", "\r\nGrbl 1.1h ['$' for help]\r\n"});
    run(&EngraverSession::Button6Click);
    EXPECT_EQ(link->sent, QByteArray("G0 Z1\rG0 Z2\r"));
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("彫刻機がリセットされました")) << platform.messages[0].toStdString();
    EXPECT_TRUE(platform.messages[0].contains("2 行目: G0 Z2")) << platform.messages[0].toStdString();
    EXPECT_FALSE(s.machine().originSet);
    link->sent.clear();
    try {
        s.Button6Click();
        ADD_FAILURE();
    } catch (const VelistoError &e) {
        EXPECT_TRUE(e.text().contains("「印材取り付け」で印材を取り付け直して")) << e.text().toStdString();
    }
    EXPECT_TRUE(link->sent.isEmpty());
}
