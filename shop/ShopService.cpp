#include "shop/ShopService.h"

#include "shop/DesignText.h"
#include "shop/FormData.h"
#include "net/ShopProtocol.h"

#include <QUuid>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velisto::shopserver {

namespace {

namespace proto = velisto::shop;

constexpr char kShiftJisHtml[] = "text/html; charset=Shift_JIS";
constexpr char kShiftJisText[] = "text/plain; charset=Shift_JIS";
constexpr char kUtf8Html[] = "text/html; charset=utf-8";

ShopReply error(int status, const QString &text)
{
    return {status, "text/plain; charset=utf-8", text.toUtf8() + '\n', {}, {}};
}

// A decimal integer written with ASCII digits only, nothing else.
std::optional<int> parseInt(const QByteArray &text)
{
    int v = 0;
    const char *b = text.constData();
    const char *e = b + text.size();
    const auto [end, ec] = std::from_chars(b, e, v);
    if (text.isEmpty() || ec != std::errc() || end != e)
        return std::nullopt;
    return v;
}

QString newCartId() { return QUuid::createUuid().toString(QUuid::Id128); }

// The order form is a page of the user's own (a local file), so its post
// reaches the shop as a cross-site request. A cookie without SameSite counts
// as Lax, and a browser sends a Lax cookie on a cross-site post only in the
// first two minutes after it was set: later orders would open a new cart.
// SameSite=None lets the cart cookie travel with every order; it needs
// Secure, which the browser honours over HTTPS and on a loopback host over
// plain HTTP alike (both are secure contexts).
QByteArray cartCookieHeader(const QString &cart)
{
    return QByteArray(kCartCookie) + '=' + cart.toLatin1() + "; Path=/; Max-Age=31536000; SameSite=None; Secure";
}

QString pageHead(const QString &title)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>%1</title>\n</head>\n<body>\n")
        .arg(htmlEscape(title));
}

// A form key the shop never issued (made up, cut short, or of another
// shop): the page says to open the order page again, which brings a new form.
ShopReply formNotIssued()
{
    QString html = pageHead(QStringLiteral("注文ページをもう一度開いてください"));
    html += QStringLiteral("<h2>この注文フォームは受け付けられません</h2>\n"
                           "<p>このフォームは当店が発行したものと確認できませんでした。"
                           "お手数ですが、注文ページをもう一度開いてから「データ送信」を押してください。</p>\n"
                           "</body>\n</html>\n");
    return {400, kUtf8Html, html.toUtf8(), {}, QStringLiteral("a form key the shop did not issue")};
}

QString sizeCaption(const QString &orderKey)
{
    if (auto s = MaterialCatalogue::parseOrderKey(orderKey))
        return s->caption();
    return orderKey;
}

} // namespace

TypefaceOrder typefaceOrderFromQuery(const QByteArray &query, bool square, bool *sizeOk)
{
    const FormData q = FormData::parse(query);
    TypefaceOrder order;
    order.square = square;
    // The names come as UTF-8 (the application's URL encoding); other bytes
    // are refused rather than drawn as replacement glyphs.
    const QByteArray family = q.bytes(proto::kKeyFamilyName), given = q.bytes(proto::kKeyGivenName);
    order.namesAreUtf8 = family.isValidUtf8() && given.isValidUtf8();
    order.familyName = QString::fromUtf8(family);
    order.givenName = QString::fromUtf8(given);
    order.direction = q.text(proto::kKeyDirection);
    order.typeface = q.text(proto::kKeyTypeface);
    const auto size = parseInt(q.bytes(proto::kKeySize));
    if (sizeOk)
        *sizeOk = size.has_value();
    order.sizeValue = size.value_or(0);
    return order;
}

QString cartFromCookie(const QByteArray &cookieHeader)
{
    for (const QByteArray &piece : cookieHeader.split(';')) {
        const QByteArray c = piece.trimmed();
        const QByteArray prefix = QByteArray(kCartCookie) + '=';
        if (!c.startsWith(prefix))
            continue;
        const QByteArray id = c.mid(prefix.size());
        if (id.size() != 32)
            return {};
        for (char ch : id)
            if (!std::isxdigit(static_cast<unsigned char>(ch)))
                return {};
        return QString::fromLatin1(id).toLower();
    }
    return {};
}

ShopLane laneOf(const ShopRequest &r)
{
    const QByteArray path = QByteArray::fromPercentEncoding(r.path);
    if (path == proto::kTypefaceRoundPath || path == proto::kTypefaceSquarePath)
        return ShopLane::Typeface;
    if (path == proto::kOrderPath)
        return ShopLane::Store;
    if (path == proto::kCartPath)
        return ShopLane::Cart;
    return ShopLane::Quick;
}

