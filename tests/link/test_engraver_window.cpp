// The whole road through the windows: the editor makes the program and
// switches to the engraver window, which connects to velisto-engraver over
// its pseudo-terminal, previews, engraves and is stopped mid-stream; and the
// engraver window against machines that take their time, alarm, refuse a
// line, or misbehave (scripted machines of the test's own on a pty).
// Every wait is on what the machine recorded or what the window shows.
#include "app/Tform_assist.h"
#include "engraving/ProgramDriver.h"
#include "tests/link/EngraverWindowFixture.h"
#include "tests/support/SealDesigns.h"

#include <QAccessible>
#include <QDialog>
#include <QElapsedTimer>

using namespace velisto;
using test::EngraverWindow;
using test::waitUntil;

namespace {

// The accessible objects under an interface, itself included.
int accessibleCount(QAccessibleInterface *a)
{
    if (!a)
        return 0;
    int n = 1;
    for (int i = 0; i < a->childCount(); ++i)
        n += accessibleCount(a->child(i));
    return n;
}

} // namespace

TEST_F(EngraverWindow, MakeCodeConnectPreviewEngraveAndStop)
{
    startEngraver({"--time-scale", "0.2"});
    EXPECT_EQ(w->ui->Edit1->text(), "20");
    EXPECT_EQ(w->ui->inzai_size->text(), "18");
    EXPECT_EQ(w->ui->Button4->text(), "印材取り付け");

    makeCode("12");
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(w->ui->inzai_size->text(), "12");
    const QStringList program = Form2->Panel26->memos().Nccode.lines();
    ASSERT_GT(program.size(), 100);
    ASSERT_EQ(platform.messages.size(), 1); // "NCCode:" + path
    platform.messages.clear();

    connect();
    EXPECT_FALSE(w->ui->soshin_wait0->text().isEmpty());
    EXPECT_EQ(engraver.received(), (QStringList{"$$", "$H"}));
    click(w->ui->Button11); // プレビュー
    EXPECT_TRUE(w->ui->Label4->text().startsWith("彫刻時間：")) << w->ui->Label4->text().toStdString();
    EXPECT_FALSE(w->ui->Edit41->text().isEmpty());
    // The program's heights are above home: the work origin is set first.
    clickAndSettle(w->ui->Button4); // 印材取り付け
    ASSERT_EQ(w->ui->Button4->text(), "刃UP");
    ASSERT_EQ(engraver.received().size(), 6);

    // 彫刻 returns at once; the lines go out as the machine answers. Leaving
    // through the close box and coming back through "コード作成" activates
    // the window: the running job keeps its queue and goes on.
    click(w->ui->Button6);
    ASSERT_TRUE(engraver.waitForReceived(6 + 20));
    w->close();
    makeCode("12");
    if (platform.messages.size() == 1 && platform.messages[0].startsWith("NCCode:"))
        platform.messages.clear();
    ASSERT_TRUE(w->core.streaming());
    const int countAtReturn = w->ui->soshin_gyobango->text().toInt();
    EXPECT_GT(countAtReturn, 0);
    ASSERT_TRUE(engraver.waitForReceived(6 + countAtReturn + 20));
    EXPECT_TRUE(w->ui->Label4->text().contains("%完了　彫刻時間：")) << w->ui->Label4->text().toStdString();
    EXPECT_GT(w->ui->soshin_gyobango->text().toInt(), countAtReturn);
    // 停止: the stop byte goes out at once and no further line is sent.
    clickAndSettle(w->ui->Button8);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(w->ui->soshin_gyobango->text(), "0");
    EXPECT_TRUE(w->core.soshin_naiyo.isEmpty());
    EXPECT_FALSE(w->core.streaming());

    const QStringList received = engraver.received();
    EXPECT_EQ(received.last(), "<0x18>");
    // After "$$", "$H" and the mount's four lines; before the stop.
    const QStringList sentLines = received.mid(6, received.size() - 7);
    ASSERT_GT(sentLines.size(), 0);
    EXPECT_LT(sentLines.size(), program.size());
    EXPECT_EQ(sentLines.join('\n').toStdString(), program.mid(0, sentLines.size()).join('\n').toStdString());
    // Stopped while moving, the machine lost its position and says so; the
    // window then says that homing comes next.
    const bool alarmed = w->core.needsHoming();
    EXPECT_EQ(w->ui->Label5->text().contains("「機械原点」"), alarmed) << w->ui->Label5->text().toStdString();

    // The close box leaves the link open: "機械原点" works without
    // "通信開始" (resetting first after an alarm), and mounting again is
    // answered in step.
    w->close();
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_TRUE(w->core.linkOpen());
    ::router().go(Switch::EditorMakeCode);
    clickAndSettle(w->ui->Button13);
    const QStringList homing = alarmed ? QStringList{"<0x18>", "$H"} : QStringList{"$H"};
    EXPECT_EQ(engraver.received().mid(received.size()), homing);
    EXPECT_EQ(replies(2), (QStringList{">>ok", "$H"}));
    clickAndSettle(w->ui->Button4);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(w->ui->Button4->text(), "刃UP");
    EXPECT_EQ(engraver.received().mid(received.size() + homing.size()),
              (QStringList{"$H", "G92 X-20 Y-20Z1", "G0 X0 Y0", "G0 Z0"}));
    EXPECT_EQ(replies(2), (QStringList{">>ok", "G0 Z0"}));
    // "閉じる" closes the link and shows the editor.
    click(w->ui->Button10);
    EXPECT_FALSE(w->core.linkOpen());
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_FALSE(w->isVisible());
}

