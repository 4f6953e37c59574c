#pragma once
// The connection to the engraver: the link and what the session is doing
// (one value, Doing), the machine as the link knows it, the connect's steps
// up to its homing, the reset, the refusals and how anything that ran ends.
// The session (EngraverSession) builds the machine's work on it and
// handles each of the machine's lines by that value.
#include "link/EngraverPanel.h"
#include "link/LoopPasses.h"
#include "link/MachineChannel.h"
#include "link/MachineReset.h"
#include "link/MachineState.h"
#include "link/MachineTiming.h"
#include "link/SessionState.h"

#include <QTimer>
#include <cstdint>

namespace velisto::link {

inline const QString kMountCaption = QStringLiteral("印材取り付け");
inline const QString kBladeUpCaption = QStringLiteral("刃UP");

class EngraverConnection : public EngraverPanel {
public:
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

    // What the window shows, derived from what the session is doing and
    // the machine's state.
    QString Label4() const;          // the status line
    QString Button4Text() const;     // the mount toggle: "印材取り付け" or "刃UP"
    QString soshin_gyobango() const; // lines answered in the running stream

    Doing doing() const { return doing_; }
    bool busy() const { return doing_ != Doing::Idle; }
    bool streaming() const { return jobRuns(doing_); }
    bool connecting() const { return connectStep(doing_) || (jobRuns(doing_) && job_.kind == JobKind::ConnectHome); }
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
    // The status questions' period.
    void setPollMs(int ms) { channel_.pollMs = ms; }
    // Takes an open link as the connect does, without the connect's
    // exchange (a link already in step with its machine).
    void useLink(std::unique_ptr<ByteLink> link);

    void Button12Click(); // connect; reports its own errors
    void Button7Click();  // wait calibration
    // The close box: refused while a job or a connect runs (the notice
    // says what to do); true when the window may close.
    bool FormCloseQuery();

protected:
    EngraverConnection();
    virtual ~EngraverConnection();
    // The connect's homing, once "$$" is answered: a job of the session.
    virtual void connectHomes() = 0;

    // Refusals: a busy session refuses beside the status line, the rest in a box.
    void refuse(const QString &text);
    bool refusedWhileBusy();
    void requireLink() const;
    // A command for the machine: false when refused while busy; throws
    // VelistoError without a link. The last notice goes.
    bool mayCommand();
    void refuseWhileLocked() const;

    // The connect's steps.
    void askSettings();
    void settingsAnswered(const Reply &r);
    void readSetting(const Reply &r);
    void finishConnect();
    void failConnect(const QString &message);
    void abortConnect();

    // Sends the reset byte (or waits for the machine to take one): what
    // ran ends, the reset is read to its start-up line.
    void beginReset(Doing resetting);
    // Back to idle: every wait ends; nothing more is sent.
    void toIdle();
    // Ends what ran with the status line given and the message in a box.
    void endWith(const QString &message, const QString &statusLine);
    void showState();
    void closeLink();

    Doing doing_ = Doing::Idle;
    // The mount toggle: "刃UP" is next while the origin of that mount holds.
    bool bladeUpNext_ = false;
    std::int64_t markMs_ = 0; // the link log's time mark
    MachineChannel channel_;
    MachineState machine_;
    MachineReset reset_{channel_, machine_};
    LoopPasses pause_; // between a job's lines

private:
    void calibrated(long long passes);
    void openDevice();
    void linkCarries();

    MachineRates rates_;
    QTimer settleTimer_;
    LoopPasses calibration_;
};

} // namespace velisto::link
