// The engraver session over a scripted link: reply framing, the exact bytes
// of the machine commands, the stream's counters and refusals, the origin file.
#include "link/EngraverSession.h"
#include "link/MachineProtocol.h"
#include "tests/link/LinkFixtures.h"
#include "tests/support/RecordingPlatform.h"

#include <QDir>
#include <QFile>
#include <chrono>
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
    // homing answered "ok"; forgets what was sent.
    void connect()
    {
        script({"$0=10\r\n$1=25\r\nok\r\n", "ok\r\n"});
        s.Button12Click();
        ASSERT_TRUE(s.linkOpen()) << platform.messages.join('\n').toStdString();
        link->sent.clear();
        s.Memo2.clear();
    }
    void script(std::initializer_list<const char *> chunks)
    {
        for (const char *c : chunks)
            link->chunks.push_back(QByteArray(c));
    }
    void writeOrigin(const QByteArray &bytes)
    {
        QFile f(s.originPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

} // namespace

TEST_F(Session, RepliesAreFramedAtTheirLineFeedAndNothingIsLost)
{
    connect();
    struct Case {
        std::vector<QByteArray> chunks;
        QStringList replies;
    };
    const QByteArray long1100(1100, 'a');
    const Case cases[] = {
        {{"ok\r\n"}, {"ok"}},
        {{"ok\r\nok\r\n"}, {"ok", "ok"}},                      // the second is read next
        {{"o", "k\r", "\nerr", "or:2\r\n"}, {"ok", "error:2"}}, // split chunks
        {{long1100}, {QString(1024, 'a'), QString(76, 'a')}},   // 1024 bytes, then the rest
        {{"  RX:abc \r\n"}, {"RX:abc"}},
    };
    for (const Case &c : cases) {
        for (const QByteArray &chunk : c.chunks)
            link->chunks.push_back(chunk);
        for (const QString &expected : c.replies) {
            const Reply r = s.ASocketReceiveData(1000);
            EXPECT_EQ(r.text, expected);
            EXPECT_FALSE(r.silent);
        }
    }
    // Silence: an empty reply after the platform's wait (not the time-out).
    s.socketTimeoutMs = 300;
    const auto t0 = std::chrono::steady_clock::now();
    const Reply silent = s.ASocketReceiveData(100);
    EXPECT_TRUE(silent.silent);
    EXPECT_EQ(silent.text, "");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(290));
}

TEST_F(Session, TheReplyLogShowsWhatFollowsRx)
{
    connect();
    s.socketTimeoutMs = 20;
    script({"RX:abc\r\n", "RX:\r\n", "abcRX:\r\n", "ok\r\n", ""});
    for (int i = 0; i < 5; ++i)
        s.Button5Click();
    EXPECT_EQ(s.Memo2, (QStringList{"abc", "0", "0", ">>ok", ">>"}));
}

TEST_F(Session, ConnectSendsSettingsThenHomesAndLogsTheSettingsUpToOk)
{
    script({"$0=10\r\n$1=25\r\n$2=0\r\n$3=0\r\nok\r\n", "ok\r\n"});
    s.Memo1.clear();
    s.Button4Text = kBladeUpCaption;
    s.Button12Click();
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
    EXPECT_EQ(link->sent, QByteArray("$$\r$H\r"));
    ASSERT_EQ(s.Memo1.size(), 1 + 2 * 5);
    EXPECT_TRUE(s.Memo1[0].startsWith("SocketConnect : "));
    EXPECT_EQ(s.Memo1[1], "CR -> $0=10");
    EXPECT_TRUE(s.Memo1[2].startsWith("Command : "));
    EXPECT_EQ(s.Memo1[9], "CR -> ok");
    EXPECT_EQ(s.Memo2, (QStringList{">>ok", "$H"})); // the homing
    EXPECT_EQ(s.Button4Text, kMountCaption);
    EXPECT_FALSE(s.soshin_wait0.isEmpty());
    EXPECT_EQ(s.soshin_gyobango, "0");
}

