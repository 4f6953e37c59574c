#pragma once
// What the engraver window shows of the session beside its controls: the
// status line, derived from what the session is doing and the machine's
// state, and the notice.
#include "link/EngraverJob.h"
#include "link/MachineState.h"
#include "link/SessionState.h"

#include <QString>

namespace velisto::link {

// The status line at the connect's steps and at its end.
inline const QString kConnectCalibrationText = QStringLiteral("彫刻機に接続しています…");
inline const QString kConnectListenText = QStringLiteral("彫刻機の起動を待っています…");
inline const QString kConnectSettingsText = QStringLiteral("彫刻機の設定を読んでいます…");
inline const QString kConnectedText = QStringLiteral("彫刻機に接続しました。");
// The status line while the machine homes.
inline const QString kHomingText = QStringLiteral("機械原点へ移動中です…");
// The status line while the machine is paused by a hold or its open door.
inline const QString kHeldText = QStringLiteral("彫刻機が一時停止しています。彫刻機で再開すると続きます。");
inline const QString kDoorOpenText =
    QStringLiteral("彫刻機の扉が開いています。扉を閉じてから彫刻機で再開すると続きます。");

struct EngraverDisplay {
    // A refusal or a note that needs no box (shown beside the status line);
    // emptied by the next command.
    QString notice;
    // What the status line shows once nothing runs: what ended last left it.
    QString lastLine;
    int soshin_naiyoIndex = -1; // the queue's row in flight
    int previewRead = 0;        // lines a preview read before it stopped

    // A note before the notice already shown.
    void noteFirst(const QString &note) { notice = note + (notice.isEmpty() ? QString() : QStringLiteral("\n") + notice); }
    // A note after it.
    void noteAfter(const QString &note)
    {
        if (!note.isEmpty())
            notice = notice.isEmpty() ? note : notice + QStringLiteral("\n") + note;
    }
};

// The status line: a held machine first, then the step the session is at.
QString statusLine(Doing doing, const MachineState &machine, bool linkOpen, const EngraverJob &job,
                   const EngraverDisplay &display);

} // namespace velisto::link