TEST_F(EngraverWindow, DeviceSearchWithoutBluetoothSaysWhatToDo)
{
    start(QString());
    EXPECT_TRUE(platform.messages.isEmpty()); // not at start
    click(w->ui->Button3);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("Bluetooth")) << platform.messages[0].toStdString();
    EXPECT_TRUE(platform.messages[0].contains("VELISTO_ENGRAVER_DEVICE"));
    EXPECT_EQ(w->ui->ComboBox1->count(), 0);
    // Connecting with no device says so.
    clickAndSettle(w->ui->Button12);
    ASSERT_EQ(platform.messages.size(), 2);
    EXPECT_TRUE(platform.messages[1].contains("デバイス検出"));
}

// GRBL's timing: "$H" takes 6 s and a 20 mm cut at F200 about 6 s, both
// longer than the platform's 5 s wait. Each line goes out only after the
// reply to the one before; a job ends only after its last reply.
TEST_F(EngraverWindow, SlowAnswersKeepOneLineInFlightAndAJobEndsOnItsLastReply)
{
    startEngraver({"--time-scale", "1", "--homing-time", "6"});
    // The connect homes: the window shows it while "$H" is in flight.
    click(w->ui->Button12);
    ASSERT_TRUE(engraver.waitForReceived(2, 30000));
    ASSERT_TRUE(waitUntil([&] { return w->core.homing(); }));
    EXPECT_EQ(w->ui->Label4->text(), "機械原点へ移動中です…");
    ASSERT_TRUE(test::settle(w->core));
    ASSERT_TRUE(w->core.linkOpen());
    ASSERT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(replies(2), (QStringList{">>ok", "$H"}));
    EXPECT_NE(w->ui->Label4->text(), "機械原点へ移動中です…");

    // The work origin 20 mm from home (X -149, Y -149, Z -1): a cut of
    // 20 mm towards 0 and a move down. M5, turning the spindle off, is
    // answered only once all motion has ended.
    clickAndSettle(w->ui->Button4);
    ASSERT_TRUE(platform.messages.isEmpty()) << messages();
    const QStringList program{"M3", "G1 X20 F200", "G0 Z-1", "M5"};
    useProgram(program);
    // Before each line goes out the machine has recorded exactly the lines
    // before it: none was sent ahead.
    QList<QPair<int, int>> atSend; // line index, lines the machine had
    const auto show = w->core.hooks.changed;
    w->core.hooks.changed = [&, show] {
        if (w->core.streaming() && (atSend.isEmpty() || atSend.last().first != w->core.soshin_naiyoIndex))
            atSend << qMakePair(w->core.soshin_naiyoIndex, int(engraver.received().size()));
        show();
    };
    QElapsedTimer job;
    job.start();
    clickAndSettle(w->ui->Button6);
    w->core.hooks.changed = show;
    EXPECT_GE(job.elapsed(), 5000); // the cut alone takes that long
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(atSend, (QList<QPair<int, int>>{{0, 6}, {1, 7}, {2, 8}, {3, 9}}));
    EXPECT_EQ(engraver.received().mid(6), program);
    EXPECT_EQ(replies(8), (QStringList{">>ok", program[0], ">>ok", program[1], ">>ok", program[2], ">>ok", program[3]}));
    EXPECT_TRUE(w->ui->Label5->text().startsWith("送信が終わりました")) << w->ui->Label5->text().toStdString();

    // A program whose "$H" takes longer than the platform's wait and whose
    // second line is refused: the job stops at that line and names it.
    useProgram({"$H", "G5", "G0 Z-2"});
    clickAndSettle(w->ui->Button6);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("\"error:20\" を返したため、送信を止めました（2 行目: G5）")) << messages();
    EXPECT_TRUE(platform.messages[0].contains("対応していないか、正しくない G コード")) << messages();
    EXPECT_EQ(engraver.received().mid(10), (QStringList{"$H", "G5"}));
}

// A stop clears the work origin, whenever it comes: in the pause between
// the mount's lines, or mounted and standing. The toggle then offers the
// mount again, and its press sends the mount, never "G0 Z0.5" (which
// would now lie 0.5 mm above machine zero, past the top of the travel);
// then "刃UP", "機械原点", "印材取り付け" and "彫刻" each get their own replies.
struct StopCase {
    const char *name;
    bool inThePause; // else after the mount has ended
};

struct StopClearsTheOrigin : EngraverWindow, ::testing::WithParamInterface<StopCase> {};