TEST_F(Session, AFailedConnectSaysWhy)
{
    // No device found yet.
    s.hooks.searchDevices = [] { return DeviceSearch{}; };
    s.Button3Click();
    s.Button12Click();
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("デバイス検出"));
    EXPECT_FALSE(s.soshin_wait0.isEmpty()); // the calibration ran all the same
    // The device refuses the link.
    test::useScriptedDevice(s, link);
    s.Button3Click();
    s.hooks.openLink = [](const PairedDevice &) -> std::unique_ptr<ByteLink> {
        throw LinkError(QStringLiteral("/dev/rfcomm0 を開けません: No such file or directory"));
    };
    s.Button12Click();
    ASSERT_EQ(platform.messages.size(), 2);
    EXPECT_EQ(platform.messages[1], "/dev/rfcomm0 を開けません: No such file or directory");
    EXPECT_FALSE(s.linkOpen());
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
    connect();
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
        (s.*c.command)();
        EXPECT_EQ(link->sent, c.bytes);
        EXPECT_EQ(s.Button4Text, c.caption);
        EXPECT_EQ(s.soshin_gyobango, "0");
    }
}

TEST_F(Session, MountRefusesAnOriginTheMachineCannotRead)
{
    connect();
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
        EXPECT_EQ(s.Button4Text, kMountCaption);
    }
    s.Edit1 = "12.5";
    s.Edit2 = "0";
    s.Edit3 = ".5";
    script({"ok\r\n", "ok\r\n", "ok\r\n", "ok\r\n"});
    s.Button4Click();
    EXPECT_EQ(link->sent, QByteArray("$H\rG92 X-12.5 Y-0Z.5\rG0 X0 Y0\rG0 Z0\r"));
}

