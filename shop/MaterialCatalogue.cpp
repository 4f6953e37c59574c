/*
 * Holds a fixed catalogue of three materials and a static list of round and square sizes, and
 * pairs them into offers with a price worked out from the material's base price and the size's
 * step. The material list body, the explanation pages and the order fragments are all built from
 * these offers and returned as Shift_JIS bytes. A size has two textual keys: the list key marks a
 * square with 角, the order key with kSquareSizePrefix. parseOrderKey takes either form.
 */
#include "shop/MaterialCatalogue.h"

#include "shop/FormKeys.h"

#include "net/ShopProtocol.h"

#include <QStringEncoder>

namespace velisto::shopserver {

namespace {

const QString kSquareMark = QStringLiteral("角");

// Price steps: 400 yen for every size step above 10.5 mm, 1500 yen more for a
// square seal.
int priceFor(const Material &m, const ShopSize &size)
{
    static const QStringList steps{QStringLiteral("9"),    QStringLiteral("10.5"),
                                   QStringLiteral("12"),   QStringLiteral("13.5"),
                                   QStringLiteral("15"),   QStringLiteral("16.5"),
                                   QStringLiteral("18"),   QStringLiteral("21"),
                                   QStringLiteral("24")};
    // indexOf gives "9" 0 and "24" 8, so steps run from -1 to 7; kuro square 24 mm gives 5200 +
    // 400 × 7 + 1500 = 9500 yen, and aka square 9 mm gives 2400 − 400 + 1500 = 3500 yen.
    const int step = int(steps.indexOf(size.mmText)) - 1; // 10.5 is step 0
    return m.basePrice + 400 * step + (size.square ? 1500 : 0);
}

} // namespace

QByteArray toShiftJis(const QString &text)
{
    // A new encoder on each call, so no encoder state is shared between calls or threads.
    QStringEncoder encoder(velisto::shop::kTextEncoding);
    return encoder.encode(text);
}

QString htmlEscape(const QString &text) { return text.toHtmlEscaped(); }

QString ShopSize::listKey() const { return square ? kSquareMark + mmText : mmText; }
QString ShopSize::orderKey() const
{
    return square ? QLatin1String(velisto::shop::kSquareSizePrefix) + mmText : mmText;
}
QString ShopSize::caption() const { return listKey() + QStringLiteral("mm"); }

QString Offer::displayText() const
{
    return material->name + QLatin1Char(' ') + size.caption() + QLatin1Char(' ')
        + QString::number(price) + QStringLiteral("円");
}

MaterialCatalogue::MaterialCatalogue()
{
    // Fields in order: code, name, description, base price, round, square; tsuge is offered round
    // only.
    materials_ = {
        {QStringLiteral("aka"), QStringLiteral("赤彩樺"),
         QStringLiteral("樺の木に樹脂をしみこませて固めた、赤みのある印材です。"
                        "硬く割れにくく、朱肉のなじみも良い、いちばんお求めやすい印材です。"),
         2400, true, true},
        {QStringLiteral("tsuge"), QStringLiteral("本柘"),
         QStringLiteral("きめが細かく粘りのある柘の木の印材です。"
                        "昔から印鑑に使われてきた、やさしい風合いの印材です。"),
         3200, true, false},
        {QStringLiteral("kuro"), QStringLiteral("黒水牛"),
         QStringLiteral("水牛の角から作る黒い印材です。"
                        "重みとつやがあり、実印や銀行印に多く選ばれています。"),
         5200, true, true},
    };
}

const QList<ShopSize> &MaterialCatalogue::sizes()
{
    // Built once on first use; six round sizes from 10.5 mm and nine square ones from 9 mm, round
    // ones first, which sets the order of every offer list by material.
    static const QList<ShopSize> list = [] {
        QList<ShopSize> l;
        for (const char *mm : {"10.5", "12", "13.5", "15", "16.5", "18"})
            l.append({false, QString::fromLatin1(mm)});
        for (const char *mm : {"9", "10.5", "12", "13.5", "15", "16.5", "18", "21", "24"})
            l.append({true, QString::fromLatin1(mm)});
        return l;
    }();
    return list;
}

std::optional<ShopSize> MaterialCatalogue::parseOrderKey(const QString &key)
{
    ShopSize size;
    QString mm = key;
    const QString ka = QLatin1String(velisto::shop::kSquareSizePrefix);
    // The prefix is tried before the 角 mark; what is left must equal a listed size of the same
    // shape, so "ka21" and "角21" both give square 21 while "ka20" gives nothing.
    if (mm.startsWith(ka)) {
        size.square = true;
        mm.remove(0, ka.size());
    } else if (mm.startsWith(kSquareMark)) {
        size.square = true;
        mm.remove(0, kSquareMark.size());
    }
    for (const ShopSize &s : sizes())
        if (s.square == size.square && s.mmText == mm)
            return s;
    return std::nullopt;
}

const Material *MaterialCatalogue::material(const QString &code) const
{
    for (const Material &m : materials_)
        if (m.code == code)
            return &m;
    return nullptr;
}

std::optional<Offer> MaterialCatalogue::offer(const QString &code, const ShopSize &size) const
{
    const Material *m = material(code);
    // A material must be offered in the size's shape: tsuge with any square size, or an unknown
    // code, gives no offer.
    if (!m || (size.square ? !m->square : !m->round))
        return std::nullopt;
    return Offer{m, size, priceFor(*m, size)};
}

// Offers come in catalogue order, only for materials sold in that shape.
QList<Offer> MaterialCatalogue::offersForSize(const ShopSize &size) const
{
    QList<Offer> list;
    for (const Material &m : materials_)
        if (auto o = offer(m.code, size))
            list.append(*o);
    return list;
}

QList<Offer> MaterialCatalogue::offersForMaterial(const Material &m) const
{
    QList<Offer> list;
    for (const ShopSize &s : sizes())
        if (auto o = offer(m.code, s))
            list.append(*o);
    return list;
}

QByteArray MaterialCatalogue::materialListBody() const
{
    // Only sizes that the seal size list names ("角16.5" is not one of them)
    // go into the list, so every entry can set the design's size.
    QString line;
    for (const Material &m : materials_) {
        for (const Offer &o : offersForMaterial(m)) {
            // Square 16.5 mm is priced and listed on the explanation pages but left out of the
            // material list.
            if (o.size.square && o.size.mmText == QLatin1String("16.5"))
                continue;
            // Every record goes onto the same line, each ended by kRecordEnd; only the whole body
            // gets the closing CR LF.
            line += o.displayText() + QLatin1Char(velisto::shop::kRecordFieldSeparator) + m.code
                + QLatin1Char(velisto::shop::kRecordFieldSeparator) + o.size.listKey()
                + QLatin1Char(velisto::shop::kRecordEnd);
        }
    }
    return toShiftJis(line + QStringLiteral("\r\n"));
}

QByteArray MaterialCatalogue::explanationPage(const Material *m) const
{
    QStringList html;
    html << QStringLiteral("<!DOCTYPE html>") << QStringLiteral("<html lang=\"ja\">")
         << QStringLiteral("<head>") << QStringLiteral("<meta charset=\"Shift_JIS\">");
    QList<const Material *> shown;
    // A null material shows every material on one page under a general title.
    if (m) {
        shown.append(m);
        html << QStringLiteral("<title>%1</title>").arg(htmlEscape(m->name));
    } else {
        for (const Material &each : materials_)
            shown.append(&each);
        html << QStringLiteral("<title>印材のご案内</title>");
    }
    html << QStringLiteral("</head>") << QStringLiteral("<body>");
    for (const Material *each : shown) {
        html << QStringLiteral("<h2>%1</h2>").arg(htmlEscape(each->name))
             << QStringLiteral("<p>%1</p>").arg(htmlEscape(each->description))
             << QStringLiteral("<table border=\"1\">")
             << QStringLiteral("<tr><th>サイズ</th><th>価格</th></tr>");
        for (const Offer &o : offersForMaterial(*each))
            html << QStringLiteral("<tr><td>%1</td><td>%2円</td></tr>")
                        .arg(htmlEscape(o.size.caption()))
                        .arg(o.price);
        html << QStringLiteral("</table>");
    }
    html << QStringLiteral("</body>") << QStringLiteral("</html>");
    return toShiftJis(html.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QByteArray MaterialCatalogue::orderFragment(const ShopSize &size, const QString &code, const QString &formKey) const
{
    const QList<Offer> offers = offersForSize(size);
    QStringList html;
    html << QStringLiteral("<p>印材のサイズ: %1</p>").arg(htmlEscape(size.caption()))
         << QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
                .arg(QLatin1String(velisto::shop::kKeyOrderSize), htmlEscape(size.orderKey()))
         << QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
                .arg(QLatin1String(kFieldFormKey), htmlEscape(formKey));
    // Only when no material is sold in that shape does the select give way to a notice.
    if (offers.isEmpty()) {
        html << QStringLiteral("<p>このサイズの印材はお取り扱いがありません。</p>");
    } else {
        html << QStringLiteral("<p>印材と価格: <select name=\"%1\">")
                    .arg(QLatin1String(velisto::shop::kKeyMaterial));
        // The option whose code matches is marked selected; with no match none is, and the browser
        // shows the first.
        for (const Offer &o : offers)
            html << QStringLiteral("<option value=\"%1\"%2>%3</option>")
                        .arg(htmlEscape(o.material->code),
                             o.material->code == code ? QStringLiteral(" selected") : QString(),
                             htmlEscape(o.displayText()));
        html << QStringLiteral("</select></p>");
    }
    // Lines are joined with CR LF and no closing one is added, so the fragment can be set inside a
    // surrounding form.
    return toShiftJis(html.join(QStringLiteral("\r\n")));
}

} // namespace velisto::shopserver
