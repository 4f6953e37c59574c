#include "shop/OrderStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace velisto::shopserver {

namespace {
constexpr char kIndexName[] = "orders.tsv";
constexpr char kSetAsideName[] = "orders.tsv.partial";
constexpr char kImageFolder[] = "orders";

QString field(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.remove(QLatin1Char('\r'));
    return t;
}

bool syncFile(QFileDevice &file) { return file.flush() && ::fsync(file.handle()) == 0; }

// A new or renamed name in a folder lasts a crash only once the folder is synced.
bool syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The order number a line starts with, or 0.
int leadingNumber(const QByteArray &line)
{
    bool ok = false;
    const int n = line.left(line.indexOf('\t')).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

std::optional<StoredOrder> orderOfLine(const QByteArray &line)
{
    const QStringList f = QString::fromUtf8(line).trimmed().split(QLatin1Char('\t'));
    if (f.size() < 8)
        return std::nullopt;
    StoredOrder o;
    bool ok = false;
    o.number = f[0].toInt(&ok);
    if (!ok)
        return std::nullopt;
    o.cart = f[1];
    o.material = f[2];
    o.sizeKey = f[3];
    o.price = f[4].toInt();
    o.width = f[5].toInt();
    o.height = f[6].toInt();
    o.received = QDateTime::fromString(f[7], Qt::ISODate);
    return o;
}
} // namespace

OrderStore::OrderStore(const QString &dataDir) : dir_(QDir(dataDir).absolutePath())
{
    ready_ = QDir().mkpath(imageFolder()) && openIndex();
}

QString OrderStore::indexPath() const { return dir_ + QLatin1Char('/') + QLatin1String(kIndexName); }
QString OrderStore::setAsidePath() const { return dir_ + QLatin1Char('/') + QLatin1String(kSetAsideName); }
QString OrderStore::imageFolder() const { return dir_ + QLatin1Char('/') + QLatin1String(kImageFolder); }

QString OrderStore::imagePath(int number) const
{
    return imageFolder() + QLatin1Char('/') + QString::number(number) + QStringLiteral(".png");
}

bool OrderStore::openIndex()
{
    // The highest number among the pictures counts too: a picture whose
    // index line never made it to disk keeps its number taken.
    const QStringList pictures = QDir(imageFolder()).entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const QString &name : pictures) {
        bool ok = false;
        const int n = name.chopped(4).toInt(&ok);
        if (ok && n > 0)
            lastNumber_ = std::max(lastNumber_, n);
    }

    QFile index(indexPath());
    if (!index.exists())
        return true;
    if (!index.open(QIODevice::ReadWrite))
        return false;
    const QByteArray all = index.readAll();
    if (index.error() != QFileDevice::NoError)
        return false;

    // A last line without its line end was cut short: it is moved aside and
    // cut off, so that the next line starts on a line of its own.
    const qsizetype whole = all.lastIndexOf('\n') + 1;
    if (whole < all.size()) {
        const QByteArray half = all.mid(whole);
        lastNumber_ = std::max(lastNumber_, leadingNumber(half));
        QFile aside(setAsidePath());
        if (!aside.open(QIODevice::WriteOnly | QIODevice::Append)
            || aside.write(half + '\n') != half.size() + 1 || !syncFile(aside))
            return false;
        aside.close();
        if (!index.resize(whole) || !syncFile(index) || !syncFolder(dir_))
            return false;
    }

    for (const QByteArray &line : all.left(whole).split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        lastNumber_ = std::max(lastNumber_, leadingNumber(line));
        if (auto o = orderOfLine(line))
            orders_.append(*o);
    }
    return true;
}

bool OrderStore::appendIndexLine(const QByteArray &line)
{
    QFile index(indexPath());
    const bool created = !index.exists();
    if (!index.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const qint64 oldSize = index.size();
    if (index.write(line) == line.size() && syncFile(index) && (!created || syncFolder(dir_)))
        return true;
    // Cut back what part of the line did get written.
    index.resize(oldSize);
    syncFile(index);
    return false;
}

std::optional<StoredOrder> OrderStore::add(const QImage &design, StoredOrder order)
{
    if (!ready_)
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!design.save(&buffer, "PNG"))
        return std::nullopt;

    const std::lock_guard<std::mutex> guard(lock_);
    order.number = lastNumber_ + 1;
    order.received = QDateTime::currentDateTimeUtc();
    order.width = design.width();
    order.height = design.height();

    // The picture first: it replaces its name only once all of it is synced.
    const QString picture = imagePath(order.number);
    QSaveFile file(picture);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !syncFile(file)) {
        file.cancelWriting();
        return std::nullopt;
    }
    if (!file.commit())
        return std::nullopt;
    const auto dropPicture = [&] {
        QFile::remove(picture);
        syncFolder(imageFolder());
    };
    if (!syncFolder(imageFolder())) {
        dropPicture();
        return std::nullopt;
    }

    const QStringList f{QString::number(order.number),
                        field(order.cart),
                        field(order.material),
                        field(order.sizeKey),
                        QString::number(order.price),
                        QString::number(order.width),
                        QString::number(order.height),
                        order.received.toString(Qt::ISODate)};
    if (!appendIndexLine(f.join(QLatin1Char('\t')).toUtf8() + '\n')) {
        // Without its line the order was never taken: its picture goes too.
        dropPicture();
        return std::nullopt;
    }

    lastNumber_ = order.number;
    orders_.append(order);
    return order;
}

QList<StoredOrder> OrderStore::ordersOfCart(const QString &cart) const
{
    const std::lock_guard<std::mutex> guard(lock_);
    QList<StoredOrder> list;
    for (const StoredOrder &o : orders_)
        if (o.cart == cart)
            list.append(o);
    return list;
}

} // namespace velisto::shopserver
