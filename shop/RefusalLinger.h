#pragma once
// After a refusal sent before the request was read whole, what the client
// still sends is read and dropped for a while (at most so many bytes), so
// that it sees the refusal rather than a reset connection.
#include "shop/HttpConnection.h"

namespace velisto::shopserver {

// Ends the sending side, then drains until the client ends, the linger's
// time or bytes are used up, or a read fails; then the connection closes.
void lingerAfterRefusal(const Connection &c);

} // namespace velisto::shopserver
