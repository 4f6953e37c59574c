/*
 * Validates the shop address setting and builds base URLs from it. parseShopAddress accepts a
 * bracketed or bare IPv6 address or a host name, each with an optional port, and nothing else.
 * shopHost takes the setting from the environment, else from QSettings, else the default, and
 * throws on a refused one. The URL builders parse again through checked, which throws a
 * VelistoError naming both sources, and choose plain HTTP for loopback hosts and HTTPS otherwise,
 * judging loopback on the host of the URL actually built.
 */
#include "net/ShopAddress.h"

#include "net/ShopProtocol.h"
#include "platform/Platform.h"

#include <QHostAddress>
#include <QSettings>

namespace velisto::net {

namespace {

// A host name: labels of ASCII letters, digits and hyphens between dots
// (QChar::isDigit would take every script's digits).
bool isHostName(const QString &name)
{
    // 253 and 63 are the DNS limits for a name and a label; an empty label refuses leading,
    // trailing or doubled dots such as "a..b".
    if (name.isEmpty() || name.size() > 253)
        return false;
    for (const QString &label : name.split(QLatin1Char('.'))) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-'))
            || label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label)
            if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                  || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('-')))
                return false;
    }
    return true;
}

bool isIpv6(const QString &text)
{
    const QHostAddress address(text);
    // A zone suffix after '%' is refused even where QHostAddress parses it.
    return !address.isNull() && address.protocol() == QAbstractSocket::IPv6Protocol
        && !text.contains(QLatin1Char('%')); // no zone
}

// "8470": decimal digits, 1 to 65535.
std::optional<int> parsePort(const QString &text)
{
    // Five digits at most keep the running value small before the range check: "99999" reaches
    // 99999 and fails, "08470" gives 8470, "0" fails.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        port = port * 10 + (c.unicode() - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

QString refusal(const QString &source, const QString &setting)
{
    return QStringLiteral("ショップのアドレスの設定 %1 の値「%2」は使えません。"
                          "ホスト名とポート番号だけを「shop.example.jp:443」のように書いてください"
                          " (ユーザー名、パス、スキームは書けません)。")
        .arg(source, setting);
}

ShopAddress checked(const QString &hostWithPort)
{
    const std::optional<ShopAddress> address = parseShopAddress(hostWithPort);
    if (!address)
        throw VelistoError(refusal(QLatin1String(kShopHostVariable) + QStringLiteral(" / ")
                                       + QLatin1String(kShopHostSetting),
                                   hostWithPort));
    return *address;
}

QUrl baseUrl(const QString &scheme, const ShopAddress &address)
{
    QUrl url;
    url.setScheme(scheme);
    // In StrictMode a host QUrl cannot take as given leaves the URL invalid, which the probe in
    // parseShopAddress catches.
    url.setHost(address.host, QUrl::StrictMode);
    url.setPort(address.port);
    url.setPath(QStringLiteral("/"));
    return url;
}

} // namespace

// Loopback by the host that the address really names.
bool isLoopbackUrl(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<ShopAddress> parseShopAddress(const QString &setting)
{
    const QString s = setting.trimmed();
    ShopAddress out;
    // "[::1]:8470" gives host "::1" and port 8470; text after ']' must be empty or a colon and a
    // port, so "[::1]:" is refused.
    if (s.startsWith(QLatin1Char('['))) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        if (close < 0 || !isIpv6(s.mid(1, close - 1)))
            return std::nullopt;
        out.host = s.mid(1, close - 1);
        const QString rest = s.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            const auto port = parsePort(rest.mid(1));
            if (!port)
                return std::nullopt;
            out.port = *port;
        }
        return out;
    }
    // Several colons: a bare IPv6 address, which cannot carry a port.
    if (s.count(QLatin1Char(':')) > 1) {
        if (!isIpv6(s))
            return std::nullopt;
        out.host = s;
        return out;
    }
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    // Splits at the only colon: "shop.example.jp:443" gives host and port, "host:" leaves an empty
    // port that parsePort refuses.
    out.host = colon < 0 ? s : s.left(colon);
    if (!isHostName(out.host))
        return std::nullopt;
    if (colon >= 0) {
        const auto port = parsePort(s.mid(colon + 1));
        if (!port)
            return std::nullopt;
        out.port = *port;
    }
    // The host already passed the character checks; building the URL confirms QUrl takes it as
    // well.
    const QUrl probe = baseUrl(QStringLiteral("http"), out);
    if (!probe.isValid())
        return std::nullopt;
    return out;
}

QString shopHost()
{
    // The environment variable wins when non-empty after trimming; source follows the one actually
    // used, so the refusal names it.
    QString setting = qEnvironmentVariable(kShopHostVariable).trimmed();
    QString source = QLatin1String(kShopHostVariable);
    if (setting.isEmpty()) {
        setting = QSettings().value(QLatin1String(kShopHostSetting)).toString().trimmed();
        source = QLatin1String(kShopHostSetting);
    }
    if (setting.isEmpty())
        return QLatin1String(velisto::shop::kDefaultShopHost);
    if (!parseShopAddress(setting))
        throw VelistoError(refusal(source, setting));
    // The trimmed text is returned as written, not rebuilt from the parsed parts.
    return setting;
}

QString hostName(const QString &hostWithPort)
{
    const std::optional<ShopAddress> address = parseShopAddress(hostWithPort);
    // hostName and isLoopbackHost never throw: a refused setting gives an empty host or false.
    return address ? address->host : QString();
}

bool isLoopbackHost(const QString &hostWithPort)
{
    const std::optional<ShopAddress> address = parseShopAddress(hostWithPort);
    return address && isLoopbackUrl(baseUrl(QStringLiteral("http"), *address));
}

QString typefaceBaseUrl(const QString &hostWithPort)
{
    return baseUrl(QStringLiteral("http"), checked(hostWithPort)).toString(QUrl::FullyEncoded);
}

QString shopBaseUrl(const QString &hostWithPort)
{
    const ShopAddress address = checked(hostWithPort);
    const bool loopback = isLoopbackUrl(baseUrl(QStringLiteral("http"), address));
    return baseUrl(loopback ? QStringLiteral("http") : QStringLiteral("https"), address)
        .toString(QUrl::FullyEncoded);
}

QString shopUrl(const QString &hostWithPort, const QString &pathAndQuery)
{
    return shopBaseUrl(hostWithPort) + pathAndQuery;
}

} // namespace velisto::net
