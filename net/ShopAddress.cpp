#include "net/ShopAddress.h"

#include "net/ShopProtocol.h"

#include <QHostAddress>
#include <QSettings>

namespace velisto::net {

QString shopHost()
{
    const QString fromEnvironment = qEnvironmentVariable(kShopHostVariable).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString fromSettings =
        QSettings().value(QLatin1String(kShopHostSetting)).toString().trimmed();
    if (!fromSettings.isEmpty())
        return fromSettings;
    return QLatin1String(velisto::shop::kDefaultShopHost);
}

QString hostName(const QString &hostWithPort)
{
    QString h = hostWithPort.trimmed();
    if (h.startsWith(QLatin1Char('['))) {
        const qsizetype close = h.indexOf(QLatin1Char(']'));
        return close < 0 ? h.mid(1) : h.mid(1, close - 1);
    }
    // One colon: host and port; several: a bare IPv6 address.
    if (h.count(QLatin1Char(':')) == 1)
        h = h.left(h.indexOf(QLatin1Char(':')));
    return h;
}

bool isLoopbackHost(const QString &hostWithPort)
{
    const QString name = hostName(hostWithPort);
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(name);
    return !address.isNull() && address.isLoopback();
}

QString typefaceBaseUrl(const QString &hostWithPort)
{
    return QStringLiteral("http://") + hostWithPort + QLatin1Char('/');
}

QString shopBaseUrl(const QString &hostWithPort)
{
    return (isLoopbackHost(hostWithPort) ? QStringLiteral("http://") : QStringLiteral("https://"))
        + hostWithPort + QLatin1Char('/');
}

QString shopUrl(const QString &hostWithPort, const QString &pathAndQuery)
{
    return shopBaseUrl(hostWithPort) + pathAndQuery;
}

} // namespace velisto::net