TEST_P(StopClearsTheOrigin, TheToggleMountsAgainAndEveryCommandRunsInStep)
{
    startEngraver();
    connect();
    if (GetParam().inThePause) {
        const auto show = w->core.hooks.changed;
        bool stopped = false;
        w->core.hooks.changed = [&, show] {
            show();
            // After "$H" was answered, before the origin line goes out.
            if (!stopped && w->core.streaming() && w->core.soshin_gyobango() == "1") {
                stopped = true;
                click(w->ui->Button8);
            }
        };
        clickAndSettle(w->ui->Button4); // 印材取り付け
        w->core.hooks.changed = show;
        ASSERT_TRUE(stopped);
        EXPECT_EQ(engraver.received().mid(2), (QStringList{"$H", "<0x18>"}));
    } else {
        clickAndSettle(w->ui->Button4);
        ASSERT_EQ(w->ui->Button4->text(), "刃UP");
        clickAndSettle(w->ui->Button8);
        EXPECT_EQ(engraver.received().mid(2), (QStringList{"$H", "G92 X-20 Y-20Z1", "G0 X0 Y0", "G0 Z0", "<0x18>"}));
    }
    EXPECT_FALSE(w->core.needsHoming()); // stopped while standing: no alarm
    EXPECT_EQ(w->ui->Button4->text(), "印材取り付け");
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();

    struct Step {
        QAbstractButton *button;
        QStringList lines;   // what the machine takes in
        QStringList answers; // what answers each line sent
    };
    const QStringList mount{"$H", "G92 X-20 Y-20Z1", "G0 X0 Y0", "G0 Z0"};
    const QStringList program{"G0 Z1", "G1 X1 Y1 F300", "G0 Z1"};
    useProgram(program);
    const Step steps[] = {
        {w->ui->Button4, mount, {"ok", "ok", "ok", "ok"}},     // 印材取り付け
        {w->ui->Button4, {"G0 Z0.5"}, {"ok"}},                 // 刃UP, over the new origin
        {w->ui->Button13, {"$H"}, {"ok"}},                     // 機械原点
        {w->ui->Button4, mount, {"ok", "ok", "ok", "ok"}},     // 印材取り付け
        {w->ui->Button6, program, {"ok", "ok", "ok"}},         // 彫刻
    };
    for (const Step &step : steps) {
        platform.messages.clear();
        const int before = int(engraver.received().size());
        const int logFrom = int(w->core.Memo2.size());
        clickAndSettle(step.button);
        EXPECT_EQ(engraver.received().mid(before), step.lines) << step.button->text().toStdString();
        EXPECT_TRUE(platform.messages.isEmpty()) << messages();
        // Each line sent after the reply that answered it; messages, the
        // start-up line and the status lines answer nothing.
        QStringList inStep;
        for (int i = 0; i < step.lines.size(); ++i)
            inStep << ">>" + step.answers[i] << step.lines[i];
        QStringList logged;
        for (const QString &l : test::withoutStatus(w->core.Memo2.mid(logFrom)))
            if (!l.startsWith(">>[") && !l.startsWith(">>Grbl"))
                logged << l;
        EXPECT_EQ(logged, inStep) << step.button->text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EngraverWindow, StopClearsTheOrigin,
                         ::testing::Values(StopCase{"InTheMountsPause", true}, StopCase{"MountedAndStanding", false}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(EngraverWindow, ASoftLimitAlarmThenHomingRecovers)
{
    startEngraver();
    connect();
    clickAndSettle(w->ui->Button4);
    useProgram({"G0 Z-2", "G0 X200", "G0 X-100"}); // X 200 from the work origin lies beyond 0
    clickAndSettle(w->ui->Button6);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("\"ALARM:2\" を返したため、送信を止めました（2 行目: G0 X200）")) << messages();
    EXPECT_TRUE(platform.messages[0].contains("ソフトリミット")) << messages();
    EXPECT_TRUE(platform.messages[0].contains("次は「機械原点」を押してください")) << messages();
    // The machine answers nothing now: the mount waits for "機械原点".
    platform.messages.clear();
    click(w->ui->Button4);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("先に「機械原点」を押して")) << messages();
    EXPECT_EQ(engraver.received().mid(6), (QStringList{"G0 Z-2", "G0 X200"}));
    platform.messages.clear();
    clickAndSettle(w->ui->Button13);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(engraver.received().mid(8), (QStringList{"<0x18>", "$H"}));
    clickAndSettle(w->ui->Button4);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(replies(2), (QStringList{">>ok", "G0 Z0"}));
}

// A machine that says something when it is opened: USB controllers that
// boot (in 1 s, or in 3 s and 6 s, past the silence the connect reads
// first, so the first "$$" is lost in the boot loader and asked again after
// the start-up line), one with a fresh memory (its "error:7" is told).
// Its words are read first and answer nothing.
struct StartUp {
    const char *name;
    const char *options;
    const char *firstWords;
    const char *notice; // part of the notice at the connect's end, "" for none
};

struct StartUpOutput : EngraverWindow, ::testing::WithParamInterface<StartUp> {};

TEST_P(StartUpOutput, ConnectsInStep)
{
    const StartUp c = GetParam();
    startEngraver(QString::fromLatin1(c.options).split(QLatin1Char(' ')));
    // A controller in its boot loader is silent for a while: the session's
    // own wait for that silence, not a shortened one.
    w->core.drainSilenceMs = link::EngraverSession().drainSilenceMs;
    QStringList steps; // the status line as the connect goes
    const auto show = w->core.hooks.changed;
    w->core.hooks.changed = [&, show] {
        if (steps.isEmpty() || steps.last() != w->core.Label4())
            steps << w->core.Label4();
        show();
    };
    connect();
    w->core.hooks.changed = show;
    EXPECT_EQ(engraver.received(), (QStringList{"$$", "$H"}));
    const QStringList read = w->core.Memo1.filter("CR -> ");
    ASSERT_FALSE(read.isEmpty());
    EXPECT_EQ(read.first(), QString::fromUtf8(c.firstWords));
    EXPECT_EQ(read.last(), "CR -> ok");
    EXPECT_EQ(replies(2), (QStringList{">>ok", "$H"}));
    EXPECT_EQ(steps.mid(0, 3), (QStringList{"彫刻機に接続しています…", "彫刻機の起動を待っています…",
                                            "彫刻機の設定を読んでいます…"}));
    EXPECT_EQ(w->ui->Label4->text(), "彫刻機に接続しました。");
    EXPECT_TRUE(w->ui->Label5->text().contains(QString::fromUtf8(c.notice))) << w->ui->Label5->text().toStdString();
    clickAndSettle(w->ui->Button4);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(replies(8), (QStringList{">>ok", "$H", ">>ok", "G92 X-20 Y-20Z1", ">>ok", "G0 X0 Y0", ">>ok", "G0 Z0"}));
}

INSTANTIATE_TEST_SUITE_P(EngraverWindow, StartUpOutput,
                         ::testing::Values(StartUp{"Booting", "--boot-time 1", "CR -> Grbl 1.1h ['$' for help]", ""},
                                           StartUp{"BootingIn3s", "--boot-time 3", "CR -> Grbl 1.1h ['$' for help]", ""},
                                           StartUp{"BootingIn6s", "--boot-time 6", "CR -> Grbl 1.1h ['$' for help]", ""},
                                           StartUp{"FreshMemory", "--fresh-eeprom", "CR -> error:7", "error:7"}),
                         [](const auto &i) { return std::string(i.param.name); });

// A machine with homing turned off (GRBL's default) answers "$H" with
// "error:5": the connect says so and ends connected, and the mount sets the
// origin where the tool stands and goes on with its moves.
TEST_F(EngraverWindow, AMachineWithHomingOffConnectsAndMounts)
{
    startEngraver({"--homing-off"});
    connect();
    EXPECT_TRUE(w->ui->Label5->text().contains("ホーミング）は設定で無効")) << w->ui->Label5->text().toStdString();
    EXPECT_EQ(w->ui->Label4->text(), "彫刻機に接続しました。");
    clickAndSettle(w->ui->Button4);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(w->ui->Button4->text(), "刃UP");
    EXPECT_EQ(engraver.received(), (QStringList{"$$", "$H", "$H", "G92 X-20 Y-20Z1", "G0 X0 Y0", "G0 Z0"}));
    EXPECT_EQ(replies(8),
              (QStringList{">>error:5", "$H", ">>ok", "G92 X-20 Y-20Z1", ">>ok", "G0 X0 Y0", ">>ok", "G0 Z0"}));
    // The origin holds: "彫刻" runs.
    useProgram({"G0 Z1", "G0 X1"});
    clickAndSettle(w->ui->Button6);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(engraver.received().mid(6), (QStringList{"G0 Z1", "G0 X1"}));
}

TEST_F(EngraverWindow, TheConnectIsBusyFromItsFirstStep)
{
    startEngraver();
    w->show();
    w->core.calibrationMs = 1500;
    click(w->ui->Button12);
    ASSERT_TRUE(w->core.busy());
    // During the calibration: a second connect, the commands and leaving
    // are refused beside the status line; the window stays.
    for (QAbstractButton *b : {w->ui->Button12, w->ui->Button13, w->ui->Button4, w->ui->Button6, w->ui->Button14,
                               w->ui->Button10}) {
        click(b);
        EXPECT_TRUE(w->ui->Label5->text().startsWith("彫刻機に接続中です")) << b->text().toStdString();
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(engraver.received().isEmpty());
    ASSERT_TRUE(test::settle(w->core));
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(engraver.received(), (QStringList{"$$", "$H"}));
    EXPECT_TRUE(w->core.linkOpen());
}

// "停止" during a second "通信開始" ends that connect and keeps a link that
// works: the machine is reset only where the connect has set it moving (its
// homing), and the status line says the link is open.
struct ReconnectStop {
    const char *name;
    const char *step;        // the status line when "停止" is pressed
    QStringList sent;        // what the machine takes in from the second connect on
    QStringList homing;      // what "機械原点" then sends
};

struct StopDuringAReconnect : EngraverWindow, ::testing::WithParamInterface<ReconnectStop> {};

TEST_P(StopDuringAReconnect, EndsTheConnectAndKeepsTheLink)
{
    const ReconnectStop c = GetParam();
    startEngraver({"--homing-time", "3"});
    connect();
    clickAndSettle(w->ui->Button4);
    ASSERT_TRUE(platform.messages.isEmpty()) << messages();
    const int before = int(engraver.received().size());
    w->core.calibrationMs = 1500;
    w->core.drainSilenceMs = 20000;
    w->core.settleMs = 0;
    click(w->ui->Button12);
    ASSERT_TRUE(waitUntil([&] { return w->ui->Label4->text() == QString::fromUtf8(c.step); }))
        << w->ui->Label4->text().toStdString();
    if (QString::fromUtf8(c.step) == "機械原点へ移動中です…") {
        ASSERT_TRUE(engraver.waitForReceived(before + 2));
    }
    clickAndSettle(w->ui->Button8, 20000);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(engraver.received().mid(before), c.sent);
    EXPECT_TRUE(w->core.linkOpen());
    EXPECT_EQ(w->ui->Label4->text(), "彫刻機との接続は開いたままです。");
    EXPECT_TRUE(w->ui->Label5->text().startsWith("接続を中止しました。")) << w->ui->Label5->text().toStdString();
    // The link works: "機械原点" is answered in step.
    clickAndSettle(w->ui->Button13, 20000);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(engraver.received().mid(before + c.sent.size()), c.homing);
    EXPECT_EQ(replies(2), (QStringList{">>ok", "$H"}));
}

INSTANTIATE_TEST_SUITE_P(
    EngraverWindow, StopDuringAReconnect,
    ::testing::Values(ReconnectStop{"InItsCalibration", "彫刻機に接続しています…", {}, {"$H"}},
                      ReconnectStop{"ReadingTheStartUp", "彫刻機の起動を待っています…", {}, {"$H"}},
                      ReconnectStop{"InItsHoming", "機械原点へ移動中です…", {"$$", "$H", "<0x18>"}, {"<0x18>", "$H"}}),
    [](const auto &i) { return std::string(i.param.name); });

TEST_F(EngraverWindow, ABlankDisplaySizeIsRefusedBeforeAnythingIsSent)
{
    startEngraver();
    connect();
    useProgram({"S850", "F500", "G0 Z-1", "M3", "G0 X-10", "G1 Z-2", "M5"});
    w->ui->inzai_size->selectAll();
    QTest::keyClick(w->ui->inzai_size, Qt::Key_Delete);
    ASSERT_EQ(w->core.inzai_size, "");
    click(w->ui->Button6);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].startsWith("表示サイズｍｍ \"\" は数として読めません")) << messages();
    EXPECT_FALSE(w->core.busy());
    EXPECT_EQ(engraver.received(), (QStringList{"$$", "$H"}));
}

