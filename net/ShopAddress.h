#pragma once
// The shop address: one setting, the host with its port ("127.0.0.1:8470",
// "shop.example.jp", "[::1]:8470"). Read from the environment variable
// VELISTO_SHOP_HOST, else from the settings key "shop/host", else the local
// shop server.
//
// The setting is a host and an optional port, nothing else: a user part, a
// path, a query, a scheme or an empty port is refused, so that the host the
// requests reach is the host the setting names.
//
// Schemes: the typeface service is plain HTTP; everything else is HTTPS on
// a real host and plain HTTP on a loopback host (127.x.x.x, localhost, ::1),
// where the local server runs on the same machine. Whether a host is loopback
// is decided on the host of the address built, the one the request reaches.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace velisto::net {

inline constexpr char kShopHostVariable[] = "VELISTO_SHOP_HOST";
inline constexpr char kShopHostSetting[] = "shop/host";

// A parsed setting: the host (an IPv6 address without its brackets) and the
// port, -1 when the setting names none.
struct ShopAddress {
    QString host;
    int port = -1;
};

// Parses "host", "host:port", "[IPv6]", "[IPv6]:port" or a bare IPv6
// address; nothing for anything else.
std::optional<ShopAddress> parseShopAddress(const QString &setting);

// The configured shop host with port. A setting that is not a host with an
// optional port raises the error naming the setting it came from.
QString shopHost();

// Whether the address names a loopback host (localhost, 127.x.x.x, ::1).
bool isLoopbackUrl(const QUrl &url);

// The host part of "host:port" ("[::1]:8470" -> "::1"); empty when the
// setting is refused.
QString hostName(const QString &hostWithPort);
bool isLoopbackHost(const QString &hostWithPort);

// "http://host/" for the typeface service.
QString typefaceBaseUrl(const QString &hostWithPort);
// "https://host/" (or "http://host/" on loopback) for the material list,
// explanation pages, order fragments, order submission and cart page.
QString shopBaseUrl(const QString &hostWithPort);

// A path of the shop (e.g. "upload/inzai2.php?size=12") under shopBaseUrl.
QString shopUrl(const QString &hostWithPort, const QString &pathAndQuery);

} // namespace velisto::net
