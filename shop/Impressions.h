#pragma once
// Small pictures of the impressions of stored orders, as the carved seals
// will print them (red on white), for the cart page to carry inside itself.
#include "shop/OrderStore.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>

#include <mutex>

namespace velisto::shopserver {

// Width (and height) of an impression picture on the cart page, in pixels.
constexpr int kImpressionSide = 100;

// The impression of a design picture in the design colour code, red on white,
// scaled to `side` and written as a PNG with a small palette; empty when the
// picture is no design (null, or larger than the planes).
QByteArray impressionPng(const QImage &design, int side = kImpressionSide);

// The impression pictures of the last orders asked for, read from the store's
// order pictures; an order's picture never changes once stored.
class ImpressionCache {
public:
    explicit ImpressionCache(qsizetype capacity = 4096) : capacity_(capacity) {}

    // The impression of the stored order, empty when its picture cannot be read.
    QByteArray impressionOf(const OrderStore &store, OrderNumber number);

private:
    std::mutex lock_;
    qsizetype capacity_;
    QHash<OrderNumber, QByteArray> pictures_;
    QList<OrderNumber> arrival_; // oldest first: the first to go when full
};

} // namespace velisto::shopserver