// The lattice program of 107 000 lines: a refusal during the job shows
// beside the status line while the lines go on flowing, and the window
// keeps few accessible children (the queue is no view).
TEST_F(EngraverWindow, ARefusalDuringAJobLeavesTheLinesFlowing)
{
    DesignState d;
    test::latticeDesign(d, 520);
    engraving::NcMemos memos;
    engraving::buildProgram(d, engraving::NcSettings{}, memos);
    const LineText program = memos.Nccode;
    ASSERT_GT(program.size(), 100000);
    startEngraver();
    connect();
    clickAndSettle(w->ui->Button4);
    w->setProgramSource([program] { return program; });
    w->show();
    const int idle = accessibleCount(QAccessible::queryAccessibleInterface(w));
    EXPECT_LT(idle, 150);
    click(w->ui->Button6);
    ASSERT_TRUE(engraver.waitForReceived(6 + 100));
    EXPECT_LE(accessibleCount(QAccessible::queryAccessibleInterface(w)), idle + 5);

    for (QAbstractButton *b : {w->ui->Button10, w->ui->Button14, w->ui->Button12}) {
        click(b);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->ui->Label5->text().startsWith("彫刻機へ送信中です")) << b->text().toStdString();
        const int now = int(engraver.received().size());
        ASSERT_TRUE(engraver.waitForReceived(now + 200)) << b->text().toStdString();
        EXPECT_TRUE(w->ui->Label5->text().startsWith("彫刻機へ送信中です"));
    }
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_LE(accessibleCount(QAccessible::queryAccessibleInterface(w)), idle + 5);

    // A modal dialog opened meanwhile (an editor's box, a file dialog) runs
    // its own loop: the lines go on flowing under it.
    QDialog dialog(w);
    const int atOpen = int(engraver.received().size());
    QTimer watch;
    watch.callOnTimeout([&] {
        if (engraver.received().size() >= atOpen + 200)
            dialog.accept();
    });
    watch.start(20);
    QTimer::singleShot(60000, &dialog, &QDialog::reject); // the bound of the wait
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    watch.stop();
    EXPECT_TRUE(w->core.streaming());
    clickAndSettle(w->ui->Button8);
    EXPECT_EQ(engraver.received().last(), "<0x18>");
}

