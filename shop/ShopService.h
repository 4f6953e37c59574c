#pragma once
// Everything the shop answers, independent of the HTTP library: a request
// (method, path, raw query, a few header fields, body) in, a reply out.
#include "shop/MaterialCatalogue.h"
#include "shop/OrderStore.h"
#include "shop/TypefaceRenderer.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace velisto::shopserver {

struct ShopRequest {
    QByteArray method;      // "GET", "POST", ...
    QByteArray path;        // without the leading "/", still percent-encoded
    QByteArray query;       // the raw query string, without "?"
    QByteArray contentType; // of the body
    QByteArray cookie;      // the Cookie header field
    QByteArray body;
};

struct ShopReply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // further header fields
};

// The cookie that names a browser's cart.
inline constexpr char kCartCookie[] = "velisto_cart";

// Parses the typeface request's query: keys "sei", "mei", "muki", "syotai",
// "size" (a missing key counts as empty).
TypefaceOrder typefaceOrderFromQuery(const QByteArray &query, bool square, bool *sizeOk);

// The cart id in a Cookie header field; empty when there is none or it is malformed.
QString cartFromCookie(const QByteArray &cookieHeader);

// The server's lanes: the pictures that need the fonts, the orders and carts
// that read or write the order store, and the rest, which need neither.
enum class ShopLane { Quick, Typeface, Store };
ShopLane laneOf(const ShopRequest &request);

// handle() may run for requests of different lanes at the same time; within
// the store lane the order store takes one writer at a time.
class ShopService {
public:
    explicit ShopService(const QString &dataDir);

    ShopReply handle(const ShopRequest &request);

    const MaterialCatalogue &catalogue() const { return catalogue_; }
    OrderStore &orders() { return orders_; }

private:
    ShopReply typefaceImage(const ShopRequest &r, bool square);
    ShopReply materials(const ShopRequest &r);
    ShopReply submitOrder(const ShopRequest &r);
    ShopReply cart(const ShopRequest &r);

    MaterialCatalogue catalogue_;
    OrderStore orders_;
};

} // namespace velisto::shopserver
