#pragma once
// The engraver window's logic without widgets, as the window's handlers
// name it. What the session is doing is one value (Doing, in
// link/SessionState.h, held by EngraverConnection); "彫刻", "停止" and each
// thing the machine says are handled here by that value, and "彫刻" can be
// followed here to its last "ok". Its parts: the channel to the machine,
// which holds the line in flight (MachineChannel), the machine as the link
// knows it (MachineState), the job (EngraverJob), the reset
// (MachineReset), the event-loop passes (LoopPasses), the preview with its
// estimate (EngravingPreview), the origin file (OriginFile) and the texts
// (EngraverMessages, EngraverDisplay); the window's other commands, the
// connect's steps and the window's fields lie below (EngraverCommands,
// EngraverConnection, EngraverPanel).
//
// Everything runs on the thread's event loop, driven by the link's own
// events and timers. One line is in flight at a time; the next goes out only
// after the machine has answered the last one, and none while the machine
// says it is held. No call here runs a loop of its own, so nothing the user
// opens meanwhile (a message box, a file dialog) holds a job.
#include "link/EngraverCommands.h"

namespace velisto::link {

class EngraverSession : public EngraverCommands {
public:
    EngraverSession();
    ~EngraverSession() override;

    void Button6Click(); // engrave
    void Button8Click(); // stop

private:
    void connectHomes() override;

    // Jobs.
    void startJob(JobKind kind, const LineText &lines) override;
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

    // What the machine says, and what the link does.
    void onReply(const Reply &r, const SentLine *answered);
    void onAlarm(const Reply &r);
    void onStartUp(const Reply &r);
    void onStatus();
    void onSilent();
    void resetDone();
    void stopDone();
    void linkDropped(const LinkError &e);
    QString droppedAt();

    // WaitingOutHold: the job goes on at a status line that answers a
    // question asked after this one.
    qint64 holdMark_ = 0;
    // ResettingToReport and ResettingToStop: the message the reset ends with.
    QString resetMessage_;
    PreviewScale scale_;
};

} // namespace velisto::link
