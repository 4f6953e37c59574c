#pragma once
// What the engraver session says to the user: its refusals and the
// messages that end a job, a connect, a stop or a reset, in one place.
#include <QString>

#include <exception>

namespace velisto::link {

// The text of an error for a message box.
QString errorText(const std::exception &e);

} // namespace velisto::link

namespace velisto::link::messages {

extern const QString kBusy;
extern const QString kConnecting;
extern const QString kNoLink;
extern const QString kLocked;
extern const QString kNoOrigin;
extern const QString kNothingSent;
extern const QString kPreviewWhileSending;
extern const QString kConnectAborted;
// The status line after a connect was stopped: whether a link is open.
extern const QString kLinkStillOpen;
extern const QString kNoLinkOpen;
extern const QString kSettingsDefaulted;
extern const QString kHomingOff;
// "$H" refused by a locked machine with homing off: "$X" took it out of its
// alarm; after a mount's homing the mount goes on, else the blank is
// mounted again.
QString unlockedWithoutHoming(bool mounting);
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

// The connect's "$$": refused, or unanswered before and after the reset.
QString settingsRefused(const QString &reply);
QString settingsUnanswered(int floorMs);
extern const QString kSettingsResetNote;
QString settingKeptDefault(const QString &settingLine);

QString originFieldRefused(const char *axis, const QString &text);
QString notAnInteger(const QString &text);
// No Bluetooth adapter (`unavailable` says why): the serial device's settings.
QString noAdapter(const QString &unavailable);
QString cannotOpen(const QString &device);

} // namespace velisto::link::messages
