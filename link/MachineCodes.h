#pragma once
// What the machine's error and alarm replies mean (GRBL 1.1's codes), in
// the user's words, and what to do next.
#include <QString>

namespace velisto::link {

// The meaning of "error:N" or "ALARM:N" and the next step, for the line it
// answered; "" for any other reply.
QString replyMeaning(const QString &reply, const QString &line);

} // namespace velisto::link
