// The order store opening a data folder of arbitrary contents: the index
// "orders.tsv" (whole lines, a half last line, numbers of any size) and the
// names in the picture folder. The first part of the input (up to a zero
// byte) is the index; each further part, one name in the picture folder
// (names with "/" and the names "." and ".." are left out).
//
// Invariant: no crash and no sanitizer report. An opened store numbers its
// next order past every number in the index, in a half line and at the
// head of a picture name (a number past the largest counts as the largest;
// a name counts as PictureNames.h says, only when it begins with a digit),
// and refuses the order, saying why, only when that is the largest number;
// it removes the pictures left half written ("N.png.tmp...") and never
// changes another picture, and the index keeps its whole lines and gains one
// whole line for a stored order. A store that cannot open says why.
#include "fuzz/FuzzSupport.h"

#include "shop/OrderStore.h"
#include "shop/PictureNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using namespace velisto;
using namespace velisto::shopserver;

namespace {

constexpr qint64 kLargest = std::numeric_limits<qint64>::max();

// The number an index line begins with (white space before it skipped),
// the largest when its digits name a larger one, 0 without digits.
qint64 numberAtHead(const std::string &text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    unsigned __int128 n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + unsigned(text[i] - '0');
        if (n > static_cast<unsigned __int128>(kLargest))
            return kLargest;
    }
    return qint64(n);
}

std::string readAll(const std::string &path)
{
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, std::size_t(n));
    ::close(fd);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static test::RecordingPlatform &platform = fuzz::setUp();
    (void)platform;
    const std::string input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        const std::size_t zero = input.find('\0', at);
        parts.push_back(input.substr(at, zero == std::string::npos ? std::string::npos : zero - at));
        if (zero == std::string::npos)
            break;
        at = zero + 1;
    }

    QTemporaryDir root;
    const QString dataDir = root.filePath(QStringLiteral("data"));
    const QString pictureDir = dataDir + QStringLiteral("/orders");
    const std::string indexFile = QFile::encodeName(dataDir).toStdString() + "/orders.tsv";
    const std::string pictureFolder = QFile::encodeName(pictureDir).toStdString();
    fuzz::check(QDir().mkpath(pictureDir), "the folder is made");
    {
        QFile index(dataDir + QStringLiteral("/orders.tsv"));
        fuzz::check(index.open(QIODevice::WriteOnly) && index.write(parts[0].data(), qint64(parts[0].size())) == qint64(parts[0].size()),
                    "the index is written");
    }
    qint64 floor = 0;
    for (std::size_t at = 0; at <= parts[0].size();) {
        const std::size_t end = parts[0].find('\n', at);
        floor = std::max(floor, numberAtHead(parts[0].substr(at, end == std::string::npos ? std::string::npos : end - at)));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    std::map<std::string, std::string> pictures; // name: contents
    for (std::size_t i = 1; i < parts.size() && i <= 16; ++i) {
        const std::string &name = parts[i];
        if (name.empty() || name.size() > 200 || name.find('/') != std::string::npos || name == "." || name == "..")
            continue;
        const std::string path = pictureFolder + '/' + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        const std::string contents = "picture " + std::to_string(i);
        fuzz::check(::write(fd, contents.data(), contents.size()) == ssize_t(contents.size()), "a picture is written");
        ::close(fd);
        pictures[name] = contents;
        if (!isUnfinishedPicture(name))
            floor = std::max(floor, pictureNumber(name).value_or(0));
    }

    OrderStore store(dataDir);
    if (!store.isReady()) {
        fuzz::check(!store.openError().isEmpty(), "a store that cannot open says why");
        return 0;
    }
    const std::string before = readAll(indexFile);
    fuzz::check(parts[0].compare(0, before.size(), before) == 0 && (before.empty() || before.back() == '\n'),
                "the index keeps its whole lines, a half line cut off");

    QImage design(12, 12, QImage::Format_RGBA8888);
    design.fill(Qt::black);
    StoredOrder order;
    order.cart = QStringLiteral("0123456789abcdef0123456789abcdef");
    order.material = QStringLiteral("aka");
    order.sizeKey = QStringLiteral("12");
    QString failure;
    const auto stored = store.add(design, order, &failure);
    if (floor == kLargest) {
        fuzz::check(!stored && !failure.isEmpty(), "past the largest number the order is refused, saying why");
    } else {
        fuzz::check(stored.has_value(), "an order is stored while numbers are left");
        fuzz::check(stored->number > floor, "the number lies past every number on disk");
        const std::string after = readAll(indexFile);
        fuzz::check(after.compare(0, before.size(), before) == 0, "the index keeps its lines");
        const std::string added = after.substr(before.size());
        fuzz::check(added == std::to_string(stored->number) + added.substr(std::to_string(stored->number).size())
                        && added.back() == '\n' && added.find('\n') == added.size() - 1,
                    "one whole line for the order");
        fuzz::check(store.ordersOfCart(order.cart).size() >= 1, "the order is in its cart");
    }
    for (const auto &[name, contents] : pictures) {
        if (isUnfinishedPicture(name))
            fuzz::check(::access((pictureFolder + '/' + name).c_str(), F_OK) != 0,
                        "a picture left half written is removed");
        else
            fuzz::check(readAll(pictureFolder + '/' + name) == contents, "an existing picture is never changed");
    }
    return 0;
}
