#pragma once
// The shop's stored orders: each design as a PNG under the data folder, and
// one index line per order (number, cart, material, size, price, side, time).
//
// An order counts as stored only once its picture and its whole index line
// are on disk (written, flushed and synced). The index is appended whole or
// not at all; a half last line (a crash during an append) is set aside when
// the store opens, and numbering goes on past the highest number found on
// disk, in the index or among the pictures.
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

namespace velisto::shopserver {

struct StoredOrder {
    int number = 0;
    QString cart;     // the browser's cart cookie
    QString material; // material code
    QString sizeKey;  // order key ("12", "ka21")
    int price = 0;
    int width = 0, height = 0;
    QDateTime received; // UTC
};

class OrderStore {
public:
    // Opens (and creates) the data folder and reads its index.
    explicit OrderStore(const QString &dataDir);

    bool isReady() const { return ready_; }
    QString dataDir() const { return dir_; }

    // Stores the design with the next order number; nothing when the picture
    // or the index line could not be put on disk, and then the store is left
    // as it was. One caller at a time stores; the others wait.
    std::optional<StoredOrder> add(const QImage &design, StoredOrder order);

    QList<StoredOrder> ordersOfCart(const QString &cart) const;
    QString imagePath(int number) const;

    // Where a half index line found at opening is kept.
    QString setAsidePath() const;

private:
    QString indexPath() const;
    QString imageFolder() const;
    bool openIndex();
    bool appendIndexLine(const QByteArray &line);

    QString dir_;
    bool ready_ = false;
    mutable std::mutex lock_;
    QList<StoredOrder> orders_;
    int lastNumber_ = 0;
};

} // namespace velisto::shopserver
