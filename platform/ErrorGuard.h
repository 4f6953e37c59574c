#pragma once
// The application's error handler: every event handler runs inside it. An
// error raised in the handler shows its text in the message box, the rest of
// the handler does not run, and the program keeps running.
#include <functional>

namespace velisto {

// Runs `handler`; returns false when it raised (after the message was shown).
bool guarded(const std::function<void()> &handler);

} // namespace velisto
