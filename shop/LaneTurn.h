#pragma once
// A whole request on its way through its lane: the quick lane answers on
// the event loop at once; a picture or an order takes a place in its
// lane's bounded queue (a picture past it is refused a second after it
// came, an order at once), and while it waits the connection is watched, so
// that no picture is drawn and no order stored for a client that has gone.
#include "shop/HttpConnection.h"
#include "shop/ShopService.h"

#include <string>

namespace velisto::shopserver {

// `acceptEncoding`: the request's Accept-Encoding, for its answer.
void takeLane(const Connection &c, ShopRequest request, std::string acceptEncoding);

} // namespace velisto::shopserver
