#pragma once
// The engraver window's logic without widgets, as the window's handlers
// name it. It puts together the parts: the channel to the machine
// (MachineChannel), the machine as the link knows it (MachineState), the
// connect's exchange (ConnectSequence), the job and its streaming
// (EngraverJob, JobStreamer), the reset with its reading (MachineReset),
// the wait calibration (LoopPasses), the preview with its estimate
// (EngravingPreview) and the origin file (OriginFile). Here each of the
// machine's lines goes to the part it concerns, and each command is refused
// or started.
//
// Everything runs on the thread's event loop, driven by the link's own
// events and timers. One line is in flight at a time; the next goes out only
// after the machine has answered the last one. No call here runs a loop of
// its own, so nothing the user opens meanwhile (a message box, a file
// dialog) holds a job.
#include "link/ByteLink.h"
#include "link/ConnectSequence.h"
#include "link/EngraverDevices.h"
#include "link/EngraverDisplay.h"
#include "link/EngraverJob.h"
#include "link/EngravingPreview.h"
#include "link/JobStreamer.h"
#include "link/LoopPasses.h"
#include "link/MachineChannel.h"
#include "link/MachineReset.h"
#include "link/MachineState.h"
#include "link/OriginFile.h"
#include "platform/LineText.h"
#include "platform/WindowRouter.h"

#include <QImage>
#include <QStringList>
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
    // Before each streamed line and after each drawn move: the window shows
    // the status line, the notice, the counter and the preview.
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
    QString &soshin_gyobango = display_.soshin_gyobango; // lines answered in the running stream
    QString &Label4 = display_.Label4;         // status line
    // A refusal or a note that needs no box (shown beside the status line);
    // emptied by the next command.
    QString &notice = display_.notice;
    QString Button4Text = kMountCaption;       // the mount toggle
    QStringList ComboBox1;                     // device names
    int ComboBox1Index = -1;
    LineText &soshin_naiyo = job_.queue;       // the job queue: a plain list, never a view
    int &soshin_naiyoIndex = display_.soshin_naiyoIndex;
    QStringList Memo1; // link log (also the origin file's scratch list)
    QStringList Memo2; // reply log
    QImage &bmp1 = preview_.bmp1;              // the preview bitmap
    QRgb &strokeColour = preview_.strokeColour;

    // Link state.
    std::optional<QList<PairedDevice>> APairedDevices;
    std::optional<PairedDevice> ADevice;

    // Settings of the session's waits.
    int calibrationMs = 2000; // the wait calibration's length
    int settleMs = 500;       // pause between "$$"'s answer and homing
    // What the machine says when it is opened is read until its start-up
    // line or this long a silence.
    int drainSilenceMs = 2000;
    // The wait for a line's reply: the machine's planned moves and the line's
    // own, timed from "$$"'s rates, times this factor, never below the floor
    // (also the bound of "$$"'s answer and of a reset's start-up line). A
    // status line that says the machine works starts the wait again.
    double replyFactor = 2.0;
    int replyFloorMs = 10000;
    // A reply later than this (or than the moves' time) is asked after with "?".
    int lateMs = 1000;
    // Homing a full travel at the search rate can take a minute.
    int homingLimitMs = 120000;

    bool streaming() const { return job_.running; }
    bool connecting() const { return connect_.running(); }
    bool busy() const { return calibration_.running() || reset_.running() || job_.running || connect_.running(); }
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
    const MachineRates &machineRates() const { return connect_.rates(); }
    // The bound of the wait now running, in milliseconds.
    qint64 waitBoundMs() const { return channel_.boundMs(); }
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
    void refuse(const QString &text);
    bool refusedWhileBusy();
    void refuseWhileLocked();
    int jobPasses();
    void startJob(JobKind kind, const LineText &lines);
    void endJob(const QString &message, bool asNotice = false);

    void calibrated(long long passes, bool forConnect);
    void connectOpen();
    void failConnect(const QString &message);
    void abortConnect();
    void endConnect(const QString &message, bool asNotice);
    void resetDone(AfterReset after, const QString &message);

    void onReply(const Reply &r, bool answers);
    void alarmed(const Reply &r);
    void machineReset(const Reply &r);
    void silent();
    void linkDropped(const LinkError &e);
    void logLink(const QString &text);
    void logReply(const QString &text);
    void showState();
    // Everything that runs stops; nothing more is sent.
    void stopAll();
    void closeLink();

    MachineChannel channel_;
    MachineState machine_;
    ConnectSequence connect_{channel_};
    MachineReset reset_{channel_, machine_};
    JobStreamer streamer_{{job_, preview_, display_, Memo2, channel_, machine_, reset_, connect_}};
    LoopPasses calibration_;
};

} // namespace velisto::link
