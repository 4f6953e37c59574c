// The shop server's request handling over arbitrary requests, handed to the
// service the server hands every request to (no sockets). The first byte
// picks the address (the round and the square typeface picture, the material
// list, the order form, the cart, or a path of the input's own) and whether
// the method is the one the address takes; the rest holds, separated by zero
// bytes, the query, the body, the Cookie field, the body's content type and
// the own path. A body that holds "formkey=ISSUED" carries, in its place,
// a key from an order fragment of the shop's (so that a form sent again is
// reached too).
//
// Invariant: no crash and no sanitizer report. Every request gets an answer
// with a 2xx or 4xx status (a 5xx would be the shop failing on a request it
// should have refused or served), a refusal carries its reason, a 200 carries
// a body, and a new cart's cookie is a fresh 32-digit id. The order store
// writes only under its data folder: beside it nothing appears, and in it
// only the order index, the order pictures and the form keys' secret. A
// form sent again is answered with its first answer.
#include "fuzz/FuzzSupport.h"

#include "net/ShopProtocol.h"
#include "shop/ShopService.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

using namespace velisto;
using namespace velisto::shopserver;

namespace {

struct Shop {
    QTemporaryDir root;
    std::unique_ptr<ShopService> service;
    int requests = 0;

    QString dataDir() const { return root.filePath(QStringLiteral("data")); }
    ShopService &get()
    {
        // A fresh store now and then keeps the index small.
        if (!service || ++requests % 2000 == 0) {
            service.reset();
            QDir(dataDir()).removeRecursively();
            service = std::make_unique<ShopService>(dataDir());
        }
        return *service;
    }
};

// Every name in a folder, hidden ones too.
QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

bool onlyOrderFiles(const QString &dataDir)
{
    const QStringList top = entriesOf(dataDir);
    for (const QString &name : top)
        if (name != QLatin1String("orders.tsv") && name != QLatin1String("orders")
            && name != QLatin1String("form-secret"))
            return false;
    const QStringList pictures = entriesOf(dataDir + QStringLiteral("/orders"));
    for (const QString &name : pictures) {
        bool ok = false;
        if (!name.endsWith(QLatin1String(".png")) || name.chopped(4).toInt(&ok) <= 0 || !ok)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static test::RecordingPlatform &platform = fuzz::setUp();
    (void)platform;
    static Shop shop;
    if (size < 1)
        return 0;
    static const char *paths[] = {shop::kTypefaceRoundPath, shop::kTypefaceSquarePath, shop::kMaterialPath,
                                  shop::kOrderPath, shop::kCartPath};
    const int route = data[0] % 6;
    const bool otherMethod = (data[0] / 6) & 1;
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).split('\0');

    ShopRequest r;
    r.path = route < 5 ? QByteArray(paths[route]) : parts.value(4);
    const bool post = route == 3;
    r.method = (post != otherMethod) ? "POST" : "GET";
    r.query = parts.value(0);
    r.body = parts.value(1);
    ShopService &service = shop.get();
    const bool keyed = r.body.contains("formkey=ISSUED");
    if (keyed) {
        const QByteArray fragment = service.handle({"GET", shop::kMaterialPath, "size=12", {}, {}, {}}).body;
        const qsizetype at = fragment.indexOf("name=\"formkey\" value=\"") + 23;
        fuzz::check(at >= 23, "a fragment carries its form key");
        r.body.replace("formkey=ISSUED", "formkey=" + fragment.mid(at, 64));
    }
    r.cookie = parts.value(2);
    r.contentType = parts.value(3);

    const ShopReply reply = service.handle(r);
    fuzz::check((reply.status >= 200 && reply.status < 300) || (reply.status >= 400 && reply.status < 500),
                "a 2xx or 4xx status");
    if (reply.status >= 400)
        fuzz::check(reply.body.trimmed().size() > 0, "a refusal carries its reason");
    else
        fuzz::check(!reply.body.isEmpty(), "an answer carries a body");
    for (const auto &[name, value] : reply.headers)
        if (name == "Set-Cookie") {
            const QByteArray prefix = QByteArray(kCartCookie) + '=';
            fuzz::check(value.startsWith(prefix), "the cart cookie");
            fuzz::check(!cartFromCookie(value.left(value.indexOf(';'))).isEmpty(), "a cart id of 32 hex digits");
        }

    if (keyed && reply.status == 200 && r.method == "POST" && route == 3) {
        const ShopReply again = service.handle(r);
        fuzz::check(again.status == 200 && again.body == reply.body, "a form sent again gets its first answer");
    }

    fuzz::check(entriesOf(shop.root.path()) == QStringList{QStringLiteral("data")},
                "nothing written beside the data folder");
    fuzz::check(onlyOrderFiles(shop.dataDir()), "only the index and order pictures in the data folder");
    return 0;
}
