/*
 * Keeps what the client's request line and head said, and moves the connection's stage to Body
 * once the head has been read.
 */
#include "shop/ConnectionState.h"

namespace velisto::shopserver {

void ConnectionState::requestLineSays(std::string_view received) { head_ = received.substr(0, 5) == "HEAD "; }

void ConnectionState::headRead(std::string method, std::string target, bool head)
{
    method_ = std::move(method);
    target_ = std::move(target);
    head_ = head;
    stage_ = Stage::Body;
}

bool ConnectionState::stillSending() const
{
    // The atomic stage is read once, so both comparisons test the same value.
    const Stage now = stage_;
    return now == Stage::Head || now == Stage::Body;
}

} // namespace velisto::shopserver
