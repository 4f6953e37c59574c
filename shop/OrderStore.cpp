#include "shop/OrderStore.h"

#include "shop/PictureNames.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <system_error>

#include <dirent.h>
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

constexpr OrderNumber kLastNumber = std::numeric_limits<OrderNumber>::max();

QString errnoText(int code) { return QString::fromStdString(std::generic_category().message(code)); }

// Sets the failure (when asked for) to what failed and the system's reason.
bool fail(QString *failure, const QString &what, const QString &why)
{
    if (failure)
        *failure = what + QStringLiteral(": ") + why;
    return false;
}

// The reason of a file's failed operation: the system's error, read right
// after the failure (Qt's own text is at times only "Unknown error").
QString fileError(const QFileDevice &file, int savedErrno)
{
    return savedErrno != 0 ? errnoText(savedErrno) : file.errorString();
}

bool syncFile(QFileDevice &file, QString *failure = nullptr)
{
    errno = 0;
    if (!file.flush())
        return fail(failure, QStringLiteral("cannot write %1").arg(file.fileName()), fileError(file, errno));
    if (::fsync(file.handle()) != 0)
        return fail(failure, QStringLiteral("cannot sync %1").arg(file.fileName()), errnoText(errno));
    return true;
}

// A new or renamed name in a folder lasts a crash only once the folder is synced.
bool syncFolder(const QString &path, QString *failure = nullptr)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(failure, QStringLiteral("cannot open %1").arg(path), errnoText(errno));
    const bool ok = ::fsync(fd) == 0;
    const int code = errno;
    ::close(fd);
    return ok || fail(failure, QStringLiteral("cannot sync %1").arg(path), errnoText(code));
}

// The order number an index line starts with (white space around the line
// is not part of it), 0 when it starts with none.
OrderNumber lineNumber(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    return leadingNumber(std::string_view(t.constData(), std::size_t(t.size()))).value_or(0);
}

// Writes the whole file anew and syncs it.
bool writeSynced(const QString &path, const QByteArray &bytes, QString *failure)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(failure, QStringLiteral("cannot write %1").arg(path), errnoText(errno));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail(failure, QStringLiteral("cannot write %1").arg(path), errnoText(code));
        }
        done += n;
    }
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(failure, QStringLiteral("cannot sync %1").arg(path), errnoText(code));
    }
    if (::close(fd) != 0)
        return fail(failure, QStringLiteral("cannot write %1").arg(path), errnoText(errno));
    return true;
}

std::optional<StoredOrder> orderOfLine(const QByteArray &line)
{
    const QStringList f = QString::fromUtf8(line).trimmed().split(QLatin1Char('\t'));
    if (f.size() < 8)
        return std::nullopt;
    StoredOrder o;
    bool ok = false;
    o.number = f[0].toLongLong(&ok);
    if (!ok || o.number <= 0)
        return std::nullopt;
    o.cart = f[1];
    o.material = f[2];
    o.sizeKey = f[3];
    o.price = f[4].toInt();
    o.width = f[5].toInt();
    o.height = f[6].toInt();
    o.received = QDateTime::fromString(f[7], Qt::ISODate);
    o.formKey = f.value(8);
    return o;
}
} // namespace

OrderStore::OrderStore(const QString &dataDir) : dir_(QDir(dataDir).absolutePath())
{
    std::error_code ec;
    std::filesystem::create_directories(QFile::encodeName(imageFolder()).toStdString(), ec);
    if (ec)
        openError_ = QStringLiteral("cannot create %1: %2").arg(imageFolder(), QString::fromStdString(ec.message()));
    else if (!QFileInfo(imageFolder()).isDir())
        openError_ = QStringLiteral("cannot create %1: %2").arg(imageFolder(), errnoText(ENOTDIR));
    else
        ready_ = openIndex();
}

QString OrderStore::indexPath() const { return dir_ + QLatin1Char('/') + QLatin1String(kIndexName); }
QString OrderStore::setAsidePath() const { return dir_ + QLatin1Char('/') + QLatin1String(kSetAsideName); }
QString OrderStore::imageFolder() const { return dir_ + QLatin1Char('/') + QLatin1String(kImageFolder); }

QString OrderStore::imagePath(OrderNumber number) const
{
    return imageFolder() + QLatin1Char('/') + QString::fromStdString(pictureName(number));
}

bool OrderStore::openIndex()
{
    // The highest number among the pictures counts too: a picture whose
    // index line never made it to disk keeps its number taken. A name
    // counts when it begins with a digit, whatever follows ("12.png",
    // "12x"); it is read as the bytes it is (a name that is no text in the
    // locale counts too). A picture left half written by a crash was never
    // an order: it goes, and its number is free again.
    if (DIR *folder = ::opendir(QFile::encodeName(imageFolder()).constData())) {
        while (const dirent *entry = ::readdir(folder)) {
            const std::string_view name(entry->d_name);
            if (isUnfinishedPicture(name)
                && ::unlinkat(::dirfd(folder), entry->d_name, 0) == 0)
                continue;
            lastNumber_ = std::max(lastNumber_, pictureNumber(name).value_or(0));
        }
        ::closedir(folder);
    } else {
        return fail(&openError_, QStringLiteral("cannot read %1").arg(imageFolder()), errnoText(errno));
    }

    QFile index(indexPath());
    if (!index.exists())
        return true;
    if (!index.open(QIODevice::ReadWrite))
        return fail(&openError_, QStringLiteral("cannot open %1").arg(indexPath()), index.errorString());
    const QByteArray all = index.readAll();
    if (index.error() != QFileDevice::NoError)
        return fail(&openError_, QStringLiteral("cannot read %1").arg(indexPath()), index.errorString());

    // A last line without its line end was cut short: it is moved aside and
    // cut off, so that the next line starts on a line of its own.
    const qsizetype whole = all.lastIndexOf('\n') + 1;
    if (whole < all.size()) {
        const QByteArray half = all.mid(whole);
        lastNumber_ = std::max(lastNumber_, lineNumber(half));
        QFile aside(setAsidePath());
        if (!aside.open(QIODevice::WriteOnly | QIODevice::Append) || aside.write(half + '\n') != half.size() + 1)
            return fail(&openError_, QStringLiteral("cannot write %1").arg(setAsidePath()), aside.errorString());
        if (!syncFile(aside, &openError_))
            return false;
        aside.close();
        if (!index.resize(whole))
            return fail(&openError_, QStringLiteral("cannot cut %1").arg(indexPath()), index.errorString());
        if (!syncFile(index, &openError_) || !syncFolder(dir_, &openError_))
            return false;
    }

    for (const QByteArray &line : all.left(whole).split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        lastNumber_ = std::max(lastNumber_, lineNumber(line));
        if (auto o = orderOfLine(line))
            remember(*o);
    }
    return true;
}

