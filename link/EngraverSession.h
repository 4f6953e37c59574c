#pragma once
// The engraver window's logic without widgets: the link and its opening
// exchange, the device list, the job queue and its streamer, the machine
// commands, the logs and counters, the mount toggle, the preview bitmap with
// the time estimate, and the engraving-origin file. The window forwards its
// events here and shows the state held here.
//
// Everything runs on the thread's event loop, driven by the link's own
// events and the session's timers: bytes arrived, a wait over, the next
// line. One line is in flight at a time; the next goes out only after the
// machine has answered the last one. No call here runs a loop of its own,
// so nothing the user opens meanwhile (a message box, a file dialog) holds
// a job.
#include "link/ByteLink.h"
#include "link/EngraverDevices.h"
#include "link/LineInterpreter.h"
#include "link/MachineTiming.h"
#include "link/ReplyReader.h"
#include "platform/LineText.h"
#include "platform/WindowRouter.h"

#include <QElapsedTimer>
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace velisto::link {

inline const QString kMountCaption = QStringLiteral("印材取り付け");
inline const QString kBladeUpCaption = QStringLiteral("刃UP");
inline const QString kOriginFileName = QStringLiteral("homeposition.dat");
// The status line while the machine homes.
inline const QString kHomingText = QStringLiteral("機械原点へ移動中です…");

struct SessionHooks {
    // The engraving program: the lines of the editor's Nccode.
    std::function<LineText()> program = [] { return LineText(); };
    std::function<DeviceSearch()> searchDevices = [] { return link::searchDevices(); };
    std::function<std::unique_ptr<ByteLink>(const PairedDevice &)> openLink =
        [](const PairedDevice &d) { return link::openLink(d); };
    std::function<void(Switch)> route = [](Switch) {};
    // Before each streamed line and after each drawn move: the window shows
    // the status line, the notice, the counter and the preview.
    std::function<void()> changed = [] {};
    // A job, a connect, a stop's reading or a calibration has ended: the
    // window shows all of the state again.
    std::function<void()> ended = [] {};
};

class EngraverSession {
public:
    EngraverSession();
    ~EngraverSession();
    EngraverSession(const EngraverSession &) = delete;
    EngraverSession &operator=(const EngraverSession &) = delete;

    SessionHooks hooks;

    // Controls (texts as the window shows them).
    QString Edit1 = QStringLiteral("20"), Edit2 = QStringLiteral("20"), Edit3 = QStringLiteral("1"); // origin
    QString inzai_size = QStringLiteral("18"); // display size in mm
    QString kakudo = QStringLiteral("0");      // rotation of the drawn moves
    bool CheckBox1 = false;                    // "左右反転"
    QString Edit41;                            // the preview's estimate in seconds
    QString soshin_wait = QStringLiteral("10"); // pause per line in ms
    QString soshin_wait0;                      // the pause as event-loop passes
    QString soshin_gyobango = QStringLiteral("0"); // lines sent in the running stream
    QString Label4;                            // status line
    // A refusal or a note that needs no box (shown beside the status line);
    // emptied by the next command.
    QString notice;
    QString Button4Text = kMountCaption;       // the mount toggle
    QStringList ComboBox1;                     // device names
    int ComboBox1Index = -1;
    LineText soshin_naiyo; // the job queue: a plain list, never a view
    int soshin_naiyoIndex = -1;
    QStringList Memo1; // link log (also the origin file's scratch list)
    QStringList Memo2; // reply log
    QImage bmp1;       // the preview bitmap
    QRgb strokeColour = 0xFF000000; // the bitmap canvas's drawing colour

    // Link state.
    std::optional<QList<PairedDevice>> APairedDevices;
    std::optional<PairedDevice> ADevice;
    std::unique_ptr<ByteLink> ASocket;
    QByteArray AData; // the bytes last sent

    // Settings of the session's waits.
    int calibrationMs = 2000; // the wait calibration's length
    int settleMs = 500;       // pause between "$$"'s answer and homing
    // What the machine says on its own (at the connect, after a reset) is
    // read until its start-up line or this long a silence.
    int drainSilenceMs = 2000;
    // The wait for a line's reply: the machine's planned moves and the line's
    // own, timed from "$$"'s rates, times this factor, never below the floor
    // (also the bound of "$$"'s answer and of a reading after a reset).
    double replyFactor = 2.0;
    int replyFloorMs = 10000;
    // Homing a full travel at the search rate can take a minute.
    int homingLimitMs = 120000;

    bool streaming() const { return streaming_; }
    bool connecting() const { return connecting_; }
    bool busy() const { return streaming_ || connecting_ || draining_ || wait_ != Wait::None; }
    bool linkOpen() const { return ASocket && ASocket->isOpen(); }
    // The machine alarmed or lost its position: "機械原点" resets it first,
    // the mount, blade up and engrave wait for it.
    bool needsHoming() const { return needsHoming_; }
    // "$H" is in flight.
    bool homing() const { return wait_ == Wait::Reply && flight_.homing; }
    // The rates and accelerations "$$" reported.
    const MachineRates &machineRates() const { return rates_; }

    // Creation: the black preview bitmap of the side, the origin recalled,
    // the device search (a missing adapter is not reported here).
    void FormCreate(int previewSide);
    // Activation: empties the job queue unless a stream is running.
    void FormActivate();
    // Resize: a black preview bitmap of the side.
    void FormResize(int previewSide);

    void Button3Click(bool reportMissingAdapter = true); // device search
    void Button12Click(); // connect; reports its own errors
    void Button14Click(); // "通信終了"
    void Button10Click(); // "閉じる": errors of closing ignored
    void Button13Click(); // home
    void Button4Click();  // mount / blade up
    void Button6Click();  // engrave
    void Button8Click();  // stop
    void Button7Click();  // wait calibration
    void Button11Click(); // preview
    void Button2Click();  // save the origin
    void Button9Click();  // recall the origin
    // Logs the replies that arrived while nothing waited for them.
    void Button5Click();

    // The streamer: sends the job queue line by line.
    void Button1Click();

    QString originPath() const;
    // The pause count from a calibration of n passes.
    static QString waitPasses(long long n, const QString &waitText);

private:
    enum class Wait { None, Calibration, Drain, Settings, Settle, Reply, Pause };
    enum class Job { Plain, Home, Mount, BladeUp, Engrave, Lift };
    enum class Log { Link, Replies };
    struct Flight {
        QString text;
        int number = 0;
        bool homing = false;
        bool settles = false; // the machine answers after all motion
        double seconds = 0;   // the move's own time
        qint64 sentAt = 0;    // bytes received before it went out
    };
    struct PreviewScale {
        double sizeMm = 10, angle = 0;
    };

    // Refuses a command: a note beside the status line while anything runs
    // (no box that waits), a message box otherwise.
    void refuse(const QString &text);
    // Refuses the command while anything runs; true when it did.
    bool refusedWhileBusy();
    void refuseWhileLocked();
    int jobPasses();
    void startJob(Job kind, const LineText &lines, bool fromConnect = false);
    void sendNext();
    void lineAnswered();
    void lineRefused(const Reply &r);
    void noAnswer();
    void endJob(const QString &message, bool asNotice = false);
    void runThen();
    void startLift(const QString &message);

    void startCalibration(std::function<void()> then);
    void tick();
    void connectOpen();
    void connectSettings();
    void failConnect(const QString &message);
    void abortConnect();

    void drain(Log log, std::function<void()> then);
    void drainEnded();
    void resetMachine(Log log, std::function<void()> then);

    void onArrival();
    void handle(const Reply &r, qint64 start);
    void note(const Reply &r);
    void logReply(Log log, const QString &text);
    void linkDropped(const QString &text);
    void boundOver();

    void clearPreview(QRgb colour);
    PreviewScale previewScale();
    void drawMove(const LineReading &r, const PreviewScale &scale);
    void send(const QByteArray &bytes);
    void closeLink();
    void stopTimers();

    ReplyReader reader_;
    Wait wait_ = Wait::None;
    bool streaming_ = false;
    bool connecting_ = false;
    bool draining_ = false;
    bool stopRequested_ = false;
    bool needsHoming_ = false;
    bool spindleOn_ = false;
    bool inArrival_ = false, arrivedAgain_ = false;

    QTimer boundTimer_, silenceTimer_, tickTimer_, settleTimer_;
    QElapsedTimer clock_;
    std::int64_t connectTick_ = 0;
    long long passesCounted_ = 0;
    qint64 calibrationEnd_ = 0;
    std::function<void()> afterWait_;
    Log drainLog_ = Log::Replies;

    // The running job.
    Job job_ = Job::Plain;
    bool jobFromConnect_ = false;
    int index_ = 0;
    int passes_ = 0, passesLeft_ = 0;
    MachinePosition position_;
    bool rapid_ = true; // G0 or G1 in effect
    double total_ = 0;
    QElapsedTimer jobClock_;
    std::optional<PreviewScale> jobScale_;
    QString scaleError_;
    Flight flight_;
    QString liftMessage_;
    MachineRates rates_;
    PlannedMoves planned_;
};

} // namespace velisto::link