// An error stops a job with the spindle on: the tool is raised as "刃UP"
// does and the spindle stopped, each line answered.
TEST_F(EngraverWindow, AJobStoppedByAnErrorEndsWithTheToolRaisedAndTheSpindleStopped)
{
    startEngraver();
    connect();
    clickAndSettle(w->ui->Button4); // work origin 20, 20, 1 from home
    const QStringList program{"S850", "M3", "G1 Z-0.5 F300", "G5", "G1 X1"};
    useProgram(program);
    clickAndSettle(w->ui->Button6);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("\"error:20\" を返したため、送信を止めました（4 行目: G5）")) << messages();
    EXPECT_TRUE(platform.messages[0].contains("刃を上げ（G0 Z0.5）、主軸を止めました（M5）")) << messages();
    EXPECT_EQ(engraver.received().mid(6), (QStringList{"S850", "M3", "G1 Z-0.5 F300", "G5", "G0 Z0.5", "M5"}));
    EXPECT_EQ(replies(4), (QStringList{">>ok", "G0 Z0.5", ">>ok", "M5"}));
    EXPECT_EQ(engraver.path().last(), "G0 0.000 0.000 0.500");
}

// Machines that misbehave, scripted on a pty of the test's own: one that
// floods messages and never answers, one that falls silent; at the connect
// and in the middle of a job. Each ends with its message within the
// session's bounds.
struct Misbehaving {
    const char *name;
    bool atConnect; // misbehaves from the start, else from the first program line
    bool flood;     // "[MSG…]" lines every few milliseconds, else silence
    const char *message;
};

struct MisbehavingMachine : EngraverWindow, ::testing::WithParamInterface<Misbehaving> {
    test::PtyPeer peer;
    bool misbehaving = false;

    void misbehave()
    {
        misbehaving = true;
        if (GetParam().flood)
            peer.repeat("[MSG:Check door]\r\n", 5);
    }
};

