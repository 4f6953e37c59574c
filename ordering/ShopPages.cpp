/*
 * Builds the QUrls of the shop's material list, a material's explanation page and the cart page
 * from the shop host.
 */
#include "ordering/ShopPages.h"

#include "net/ShopAddress.h"
#include "net/ShopProtocol.h"
#include "net/UrlEncoding.h"

namespace velisto::ordering {

QUrl materialListUrl(const QString &host)
{
    return QUrl(net::shopUrl(host, QLatin1String(shop::kMaterialPath)));
}

QUrl explanationUrl(const QString &host, const QString &code)
{
    // The explanation uses the material list's path with a "sozai" query, and the code is encoded
    // as a query value. For example, "a&b" becomes "a%26b".
    return QUrl(net::shopUrl(host, QLatin1String(shop::kMaterialPath) + QLatin1Char('?')
                                       + QLatin1String(shop::kKeyMaterial) + QLatin1Char('=')
                                       + net::urlEncodeQueryValue(code)));
}

QUrl cartUrl(const QString &host) { return QUrl(net::shopUrl(host, QLatin1String(shop::kCartPath))); }

} // namespace velisto::ordering
