#pragma once
// The channel to the machine: lines out with one in flight, the machine's
// lines in, the wait for an answer with its status questions, and the
// waits for what the machine says on its own. It knows nothing of jobs.
//
// A line in flight is answered only by an "ok" or "error" that came after
// it went out. When its answer is late (or at once, for homing) the channel
// asks "?" every pollMs; the owner restarts the bound (keepWaiting) when a
// status line says the machine is at work. A machine that answers neither
// the line nor "?" within the bound is silent.
#include "link/ByteLink.h"
#include "link/ReplyReader.h"

#include <QTimer>
#include <functional>
#include <memory>

namespace velisto::link {

class MachineChannel {
public:
    MachineChannel();
    ~MachineChannel();
    MachineChannel(const MachineChannel &) = delete;
    MachineChannel &operator=(const MachineChannel &) = delete;

    // Every line the machine said, in order; `answers` when it is the "ok"
    // or "error" of the line in flight (which is then no longer in flight).
    std::function<void(const Reply &, bool answers)> onReply;
    // The bound of a wait has passed with no answer (a line, await()).
    std::function<void()> onSilent;
    // listen() ended on silence.
    std::function<void()> onQuiet;
    std::function<void(const LinkError &)> onDropped;

    // The status questions: at most a few a second, as the machine asks.
    int pollMs = 250;

    void open(std::unique_ptr<ByteLink> link);
    // Closes the link and forgets every wait.
    void close();
    bool hasLink() const { return link_ != nullptr; }
    bool isOpen() const { return link_ && link_->isOpen(); }

    // Sends the line with its carriage return; it is in flight until its
    // answer. `askAfterMs`: when to start asking "?" (negative: never).
    // Throws LinkError.
    void sendLine(const QString &text, qint64 boundMs, qint64 askAfterMs);
    bool inFlight() const { return inFlight_; }
    // A sign that the machine works on the line: the bound starts again.
    void keepWaiting();
    // A realtime byte alone (the reset, "!", "~"). Throws LinkError.
    void sendByte(char byte);
    // A wait of boundMs with nothing in flight (onSilent at its end), for
    // what the machine says on its own; forget() ends it.
    void await(qint64 boundMs);
    // Reads until silenceMs pass with nothing received (onQuiet), at most boundMs.
    void listen(int silenceMs, qint64 boundMs);
    // Ends every wait: what is in flight answers nothing now.
    void forget();
    // Runs `next` once the lines received so far have been handled (at
    // once when none are being handled): a line sent on an "ok" waits
    // until an alarm that came with it has been seen.
    void afterReplies(std::function<void()> next);
    // Handles what has arrived and not been taken yet.
    void readArrived() { onArrival(); }
    // The bound of the current wait, in milliseconds.
    qint64 boundMs() const { return boundMs_; }

private:
    void onArrival();
    void stopTimers();
    void ask();
    static int timerMs(qint64 ms);

    std::unique_ptr<ByteLink> link_;
    ReplyReader reader_;
    bool inFlight_ = false;
    qint64 sentAt_ = 0; // bytes received before the line went out
    qint64 boundMs_ = 0;
    int silenceMs_ = 0;
    bool listening_ = false;
    bool inArrival_ = false, arrivedAgain_ = false;
    std::function<void()> next_;
    QTimer boundTimer_, askTimer_, silenceTimer_;
};

} // namespace velisto::link