TEST_F(Session, StreamsCountTheirLinesAndKeepMessagesOutOfStep)
{
    connect();
    s.hooks.program = [] { return QStringList{"G0 Z1", "G01 X1 Y1 F300", "M5"}; };
    QStringList counts;
    s.hooks.changed = [&] { counts << s.soshin_gyobango; };
    // A message between the lines' answers is logged and reading goes on.
    script({"ok\r\n", "[MSG:Pgm End]\r\nok\r\n", "ok\r\n"});
    s.Button6Click();
    EXPECT_EQ(link->sent, QByteArray("G0 Z1\rG01 X1 Y1 F300\rM5\r"));
    EXPECT_EQ(counts.mid(0, 3), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(s.soshin_gyobango, "0");
    EXPECT_EQ(s.Memo2, (QStringList{">>ok", "G0 Z1", ">>[MSG:Pgm End]", ">>ok", "G01 X1 Y1 F300", ">>ok", "M5"}));
    EXPECT_EQ(s.bmp1.size(), QSize(450, 450));
    EXPECT_TRUE(s.Label4.isEmpty()); // no preview yet: no progress
    EXPECT_TRUE(link->chunks.empty());

    // An empty program sends nothing.
    s.hooks.program = [] { return QStringList(); };
    link->sent.clear();
    s.Button6Click();
    EXPECT_TRUE(link->sent.isEmpty());
    EXPECT_EQ(s.soshin_gyobango, "0");
}

TEST_F(Session, AnErrorOrAlarmReplyStopsTheStreamAtItsLine)
{
    for (const char *refusal : {"error:20", "ALARM:2"}) {
        connect();
        s.hooks.program = [] { return QStringList{"G0 Z1", "G01 X1 Y1 F300", "G0 Z1", "M5"}; };
        link->chunks.push_back("ok\r\n");
        link->chunks.push_back(QByteArray(refusal) + "\r\n");
        try {
            s.Button6Click();
            ADD_FAILURE() << refusal;
        } catch (const VelistoError &e) {
            EXPECT_TRUE(e.text().contains(refusal)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("2 行目: G01 X1 Y1 F300")) << e.text().toStdString();
        }
        EXPECT_EQ(link->sent, QByteArray("G0 Z1\rG01 X1 Y1 F300\r"));
        EXPECT_EQ(s.soshin_gyobango, "0");
        EXPECT_FALSE(s.streaming());
        EXPECT_EQ(s.Memo2.last(), "G01 X1 Y1 F300");
    }
}

TEST_F(Session, StopActivationAndPreviewDuringAStream)
{
    connect();
    s.hooks.program = [] { return QStringList{"G0 Z1", "G0 Z2", "G0 Z3", "G0 Z4", "M5"}; };
    for (int i = 0; i < 5; ++i)
        script({"ok\r\n"});
    s.soshin_wait0 = "1";
    // The user's events, handled in the pause after each line.
    int line = 0;
    QStringList refusals;
    s.hooks.pump = [&] {
        ++line;
        if (line == 1) {
            s.FormActivate(); // another application and back: the queue stays
            try {
                s.Button11Click();
            } catch (const VelistoError &e) {
                refusals << e.text();
            }
            try {
                s.Button13Click();
            } catch (const VelistoError &e) {
                refusals << e.text();
            }
            try {
                s.Button14Click(); // the link stays under the stream
            } catch (const VelistoError &e) {
                refusals << e.text();
            }
            s.Button12Click(); // a second connect: refused with a message
        }
        if (line == 3)
            s.Button8Click();
    };
    s.Button6Click();
    EXPECT_EQ(link->sent, QByteArray("G0 Z1\rG0 Z2\rG0 Z3\r\x18"));
    EXPECT_EQ(refusals.size(), 3);
    EXPECT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(s.linkOpen());
    EXPECT_TRUE(s.soshin_naiyo.isEmpty());
    EXPECT_EQ(s.soshin_gyobango, "0");
    EXPECT_FALSE(s.streaming());
    // With no stream running an activation empties the queue.
    s.hooks.pump = [] {};
    s.soshin_naiyo = QStringList{"G0 Z1"};
    s.FormActivate();
    EXPECT_TRUE(s.soshin_naiyo.isEmpty());
}

TEST_F(Session, ALinkThatDropsEndsTheStreamAndKeepsTheLogs)
{
    connect();
    s.hooks.program = [] { return QStringList{"G0 Z1", "G0 Z2", "G0 Z3"}; };
    script({"ok\r\n"});
    link->dropOnEmpty = true;
    try {
        s.Button6Click();
        FAIL();
    } catch (const VelistoError &e) {
        EXPECT_TRUE(e.text().contains("接続が切れました")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("2 行目: G0 Z2")) << e.text().toStdString();
    }
    EXPECT_EQ(link->sent, QByteArray("G0 Z1\rG0 Z2\r"));
    EXPECT_EQ(s.Memo2, (QStringList{">>ok", "G0 Z1", "G0 Z2"}));
    EXPECT_FALSE(s.linkOpen());
    EXPECT_FALSE(s.streaming());
    EXPECT_EQ(s.soshin_gyobango, "0");
    // Nothing more is sent and a new stream says there is no link.
    EXPECT_THROW(s.Button13Click(), VelistoError);
}

TEST_F(Session, StreamsNeedACalibrationAndALink)
{
    s.hooks.program = [] { return QStringList{"G0 Z1"}; };
    try {
        s.Button6Click();
        FAIL();
    } catch (const VelistoError &e) {
        EXPECT_EQ(e.text(), "'' は有効な整数値ではありません");
    }
    EXPECT_EQ(s.soshin_naiyo, QStringList{"G0 Z1"});
    EXPECT_EQ(s.bmp1.pixel(0, 0), qRgb(255, 255, 255));
    s.soshin_wait0 = "0";
    EXPECT_THROW(s.Button13Click(), VelistoError);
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
    EXPECT_EQ(s.Label4, previewTimeText(expected));
    EXPECT_EQ(s.soshin_naiyo.size(), 6);
    EXPECT_EQ(s.soshin_gyobango, "0");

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
