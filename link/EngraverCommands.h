#pragma once
// The window's commands that ask the machine for a job of its own or none:
// leaving ("通信終了", "閉じる"), "機械原点", the mount toggle, the queue's
// "送信", "受信", the preview, and the window's creation and activation.
// Each is refused first as the window says (busy, no link, locked), then
// starts a job or a reset, which the session (EngraverSession) runs; "彫刻"
// and "停止" are the session's own.
#include "link/EngraverConnection.h"

namespace velisto::link {

class EngraverCommands : public EngraverConnection {
public:
    // Creation: the black preview bitmap of the side, the origin recalled,
    // the device search (a missing adapter is not reported here).
    void FormCreate(int previewSide);
    // Activation: empties the job queue unless a stream is running.
    void FormActivate();

    void Button14Click(); // "通信終了"
    void Button10Click(); // "閉じる"
    void Button13Click(); // home
    void Button4Click();  // mount / blade up
    void Button11Click(); // preview
    // Logs the replies that arrived while nothing waited for them.
    void Button5Click();
    // The streamer: sends the job queue line by line.
    void Button1Click();

protected:
    EngraverCommands() = default;
    ~EngraverCommands() override = default;
    // Runs the lines as a job of the kind (the session's streaming).
    virtual void startJob(JobKind kind, const LineText &lines) = 0;

private:
    void leave(Switch to);
};

} // namespace velisto::link