TEST_P(MisbehavingMachine, EndsWithItsMessageWithinTheBounds)
{
    const Misbehaving c = GetParam();
    ASSERT_TRUE(peer.ready());
    peer.onLine = [this](test::PtyPeer &p, const QByteArray &line) {
        if (misbehaving)
            return;
        if (line == "$$") {
            // Quick axes: the mount's moves leave a short wait for the line after them.
            p.say("$110=1000.000\r\n$111=1000.000\r\n$112=1000.000\r\n$120=100.000\r\n$121=100.000\r\n"
                  "$122=100.000\r\nok\r\n");
        } else if (line == "\x18") {
            p.say("\r\nGrbl 1.1h ['$' for help]\r\n");
        } else if (line.startsWith("G0 Z-")) {
            misbehave(); // the first program line
        } else {
            // Replies split across writes, as GRBL's simulator writes them.
            p.say("ok\r");
            QTimer::singleShot(5, [&p] { p.say("\n"); });
        }
    };
    if (c.atConnect)
        misbehave();
    start(peer.device);
    w->core.replyFloorMs = 1000;
    QElapsedTimer t;
    t.start();
    click(w->ui->Button12);
    ASSERT_TRUE(test::settle(w->core, 30000));
    if (!c.atConnect) {
        ASSERT_TRUE(w->core.linkOpen()) << messages();
        ASSERT_TRUE(platform.messages.isEmpty()) << messages();
        EXPECT_EQ(replies(2), (QStringList{">>ok", "$H"}));
        clickAndSettle(w->ui->Button4);
        useProgram({"G0 Z-1", "G0 Z-2"});
        t.restart();
        clickAndSettle(w->ui->Button6, 30000);
        // The reset went out and nothing after it.
        EXPECT_EQ(peer.received.mid(peer.received.size() - 2), (QStringList{"G0 Z-1", "<0x18>"}));
    }
    ASSERT_EQ(platform.messages.size(), 1) << messages();
    EXPECT_TRUE(platform.messages[0].contains(QString::fromUtf8(c.message))) << messages();
    // At least the floor was waited for, and not much more than the reading
    // after it (a flood that never stops ends that reading at the floor too).
    EXPECT_GE(t.elapsed(), 1000);
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_FALSE(w->core.busy());
    if (c.atConnect) {
        EXPECT_FALSE(w->core.linkOpen());
        EXPECT_EQ(peer.received, (QStringList{"$$", "<0x18>"})); // the reset once
    } else {
        EXPECT_TRUE(w->core.needsHoming());
    }
}

INSTANTIATE_TEST_SUITE_P(
    EngraverWindow, MisbehavingMachine,
    ::testing::Values(
        Misbehaving{"FloodAtConnect", true, true, "「$$」に 1 秒応答しませんでした。リセットしても応答がないため、接続できませんでした。"},
        Misbehaving{"SilentAtConnect", true, false, "「$$」に 1 秒応答しませんでした。リセットしても応答がないため、接続できませんでした。"},
        Misbehaving{"FloodMidJob", false, true, "秒応答しないため、リセットして送信を止めました（1 行目: G0 Z-1）"},
        Misbehaving{"SilentMidJob", false, false, "秒応答しないため、リセットして送信を止めました（1 行目: G0 Z-1）"}),
    [](const ::testing::TestParamInfo<Misbehaving> &i) { return std::string(i.param.name); });

// The device goes away in the middle of a job: the message says so, with the
// system's words in brackets.
TEST_F(EngraverWindow, AVanishedDeviceIsReportedAsGone)
{
    test::PtyPeer peer;
    ASSERT_TRUE(peer.ready());
    peer.onLine = [](test::PtyPeer &p, const QByteArray &line) {
        if (line.startsWith("G0 Z-2")) {
            QTimer::singleShot(0, [&p] { p.gone(); });
            return;
        }
        p.say("ok\r\n");
    };
    start(peer.device);
    connect();
    clickAndSettle(w->ui->Button4);
    useProgram({"G0 Z-1", "G0 Z-2", "G0 Z-3"});
    clickAndSettle(w->ui->Button6);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].startsWith(QStringLiteral("彫刻機（%1）が見つからないか、読み取れなくなりました。")
                                                     .arg(peer.device)))
        << messages();
    // The system's words that tell the user nothing stay in the link log.
    for (const char *mute : {"Inappropriate ioctl", "Resource temporarily unavailable"})
        EXPECT_FALSE(platform.messages[0].contains(mute)) << messages();
    EXPECT_FALSE(w->core.Memo1.filter("LinkError : ").isEmpty()) << w->core.Memo1.join('\n').toStdString();
    EXPECT_TRUE(platform.messages[0].contains("2 行目: G0 Z-2")) << messages();
    EXPECT_FALSE(w->core.linkOpen());
}

// Machines that are slow but say they work: one held by its own button for
// 30 s mid-job, one with a 35-block planner still running 20 s of moves
// when the final "M5" comes after 15 comments (which take no block), and one
// dwelling 3 s ("G4 P3", after a move of half a second) past a reply floor
// of a second, reporting "Idle" meanwhile: its wait counts the dwell. The link asks "?" all along; "Run"
// and "Hold" keep the wait going: no reset, every line "ok", the job ends on
// its last reply.
struct Working {
    const char *name;
    const char *options;
    int moves;        // 1 mm cuts at F60, about a second each
    int comments;     // before the final "M5"
    bool held;        // the status line says the machine is paused
    int dwellSeconds; // a "G4 P…" before the final lift, 0 for none
    int floorMs;      // the least wait for a reply
};

struct WorkingMachine : EngraverWindow, ::testing::WithParamInterface<Working> {};

