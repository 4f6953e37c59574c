#pragma once
// The shop's materials, sizes and prices, and the pages built from them:
// the material list, the explanation pages and the order fragments.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace velisto::shopserver {

struct Material {
    QString code;        // sent as "sozai"
    QString name;        // as the shop words it
    QString description; // explanation page text
    int basePrice;       // yen, for the round 10.5 mm seal
    bool round;          // offered as a round seal
    bool square;         // offered as a square seal
};

// A seal size as the shop sells it.
struct ShopSize {
    bool square = false;
    QString mmText; // "10.5", "12", ... as in the seal size list
    // The material list's key: "12", "角15".
    QString listKey() const;
    // The order fragment's key: "12", "ka15".
    QString orderKey() const;
    // What a customer reads: "12mm", "角15mm".
    QString caption() const;
};

struct Offer {
    const Material *material;
    ShopSize size;
    int price; // yen
    QString displayText() const; // "赤彩樺 12mm 3600円": no ":" and no ","
};

class MaterialCatalogue {
public:
    MaterialCatalogue(); // the shop's own catalogue

    const QList<Material> &materials() const { return materials_; }
    const Material *material(const QString &code) const;

    // The sizes the shop takes orders for: round 10.5 to 18, square 9 to 24.
    static const QList<ShopSize> &sizes();
    // Reads an order key ("10.5", "ka21"; "角21" is taken too).
    static std::optional<ShopSize> parseOrderKey(const QString &key);

    std::optional<Offer> offer(const QString &code, const ShopSize &size) const;
    QList<Offer> offersForSize(const ShopSize &size) const;
    QList<Offer> offersForMaterial(const Material &m) const;

    // The material list: one line of records "display text:code:size key,",
    // in Shift_JIS, ended by CR LF.
    QByteArray materialListBody() const;
    // The explanation page of a material (Shift_JIS HTML); an empty code
    // gives the page of all materials.
    QByteArray explanationPage(const Material *m) const;
    // The order fragment for a size, with the material pre-selected when
    // its code is offered at that size, and the form's one-time key in a
    // hidden field (Shift_JIS HTML, fits inside a form).
    QByteArray orderFragment(const ShopSize &size, const QString &code, const QString &formKey) const;

private:
    QList<Material> materials_;
};

// Text to Shift_JIS (every character the shop writes is in the code page).
QByteArray toShiftJis(const QString &text);
// HTML escaping of a text placed in an element or a quoted attribute.
QString htmlEscape(const QString &text);

} // namespace velisto::shopserver
