#pragma once
// The application's error handler: every event handler runs inside it. An
// error raised in the handler shows its text in the message box, the rest of
// the handler does not run, and the program keeps running.
#include <QObject>

#include <functional>
#include <utility>

namespace velisto {

// Runs `handler`; returns false when it raised (after the message was shown).
bool guarded(const std::function<void()> &handler);

// Runs `then` when the scope ends, however it ends (also when an error is
// on its way out): a window shows its core's state whatever the operation did.
template <class Then>
class AtScopeExit {
public:
    explicit AtScopeExit(Then then) : then_(std::move(then)) {}
    ~AtScopeExit() { then_(); }
    AtScopeExit(const AtScopeExit &) = delete;
    AtScopeExit &operator=(const AtScopeExit &) = delete;

private:
    Then then_;
};

// Connects a signal to an event handler that runs inside the error handler,
// followed by `after` (the window showing its state), whatever the handler did.
template <class Sender, class Signal, class Handler, class After>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, QObject *context, Handler handler,
                                       After after)
{
    return QObject::connect(sender, signal, context,
                            [handler = std::move(handler), after = std::move(after)] {
                                guarded(handler);
                                after();
                            });
}

template <class Sender, class Signal, class Handler>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, QObject *context, Handler handler)
{
    return connectGuarded(sender, signal, context, std::move(handler), [] {});
}

} // namespace velisto
