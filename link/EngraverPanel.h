#pragma once
// The engraver window's fields and what needs no machine: the device list,
// the origin file, the preview with its estimate, the logs and the wait
// calibration's count. The session (EngraverSession) builds on it; the
// window shows its fields.
#include "link/EngraverDevices.h"
#include "link/EngraverDisplay.h"
#include "link/EngraverJob.h"
#include "link/EngravingPreview.h"
#include "link/OriginFile.h"
#include "platform/LineText.h"
#include "platform/WindowRouter.h"

#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace velisto::link {

struct SessionHooks {
    // The engraving program: the lines of the editor's Nccode.
    std::function<LineText()> program = [] { return LineText(); };
    std::function<DeviceSearch()> searchDevices = [] { return link::searchDevices(); };
    std::function<std::unique_ptr<ByteLink>(const PairedDevice &)> openLink =
        [](const PairedDevice &d) { return link::openLink(d); };
    std::function<void(Switch)> route = [](Switch) {};
    // Whenever what the window shows may have changed (before each
    // streamed line, at each status line): the status line, the notice,
    // the counter, the toggle and the preview.
    std::function<void()> changed = [] {};
    // A job, a connect, a stop's reading or a calibration has ended: the
    // window shows all of the state again.
    std::function<void()> ended = [] {};
};

class EngraverPanel {
protected:
    // The parts (declared first: the controls below refer into them).
    EngraverJob job_;
    EngravingPreview preview_;
    EngraverDisplay display_;

public:
    EngraverPanel() = default;
    EngraverPanel(const EngraverPanel &) = delete;
    EngraverPanel &operator=(const EngraverPanel &) = delete;

    SessionHooks hooks;

    // Controls (texts as the window shows them).
    QString Edit1 = QStringLiteral("20"), Edit2 = QStringLiteral("20"), Edit3 = QStringLiteral("1"); // origin
    QString inzai_size = QStringLiteral("18"); // display size in mm
    QString kakudo = QStringLiteral("0");      // rotation of the drawn moves
    bool CheckBox1 = false;                    // "左右反転"
    QString Edit41;                            // the preview's estimate in seconds
    QString soshin_wait = QStringLiteral("10"); // pause per line in ms
    QString soshin_wait0;                      // the pause as event-loop passes
    // A refusal or a note that needs no box (shown beside the status line);
    // emptied by the next command.
    QString &notice = display_.notice;
    QStringList ComboBox1;                     // device names
    int ComboBox1Index = -1;
    LineText &soshin_naiyo = job_.queue;       // the job queue: a plain list, never a view
    int &soshin_naiyoIndex = display_.soshin_naiyoIndex;
    QStringList Memo1; // link log (also the origin file's scratch list)
    QStringList Memo2; // reply log
    QImage &bmp1 = preview_.bmp1;              // the preview bitmap
    QRgb &strokeColour = preview_.strokeColour;

    // Link state.
    std::optional<QList<PairedDevice>> APairedDevices;
    std::optional<PairedDevice> ADevice;

    // Resize: a black preview bitmap of the side.
    void FormResize(int previewSide);
    void Button3Click(bool reportMissingAdapter = true); // device search
    void Button2Click();                                 // save the origin
    void Button9Click();                                 // recall the origin

    QString originPath() const { return originFilePath(); }
    // The pause count from a calibration of n passes.
    static QString waitPasses(long long n, const QString &waitText);

protected:
    // Creation: the black preview bitmap of the side, the origin recalled,
    // the device search (a missing adapter is not reported here).
    void create(int previewSide);
    // The pause between a job's lines, from the calibration.
    int jobPasses() const;
    // The preview of the engraving program: its cut moves drawn and its
    // time estimated; the status line it leaves.
    void preview();
    // One line of the link log (with its time since `sinceMs`), or of the reply log.
    void logLink(const QString &text, std::int64_t sinceMs);
    void logReply(const QString &text);
};

} // namespace velisto::link
