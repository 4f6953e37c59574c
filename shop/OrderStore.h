#pragma once
// The shop's stored orders: each design as a PNG under the data folder, and
// one index line per order (number, cart, material, size, price, side, time).
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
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

    // Stores the design with the next order number; nothing when the folder
    // cannot be written.
    std::optional<StoredOrder> add(const QImage &design, StoredOrder order);

    QList<StoredOrder> ordersOfCart(const QString &cart) const;
    QString imagePath(int number) const;

private:
    QString indexPath() const;
    QString dir_;
    bool ready_ = false;
    QList<StoredOrder> orders_;
    int lastNumber_ = 0;
};

} // namespace velisto::shopserver
