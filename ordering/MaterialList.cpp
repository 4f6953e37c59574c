#include "ordering/MaterialList.h"

#include "net/ShopAddress.h"
#include "net/ShopProtocol.h"
#include "ordering/ShopText.h"
#include "platform/Platform.h"
#include "raster/SealSizes.h"

namespace velisto::ordering {

namespace {
const QString kSquare = QStringLiteral("角");
}

const QList<MaterialEntry> &builtInMaterials()
{
    static const QList<MaterialEntry> entries = [] {
        QList<MaterialEntry> list;
        for (const char *mm : {"10.5", "12", "13.5", "15", "16.5", "18"})
            list.append({QString::fromLatin1(mm) + QStringLiteral("mm"), QStringLiteral("aka"),
                         QString::fromLatin1(mm)});
        for (const char *mm : {"12", "15", "18", "21"})
            list.append({kSquare + QString::fromLatin1(mm) + QStringLiteral("mm"), QStringLiteral("aka"),
                         kSquare + QString::fromLatin1(mm)});
        return list;
    }();
    return entries;
}

QList<MaterialEntry> parseMaterialRecords(const QString &line)
{
    QList<MaterialEntry> out;
    const QChar end = QLatin1Char(shop::kRecordEnd);
    const QChar field = QLatin1Char(shop::kRecordFieldSeparator);
    qsizetype from = 0;
    for (;;) {
        const qsizetype comma = line.indexOf(end, from);
        if (comma < 0)
            break; // the text behind the last "," is no record
        const QString record = line.mid(from, comma - from);
        from = comma + 1;
        MaterialEntry e;
        QString rest = record;
        if (const qsizetype c = record.indexOf(field); c >= 0) {
            e.text = record.left(c);
            rest = record.mid(c + 1);
        }
        if (const qsizetype c = rest.indexOf(field); c >= 0) {
            e.code = rest.left(c);
            e.sizeKey = rest.mid(c + 1);
        } else {
            e.sizeKey = rest;
        }
        if (e.text.size() >= 2)
            out.append(e);
    }
    return out;
}

QString designSizeKey(int width, bool square)
{
    return (square ? kSquare : QString()) + seal::ladderKey(width, square);
}

QString designSizeKey(const DesignState &design)
{
    return designSizeKey(design.width(), seal::kakumaru_hanbetsu(design));
}

QString orderSizeKey(int width, bool square)
{
    return (square ? QLatin1String(shop::kSquareSizePrefix) : QString()) + seal::ladderKey(width, square);
}

QString orderSizeKey(const DesignState &design)
{
    return orderSizeKey(design.width(), seal::kakumaru_hanbetsu(design));
}

std::optional<int> sizeIndexForKey(const QString &key)
{
    const QStringList &labels = seal::sizeLabels();
    for (int i = 1; i <= 14 && i < labels.size(); ++i)
        if (labels[i] == key)
            return i;
    return std::nullopt;
}

int preselect(const QList<MaterialEntry> &entries, int selected, const QString &key)
{
    int sel = 0;
    if (selected >= 0 && selected < entries.size()) {
        sel = selected;
        const MaterialEntry &chosen = entries[selected];
        if (chosen.sizeKey != key)
            for (int j = 0; j < entries.size(); ++j)
                if (entries[j].code == chosen.code && entries[j].sizeKey == key)
                    sel = j; // the last one wins
    } else {
        for (int j = int(entries.size()) - 1; j >= 0; --j)
            if (entries[j].sizeKey == key)
                sel = j; // the first one wins
    }
    return sel;
}

QUrl materialListUrl(const QString &host)
{
    return QUrl(net::shopUrl(host, QLatin1String(shop::kMaterialPath)));
}

QUrl explanationUrl(const QString &host, const QString &code)
{
    return QUrl(net::shopUrl(host, QLatin1String(shop::kMaterialPath) + QLatin1Char('?')
                                       + QLatin1String(shop::kKeyMaterial) + QLatin1Char('=')
                                       + encodeQueryValue(code)));
}

QUrl cartUrl(const QString &host) { return QUrl(net::shopUrl(host, QLatin1String(shop::kCartPath))); }

MaterialLister::MaterialLister() { reset(); }
MaterialLister::~MaterialLister() = default;

void MaterialLister::reset()
{
    entries = builtInMaterials();
    selected = 0;
}

net::BlockingHttpClient &MaterialLister::client()
{
    if (!client_)
        client_ = std::make_unique<net::BlockingHttpClient>();
    return *client_;
}

void MaterialLister::fetch(const QString &host)
{
    const QStringList lines = fetchShopLines(client(), materialListUrl(host));
    memo = lines;
    if (lines.isEmpty())
        throw VelistoError(QStringLiteral("ショップから印材リストが届きませんでした (応答が空です)"));
    entries += parseMaterialRecords(lines.first());
    selected = entries.isEmpty() ? -1 : 0;
    explainVisible = true;
    fetchVisible = false;
}

} // namespace velisto::ordering
