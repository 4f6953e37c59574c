#pragma once
// The editor's logic without widgets: the design, the hidden text-entry
// panel's values and the operations of the editor window. The editor window
// forwards its events here and shows the state it holds.
#include "DesignState.h"
#include "TypefaceService.h"
#include "WindowRouter.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

namespace velisto {

// Fetches the typeface service's picture at a URL (tests put a fake here).
using TypefaceFetcher = std::function<net::TypefaceImage(const QByteArray &url)>;

// Text-entry panel: the design parameters other windows read and write.
struct TextEntryPanel {
    QString Edit1;        // family name
    QString Edit2;        // given name
    int ComboBox2 = 1;    // size index
    int ComboBox3 = 0;    // typeface index
    int ComboBox13 = 0;   // direction index
};

// What the editor window does for the operations (repaint, fit, ...).
struct EditorHooks {
    std::function<void()> repaintPaintBox = [] {};
    std::function<void()> repaintThumbnail = [] {};
    std::function<void()> selectPenTool = [] {};
    std::function<void()> fitView = [] {};
    std::function<void(Switch)> route = [](Switch) {};
};

class EditorCore {
public:
    EditorCore();

    DesignState design;
    TextEntryPanel Panel7;
    EditorHooks hooks;
    TypefaceFetcher fetchTypeface; // the shop's service over HTTP by default

    // Captions and visibility of the controls the operations change.
    QString Button38Caption = QStringLiteral("白文");
    bool Panel3Visible = true;   // drawing tool bar
    bool Panel11Visible = true;  // bottom bar
    bool Panel7Visible = false;  // text-entry panel
    bool Panel4Visible = false;  // transform panel
    bool Panel14Visible = false; // drawer
    bool Panel21Visible = false; // drawer corner page
    bool Button58Visible = false; // order button
    double FLastDistance0 = 50;

    QString selectedSizeLabel() const;

    // Creation: planes cleared, bitmaps created, the default design made
    // (the autosave is restored by the caller where there is one).
    void FormCreate();
    // Activation: the frame toggle's caption from the frame probe.
    void FormActivate();
    // "閉じる".
    void Button16Click();
    // Compose from the text-entry panel. Returns false when it failed and
    // left the design as it was.
    bool Button1Click();
    // The typeface request's URL at the shop host.
    QByteArray typefaceUrl() const;
    // Fetches and decodes the picture at the URL; never touches the design.
    net::TypefaceImage ReadImageFromWeb(const QByteArray &url) const;
    // Size change to the selected size.
    void Button15Click();
    // Frame toggle "白文"/"朱文".
    void Button38Click();

    bool waku_hanbetsu() const;
    bool kakumaru_hanbetsu() const;

    // Renders the impression preview into bmp5.
    void preview();
};

} // namespace velisto
