// velisto-shop's order store as a real process sees it: writes that fail
// half way (a file-size limit on the server, a full tmpfs), and a store left
// with a half last line by a crash.
#include "net/BlockingHttpClient.h"
#include "net/ShopAddress.h"
#include "tests/shop/ShopChecks.h"
#include "tests/support/LocalShop.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/mount.h>
#include <sys/resource.h>

using namespace velisto::net;

namespace {

using velisto::test::writeFile;

const QString kCart = QStringLiteral("0123456789abcdef0123456789abcdef");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList pictures(const QString &dataDir)
{
    QStringList names = QDir(dataDir + QStringLiteral("/orders")).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// An index line as the store writes it.
QByteArray indexLine(int number)
{
    return QByteArray::number(number) + '\t' + kCart.toLatin1() + "\taka\tka24\t5800\t520\t520\t2026-01-05T10:00:00Z\n";
}

struct Posted {
    int status = 0;
    int number = 0; // the confirmed order number, 0 without one
    QByteArray body;
};

Posted postOrder(const QString &host)
{
    BlockingHttpClient client;
    const HttpResult r = client.post(QUrl(shopUrl(host, QStringLiteral("upload/strtoimg2.php"))),
                                     "application/x-www-form-urlencoded",
                                     velisto::test::squareOrderForm(velisto::test::composedSquare()), {});
    Posted p{r.status, 0, r.body};
    const auto m = QRegularExpression(QStringLiteral("注文番号: (\\d+)")).match(QString::fromUtf8(r.body));
    if (r.isSuccess() && m.hasMatch())
        p.number = m.captured(1).toInt();
    return p;
}

void setFileSizeLimit(qint64 pid, rlim_t bytes)
{
    const rlimit limit{bytes, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_FSIZE, &limit, nullptr), 0);
}

// The store's folder on a small tmpfs of its own, unmounted at the end.
struct SmallDisk {
    QTemporaryDir mountPoint;
    bool mounted = false;
    SmallDisk()
    {
        mounted = ::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(QFile::encodeName(mountPoint.path()).constData(), MNT_DETACH);
    }
    // Fills what space is left; returns false when the disk never filled.
    bool fill() const
    {
        QFile filler(mountPoint.filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        for (int i = 0; i < 1024; ++i) // far past 256 KB: the loop ends by itself
            if (filler.write(block) != block.size())
                return true;
        return false;
    }
    void release() const { QFile::remove(mountPoint.filePath(QStringLiteral("filler"))); }
};

// A store whose disk refuses a write while an order comes in: the order is
// refused, the index and the pictures stay as they were, and once the disk
// takes writes again the next order gets the next number and a line of its
// own. A restart then numbers past it. seededOrders index lines are there
// before the server starts; refuse makes the disk refuse the next write.
void expectRefusedThenNextNumber(const QString &dataDir, int seededOrders,
                                 const std::function<void(velisto::test::LocalShop &)> &refuse,
                                 const std::function<void(velisto::test::LocalShop &)> &release)
{
    QByteArray seeded;
    for (int n = 1; n <= seededOrders; ++n)
        seeded += indexLine(n);
    if (!seeded.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(dataDir));
        writeFile(dataDir + QStringLiteral("/orders.tsv"), seeded);
    }

    auto shop = std::make_unique<velisto::test::LocalShop>();
    ASSERT_TRUE(shop->start(dataDir)) << shop->log.constData();
    const Posted first = postOrder(shop->host);
    ASSERT_EQ(first.number, seededOrders + 1) << first.body.constData();

    const QByteArray indexBefore = readAll(dataDir + QStringLiteral("/orders.tsv"));
    const QStringList picturesBefore = pictures(dataDir);
    refuse(*shop);
    const Posted refused = postOrder(shop->host);
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.number, 0);
    EXPECT_TRUE(refused.body.contains("could not be stored")) << refused.body.constData();
    const QByteArray indexRefused = readAll(dataDir + QStringLiteral("/orders.tsv"));
    EXPECT_TRUE(indexRefused == indexBefore) << indexRefused.size() << " bytes, were " << indexBefore.size()
                                             << ": " << indexRefused.mid(indexBefore.size() - 80).constData();
    EXPECT_EQ(pictures(dataDir).join(QLatin1Char(' ')).toStdString(),
              picturesBefore.join(QLatin1Char(' ')).toStdString());

    release(*shop);
    const Posted next = postOrder(shop->host);
    ASSERT_EQ(next.number, first.number + 1) << next.body.constData();
    const QByteArray indexAfter = readAll(dataDir + QStringLiteral("/orders.tsv"));
    ASSERT_TRUE(indexAfter.startsWith(indexBefore));
    const QByteArray added = indexAfter.mid(indexBefore.size());
    EXPECT_EQ(added.count('\n'), 1) << added.constData();
    EXPECT_TRUE(added.startsWith(QByteArray::number(next.number) + '\t')) << added.constData();
    EXPECT_TRUE(added.endsWith('\n'));
    EXPECT_TRUE(QFile::exists(dataDir + QStringLiteral("/orders/%1.png").arg(next.number)));

