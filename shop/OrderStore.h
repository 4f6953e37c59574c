#pragma once
// The shop's stored orders: each design as a PNG under the data folder, and
// one index line per order (number, cart, material, size, price, side, time,
// and the key of the form it came with, when it came with one).
//
// An order counts as stored only once its picture and its whole index line
// are on disk (written, flushed and synced). The index is appended whole or
// not at all; a half last line (a crash during an append) is set aside when
// the store opens, and numbering goes on past the highest number found on
// disk, in the index or among the pictures. Numbers are 64-bit and never
// wrap: past the last one the store refuses orders. A form's key is stored
// with its order: the same form sent again finds the order it made.
#include "shop/PictureNames.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

namespace velisto::shopserver {

struct StoredOrder {
    OrderNumber number = 0;
    QString cart;     // the browser's cart cookie
    QString material; // material code
    QString sizeKey;  // order key ("12", "ka21")
    int price = 0;
    int width = 0, height = 0;
    QDateTime received; // UTC
    QString formKey;    // the key of the form it came with; empty for none
};

class OrderStore {
public:
    // Opens (and creates) the data folder and reads its index.
    explicit OrderStore(const QString &dataDir);

    bool isReady() const { return ready_; }
    // Why the store is not ready (the system's error), empty when it is.
    QString openError() const { return openError_; }
    QString dataDir() const { return dir_; }

    // Stores the design with the next order number; nothing when the picture
    // or the index line could not be put on disk, and then the store is left
    // as it was and `failure` (when given) says why. An order whose form key
    // is stored already is not stored again: the earlier order is returned
    // and `repeated` (when given) set. One caller at a time stores; the
    // others wait. Readers of the orders never wait for a store.
    std::optional<StoredOrder> add(const QImage &design, StoredOrder order, QString *failure = nullptr,
                                   bool *repeated = nullptr);

    // The order stored with the form key, if one was.
    std::optional<StoredOrder> orderWithKey(const QString &formKey) const;

    // The orders of a cart, oldest first.
    QList<StoredOrder> ordersOfCart(const QString &cart) const;
    QString imagePath(OrderNumber number) const;

    // Where a half index line found at opening is kept.
    QString setAsidePath() const;

private:
    QString indexPath() const;
    QString imageFolder() const;
    bool openIndex();
    bool appendIndexLine(const QByteArray &line, QString *failure);
    void remember(const StoredOrder &order); // under list_

    QString dir_;
    bool ready_ = false;
    QString openError_;
    std::mutex writer_;             // one store at a time; held through the disk writes
    mutable std::mutex list_;       // the orders read back, held only to copy or append
    QList<StoredOrder> orders_;     // under list_
    QHash<QString, qsizetype> keys_; // under list_: form key to its order in orders_
    OrderNumber lastNumber_ = 0;    // under writer_
};

} // namespace velisto::shopserver
