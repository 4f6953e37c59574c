#pragma once
// The engraving machine as the link knows it: one value, changed only by
// what was sent to the machine and what the machine said. Nothing here is
// guessed from silence or from time.
#include "link/LineInterpreter.h"
#include "link/MachineTiming.h"
#include "link/ReplyReader.h"

#include <QString>

namespace velisto::link {

// What a status line says the machine is doing.
enum class MachineActivity { Unknown, Idle, Run, Jog, Home, Hold, Door, Alarm, Check, Sleep };

// The state word of a status line ("<Hold:1|MPos:…>" is Hold); Unknown for
// any other text.
MachineActivity statusActivity(const QString &statusLine);

class MachineState {
public:
    bool connected = false;                             // a link is open
    MachineActivity activity = MachineActivity::Unknown; // as the last status line said
    bool homing = false;        // "$H" is in flight
    bool locked = false;        // takes no G-code until "$H" or "$X": an alarm, the unlock message, "error:9"
    int alarm = 0;              // the alarm that locked it (0: none since the last homing)
    bool waitsForResetMessage = false; // a hard or soft limit: a reset counts only after "[MSG:Reset to continue]"
    // The mount's "G92" holds: no reset sent or seen, no alarm and no "$X"
    // since it was answered.
    bool originSet = false;
    bool spindleOn = false;
    bool settingsDefaulted = false; // "error:7": the machine's settings went back to their defaults
    int resets = 0;             // start-up lines heard since the link was opened
    PlannedMoves planned;       // the moves it may still hold, from the lines it answered

    void opened();
    void closed();
    // A line went out.
    void sent(const LineEffect &effect);
    // The line's "ok" or "error" came; an accepted move of `seconds`
    // joins the planned ones.
    void answered(const LineEffect &effect, const Reply &reply, double seconds = 0);
    // Any line the machine said, answers included.
    void heard(const Reply &reply);
    // The reset byte went out: it drops what it had planned and the origin.
    void resetSent();
    // Neither a line nor the reset that followed was answered: nothing the
    // machine said can be relied on, so it is homed before anything else.
    void unanswered() { locked = true; }

    // Paused by a feed hold or an open door: it goes on when resumed.
    bool held() const { return activity == MachineActivity::Hold || activity == MachineActivity::Door; }
    // Busy with what it was given: a late answer is waited for.
    bool working() const
    {
        return activity == MachineActivity::Run || activity == MachineActivity::Jog
            || activity == MachineActivity::Home || held();
    }
};

// The alarm code of "ALARM:N" (0 when the text is none).
int alarmCode(const QString &reply);

} // namespace velisto::link
