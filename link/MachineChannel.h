#pragma once
// The channel to the machine: lines out with one in flight, the machine's
// lines in, the status questions, the wait for an answer and the waits for
// what the machine says on its own. It knows nothing of jobs.
//
// A line in flight is answered only by an "ok" or "error" that came after
// it went out; the channel holds that line, and the last one sent after it
// is answered. Once polling has started it asks "?" every pollMs until the
// link is closed, one question at a time (a question that gets no status
// line within questionLostMs counts as lost). A machine that answers
// neither the line nor "?" within the bound is silent; the owner restarts
// the bound (keepWaiting) when a status line says the machine is at work.
#include "link/ByteLink.h"
#include "link/LineInterpreter.h"
#include "link/ReplyReader.h"

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace velisto::link {

// A line sent to the machine.
struct SentLine {
    QString text;
    int number = 0; // its number in its job (1-based), 0 for none
    LineEffect effect;
    double seconds = 0; // its own move's time on the machine
};

class MachineChannel {
public:
    MachineChannel();
    ~MachineChannel();
    MachineChannel(const MachineChannel &) = delete;
    MachineChannel &operator=(const MachineChannel &) = delete;

    // Every line the machine said, in order; `answered` is the line in
    // flight when this is its "ok" or "error" (it is then no longer in flight).
    std::function<void(const Reply &, const SentLine *answered)> onReply;
    // The bound of a wait has passed with no answer (a line, await()).
    std::function<void()> onSilent;
    // listen() ended on silence.
    std::function<void()> onQuiet;
    std::function<void(const LinkError &)> onDropped;

    // The status questions: at most 4 a second, within what the machine
    // asks of its senders.
    int pollMs = 250;
    int questionLostMs = 1000;

    void open(std::unique_ptr<ByteLink> link);
    // Closes the link (the bytes written go first) and forgets every wait.
    void close();
    bool hasLink() const { return link_ != nullptr; }
    bool isOpen() const { return link_ && link_->isOpen(); }
    // Asks "?" at the steady rate from now until the link is closed.
    void startPolling();

    // Sends the line with its carriage return; it is in flight until its
    // answer. Throws LinkError.
    void sendLine(const SentLine &line, qint64 boundMs);
    bool inFlight() const { return inFlight_; }
    // The line last sent, in flight or answered; none after forgetLast().
    const std::optional<SentLine> &lastLine() const { return last_; }
    void forgetLast() { last_.reset(); }
    // A sign that the machine works: the bound of the wait starts again.
    void keepWaiting();
    // A realtime byte alone (the reset). Throws LinkError.
    void sendByte(char byte);
    // A wait of boundMs with nothing in flight (onSilent at its end), for
    // what the machine says on its own; forget() ends it.
    void await(qint64 boundMs);
    // Reads until silenceMs pass with no line but status lines (onQuiet),
    // at most boundMs.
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

    // The status questions asked so far, and the one the last status line
    // answered: a status line answers the question asked last.
    qint64 questionsAsked() const { return asked_; }
    qint64 questionAnswered() const { return answered_; }

private:
    void onArrival();
    void stopTimers();
    void ask();
    void dropped(const LinkError &e);
    static int timerMs(qint64 ms);

    std::unique_ptr<ByteLink> link_;
    ReplyReader reader_;
    bool inFlight_ = false;
    std::optional<SentLine> last_;
    qint64 sentAt_ = 0; // bytes received before the line went out
    qint64 boundMs_ = 0;
    int silenceMs_ = 0;
    bool listening_ = false;
    bool inArrival_ = false, arrivedAgain_ = false;
    std::function<void()> next_;
    QTimer boundTimer_, silenceTimer_, pollTimer_;
    // The status questions.
    qint64 asked_ = 0, answered_ = 0;
    bool questionOut_ = false;
    QElapsedTimer questionClock_;
};

} // namespace velisto::link
