/*
 * Holds every text the engraver session shows the user. Fixed texts are constants, and the rest
 * are builders that splice in a reply, a 1-based line number with its text, a time or a bound.
 * Replies are explained through replyMeaning and times through minutesSeconds. errorText turns any
 * exception into text for a box.
 */
#include "link/EngraverMessages.h"

#include "link/EngraverDevices.h"
#include "link/LineInterpreter.h"
#include "link/MachineCodes.h"
#include "link/MachineProtocol.h"

#include "platform/Platform.h"

#include <cmath>

namespace velisto::link {

QString errorText(const std::exception &e)
{
    // A VelistoError gives its own text; any other exception gives its what() bytes, decoded in
    // the local 8-bit encoding.
    const auto *v = dynamic_cast<const VelistoError *>(&e);
    return v ? v->text() : QString::fromLocal8Bit(e.what());
}

} // namespace velisto::link

namespace velisto::link::messages {

const QString kBusy = QStringLiteral("彫刻機へ送信中です。送信が終わるか「停止」を押してから操作してください。");
const QString kConnecting = QStringLiteral("彫刻機に接続中です。接続が終わるか「停止」を押してから操作してください。");
const QString kNoLink = QStringLiteral("彫刻機に接続していません。「通信開始」で接続してください。");
const QString kLocked =
    QStringLiteral("彫刻機はアラームかリセットのあと止まっています。先に「機械原点」を押して原点復帰してください。");
const QString kNoOrigin = QStringLiteral(
    "作業原点がありません。彫刻機はリセットされると「印材取り付け」で決めた原点を忘れます。"
    "「印材取り付け」で印材を取り付け直してから「彫刻」を押してください。何も送信していません。");
const QString kNothingSent = QStringLiteral("何も送信していません。");
const QString kPreviewWhileSending =
    QStringLiteral("送信中はプレビューできません。送信が終わるか「停止」を押してから押してください。");
const QString kConnectAborted = QStringLiteral("接続を中止しました。");
const QString kLinkStillOpen = QStringLiteral("彫刻機との接続は開いたままです。");
const QString kNoLinkOpen = QStringLiteral("彫刻機に接続していません。");
const QString kSettingsDefaulted =
    QStringLiteral("彫刻機の設定は既定値に戻されていました（error:7）。彫刻機の設定（$$）を確かめてください。");
const QString kHomingOff = QStringLiteral("彫刻機の原点復帰（ホーミング）は設定で無効です（$22=0）。"
                                          "作業原点は工具のいまの位置から決まります。");
// The first sentences are shared. The ending either says the origin follows from the tool's
// position, or asks for the blank to be mounted again.
QString unlockedWithoutHoming(bool mounting)
{
    return QStringLiteral("彫刻機の原点復帰（ホーミング）は設定で無効です（$22=0）。アラームを「$X」で解除しました。"
                          "彫刻機の位置は工具のいまの位置です。")
         + (mounting ? QStringLiteral("作業原点はそこから決まります。")
                     : QStringLiteral("「印材取り付け」で印材を取り付け直してください。"));
}

const QString kStoppedUnhomed = QStringLiteral("停止しました。彫刻機は動作中に止められたため位置が"
                                               "保証されません。次は「機械原点」を押してください。");

QString engravedText(double elapsedSeconds)
{
    return QStringLiteral("彫刻が終わりました\u3000彫刻時間\uFF1A") + minutesSeconds(elapsedSeconds);
}

QString stoppedText(double elapsedSeconds)
{
    return QStringLiteral("送信を止めました\u3000彫刻時間\uFF1A") + minutesSeconds(elapsedSeconds);
}

QString allSent(int lines)
{
    return QStringLiteral("送信が終わりました。彫刻機は %1 行すべてを受け付けました。").arg(QString::number(lines));
}

QString replyStopped(const QString &reply, int number, const QString &text)
{
    // replyMeaning receives the sent line's text as well as the reply.
    return QStringLiteral("彫刻機が \"%1\" を返したため、送信を止めました（%2 行目: %3）。%4")
        .arg(reply, QString::number(number), text, replyMeaning(reply, text));
}

QString machineSaid(const QString &reply)
{
    // With no line to blame, replyMeaning receives an empty text.
    return QStringLiteral("彫刻機が \"%1\" を返しました。%2").arg(reply, replyMeaning(reply, QString()));
}

QString unreadableLine(const QString &why, int number, const QString &text)
{
    return QStringLiteral("%1（%2 行目: %3）").arg(why, QString::number(number), text);
}

QString alarmStatusStopped(int number, const QString &text)
{
    return QStringLiteral("彫刻機がアラーム状態になったため、送信を止めました（%1 行目: %2）。次は「機械原点」を押してください。")
        .arg(QString::number(number), text);
}

QString liftDone(const QString &reason)
{
    // The reason comes first, then the lift's two commands named by their machine strings on a new
    // line.
    return reason + QStringLiteral("\n刃を上げ（%1）、主軸を止めました（%2）。")
                        .arg(QLatin1String(machine::kBladeUp), QLatin1String(machine::kSpindleOff));
}

QString liftRefused(const QString &reason, const QString &reply, const QString &text)
{
    return reason + QStringLiteral("\n刃を上げて主軸を止める途中で、彫刻機が \"%1\" を返しました（%2）。").arg(reply, text);
}

QString liftStopped(const QString &reason)
{
    return reason + QStringLiteral("\n刃を上げて主軸を止める途中で「停止」が押されました。");
}

QString machineWasReset(const QString &startupLine)
{
    return QStringLiteral("彫刻機がリセットされました（\"%1\"）。作業原点は消えています。").arg(startupLine);
}

QString resetEndedJob(const QString &what, int number, const QString &text, bool locked)
{
    // The homing request is added only for a locked machine, before the remount request.
    return what + QStringLiteral("送信を止めました（%1 行目: %2）。").arg(QString::number(number), text)
         + (locked ? QStringLiteral("「機械原点」を押してから、") : QString())
         + QStringLiteral("「印材取り付け」からやり直してください。");
}

QString remount(const QString &what) { return what + QStringLiteral("「印材取り付け」で印材を取り付け直してください。"); }

QString silentLine(bool homing, qint64 boundMs, int number, const QString &text)
{
    // Rounds the bound to one decimal: 12345 ms / 100 = 123.45, rounded to 123, then / 10 gives
    // 12.3.
    const QString seconds = QString::number(std::round(double(boundMs) / 100.0) / 10.0);
    // Homing gets its own text, pointing at the limit switches and settings. Any other silent line
    // asks for homing next.
    if (homing)
        return QStringLiteral("原点復帰が %1 秒たっても終わらないため、彫刻機をリセットして止めました（%2 行目: %3）。"
                              "彫刻機のリミットスイッチと設定を確かめてから「機械原点」を押してください。")
            .arg(seconds, QString::number(number), text);
    return QStringLiteral("彫刻機が %1 秒応答しないため、リセットして送信を止めました（%2 行目: %3）。"
                          "次は「機械原点」を押してください。")
        .arg(seconds, QString::number(number), text);
}

QString resetUnanswered(const QString &before, int floorMs)
{
    // A preceding message, when there is one, goes first on its own line; a floorMs of 3000 shows
    // as 3.
    return (before.isEmpty() ? QString() : before + QStringLiteral("\n"))
         + QStringLiteral("彫刻機がリセットに %1 秒応答しません（起動の行が来ません）。彫刻機の電源と接続を確かめてください。")
               .arg(QString::number(floorMs / 1000.0));
}

QString droppedInFlight(int number, const QString &text)
{
    // Both texts begin with a newline, so they follow an earlier text.
    return QStringLiteral("\n送信を止めました（%1 行目: %2）。").arg(QString::number(number), text);
}

QString droppedBefore(int number, const QString &text)
{
    // Differs from droppedInFlight only in saying the named line was not sent.
    return QStringLiteral("\n送信を止めました（%1 行目: %2 は送っていません）。").arg(QString::number(number), text);
}

QString settingsRefused(const QString &reply)
{
    // machine::kSettings is passed to replyMeaning as the sent line's text.
    return QStringLiteral("彫刻機が「$$」に \"%1\" を返したため、接続できませんでした。%2")
        .arg(reply, replyMeaning(reply, QLatin1String(machine::kSettings)));
}

QString settingsUnanswered(int floorMs)
{
    return QStringLiteral("彫刻機が「$$」に %1 秒応答しませんでした。リセットしても応答がないため、接続できませんでした。"
                          "彫刻機の電源と選んだ機器を確かめてください。")
        .arg(QString::number(floorMs / 1000.0));
}

const QString kSettingsResetNote = QStringLiteral("「$$」に応答がないため、彫刻機をリセットします");

QString settingKeptDefault(const QString &settingLine)
{
    return QStringLiteral("%1 は動きの時間を決められない値のため、既定値を使います").arg(settingLine);
}

// axis is a C string wrapped as Latin-1.
QString originFieldRefused(const char *axis, const QString &text)
{
    return QStringLiteral("彫刻原点の %1 \"%2\" は使えません。0 以上の数を、小数点に「.」を使って"
                          "入力してください。何も送信していません。")
        .arg(QLatin1String(axis), text);
}

QString notAnInteger(const QString &text) { return QStringLiteral("'%1' は有効な整数値ではありません").arg(text); }

QString noAdapter(const QString &unavailable)
{
    // After the reason, tells how to name a serial device, quoting the variable and settings key
    // that EngraverDevices reads.
    return unavailable
         + QStringLiteral("\nシリアル機器の彫刻機を使うときは、環境変数 %1 か設定 %2 にその機器のパスを設定してください。")
               .arg(QLatin1String(kEngraverDeviceVariable), QLatin1String(kEngraverDeviceSetting));
}

QString cannotOpen(const QString &device) { return QStringLiteral("%1 に接続できません。").arg(device); }

} // namespace velisto::link::messages
