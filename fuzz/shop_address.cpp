// The shop address setting over arbitrary bytes: the first byte says where
// the setting comes from (even: the environment variable VELISTO_SHOP_HOST,
// which ends at its first NUL; odd: the settings key "shop/host"), the rest
// is its value in UTF-8.
//
// Invariant: no crash and no sanitizer report. An empty setting names the
// local shop server. A refused one raises VelistoError naming where it came
// from. An accepted one is the setting as written (trimmed), and every
// address built on it is a valid URL of that host and port alone: no user
// part, path "/", no query or fragment; plain HTTP exactly on a loopback
// host for the shop's pages, always for the typeface service.
#include "fuzz/FuzzSupport.h"

#include "net/ShopAddress.h"
#include "net/ShopProtocol.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSettings>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using namespace velisto;

namespace {

bool sameHost(const QString &a, const QString &b)
{
    const QHostAddress address(a);
    if (!address.isNull())
        return address == QHostAddress(b);
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void checkUrl(const QString &text, const net::ShopAddress &address, const char *scheme)
{
    const QUrl url(text, QUrl::StrictMode);
    fuzz::check(url.isValid(), "a valid address");
    fuzz::check(url.scheme() == QLatin1String(scheme), "the scheme for the host");
    fuzz::check(url.userInfo().isEmpty(), "no user part");
    fuzz::check(url.path() == QLatin1String("/") && !url.hasQuery() && !url.hasFragment(), "path / alone");
    fuzz::check(sameHost(url.host(), address.host), "the host the setting names");
    fuzz::check(url.port() == address.port, "the port the setting names");
}

struct Session {
    test::RecordingPlatform &platform = fuzz::setUp();
    QTemporaryDir settingsDir;

    Session()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("velisto-fuzz"));
        QCoreApplication::setApplicationName(QStringLiteral("shop_address"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Session session;
    if (size < 1)
        return 0;
    const bool fromEnvironment = (data[0] & 1) == 0;
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (fromEnvironment)
        bytes.truncate(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    const QString value = QString::fromUtf8(bytes);
    if (fromEnvironment) {
        qputenv(net::kShopHostVariable, bytes);
        QSettings().remove(QLatin1String(net::kShopHostSetting));
    } else {
        qunsetenv(net::kShopHostVariable);
        QSettings().setValue(QLatin1String(net::kShopHostSetting), value);
    }

    QString host;
    try {
        host = net::shopHost();
    } catch (const VelistoError &e) {
        const char *source = fromEnvironment ? net::kShopHostVariable : net::kShopHostSetting;
        fuzz::check(e.text().contains(QLatin1String(source)), "a refusal names the setting it came from");
        fuzz::check(!net::parseShopAddress(value.trimmed()), "only a setting that does not parse is refused");
        return 0;
    }
    const QString setting = fromEnvironment ? qEnvironmentVariable(net::kShopHostVariable).trimmed()
                                            : QSettings().value(QLatin1String(net::kShopHostSetting)).toString().trimmed();
    if (setting.isEmpty()) {
        fuzz::check(host == QLatin1String(shop::kDefaultShopHost), "an empty setting names the local server");
        return 0;
    }
    fuzz::check(host == setting, "the setting as written");
    const std::optional<net::ShopAddress> address = net::parseShopAddress(host);
    fuzz::check(address.has_value(), "an accepted setting parses");
    const bool loopback = net::isLoopbackHost(host);
    checkUrl(net::typefaceBaseUrl(host), *address, "http");
    checkUrl(net::shopBaseUrl(host), *address, loopback ? "http" : "https");
    fuzz::check(net::shopUrl(host, QStringLiteral("upload/inzai2.php?size=12")) == net::shopBaseUrl(host)
                    + QStringLiteral("upload/inzai2.php?size=12"),
                "a shop path behind the base address");
    fuzz::check(net::hostName(host) == address->host, "the host part");
    return 0;
}