ShopService::ShopService(const QString &dataDir) : orders_(dataDir), formKeys_(dataDir) {}

ShopReply ShopService::handle(const ShopRequest &r)
{
    const QByteArray path = QByteArray::fromPercentEncoding(r.path);
    const bool get = r.method == "GET" || r.method == "HEAD";
    const bool post = r.method == "POST";

    auto methodCheck = [&](bool allowed, const char *allow) -> std::optional<ShopReply> {
        if (allowed)
            return std::nullopt;
        ShopReply reply = error(405, QStringLiteral("method not allowed"));
        reply.headers.append(qMakePair(QByteArray("Allow"), QByteArray(allow)));
        return reply;
    };

    if (path == proto::kTypefaceRoundPath || path == proto::kTypefaceSquarePath) {
        if (auto bad = methodCheck(get, "GET, HEAD"))
            return *bad;
        return typefaceImage(r, path == proto::kTypefaceSquarePath);
    }
    if (path == proto::kMaterialPath) {
        if (auto bad = methodCheck(get, "GET, HEAD"))
            return *bad;
        return materials(r);
    }
    if (path == proto::kOrderPath) {
        if (auto bad = methodCheck(post, "POST"))
            return *bad;
        return submitOrder(r);
    }
    if (path == proto::kCartPath) {
        if (auto bad = methodCheck(get, "GET, HEAD"))
            return *bad;
        return cart(r);
    }
    return error(404, QStringLiteral("not found"));
}

ShopReply ShopService::typefaceImage(const ShopRequest &r, bool square)
{
    bool sizeOk = false;
    const TypefaceOrder order = typefaceOrderFromQuery(r.query, square, &sizeOk);
    if (auto why = typefaceOrderError(order))
        return error(400, *why);
    const QByteArray png = typefacePng(renderTypeface(order));
    if (png.isEmpty())
        return error(500, QStringLiteral("the picture could not be written"));
    return {200, "image/png", png, {}, {}};
}

ShopReply ShopService::materials(const ShopRequest &r)
{
    const FormData q = FormData::parse(r.query);
    const QString code = q.text(proto::kKeyMaterial);
    if (q.contains(proto::kKeyOrderSize)) {
        const auto size = MaterialCatalogue::parseOrderKey(q.text(proto::kKeyOrderSize));
        if (!size)
            return error(400, QStringLiteral("unknown size"));
        return {200, kShiftJisHtml, catalogue_.orderFragment(*size, code, formKeys_.issue()), {}, {}};
    }
    if (q.contains(proto::kKeyMaterial)) {
        const Material *m = catalogue_.material(code);
        if (!m && !code.isEmpty())
            return error(404, QStringLiteral("unknown material"));
        return {200, kShiftJisHtml, catalogue_.explanationPage(m), {}, {}};
    }
    return {200, kShiftJisText, catalogue_.materialListBody(), {}, {}};
}

ShopReply ShopService::submitOrder(const ShopRequest &r)
{
    const QByteArray type = r.contentType.split(';').first().trimmed().toLower();
    if (!type.isEmpty() && type != "application/x-www-form-urlencoded")
        return error(415, QStringLiteral("the order must be posted as a form"));
    const FormData f = FormData::parse(r.body);
    const bool hasCart = !cartFromCookie(r.cookie).isEmpty();

    // A form of the shop's carries its key; a post without one (other
    // clients, tools) is a new order each time.
    const QString formKey = f.contains(kFieldFormKey) ? QString::fromLatin1(f.bytes(kFieldFormKey)) : QString();
    if (f.contains(kFieldFormKey) && !formKeys_.isIssued(formKey))
        return formNotIssued();
    if (const auto earlier = orders_.orderWithKey(formKey))
        return confirmation(*earlier, hasCart);

    const auto width = parseInt(f.bytes(proto::kFieldWidth));
    const auto height = parseInt(f.bytes(proto::kFieldHeight));
    if (!width || !height)
        return error(400, QStringLiteral("width and height must be whole numbers"));
    if (!f.contains(proto::kFieldText))
        return error(400, QStringLiteral("txt is missing"));
    const auto size = MaterialCatalogue::parseOrderKey(f.text(proto::kKeyOrderSize));
    if (!size)
        return error(400, QStringLiteral("unknown size"));
    const auto offer = catalogue_.offer(f.text(proto::kKeyMaterial), *size);
    if (!offer)
        return error(400, QStringLiteral("the material is not offered at this size"));

    const DesignTextResult design =
        designTextToImage(f.bytes(proto::kFieldText), *width, *height);
    if (!design.ok())
        return error(400, design.error);

    StoredOrder order;
    order.cart = hasCart ? cartFromCookie(r.cookie) : newCartId();
    order.material = offer->material->code;
    order.sizeKey = size->orderKey();
    order.price = offer->price;
    order.formKey = formKey;
    QString failure;
    const auto stored = orders_.add(design.image, order, &failure);
    if (!stored) {
        ShopReply refused = error(500, QStringLiteral("the order could not be stored"));
        refused.cause = failure;
        return refused;
    }
    return confirmation(*stored, hasCart);
}

