#pragma once
// The editor's logic without widgets: the design, the hidden text-entry
// panel's values and the operations of the editor window. The editor window
// forwards its events here and shows the state it holds.
#include "raster/DesignState.h"
#include "editor/Drawer.h"
#include "editor/PaintTools.h"
#include "net/TypefaceService.h"
#include "ordering/OrderPage.h"
#include "editor/ViewState.h"
#include "platform/WindowRouter.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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

// The editor's radio buttons: one exclusive group, the tool group.
enum class Radio {
    RadioButton1,  // "スクロール"
    RadioButton2,  // "ペン"
    RadioButton3,  // "塗り"
    RadioButton7,  // "直線"
    RadioButton9,  // "選択" (polygon)
    RadioButton10, // "選択3" (rectangle)
    RadioButton19, // "点で選択"
    RadioButton13, // "角丸"
    RadioButton14, // "直角"
    RadioButton5,  // "移動"
    RadioButton6,  // "拡大"
    RadioButton12, // "線太"
    RadioButton15, // bend anchor "left"
    RadioButton17, // "top"
    RadioButton11, // "center"
    RadioButton18, // "buttom"
    RadioButton16, // "right"
};
constexpr int kRadioCount = 17;
const char *radioName(Radio r);

// What the editor window does for the operations (repaint, routing, ...).
struct EditorHooks {
    std::function<void()> repaintPaintBox = [] {};
    std::function<void()> repaintThumbnail = [] {};
    std::function<void(Switch)> route = [](Switch) {};
    // Checks a radio button of the window, whose group then reports each
    // change through radioChanged. Unset: the core's own group does it.
    std::function<void(Radio)> checkRadio;
    // Ends the application (without the autosave).
    std::function<void()> terminate = [] {};
    // Ordering: the material window's choice and the web page window's page.
    std::function<ordering::MaterialChoice()> chosenMaterial = [] { return ordering::MaterialChoice{}; };
    std::function<void(const QUrl &)> openOrderPage = [](const QUrl &) {};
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
    bool Button58Visible = false; // order button
    int Button58Width = 217;
    bool CheckBox1 = false;      // "CtrolキーON"
    int ComboBox4 = 1;           // pen-width list: width = index + 1
    int ComboBox5 = 0;           // move-step list: step = index + 1
    DrawerState drawer;

    // Pointer state in raster pixels; -1 is none (a stored point counts
    // only while preX > 0).
    int x1 = 0, y1 = 0;
    int preX = -1, preY = -1;
    int x00 = -1, y00 = -1;

    // View: the paint box's scale and position, the zoom list, the pinch
    // accumulator and the sizes of the window and the view panels.
    ViewState view;
    ZoomList ComboBox1;
    PinchState pinch;
    TrackpadPinchState trackpad;
    int windowWidth = 981;
    int Panel1Width = 981;
    int Panel1Height = 434;
    int Panel10Width = 981;
    // The paint box's area: its width is set once, as the window is created,
    // to the view's design width, and its height is fixed.
    static constexpr int kPaintBoxWidth = 981;
    static constexpr int kPaintBoxHeight = 445;

    // Tool group.
    std::optional<Radio> checkedRadio;
    bool isChecked(Radio r) const { return checkedRadio == r; }
    void checkRadio(Radio r);
    // One change of a radio button's check state: the group reports the one
    // losing its check first.
    void radioChanged(Radio r, bool checked);
    void selectPenTool() { checkRadio(Radio::RadioButton2); }
    int penWidth() const { return ComboBox4 + 1; }

    QString selectedSizeLabel() const;

    // Creation: the view's inner panel takes the view panel's width (the
    // planes and bitmaps are made when the core is; the default design or the
    // autosave is the caller's).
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
    // The end of a compose and of a size change.
    void startEditing();
    // Size change to the selected size.
    void Button15Click();
    // Frame toggle "白文"/"朱文".
    void Button38Click();

    bool waku_hanbetsu() const;
    bool kakumaru_hanbetsu() const;

    // Renders the impression preview into bmp5.
    void preview();

