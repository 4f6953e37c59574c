#pragma once
// Reads a connection's request within the whole-request deadline from its
// accept: the head's lines looked at as they come (HeadLines), the head
// parsed within its bounds and checked (its fields, Host, the framing of
// its body), the body held within the server's budget of bodies and read
// within its bound; then the request goes to its lane. A request refused on
// the way is answered so, and one cut off by the deadline is logged as 408.
#include "shop/HttpConnection.h"

namespace velisto::shopserver {

// Begins reading the request of a connection just accepted.
void readRequest(Connection c);

} // namespace velisto::shopserver
