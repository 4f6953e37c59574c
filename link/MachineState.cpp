/*
 * Keeps the link's picture of the machine up to date from two streams. sent and answered report
 * what a line of the link did, heard takes every line the machine said, and resetSent marks the
 * reset byte leaving. Each event sets only the fields it proves, so locked, originSet and the
 * planned moves follow the order in which lines and replies arrive. statusActivity and alarmCode
 * parse the reply texts these methods need.
 */
#include "link/MachineState.h"

#include "link/MachineProtocol.h"

namespace velisto::link {

MachineActivity statusActivity(const QString &statusLine)
{
    if (!statusLine.startsWith(QLatin1Char(machine::kStatusOpen)))
        return MachineActivity::Unknown;
    // The state word runs from after '<' to the first '|', or to the last character when there is
    // none. "<Hold:1|MPos:…>" gives "Hold:1", then "Hold"; "<Idle>" gives "Idle".
    qsizetype end = statusLine.indexOf(QLatin1Char('|'));
    if (end < 0)
        end = statusLine.size() - 1;
    QStringView state = QStringView(statusLine).mid(1, end - 1);
    if (const qsizetype colon = state.indexOf(QLatin1Char(':')); colon >= 0)
        state = state.left(colon); // "Hold:0", "Door:2"
    static const std::pair<const char *, MachineActivity> states[] = {
        {"Idle", MachineActivity::Idle},   {"Run", MachineActivity::Run},     {"Jog", MachineActivity::Jog},
        {"Home", MachineActivity::Home},   {"Hold", MachineActivity::Hold},   {"Door", MachineActivity::Door},
        {"Alarm", MachineActivity::Alarm}, {"Check", MachineActivity::Check}, {"Sleep", MachineActivity::Sleep},
    };
    for (const auto &[name, activity] : states)
        if (state == QLatin1String(name))
            return activity;
    return MachineActivity::Unknown;
}

int alarmCode(const QString &reply)
{
    if (!reply.startsWith(QLatin1String(machine::kReplyAlarmPrefix)))
        return 0;
    bool ok = false;
    // Skips "ALARM" and the character after it, so "ALARM:2" gives 2. An unreadable or
    // non-positive number gives -1, keeping it apart from 0, which means no alarm.
    const int n = reply.mid(qsizetype(qstrlen(machine::kReplyAlarmPrefix)) + 1).trimmed().toInt(&ok);
    return ok && n > 0 ? n : -1;
}

void MachineState::opened()
{
    *this = MachineState();
    connected = true;
}

void MachineState::closed() { *this = MachineState(); }

void MachineState::sent(const LineEffect &effect)
{
    if (effect.homing)
        homing = true;
    if (effect.spindle)
        spindleOn = *effect.spindle;
}

void MachineState::answered(const LineEffect &effect, const Reply &reply, double seconds)
{
    const bool ok = reply.kind() == ReplyKind::Ok;
    if (ok) {
        // A settling line is answered only after all motion has ended, so earlier moves leave the
        // planner before this line's own move joins it.
        if (effect.settles)
            planned.clear(); // answered after all motion ended
        planned.accept(seconds);
    }
    if (effect.homing) {
        homing = false;
        if (ok) {
            locked = false;
            alarm = 0;
            activity = MachineActivity::Idle;
        }
    }
    if (effect.unlock && ok) {
        // Out of the alarm where the steppers stand: no position is known.
        locked = false;
        alarm = 0;
        originSet = false;
    }
    if (effect.origin && ok)
        originSet = true;
    // Checked on every answer, whatever the line's effect says.
    if (reply.text == QLatin1String("error:9"))
        locked = true;
}

void MachineState::heard(const Reply &reply)
{
    switch (reply.kind()) {
    case ReplyKind::Alarm:
        alarm = alarmCode(reply.text);
        locked = true;
        originSet = false;
        homing = false;
        spindleOn = false;
        activity = MachineActivity::Alarm;
        // A hard or soft limit: nothing but realtime bytes until a reset,
        // which the machine takes once it has said so.
        if (alarm == 1 || alarm == 2)
            waitsForResetMessage = true;
        return;
    case ReplyKind::Startup:
        // Every reset clears the work origin and stops the spindle; the
        // lock (and its alarm) stays until homing.
        ++resets;
        originSet = false;
        spindleOn = false;
        homing = false;
        waitsForResetMessage = false;
        activity = MachineActivity::Unknown;
        return;
    case ReplyKind::Status:
        activity = statusActivity(reply.text);
        if (activity == MachineActivity::Alarm)
            locked = true;
        return;
    case ReplyKind::Error:
        if (reply.text == QLatin1String("error:7"))
            settingsDefaulted = true;
        return;
    default:
        // Other messages: the unlock message locks the machine, and "[MSG:Reset to continue]" lets
        // a held-back reset count.
        if (reply.text == QLatin1String(machine::kUnlockMessage))
            locked = true;
        else if (reply.text == QLatin1String(machine::kResetToContinue))
            waitsForResetMessage = false;
        return;
    }
}

void MachineState::resetSent()
{
    originSet = false;
    spindleOn = false;
    homing = false;
    planned.clear();
}

} // namespace velisto::link