TEST_P(WorkingMachine, IsWaitedForAndNeverReset)
{
    const Working c = GetParam();
    startEngraver(QString::fromLatin1(c.options).split(QLatin1Char(' ')));
    connect();
    clickAndSettle(w->ui->Button4);
    ASSERT_TRUE(platform.messages.isEmpty()) << messages();
    w->core.replyFloorMs = c.floorMs;
    QStringList program{"S850", "M3", "G1 Z-0.5 F60"};
    for (int i = 1; i <= c.moves; ++i)
        program << QStringLiteral("G1 X%1").arg(i);
    for (int i = 0; i < c.comments; ++i)
        program << QStringLiteral("(%1)").arg(i);
    if (c.dwellSeconds > 0)
        program << QStringLiteral("G4 P%1").arg(c.dwellSeconds);
    program << "G0 Z1" << "M5";
    useProgram(program);
    bool pausedShown = false;
    const auto show = w->core.hooks.changed;
    w->core.hooks.changed = [&, show] {
        pausedShown = pausedShown || w->core.Label4() == "彫刻機が一時停止しています。彫刻機で再開すると続きます。";
        show();
    };
    clickAndSettle(w->ui->Button6, 120000);
    w->core.hooks.changed = show;
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_FALSE(engraver.received().contains("<0x18>"));
    EXPECT_EQ(engraver.received().mid(6), program);
    EXPECT_EQ(pausedShown, c.held);
    QStringList inStep;
    for (const QString &l : program)
        inStep << ">>ok" << l;
    EXPECT_EQ(replies(int(inStep.size())), inStep);
    EXPECT_TRUE(w->ui->Label5->text().startsWith("送信が終わりました")) << w->ui->Label5->text().toStdString();
    EXPECT_TRUE(w->ui->Label4->text().startsWith("彫刻が終わりました")) << w->ui->Label4->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    EngraverWindow, WorkingMachine,
    ::testing::Values(Working{"HeldFor30s", "--time-scale 1 --hold-at 12,30", 10, 0, true, 0, 10000},
                      Working{"CommentsBeforeM5On35Blocks", "--time-scale 1 --planner-blocks 35", 20, 15, false, 0,
                              10000},
                      Working{"DwellPastTheReplyFloor", "--time-scale 1", 0, 0, false, 3, 1000}),
    [](const auto &i) { return std::string(i.param.name); });

// A scripted machine that answers one line "ok" and reports a hard limit in
// the same write: the job stops at once, nothing more is sent, and the
// message names the alarm and says that homing comes next.
TEST_F(EngraverWindow, AnAlarmWithAnOkStopsTheJobAtOnce)
{
    test::PtyPeer peer;
    ASSERT_TRUE(peer.ready());
    peer.onLine = [](test::PtyPeer &p, const QByteArray &line) {
        if (line == "$$")
            p.say("$110=1000.000\r\nok\r\n");
        else if (line == "G1 X2")
            p.say("ok\r\nALARM:1\r\n");
        else if (line == "\x18")
            p.say("\r\nGrbl 1.1h ['$' for help]\r\n");
        else
            p.say("ok\r\n");
    };
    start(peer.device);
    connect();
    clickAndSettle(w->ui->Button4);
    useProgram({"M3", "G1 Z-1 F100", "G1 X2", "G1 X3", "G1 X4", "M5"});
    clickAndSettle(w->ui->Button6);
    ASSERT_EQ(platform.messages.size(), 1) << messages();
    EXPECT_TRUE(platform.messages[0].contains("\"ALARM:1\" を返したため、送信を止めました（3 行目: G1 X2）")) << messages();
    EXPECT_TRUE(platform.messages[0].contains("リミットスイッチが作動")) << messages();
    EXPECT_TRUE(platform.messages[0].contains("次は「機械原点」を押してください")) << messages();
    EXPECT_EQ(peer.received.last(), "G1 X2");
    EXPECT_TRUE(w->core.needsHoming());
}

// Absurd rates in "$$" keep GRBL's defaults (noted in the link log): every
// wait stays finite and the job runs.
TEST_F(EngraverWindow, AbsurdRatesKeepFiniteWaits)
{
    test::PtyPeer peer;
    ASSERT_TRUE(peer.ready());
    peer.onLine = [](test::PtyPeer &p, const QByteArray &line) {
        if (line == "$$")
            p.say("$110=1e-310\r\n$111=0." + QByteArray(320, '0') + "1\r\n$120=1e-310\r\n$122=1e400\r\nok\r\n");
        else
            p.say("ok\r\n");
    };
    start(peer.device);
    connect();
    EXPECT_EQ(w->core.Memo1.filter("既定値を使います").size(), 4) << w->core.Memo1.join('\n').toStdString();
    EXPECT_EQ(w->core.machineRates().rate[0], 500);
    EXPECT_EQ(w->core.machineRates().accel[0], 10);
    clickAndSettle(w->ui->Button4);
    useProgram({"G0 X10 Y10", "G1 Z-1 F100", "G1 X50", "G0 Z1"});
    QList<qint64> bounds;
    const auto show = w->core.hooks.changed;
    w->core.hooks.changed = [&, show] {
        show();
        QTimer::singleShot(0, [&] {
            if (w->core.streaming())
                bounds << w->core.waitBoundMs();
        });
    };
    clickAndSettle(w->ui->Button6);
    w->core.hooks.changed = show;
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(peer.received.mid(peer.received.size() - 4), (QStringList{"G0 X10 Y10", "G1 Z-1 F100", "G1 X50", "G0 Z1"}));
    ASSERT_FALSE(bounds.isEmpty());
    for (qint64 b : bounds) {
        EXPECT_GE(b, 10000);
        EXPECT_LT(b, 3600 * 1000); // GRBL's defaults: a 50 mm cut is minutes, not days
    }
}