// What a customer reads for a stored order's material: its name, or its
// code when the catalogue no longer has it.
QString ShopService::materialName(const StoredOrder &o) const
{
    const Material *m = catalogue_.material(o.material);
    return m ? m->name : o.material;
}

// The answer to an order, the same each time its form is sent: a browser
// that sent it without a cart gets the order's cart.
ShopReply ShopService::confirmation(const StoredOrder &o, bool requestHasCart) const
{
    QString html = pageHead(QStringLiteral("ご注文を承りました"));
    html += QStringLiteral("<h2>ご注文を承りました</h2>\n"
                           "<p>注文番号: %1</p>\n<p>印材: %2</p>\n<p>サイズ: %3</p>\n"
                           "<p>価格: %4円</p>\n<p>版下: %5 × %6</p>\n"
                           "<p><a href=\"/%7\">ショッピングカートを見る</a></p>\n</body>\n</html>\n")
                .arg(o.number)
                .arg(htmlEscape(materialName(o)), htmlEscape(sizeCaption(o.sizeKey)))
                .arg(o.price)
                .arg(o.width)
                .arg(o.height)
                .arg(QLatin1String(proto::kCartPath));
    ShopReply reply{200, kUtf8Html, html.toUtf8(), {}, {}};
    if (!requestHasCart)
        reply.headers.append(qMakePair(QByteArray("Set-Cookie"), cartCookieHeader(o.cart)));
    return reply;
}

ShopReply ShopService::cart(const ShopRequest &r)
{
    QString cart = cartFromCookie(r.cookie);
    const bool newCart = cart.isEmpty();
    if (newCart)
        cart = newCartId();

    const QList<StoredOrder> list = newCart ? QList<StoredOrder>() : orders_.ordersOfCart(cart);
    QString html = pageHead(QStringLiteral("ショッピングカート"));
    html += QStringLiteral("<h2>ショッピングカート</h2>\n");
    if (list.isEmpty()) {
        html += QStringLiteral("<p>カートに注文はありません。</p>\n");
    } else {
        qint64 total = 0;
        for (const StoredOrder &o : list)
            total += o.price;
        const qsizetype shown = std::min<qsizetype>(list.size(), kCartPageOrders);
        if (shown < list.size())
            html += QStringLiteral("<p>新しい注文%1件を表示しています（全%2件）。</p>\n").arg(shown).arg(list.size());
        html += QStringLiteral("<table border=\"1\">\n<tr><th>注文番号</th><th>印材</th>"
                               "<th>サイズ</th><th>価格</th><th>印影</th></tr>\n");
        // Newest first; each impression as it will print, small enough to
        // go inside the page.
        for (qsizetype i = list.size() - 1; i >= list.size() - shown; --i) {
            const StoredOrder &o = list[i];
            const QByteArray png = impressions_.impressionOf(orders_, o.number);
            const QString img = png.isEmpty()
                ? QString()
                : QStringLiteral("<img width=\"%1\" height=\"%1\" alt=\"%2\" src=\"data:image/png;base64,%3\">")
                      .arg(kImpressionSide)
                      .arg(o.number)
                      .arg(QString::fromLatin1(png.toBase64()));
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4円</td><td>%5</td></tr>\n")
                        .arg(o.number)
                        .arg(htmlEscape(materialName(o)), htmlEscape(sizeCaption(o.sizeKey)))
                        .arg(o.price)
                        .arg(img);
        }
        html += QStringLiteral("</table>\n<p>合計: %1円</p>\n").arg(total);
    }
    html += QStringLiteral("</body>\n</html>\n");
    ShopReply reply{200, kUtf8Html, html.toUtf8(), {}, {}};
    if (newCart)
        reply.headers.append(qMakePair(QByteArray("Set-Cookie"), cartCookieHeader(cart)));
    return reply;
}

} // namespace velisto::shopserver