    // After a restart the numbers go on; none is issued again.
    shop.reset();
    shop = std::make_unique<velisto::test::LocalShop>();
    ASSERT_TRUE(shop->start(dataDir)) << shop->log.constData();
    EXPECT_EQ(postOrder(shop->host).number, next.number + 1);
}

// A file-size limit on the server ten bytes past the index: the picture (far
// smaller than an index of a few thousand orders) goes through, the index
// line is cut short by the system.
TEST(ShopOrdersOnDisk, IndexLineCutShortLeavesTheStoreAsItWas)
{
    QTemporaryDir root;
    const QString dataDir = root.filePath(QStringLiteral("data"));
    expectRefusedThenNextNumber(
        dataDir, 3000,
        [&](velisto::test::LocalShop &shop) {
            setFileSizeLimit(shop.process.processId(),
                             rlim_t(QFileInfo(dataDir + QStringLiteral("/orders.tsv")).size() + 10));
        },
        [](velisto::test::LocalShop &shop) { setFileSizeLimit(shop.process.processId(), RLIM_INFINITY); });
}

// The store on a tmpfs of its own, filled up: no room for the picture.
TEST(ShopOrdersOnDisk, FullDiskLeavesTheStoreAsItWas)
{
    SmallDisk disk;
    if (!disk.mounted)
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    expectRefusedThenNextNumber(
        disk.mountPoint.filePath(QStringLiteral("data")), 0,
        [&](velisto::test::LocalShop &) { ASSERT_TRUE(disk.fill()); }, [&](velisto::test::LocalShop &) { disk.release(); });
}

// A crash half way through an index line leaves it without its line end. At
// the next start that half line is set aside, the next order's line starts
// on a line of its own, and its number lies past every number on disk: in
// the index, in the half line and among the pictures.
TEST(ShopOrdersOnDisk, HalfLastLineIsSetAsideAndNumberedPast)
{
    struct Case {
        const char *name;
        QByteArray index;
        QList<int> pictures;
        int expectedNumber;
        QByteArray halfLine; // what is set aside
    };
    const Case cases[] = {
        {"half line of an order whose picture is there", indexLine(1) + "2\t5f81", {1, 2}, 3, "2\t5f81"},
        {"half line past the pictures", indexLine(1) + indexLine(2) + "7\t" + kCart.toLatin1().left(9), {1, 2}, 8,
         "7\t" + kCart.toLatin1().left(9)},
        {"a picture past the index, whole lines only", indexLine(1), {1, 5}, 6, {}},
        {"nothing but a half line", "4\t01", {}, 5, "4\t01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString dataDir = velisto::test::seedDataFolder(root, c.index);
        if (HasFailure())
            return;
        for (int n : c.pictures)
            ASSERT_TRUE(velisto::test::composedSquare().save(dataDir + QStringLiteral("/orders/%1.png").arg(n)));

        velisto::test::LocalShop shop;
        ASSERT_TRUE(shop.start(dataDir)) << shop.log.constData();
        const Posted posted = postOrder(shop.host);
        EXPECT_EQ(posted.number, c.expectedNumber) << posted.body.constData();

        const QByteArray wholeLines = c.index.left(c.index.lastIndexOf('\n') + 1);
        const QByteArray index = readAll(dataDir + QStringLiteral("/orders.tsv"));
        ASSERT_TRUE(index.startsWith(wholeLines)) << index.constData();
        const QByteArray added = index.mid(wholeLines.size());
        EXPECT_TRUE(added.startsWith(QByteArray::number(c.expectedNumber) + '\t')) << added.constData();
        EXPECT_EQ(added.count('\n'), 1);
        EXPECT_TRUE(added.endsWith('\n'));
        const QByteArray aside = readAll(dataDir + QStringLiteral("/orders.tsv.partial"));
        EXPECT_EQ(aside, c.halfLine.isEmpty() ? QByteArray() : c.halfLine + '\n');
        // The orders of whole lines are still in their cart.
        if (wholeLines.contains(kCart.toLatin1())) {
            BlockingHttpClient client;
            RequestPolicy policy;
            policy.headers.append({"Cookie", "velisto_cart=" + kCart.toLatin1()});
            const HttpResult cart = client.get(QUrl(shopUrl(shop.host, QStringLiteral("acart/setcook.cgi"))), policy);
            EXPECT_TRUE(cart.body.contains("<td>1</td>")) << cart.body.constData();
        }
    }
}

} // namespace