// After a reset the work origin is gone: "彫刻" is refused until
// "印材取り付け"; a program line the window cannot read is refused before
// anything is sent; the close box is refused during a job; the status line
// shows the end of each.
TEST_F(EngraverWindow, EngraveNeedsTheOriginAndAReadableProgram)
{
    startEngraver({"--time-scale", "0.05"});
    connect();
    EXPECT_EQ(w->ui->Label4->text(), "彫刻機に接続しました。");
    w->show();
    // No origin yet, and a refused mount leaves the caption.
    useProgram({"G0 Z1", "G0 X1"});
    click(w->ui->Button6);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("「印材取り付け」で印材を取り付け直して")) << messages();
    w->ui->Edit1->setText("-3");
    emit w->ui->Edit1->textEdited("-3");
    click(w->ui->Button4);
    EXPECT_EQ(w->ui->Button4->text(), "印材取り付け");
    emit w->ui->Edit1->textEdited("20");
    platform.messages.clear();
    clickAndSettle(w->ui->Button4);
    ASSERT_TRUE(platform.messages.isEmpty()) << messages();
    const int mounted = int(engraver.received().size());

    // An unreadable line, far into the program: nothing goes out.
    QStringList program;
    for (int i = 0; i < 400; ++i)
        program << QStringLiteral("G1 X%1 Y%2 F300").arg(i % 10).arg(i % 7);
    QStringList broken = program;
    broken[300] = "G01 X1 F100 Y2";
    useProgram(broken);
    click(w->ui->Button6);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].startsWith("彫刻プログラムの 301 行目「G01 X1 F100 Y2」を読めません")) << messages();
    EXPECT_TRUE(platform.messages[0].contains("何も送信していません")) << messages();
    EXPECT_EQ(engraver.received().size(), mounted);
    EXPECT_FALSE(w->core.busy());

    // The close box during a job: refused, the job goes on.
    platform.messages.clear();
    useProgram(program);
    click(w->ui->Button6);
    ASSERT_TRUE(engraver.waitForReceived(mounted + 20));
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->ui->Label5->text().contains("「停止」")) << w->ui->Label5->text().toStdString();
    const int atClose = int(engraver.received().size());
    ASSERT_TRUE(engraver.waitForReceived(atClose + 20));
    // "停止": the reset clears the origin; "彫刻" waits for the mount again.
    clickAndSettle(w->ui->Button8);
    EXPECT_TRUE(w->ui->Label4->text().isEmpty() || !w->ui->Label4->text().contains("%完了"))
        << w->ui->Label4->text().toStdString();
    EXPECT_EQ(engraver.received().last(), "<0x18>");
    // Stopped while moving: the position is lost too, homing comes first.
    ASSERT_TRUE(w->core.needsHoming());
    platform.messages.clear();
    click(w->ui->Button6);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("先に「機械原点」を押して")) << messages();
    clickAndSettle(w->ui->Button13);
    const int homed = int(engraver.received().size());
    platform.messages.clear();
    click(w->ui->Button6);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("「印材取り付け」で印材を取り付け直して")) << messages();
    EXPECT_EQ(engraver.received().size(), homed);
    platform.messages.clear();
    clickAndSettle(w->ui->Button4);
    useProgram({"G0 Z1", "G0 X1"});
    clickAndSettle(w->ui->Button6);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
    EXPECT_EQ(engraver.received().mid(engraver.received().size() - 2), (QStringList{"G0 Z1", "G0 X1"}));
    EXPECT_TRUE(w->ui->Label4->text().startsWith("彫刻が終わりました")) << w->ui->Label4->text().toStdString();
}

// After a soft-limit alarm the machine takes nothing but a reset: leaving
// with "閉じる" and connecting again resets it once (its "$$" got nothing),
// reads to its start-up line and asks again.
TEST_F(EngraverWindow, AfterAnAlarmANewConnectWorks)
{
    startEngraver();
    connect();
    clickAndSettle(w->ui->Button4);
    useProgram({"G0 Z-2", "G0 X200"});
    clickAndSettle(w->ui->Button6);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("\"ALARM:2\"")) << messages();
    ASSERT_TRUE(waitUntil([&] { return w->core.Memo2.contains(">>[MSG:Reset to continue]"); }));
    click(w->ui->Button10);
    EXPECT_FALSE(w->core.linkOpen());
    ::router().go(Switch::EditorMakeCode);
    platform.messages.clear();
    w->core.replyFloorMs = 2000; // the wait for "$$" before the reset
    const int before = int(engraver.received().size());
    connect();
    // The first "$$" was dropped by the locked machine (it takes in only realtime bytes).
    EXPECT_EQ(engraver.received().mid(before), (QStringList{"<0x18>", "$$", "$H"}));
    EXPECT_EQ(w->core.Memo1.filter("「$$」に応答がないため、彫刻機をリセットします").size(), 1);
    EXPECT_FALSE(w->core.needsHoming());
    EXPECT_EQ(w->ui->Label4->text(), "彫刻機に接続しました。");
    clickAndSettle(w->ui->Button4);
    EXPECT_TRUE(platform.messages.isEmpty()) << messages();
}

// A connect that fails clears the status line.
TEST_F(EngraverWindow, AFailedConnectClearsTheStatusLine)
{
    test::PtyPeer peer;
    ASSERT_TRUE(peer.ready());
    start(peer.device); // a machine that says nothing at all
    w->core.replyFloorMs = 500;
    clickAndSettle(w->ui->Button12);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(w->ui->Label4->text().isEmpty()) << w->ui->Label4->text().toStdString();
    EXPECT_FALSE(w->core.linkOpen());
}
