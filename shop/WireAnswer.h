#pragma once
// The shop's answers as they go on the wire (Beast messages): compressed
// for a client that takes it, one per connection, the head alone for HEAD;
// and the reading of a request's transfer codings.
#include "shop/ShopService.h"

#include <boost/beast/http.hpp>

#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velisto::shopserver {

namespace http = boost::beast::http;

// An answer as it goes on the wire, with the shop's own body size for the log.
struct WireReply {
    http::response<http::string_body> response;
    qint64 shopBodySize = 0;
    QString cause; // of a failure, for the log
};

// The answer for the wire: text compressed (brotli or gzip) when the
// Accept-Encoding takes it, Connection: close, and for a HEAD (`headOnly`)
// the head its GET would have, body left out.
std::shared_ptr<WireReply> wireReply(ShopReply reply, std::string_view acceptEncoding, bool headOnly = false);

// A short plain-text answer.
ShopReply plainText(int status, const char *text);

// The transfer codings of a request (all its Transfer-Encoding fields),
// lower case, in order.
std::vector<std::string> transferCodings(const http::fields &fields);

} // namespace velisto::shopserver
