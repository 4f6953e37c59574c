#pragma once
// The shop address: one setting, the host with its port ("127.0.0.1:8470",
// "shop.example.jp"). Read from the environment variable VELISTO_SHOP_HOST,
// else from the settings key "shop/host", else the local shop server.
//
// Schemes: the typeface service is plain HTTP; everything else is HTTPS on
// a real host and plain HTTP on a loopback host (127.x.x.x, localhost, ::1),
// where the local server runs on the same machine.
#include <QByteArray>
#include <QString>

namespace velisto::net {

inline constexpr char kShopHostVariable[] = "VELISTO_SHOP_HOST";
inline constexpr char kShopHostSetting[] = "shop/host";

// The configured shop host with port.
QString shopHost();

// The host part of "host:port" ("[::1]:8470" -> "::1").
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