bool OrderStore::appendIndexLine(const QByteArray &line, QString *failure)
{
    QFile index(indexPath());
    const bool created = !index.exists();
    if (!index.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(failure, QStringLiteral("cannot open %1").arg(indexPath()), index.errorString());
    const qint64 oldSize = index.size();
    errno = 0;
    const qint64 written = index.write(line);
    const int code = errno;
    bool ok = written == line.size();
    if (!ok)
        fail(failure, QStringLiteral("cannot write %1").arg(indexPath()),
             code != 0 || written < 0 ? fileError(index, code)
                                      : QStringLiteral("%1 of %2 bytes written").arg(written).arg(line.size()));
    ok = ok && syncFile(index, failure) && (!created || syncFolder(dir_, failure));
    if (ok)
        return true;
    // Cut back what part of the line did get written.
    index.resize(oldSize);
    syncFile(index);
    return false;
}

std::optional<StoredOrder> OrderStore::add(const QImage &design, StoredOrder order, QString *failure,
                                           bool *repeated)
{
    if (repeated)
        *repeated = false;
    if (!ready_) {
        fail(failure, QStringLiteral("the data folder is not in use"), openError_);
        return std::nullopt;
    }
    const std::lock_guard<std::mutex> guard(writer_);
    // A form sent again is the order it was the first time; two of them at
    // once meet here, one after the other.
    if (auto earlier = orderWithKey(order.formKey)) {
        if (repeated)
            *repeated = true;
        return earlier;
    }
    if (lastNumber_ == kLastNumber) {
        fail(failure, QStringLiteral("no order number is left"),
             QStringLiteral("the last number %1 has been issued").arg(kLastNumber));
        return std::nullopt;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!design.save(&buffer, "PNG")) {
        fail(failure, QStringLiteral("cannot encode the picture"), QStringLiteral("PNG writer failed"));
        return std::nullopt;
    }
    order.number = lastNumber_ + 1;
    order.received = QDateTime::currentDateTimeUtc();
    order.width = design.width();
    order.height = design.height();

    // The picture first, under a name of its own until all of it is synced;
    // then it is renamed into place.
    const QString picture = imagePath(order.number);
    const QString unfinished = imageFolder() + QLatin1Char('/') + QString::fromStdString(unfinishedPictureName(order.number));
    if (!writeSynced(unfinished, png, failure)) {
        QFile::remove(unfinished);
        return std::nullopt;
    }
    if (::rename(QFile::encodeName(unfinished).constData(), QFile::encodeName(picture).constData()) != 0) {
        fail(failure, QStringLiteral("cannot put %1 in place").arg(picture), errnoText(errno));
        QFile::remove(unfinished);
        return std::nullopt;
    }
    const auto dropPicture = [&] {
        QFile::remove(picture);
        syncFolder(imageFolder());
    };
    if (!syncFolder(imageFolder(), failure)) {
        dropPicture();
        return std::nullopt;
    }

    QStringList f{QString::number(order.number),
                  field(order.cart),
                  field(order.material),
                  field(order.sizeKey),
                  QString::number(order.price),
                  QString::number(order.width),
                  QString::number(order.height),
                  order.received.toString(Qt::ISODate)};
    if (!order.formKey.isEmpty())
        f.append(field(order.formKey));
    if (!appendIndexLine(f.join(QLatin1Char('\t')).toUtf8() + '\n', failure)) {
        // Without its line the order was never taken: its picture goes too.
        dropPicture();
        return std::nullopt;
    }

    lastNumber_ = order.number;
    const std::lock_guard<std::mutex> listGuard(list_);
    remember(order);
    return order;
}

std::optional<StoredOrder> OrderStore::orderWithKey(const QString &formKey) const
{
    if (formKey.isEmpty())
        return std::nullopt;
    const std::lock_guard<std::mutex> guard(list_);
    const auto at = keys_.constFind(formKey);
    if (at == keys_.constEnd())
        return std::nullopt;
    return orders_[*at];
}

void OrderStore::remember(const StoredOrder &order)
{
    if (!order.formKey.isEmpty() && !keys_.contains(order.formKey))
        keys_.insert(order.formKey, orders_.size());
    orders_.append(order);
}

QList<StoredOrder> OrderStore::ordersOfCart(const QString &cart) const
{
    const std::lock_guard<std::mutex> guard(list_);
    QList<StoredOrder> list;
    for (const StoredOrder &o : orders_)
        if (o.cart == cart)
            list.append(o);
    return list;
}

} // namespace velisto::shopserver
