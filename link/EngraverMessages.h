#pragma once
// What the engraver session says to the user: its refusals and the
// messages that end a job, a stop or a reset, in one place.
#include <QString>

namespace velisto::link::messages {

extern const QString kBusy;
extern const QString kConnecting;
extern const QString kNoLink;
extern const QString kLocked;
extern const QString kNoOrigin;
extern const QString kNothingSent;
extern const QString kPreviewWhileSending;
extern const QString kConnectAborted;
extern const QString kSettingsDefaulted;
extern const QString kHomingOff;
// A stop during motion leaves the position unknown.
extern const QString kStoppedUnhomed;

// The status line's "…時間：m分s秒" at a job's end.
QString engravedText(double elapsedSeconds);
QString stoppedText(double elapsedSeconds);
QString allSent(int lines);

// A job stopped by the machine's reply to its line.
QString replyStopped(const QString &reply, int number, const QString &text);
// An alarm or refusal with no line of a job to blame.
QString machineSaid(const QString &reply);
QString unreadableLine(const QString &why, int number, const QString &text);
QString alarmStatusStopped(int number, const QString &text);
// The status line while the machine is paused by a hold or a door.
extern const QString kHeldPrefix;
QString held(const QString &statusLine);

// The lift after a stopped job (the reason is why the job stopped).
QString liftDone(const QString &reason);
QString liftRefused(const QString &reason, const QString &reply, const QString &text);
QString liftStopped(const QString &reason);

// The machine reset itself (a start-up line nobody asked for).
QString machineWasReset(const QString &startupLine);
QString resetEndedJob(const QString &what, int number, const QString &text, bool locked);
QString remount(const QString &what);

// No answer within the bound (seconds shown to one decimal).
QString silentLine(bool homing, qint64 boundMs, int number, const QString &text);
QString resetUnanswered(const QString &before, int floorMs);

// The link dropped with a line in flight, or before the next went.
QString droppedInFlight(int number, const QString &text);
QString droppedBefore(int number, const QString &text);

QString originFieldRefused(const char *axis, const QString &text);
QString notAnInteger(const QString &text);
// No Bluetooth adapter (`unavailable` says why): the serial device's settings.
QString noAdapter(const QString &unavailable);
QString cannotOpen(const QString &device);

} // namespace velisto::link::messages
