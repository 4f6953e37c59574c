#pragma once
// The material window's entries: the built-in ones, the shop's material
// list, the size keys and the pre-selection.
#include "net/BlockingHttpClient.h"
#include "raster/DesignState.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

namespace velisto::ordering {

struct MaterialEntry {
    QString text;    // what the list shows
    QString code;    // the shop's material code, sent as "sozai"
    QString sizeKey; // "12", "角15", ...
    bool operator==(const MaterialEntry &) const = default;
};

// The ten entries the window starts with, all of material "aka".
const QList<MaterialEntry> &builtInMaterials();

// The records of the material list's first line. Each record ends with ",":
// display text ":" code ":" size key (the key keeps any further ":"). A
// record whose display text is shorter than two characters adds nothing;
// text behind the last "," is ignored.
QList<MaterialEntry> parseMaterialRecords(const QString &line);

// The design's size key: the size ladder's text of the raster width, "角"
// in front for a square seal.
QString designSizeKey(int width, bool square);
QString designSizeKey(const DesignState &design);

// The order's size key: the same ladder, "ka" in front for a square seal.
QString orderSizeKey(int width, bool square);
QString orderSizeKey(const DesignState &design);

// The size index a size key selects: the labels of the seal size list from
// index 1 to 14; any other key selects nothing.
std::optional<int> sizeIndexForKey(const QString &key);

// The entry an activation selects for a design of size key `key` when
// entry `selected` (-1: none) is selected.
int preselect(const QList<MaterialEntry> &entries, int selected, const QString &key);

// Addresses at the shop host.
QUrl materialListUrl(const QString &host);
QUrl explanationUrl(const QString &host, const QString &code);
QUrl cartUrl(const QString &host);

// The window's material list: fetched at most once per run.
class MaterialLister {
public:
    MaterialLister();
    ~MaterialLister();

    QList<MaterialEntry> entries;
    int selected = 0;           // index into entries; -1 none
    bool fetchVisible = true;   // "印材と価格を表示"
    bool explainVisible = false; // "説明を表示"
    QStringList memo;           // the decoded body of the last fetch

    void reset(); // the built-in entries, the first selected
    // Fetches the list from the shop and appends its entries; raises the
    // error (and changes nothing) when the request fails or the shop answers
    // with a failure status or an empty body.
    void fetch(const QString &host);

private:
    net::BlockingHttpClient &client();
    std::unique_ptr<net::BlockingHttpClient> client_; // cookies kept for the run
};

} // namespace velisto::ordering
