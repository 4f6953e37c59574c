#pragma once
// Everything the shop answers, independent of the HTTP library: a request
// (method, path, raw query, a few header fields, body) in, a reply out.
#include "shop/FormKeys.h"
#include "shop/Impressions.h"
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
    QString cause; // why a request failed (the system's error), for the log only
};

// The newest orders a cart page shows, each with its impression picture:
// the page stays small however many orders the cart holds.
constexpr int kCartPageOrders = 50;

// The cookie that names a browser's cart.
inline constexpr char kCartCookie[] = "velisto_cart";

// Parses the typeface request's query: keys "sei", "mei", "muki", "syotai",
// "size" (a missing key counts as empty).
TypefaceOrder typefaceOrderFromQuery(const QByteArray &query, bool square, bool *sizeOk);

// The cart id in a Cookie header field; empty when there is none or it is malformed.
QString cartFromCookie(const QByteArray &cookieHeader);

// The server's lanes: the pictures that need the fonts, the orders that
// write the order store, the cart pages that read it (and never wait for a
// write), and the rest, which need neither.
enum class ShopLane { Quick, Typeface, Store, Cart };
ShopLane laneOf(const ShopRequest &request);

// handle() may run for requests of different lanes at the same time; within
// the store lane the order store takes one writer at a time. A HEAD request
// is answered as its GET (the HTTP side sends the head alone).
class ShopService {
public:
    explicit ShopService(const QString &dataDir);

    // Whether the data folder is in use (the order store and the form keys'
    // secret); when not, why.
    bool isReady() const { return orders_.isReady() && formKeys_.isReady(); }
    QString openError() const { return orders_.isReady() ? formKeys_.openError() : orders_.openError(); }

    ShopReply handle(const ShopRequest &request);

    const MaterialCatalogue &catalogue() const { return catalogue_; }
    OrderStore &orders() { return orders_; }

private:
    ShopReply typefaceImage(const ShopRequest &r, bool square);
    ShopReply materials(const ShopRequest &r);
    ShopReply submitOrder(const ShopRequest &r);
    ShopReply confirmation(const StoredOrder &order, bool requestHasCart) const;
    QString materialName(const StoredOrder &order) const;
    ShopReply cart(const ShopRequest &r);

    MaterialCatalogue catalogue_;
    OrderStore orders_; // makes the data folder: before the keys' secret
    FormKeys formKeys_;
    ImpressionCache impressions_;
};

} // namespace velisto::shopserver
