#pragma once
// The engraver window's logic without widgets, as the window's handlers
// name it. What the session is doing is one value (Doing, in
// link/SessionState.h); each button and each thing the machine says is
// handled here by that value, from "通信開始" and "彫刻" to the last "ok".
// Its parts: the channel to the machine, which holds the line in flight
// (MachineChannel), the machine as the link knows it (MachineState), the
// job (EngraverJob), the reset (MachineReset), the event-loop passes
// (LoopPasses), the preview with its estimate (EngravingPreview), the
// origin file (OriginFile) and the texts (EngraverMessages,
// EngraverDisplay).
//
// Everything runs on the thread's event loop, driven by the link's own
// events and timers. One line is in flight at a time; the next goes out only
// after the machine has answered the last one, and none while the machine
// says it is held. No call here runs a loop of its own, so nothing the user
// opens meanwhile (a message box, a file dialog) holds a job.
#include "link/ByteLink.h"
#include "link/EngraverDevices.h"
#include "link/EngraverDisplay.h"
#include "link/EngraverJob.h"
#include "link/EngravingPreview.h"
#include "link/LoopPasses.h"
#include "link/MachineChannel.h"
#include "link/MachineReset.h"
#include "link/MachineState.h"
#include "link/MachineTiming.h"
#include "link/OriginFile.h"
#include "link/SessionState.h"
#include "platform/LineText.h"
#include "platform/WindowRouter.h"

#include <QImage>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace velisto::link {

inline const QString kMountCaption = QStringLiteral("印材取り付け");
inline const QString kBladeUpCaption = QStringLiteral("刃UP");

struct SessionHooks {
    // The engraving program: the lines of the editor's Nccode.
    std::function<LineText()> program = [] { return LineText(); };
    std::function<DeviceSearch()> searchDevices = [] { return link::searchDevices(); };
    std::function<std::unique_ptr<ByteLink>(const PairedDevice &)> openLink =
        [](const PairedDevice &d) { return link::openLink(d); };
    std::function<void(Switch)> route = [](Switch) {};
    // Whenever what the window shows may have changed (before each
    // streamed line, at each status line): the status line, the notice,
    // the counter, the toggle and the preview.
    std::function<void()> changed = [] {};
    // A job, a connect, a stop's reading or a calibration has ended: the
    // window shows all of the state again.
    std::function<void()> ended = [] {};
};

class EngraverSession {
    // The parts (declared first: the controls below refer into them).
    EngraverJob job_;
    EngravingPreview preview_;
    EngraverDisplay display_;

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
    // A refusal or a note that needs no box (shown beside the status line);
    // emptied by the next command.
    QString &notice = display_.notice;
    QStringList ComboBox1;                     // device names
    int ComboBox1Index = -1;
    LineText &soshin_naiyo = job_.queue;       // the job queue: a plain list, never a view
    int &soshin_naiyoIndex = display_.soshin_naiyoIndex;
    QStringList Memo1; // link log (also the origin file's scratch list)
    QStringList Memo2; // reply log
    QImage &bmp1 = preview_.bmp1;              // the preview bitmap
    QRgb &strokeColour = preview_.strokeColour;

    // What the window shows, derived from the session's state.
    QString Label4() const;          // the status line
    QString Button4Text() const;     // the mount toggle: "印材取り付け" or "刃UP"
    QString soshin_gyobango() const; // lines answered in the running stream

    // Link state.
    std::optional<QList<PairedDevice>> APairedDevices;
    std::optional<PairedDevice> ADevice;

    // Settings of the session's waits.
    int calibrationMs = 2000; // the wait calibration's length
    int settleMs = 500;       // pause between "$$"'s answer and homing
    // What the machine says when it is opened is read until its start-up
    // line or this long a silence.
    int drainSilenceMs = 2000;
    // The wait for a line's reply: the machine's planned moves, the line's
    // own and its dwell, timed from "$$"'s rates, times this factor, never
    // below the floor (also the bound of "$$"'s answer, of a reset's
    // start-up line and of a hold's status lines). A status line that says
    // the machine works starts the wait again.
    double replyFactor = 2.0;
    int replyFloorMs = 10000;
    // Homing a full travel at the search rate can take a minute.
    int homingLimitMs = 120000;

