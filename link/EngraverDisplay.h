#pragma once
// What the engraver window shows of the session beside its controls: the
// status line, the notice and the stream's counter and row. The session's
// parts write here; the window only reads.
#include <QString>

namespace velisto::link {

// The status line at the connect's steps and at its end.
inline const QString kConnectCalibrationText = QStringLiteral("彫刻機に接続しています…");
inline const QString kConnectListenText = QStringLiteral("彫刻機の起動を待っています…");
inline const QString kConnectSettingsText = QStringLiteral("彫刻機の設定を読んでいます…");
inline const QString kConnectedText = QStringLiteral("彫刻機に接続しました。");
// The status line while the machine homes.
inline const QString kHomingText = QStringLiteral("機械原点へ移動中です…");

struct EngraverDisplay {
    QString Label4; // status line
    // A refusal or a note that needs no box (shown beside the status line);
    // emptied by the next command.
    QString notice;
    QString soshin_gyobango = QStringLiteral("0"); // lines answered in the running stream
    int soshin_naiyoIndex = -1;                    // the queue's row in flight

    void countAnswered() { soshin_gyobango = QString::number(soshin_gyobango.toInt() + 1); }
    // A note before the notice already shown.
    void noteFirst(const QString &note) { notice = note + (notice.isEmpty() ? QString() : QStringLiteral("\n") + notice); }
    // Something has ended: the status line no longer shows a step of what
    // ran; a stopped job's progress becomes its time.
    void showEnded(double elapsedSeconds);
};

} // namespace velisto::link
