/*
 * Checks window switching and the main window's geometry without real windows. A fake host records
 * what a WindowRouter shows or hides, so each switch is checked as a set of visible windows or as
 * an ordered list of calls. computeMainLayout is fed a height of 610 and several widths.
 */
#include "app/MainLayout.h"
#include "platform/WindowRouter.h"

#include <gtest/gtest.h>
#include <set>

using namespace velisto;

namespace {
// Keeps visible windows in a set, so showing a shown window or hiding a hidden one changes nothing
// and only the final state is compared.
struct FakeHost : WindowHost {
    std::set<Window> visible;
    void setWindowVisible(Window w, bool v) override
    {
        if (v)
            visible.insert(w);
        else
            visible.erase(w);
    }
};
} // namespace

TEST(WindowRouter, EverySwitchOfTheMap)
{
    using W = Window;
    // after is the whole set expected on screen, not just the target: Main stays for MainSave and
    // MainThumbnailDone, and MainThumbnail adds Editor beside Main.
    struct Row { Switch control; W from; std::set<W> after; };
    const Row rows[] = {
        {Switch::MainOpenDesign, W::Main, {W::Editor}},
        {Switch::MainMaterial, W::Main, {W::Material}},
        {Switch::MainNameEntry, W::Main, {W::NameEntry}},
        {Switch::MainImport, W::Main, {W::Editor}},
        {Switch::MainEdit, W::Main, {W::Editor}},
        {Switch::MainSave, W::Main, {W::Main}},
        {Switch::MainOrder, W::Main, {W::Editor}},
        {Switch::MainCart, W::Main, {W::WebPage}},
        {Switch::MainThumbnail, W::Main, {W::Main, W::Editor}},
        {Switch::MainThumbnailDone, W::Main, {W::Main}},
        {Switch::EditorClose, W::Editor, {W::Main}},
        {Switch::EditorCloseBox, W::Editor, {W::Main}},
        {Switch::EditorNameEntry, W::Editor, {W::NameEntry}},
        {Switch::EditorMaterial, W::Editor, {W::Material}},
        {Switch::EditorImport, W::Editor, {W::ImageImport}},
        {Switch::EditorMakeCode, W::Editor, {W::Engraver}},
        {Switch::EditorOrder, W::Editor, {W::WebPage}},
        {Switch::NameEntryOk, W::NameEntry, {W::Editor}},
        {Switch::NameEntryCancel, W::NameEntry, {W::Main}},
        {Switch::NameEntryCloseBox, W::NameEntry, {W::Main}},
        {Switch::MaterialClose, W::Material, {W::Main}},
        {Switch::MaterialCloseBox, W::Material, {W::Main}},
        {Switch::WebPageClose, W::WebPage, {W::Main}},
        {Switch::WebPageCloseBox, W::WebPage, {W::Main}},
        {Switch::ImportOk, W::ImageImport, {W::Editor}},
        {Switch::ImportCloseBox, W::ImageImport, {W::Main}},
        {Switch::EngraverEnd, W::Engraver, {W::Editor}},
        {Switch::EngraverClose, W::Engraver, {W::Editor}},
        {Switch::EngraverCloseBox, W::Engraver, {W::Editor}},
    };
    for (const Row &r : rows) {
        // A fresh host and router per row, seeded with only the source window, keep rows
        // independent of each other.
        FakeHost host;
        host.visible = {r.from};
        WindowRouter router(host);
        router.go(r.control);
        // The switch is printed as its integer so a failing row can be identified.
        EXPECT_EQ(host.visible, r.after) << int(r.control);
    }
}

TEST(WindowRouter, TargetIsShownBeforeTheSourceHides)
{
    struct OrderHost : WindowHost {
        std::vector<std::pair<Window, bool>> calls;
        void setWindowVisible(Window w, bool v) override { calls.emplace_back(w, v); }
    } host;
    WindowRouter router(host);
    router.go(Switch::NameEntryOk);
    // Nothing was visible beforehand, yet exactly two calls are expected: show Editor, then hide
    // NameEntry.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0], std::make_pair(Window::Editor, true));
    EXPECT_EQ(host.calls[1], std::make_pair(Window::NameEntry, false));
}

TEST(MainLayout, ColumnsRoundHalfToEven)
{
    struct Row { int width; int column; };
    // Height 610 gives u = 610/8 = 76.25; the column is half the width rounded half to even: 190.5
    // gives 190, 191.5 gives 192, 192.5 gives 192.
    for (const Row r : {Row{381, 190}, Row{383, 192}, Row{385, 192}}) {
        const MainLayout l = computeMainLayout(610, r.width);
        EXPECT_EQ(l.columnWidth, r.column) << r.width;
        EXPECT_DOUBLE_EQ(l.u, 76.25);
        EXPECT_DOUBLE_EQ(l.columnHeight, 3 * 76.25);
        EXPECT_DOUBLE_EQ(l.previewHeight, 2 * 76.25);
    }
    // Wide preview panel: the side is its height; narrow: its width.
    EXPECT_DOUBLE_EQ(computeMainLayout(610, 383).thumbnailSide, 152.5);
    // Here u = 250 and the preview is 500 high but only 100 wide, so the side is 100; above, the
    // 192-wide column exceeds the 152.5 preview height.
    EXPECT_DOUBLE_EQ(computeMainLayout(2000, 200).thumbnailSide, 100);
}