    Doing doing() const { return doing_; }
    bool streaming() const { return jobRuns(doing_); }
    bool connecting() const { return connectStep(doing_) || (jobRuns(doing_) && job_.kind == JobKind::ConnectHome); }
    bool busy() const { return doing_ != Doing::Idle; }
    bool linkOpen() const { return channel_.isOpen(); }
    // A link object is held (open or not).
    bool hasLink() const { return channel_.hasLink(); }
    // The machine is locked after an alarm or a reset: "機械原点" resets it
    // first, the mount, blade up and engrave wait for it.
    bool needsHoming() const { return machine_.locked; }
    // "$H" is in flight.
    bool homing() const { return machine_.homing; }
    const MachineState &machine() const { return machine_; }
    // The rates and accelerations "$$" reported.
    const MachineRates &machineRates() const { return rates_; }
    // The bound of the wait now running, in milliseconds.
    qint64 waitBoundMs() const { return channel_.boundMs(); }
    // The status questions: their rate.
    void setPollMs(int ms) { channel_.pollMs = ms; }
    // Takes an open link as the connect does, without the connect's
    // exchange (a link already in step with its machine).
    void useLink(std::unique_ptr<ByteLink> link);

    // Creation: the black preview bitmap of the side, the origin recalled,
    // the device search (a missing adapter is not reported here).
    void FormCreate(int previewSide);
    // Activation: empties the job queue unless a stream is running.
    void FormActivate();
    // Resize: a black preview bitmap of the side.
    void FormResize(int previewSide);
    // The close box: refused while a job or a connect runs (the notice
    // says what to do); true when the window may close.
    bool FormCloseQuery();

    void Button3Click(bool reportMissingAdapter = true); // device search
    void Button12Click(); // connect; reports its own errors
    void Button14Click(); // "通信終了"
    void Button10Click(); // "閉じる"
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

    QString originPath() const { return originFilePath(); }
    // The pause count from a calibration of n passes.
    static QString waitPasses(long long n, const QString &waitText);

private:
    // Refusals.
    void refuse(const QString &text);
    bool refusedWhileBusy();
    void requireLink() const;
    void refuseWhileLocked() const;
    int jobPasses() const;

    // The connect.
    void calibrated(long long passes);
    void openDevice();
    void linkCarries();
    void askSettings();
    void settingsAnswered(const Reply &r);
    void settled();
    void finishConnect();
    void failConnect(const QString &message);
    void abortConnect();

    // Jobs.
    void startJob(JobKind kind, const LineText &lines);
    void sendNext();
    void lineAnswered(const SentLine &line, const Reply &r);
    void lineRefused(const SentLine &line, const Reply &r);
    void homingOff();
    void stopJob(const QString &message);
    void finishJob();
    // The line a message names: the one in flight, the last this job sent,
    // or the next one when none went yet.
    SentLine jobLine() const;
    QString stoppedLine() const;

    // Resets.
    void beginReset(Doing resetting);
    void resetDone();
    void stopDone();

    // What the machine says, and what the link does.
    void onReply(const Reply &r, const SentLine *answered);
    void onAlarm(const Reply &r);
    void onStartUp(const Reply &r);
    void onStatus();
    void onSilent();
    void linkDropped(const LinkError &e);
    QString droppedAt();

    void logLink(const QString &text);
    void logReply(const QString &text);
    // Back to idle: every wait ends; nothing more is sent.
    void toIdle();
    // Ends what ran with the status line given and the message in a box.
    void endWith(const QString &message, const QString &statusLine);
    void showState();
    void closeLink();

    Doing doing_ = Doing::Idle;
    // The mount toggle: "刃UP" is next while the origin of that mount holds.
    bool bladeUpNext_ = false;
    // WaitingOutHold: the job goes on at a status line that answers a
    // question asked after this one.
    qint64 holdMark_ = 0;
    // ResettingToReport and ResettingToStop: the message the reset ends with.
    QString resetMessage_;
    MachineRates rates_;
    PreviewScale scale_;
    QTimer settleTimer_;
    std::int64_t markMs_ = 0; // the link log's time mark

    MachineChannel channel_;
    MachineState machine_;
    MachineReset reset_{channel_, machine_};
    LoopPasses calibration_, pause_;
};

} // namespace velisto::link
