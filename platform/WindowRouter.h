#pragma once
// The complete map of which window shows and hides which. Each switch
// shows its target first, then hides the window it came from.
#include <optional>
#include <vector>

namespace velisto {

enum class Window { Main, Editor, ImageImport, Camera, NameEntry, WebPage, Material, Engraver };
constexpr int kWindowCount = 8;

// Every control (or close box) that switches windows.
enum class Switch {
    MainOpenDesign,     // "1a.ファイルを開く": editor shown for the open dialog
    MainMaterial,       // "1b.印材サイズを決める"
    MainNameEntry,      // "2a.文字を入力する"
    MainImport,         // "2b.画像データから作成する": editor first, then the import window
    MainEdit,           // "3.データを加工・修正する"
    MainSave,           // "4.データを保存する": the main window stays
    MainOrder,          // "5.データをアップロードし、彫刻を申し込む"
    MainCart,           // "6.ショッピングカートを確認する"
    MainThumbnail,      // thumbnail click: editor shown for the save dialog
    MainThumbnailDone,  // ... then back to the main window
    EditorClose,        // "閉じる", cases 1 and 3
    EditorCloseBox,
    EditorNameEntry,    // drawer "字入れ"
    EditorMaterial,     // drawer "印材の選択"
    EditorImport,       // drawer "画像から取り込み"
    EditorMakeCode,     // "コード作成"
    EditorOrder,        // "彫刻申込"
    NameEntryOk,
    NameEntryCancel,
    NameEntryCloseBox,
    MaterialClose,
    MaterialCloseBox,
    WebPageClose,
    WebPageCloseBox,
    ImportOk,
    ImportCloseBox,
    EngraverEnd,        // "通信終了"
    EngraverClose,      // "閉じる"
    EngraverCloseBox,
};

struct Route {
    std::optional<Window> shows;
    std::optional<Window> hides;
};

Route routeFor(Switch s);

class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual void setWindowVisible(Window w, bool visible) = 0;
};

class WindowRouter {
public:
    explicit WindowRouter(WindowHost &host) : host_(host) {}
    // Shows the route's target, then hides its source.
    void go(Switch s);
    void show(Window w) { host_.setWindowVisible(w, true); }
    void hide(Window w) { host_.setWindowVisible(w, false); }

private:
    WindowHost &host_;
};

} // namespace velisto
