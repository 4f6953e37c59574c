/*
 * Keeps the material window's entries, starting from the built-in list, and appends the shop's
 * list, fetched through a client that is made on first use.
 */
#include "ordering/MaterialList.h"

#include "ordering/ShopPages.h"
#include "ordering/ShopText.h"
#include "platform/Platform.h"

namespace velisto::ordering {

MaterialLister::MaterialLister() { reset(); }
MaterialLister::~MaterialLister() = default;

void MaterialLister::reset() { entries = builtInMaterials(); }

net::BlockingHttpClient &MaterialLister::client()
{
    // The client is created once and reused, so its cookies last for the run.
    if (!client_)
        client_ = std::make_unique<net::BlockingHttpClient>();
    return *client_;
}

void MaterialLister::fetch(const QString &host)
{
    const QStringList lines = fetchShopLines(client(), materialListUrl(host));
    // The memo is stored before the empty check, so an empty answer also leaves an empty memo.
    memo = lines;
    if (lines.isEmpty())
        throw VelistoError(QStringLiteral("ショップから印材リストが届きませんでした (応答が空です)"));
    // Only the first line is parsed, and its entries go behind the existing ones, so earlier
    // indices keep their meaning.
    entries += parseMaterialRecords(lines.first());
}

} // namespace velisto::ordering