    // Paint box.
    // Whether a position in paint box units lies in the paint box's area,
    // which covers the whole raster.
    bool insidePaintBox(QPointF position) const;
    void PaintBox1MouseDown(const ShiftState &st, QPointF position);
    void PaintBox1MouseMove(const ShiftState &st, QPointF position);
    void PaintBox1MouseUp(const ShiftState &st, QPointF position);
    // Paints the paint box in its own units (the caller sets scale and position).
    void PaintBox1Paint(QPainter &painter);
    void Button8Click();  // undo
    void Button50Click(); // "取消し"

    // View.
    void ComboBox1Change();
    void setZoomIndex(int index); // runs the change handler when it changes
    void FormResize();
    void fitView();
    void FormMouseWheel(int delta);
    void Button74Click(); // "拡大"
    void Button73Click(); // "縮小"
    // A zoom-gesture event with finger distance d.
    void Panel1Gesture(int d, bool first);
    // A trackpad pinch: its begin, then each change of scale (end: nothing
    // more belongs to it).
    void trackpadPinchBegin();
    void trackpadPinch(double scaleDelta);
    void trackpadPinchEnd() { trackpad.active = false; }
    void MenuItem14Click(); // preview toggle

    // Drawer.
    void SpeedButton1Click();
    void Button20Click(); // "ファイル"
    void Button21Click(); // "字入れ"
    void Button22Click(); // "選択"
    void Button23Click(); // "編集"
    void Button24Click(); // "彫刻"
    void Button61Click(); // "ペンの太さ"
    void Button62Click(); // "移動量"
    void closeDrawer() { drawer.Panel14Visible = false; }
    void setPenWidthIndex(int index);  // pen-width page
    void setMoveStepIndex(int index);  // move-step page
    void Button37Click(); // "字入れ": the name entry window
    void Button52Click(); // "プレビュー"
    void Button29Click(); // "終了"
    void MenuItem3Click(); // terminate without the autosave
    void MenuItem26Click(); // rectangle selection tool
    void MenuItem27Click(); // polygon selection tool
    void MenuItem50Click(); // corner rounding tool
    void MenuItem51Click(); // corner squaring tool

    // Ordering.
    ordering::OrderDesk orders; // its own HTTP client and the hidden memos
    void Button53Click();   // "彫刻依頼": the order preview
    void Button58Click();   // "彫刻申込"
    void MenuItem24Click(); // the order: fragment, order page, web page window

    // Selection tools, transform phase and selection commands.
    // Opens the transform phase for a freshly lifted selection.
    void henkei_syokika();
    // The transform panel's arrows: state change, then the pipeline.
    void Button3Click(); // "↑"
    void Button4Click(); // "↓"
    void Button6Click(); // "→"
    void Button5Click(); // "←"
    void Button7Click();  // "ＯＫ": merge and leave the transform phase
    void Button19Click(); // delete: drop the floating selection and leave
    void Button13Click(); // duplicate
    void Button18Click(); // mirrored duplicate
    void MenuItem16Click(); // select all
    void MenuItem29Click(); // reselect
    void MenuItem30Click(); // invert
    void MenuItem54Click() { Button13Click(); } // "複製-正像"
    void MenuItem55Click() { Button18Click(); } // "複製-鏡像"
    void MenuItem56Click() { Button19Click(); } // "削除"
    // A design file was opened (the dialog chose one): an accepted file ends
    // the transform phase; a refused one leaves the design, whose floating
    // ink is then merged as "ＯＫ" merges it.
    void designFileOpened(bool accepted);
    int moveStep() const { return ComboBox5 + 1; }

private:
    enum class Arrow { Up, Down, Right, Left };
    void arrowPress(Arrow a);
    enum class PhaseEnd { Merge, Drop, MergeForLift };
    void endTransformPhase(PhaseEnd how);
    void mergeBeforeNewSelection();
    void beforeLift();
    void mergeBeforeOutline();
    void liftOutline();
    void drawOverlayLine(QPoint from, QPoint to, unsigned int argb);
    void drawMarker(QPoint p);
    void polygonClick(const ShiftState &st, bool alternate);
    void pointSelection();
    void rectangleClick();
    void cornerClick(bool rounding);
    // The zoom growth of a selection merged at the first click of a new
    // outline, for the lift that closes that outline.
    std::optional<QPoint> carriedZoom;

    void panStep();
    void penEnd();
    void fill();
    void lineClick(bool alternate, bool shift, bool ctrl);
    void clearOverlay();
    void resetOverlay();
};

} // namespace velisto
