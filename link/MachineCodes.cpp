/*
 * Turns the machine's "error:N" and "ALARM:N" replies into Japanese text for the user: what the
 * code means, taken from one of two tables, followed by one sentence on what to do next.
 * replyMeaning picks the table by the reply's prefix, reads the number after the six-character
 * prefix and looks it up. It falls back to a general sentence when the number is unreadable or not
 * listed. Any other reply gives an empty string, which callers can test with isEmpty.
 */
#include "link/MachineCodes.h"

#include "link/MachineProtocol.h"

namespace velisto::link {

namespace {

// One table entry: a code number and its UTF-8 text. The tables list numbers in rising order, but
// the linear lookup does not rely on that.
struct Code {
    int number;
    const char *meaning; // UTF-8
};

// GRBL 1.1's error codes.
const Code kErrors[] = {
    {1, "G コードの語に文字がありません（語は文字と数値の組です）。"},
    {2, "数値の書式が正しくないか、あるべき数値がありません。"},
    {3, "「$」で始まるこのコマンドを彫刻機は知りません。"},
    {4, "正の値であるべきところに負の値があります。"},
    {5, "彫刻機の原点復帰（ホーミング）が設定で無効になっています。"},
    {6, "ステップパルスの時間は 3 マイクロ秒より長くなければなりません。"},
    {7, "彫刻機の設定（EEPROM）を読めなかったため、設定が既定値に戻されました。"},
    {8, "「$」で始まるコマンドは彫刻機が待機中のときしか使えません。"},
    {9, "彫刻機はアラーム状態でロックされているため、G コードを受け付けません。"},
    {10, "ソフトリミットは原点復帰を有効にしないと使えません。"},
    {11, "1 行の文字数が上限を超えています。"},
    {12, "設定値が彫刻機の最大ステップ速度を超えています。"},
    {13, "安全扉が開いています。"},
    {14, "ビルド情報か起動行が EEPROM の行の長さを超えています。"},
    {15, "ジョグの目標が可動範囲を超えています。"},
    {16, "ジョグの命令が正しくありません。"},
    {17, "レーザーモードには PWM 出力が必要です。"},
    {20, "彫刻機が対応していないか、正しくない G コードがあります。"},
    {21, "同じグループの G コードが 1 行に複数あります。"},
    {22, "送り速度（F）がまだ設定されていません。"},
    {23, "整数値が必要なコードに整数でない値があります。"},
    {24, "軸の語（X、Y、Z）を使うコードが 1 行に 2 つあります。"},
    {25, "同じ語が 1 行に繰り返されています。"},
    {26, "軸の語（X、Y、Z）が必要なコードに軸の語がありません。"},
    {27, "行番号（N）が 1～9999999 の範囲にありません。"},
    {28, "コードに必要な P か L の語がありません。"},
    {29, "この座標系（G59.1～G59.3）には対応していません。"},
    {30, "G53 には G0 か G1 の動作モードが必要です。"},
    {31, "動作取り消し（G80）の行に使われない軸の語があります。"},
    {32, "円弧（G2、G3）に選んだ平面の軸の語がありません。"},
    {33, "動作の目標が正しくありません。"},
    {34, "半径で指定した円弧を計算できません。"},
    {35, "中心で指定した円弧に I、J、K の語がありません。"},
    {36, "どのコードにも使われない語が残っています。"},
    {37, "工具長補正（G43.1）は設定した軸にしか使えません。"},
    {38, "工具番号が上限を超えています。"},
};

// GRBL 1.1's alarm codes.
const Code kAlarms[] = {
    {1, "リミットスイッチが作動し、彫刻機が急停止しました。位置が失われているおそれがあります。"},
    {2, "移動先が彫刻機の可動範囲（ソフトリミット）の外にあります。彫刻機は動く前に止まりました。"},
    {3, "動作中にリセットされたため、彫刻機は位置を保証できません。"},
    {4, "プローブが開始前に正しい状態にありません。"},
    {5, "プローブが移動範囲内で加工物に触れませんでした。"},
    {6, "原点復帰の途中でリセットされました。"},
    {7, "原点復帰の途中で安全扉が開きました。"},
    {8, "原点復帰でリミットスイッチから離れられませんでした。"},
    {9, "原点復帰でリミットスイッチが見つかりませんでした。"},
};

// Searches [begin, end) in order; the first entry with the number wins, and an unlisted number
// gives an empty string.
QString lookUp(const Code *begin, const Code *end, int number)
{
    for (const Code *c = begin; c != end; ++c)
        if (c->number == number)
            return QString::fromUtf8(c->meaning);
    return QString();
}

// The number after the prefix, with spaces trimmed: "error:20" with 6 gives 20. Text that is not
// an integer gives -1, which matches no entry because every listed code is positive.
int codeNumber(const QString &reply, qsizetype prefixLength)
{
    bool ok = false;
    const int n = reply.mid(prefixLength).trimmed().toInt(&ok);
    return ok ? n : -1;
}

} // namespace

QString replyMeaning(const QString &reply, const QString &line)
{
    const QString home = QLatin1String(machine::kHome);
    if (reply.startsWith(QLatin1String("error:"))) {
        const int n = codeNumber(reply, 6);
        QString meaning = lookUp(std::begin(kErrors), std::end(kErrors), n);
        if (meaning.isEmpty())
            meaning = QStringLiteral("彫刻機がこの行を受け付けませんでした。");
        // The homing-off advice comes only when the refused line was "$H" itself; error 5 for any
        // other line falls through to the general advice below.
        if (n == 5 && line.trimmed() == home)
            return meaning + QStringLiteral("この画面で使うには、彫刻機のホーミングを有効（$22=1）にしてください。");
        if (n == 9)
            return meaning + QStringLiteral("「機械原点」を押して原点復帰してください。");
        if (n == 8)
            return meaning + QStringLiteral("彫刻機の動きが終わってから、もう一度押してください。");
        return meaning + QStringLiteral("彫刻プログラムか入力した値を見直してください。");
    }
    if (reply.startsWith(QLatin1String(machine::kReplyAlarmPrefix))) {
        QString meaning = lookUp(std::begin(kAlarms), std::end(kAlarms), codeNumber(reply, 6));
        if (meaning.isEmpty())
            meaning = QStringLiteral("彫刻機がアラームで止まりました。");
        return meaning + QStringLiteral("彫刻機は自ら止まっています。次は「機械原点」を押してください。");
    }
    return QString();
}

} // namespace velisto::link
