#include "shop/OrderStore.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace velisto::shopserver {

namespace {
constexpr char kIndexName[] = "orders.tsv";
constexpr char kImageFolder[] = "orders";

QString field(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.remove(QLatin1Char('\r'));
    return t;
}
} // namespace

OrderStore::OrderStore(const QString &dataDir) : dir_(QDir(dataDir).absolutePath())
{
    ready_ = QDir().mkpath(dir_ + QLatin1Char('/') + QLatin1String(kImageFolder));
    QFile index(indexPath());
    if (!index.open(QIODevice::ReadOnly))
        return;
    while (!index.atEnd()) {
        const QStringList f = QString::fromUtf8(index.readLine()).trimmed().split(QLatin1Char('\t'));
        if (f.size() < 8)
            continue;
        StoredOrder o;
        bool ok = false;
        o.number = f[0].toInt(&ok);
        if (!ok)
            continue;
        o.cart = f[1];
        o.material = f[2];
        o.sizeKey = f[3];
        o.price = f[4].toInt();
        o.width = f[5].toInt();
        o.height = f[6].toInt();
        o.received = QDateTime::fromString(f[7], Qt::ISODate);
        orders_.append(o);
        lastNumber_ = std::max(lastNumber_, o.number);
    }
}

QString OrderStore::indexPath() const { return dir_ + QLatin1Char('/') + QLatin1String(kIndexName); }

QString OrderStore::imagePath(int number) const
{
    return dir_ + QLatin1Char('/') + QLatin1String(kImageFolder) + QLatin1Char('/')
        + QString::number(number) + QStringLiteral(".png");
}

std::optional<StoredOrder> OrderStore::add(const QImage &design, StoredOrder order)
{
    if (!ready_)
        return std::nullopt;
    order.number = lastNumber_ + 1;
    order.received = QDateTime::currentDateTimeUtc();
    order.width = design.width();
    order.height = design.height();

    QSaveFile png(imagePath(order.number));
    if (!png.open(QIODevice::WriteOnly) || !design.save(&png, "PNG") || !png.commit())
        return std::nullopt;

    QFile index(indexPath());
    if (!index.open(QIODevice::WriteOnly | QIODevice::Append))
        return std::nullopt;
    const QStringList f{QString::number(order.number),
                        field(order.cart),
                        field(order.material),
                        field(order.sizeKey),
                        QString::number(order.price),
                        QString::number(order.width),
                        QString::number(order.height),
                        order.received.toString(Qt::ISODate)};
    const QByteArray line = f.join(QLatin1Char('\t')).toUtf8() + '\n';
    if (index.write(line) != line.size())
        return std::nullopt;
    index.close();

    lastNumber_ = order.number;
    orders_.append(order);
    return order;
}

QList<StoredOrder> OrderStore::ordersOfCart(const QString &cart) const
{
    QList<StoredOrder> list;
    for (const StoredOrder &o : orders_)
        if (o.cart == cart)
            list.append(o);
    return list;
}

} // namespace velisto::shopserver
