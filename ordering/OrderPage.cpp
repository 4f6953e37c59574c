/*
 * Assembles the order. It builds the order size key, the path of the fragment request and the HTML
 * order page. OrderDesk::placeOrder runs these in sequence: it fetches the fragment lines into
 * Memo3, turns the design into text in Memo2, and builds the page in Memo1 from both. It then
 * writes the page as test.html into the given folder and returns the page's file URL.
 */
#include "ordering/OrderPage.h"

#include "net/ShopAddress.h"
#include "net/ShopProtocol.h"
#include "net/UrlEncoding.h"
#include "ordering/ShopText.h"
#include "platform/TextFile.h"
#include "raster/Preview.h"
#include "raster/SealSizes.h"

#include <QDir>

namespace velisto::ordering {

QString orderSizeKey(int width, bool square)
{
    // The order key uses "ka", where the material window uses 角. For example, a ladder text of
    // "15" on a square seal gives "ka15".
    return (square ? QLatin1String(shop::kSquareSizePrefix) : QString()) + seal::ladderKey(width, square);
}

QString orderSizeKey(const DesignState &design)
{
    return orderSizeKey(design.width(), seal::kakumaru_hanbetsu(design));
}

QString fragmentPath(const QString &orderKey, const MaterialChoice &material)
{
    QString path = QLatin1String(shop::kMaterialPath) + QLatin1Char('?') + QLatin1String(shop::kKeyOrderSize)
        + QLatin1Char('=') + orderKey;
    // "sozai" is added only for a selected entry with a code. The code is encoded so that "&" or
    // "=" cannot add a field. For example, "ka15" with code "aka" gives
    // "upload/inzai2.php?size=ka15&sozai=aka".
    if (material.selected && !material.code.isEmpty())
        path += QLatin1Char('&') + QLatin1String(shop::kKeyMaterial) + QLatin1Char('=')
            + net::urlEncodeQueryValue(material.code);
    return path;
}

QStringList orderPageLines(const QString &host, const QStringList &fragment, int width, int height,
                           const QStringList &designText)
{
    const QString q = QStringLiteral("\"");
    const QString lf = QStringLiteral("\n");
    QStringList page;
    page << QStringLiteral("<HTML>") << QStringLiteral("<head>") << QStringLiteral("<meta charset=\"sjis\">")
         << QStringLiteral("<title>版下データの転送</title>") << QStringLiteral("</head>")
         << QStringLiteral("<BODY>") << QStringLiteral("<H2>版下データの転送</H2>")
         << QStringLiteral("<P>作成したオリジナルの印影の印鑑を注文するためにデータを転送します。<BR>")
         << QStringLiteral("印材を選び、料金を確認して「データ送信」を押してください。</P>");
    // The form posts to the order path on the same shop host.
    page << QStringLiteral("<form method=\"post\" action=\"")
            + net::shopUrl(host, QLatin1String(shop::kOrderPath)) + QStringLiteral("\">");
    // The fragment's lines are joined into one entry, so the page has nineteen entries whatever
    // the fragment's length.
    page << fragment.join(lf);
    page << QStringLiteral("<input name=\"machine\" type=\"hidden\" value=\"android\">");
    page << QStringLiteral("<input type=\"hidden\" name=\"width\" value=\"") + QString::number(width) + q
            + QStringLiteral(">");
    page << QStringLiteral("<input type=\"hidden\" name=\"height\" value=\"") + QString::number(height) + q
            + QStringLiteral(">");
    // The design text's lines are joined by line feeds inside a single hidden value.
    page << QStringLiteral("<input type=\"hidden\" name=\"txt\" value=\"") + designText.join(lf) + q
            + QStringLiteral(">");
    page << QStringLiteral("<input type=\"submit\" value=\"データ送信\">") << QStringLiteral("</form>")
         << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");
    return page;
}

OrderDesk::OrderDesk() = default;
OrderDesk::~OrderDesk() = default;

QUrl OrderDesk::placeOrder(const DesignState &design, const MaterialChoice &material, const QString &host,
                           const QString &downloadsDir)
{
    // The client is made on the first order and kept, so its cookies carry over to later orders.
    if (!client_)
        client_ = std::make_unique<net::BlockingHttpClient>();
    const QString key = orderSizeKey(design);
    // If the fetch throws, nothing after it runs: Memo2 and Memo1 keep their old contents and no
    // page is written.
    Memo3 = fetchShopLines(*client_, QUrl(net::shopUrl(host, fragmentPath(key, material))));
    Memo2 = bmptostr(design);
    Memo1 = orderPageLines(host, Memo3, design.width(), design.height(), Memo2);
    const QString path = QDir(downloadsDir).filePath(QLatin1String(kOrderPageName));
    // The page is written before its URL is returned; a write error raises the error for the
    // message box instead.
    writeTextFile(path, Memo1);
    return QUrl::fromLocalFile(path);
}

} // namespace velisto::ordering
