/*
 * Maps each switch to the window it shows and the window it hides, and go applies that route
 * through the host. A route side that is nullopt is skipped, so a switch can show a window while
 * leaving its source up.
 */
#include "platform/WindowRouter.h"

namespace velisto {

Route routeFor(Switch s)
{
    using W = Window;
    switch (s) {
    case Switch::MainOpenDesign: return {W::Editor, W::Main};
    case Switch::MainMaterial: return {W::Material, W::Main};
    case Switch::MainNameEntry: return {W::NameEntry, W::Main};
    case Switch::MainImport: return {W::Editor, W::Main};
    case Switch::MainEdit: return {W::Editor, W::Main};
    // Shows the main window and hides nothing, so the main window stays up.
    case Switch::MainSave: return {W::Main, std::nullopt};
    case Switch::MainOrder: return {W::Editor, W::Main};
    case Switch::MainCart: return {W::WebPage, W::Main};
    // The main window stays visible under the editor; MainThumbnailDone later hides the editor.
    case Switch::MainThumbnail: return {W::Editor, std::nullopt};
    case Switch::MainThumbnailDone: return {W::Main, W::Editor};
    case Switch::EditorClose: return {W::Main, W::Editor};
    case Switch::EditorCloseBox: return {W::Main, W::Editor};
    case Switch::EditorNameEntry: return {W::NameEntry, W::Editor};
    case Switch::EditorMaterial: return {W::Material, W::Editor};
    case Switch::EditorImport: return {W::ImageImport, W::Editor};
    case Switch::EditorMakeCode: return {W::Engraver, W::Editor};
    case Switch::EditorOrder: return {W::WebPage, W::Editor};
    case Switch::NameEntryOk: return {W::Editor, W::NameEntry};
    case Switch::NameEntryCancel: return {W::Main, W::NameEntry};
    case Switch::NameEntryCloseBox: return {W::Main, W::NameEntry};
    case Switch::MaterialClose: return {W::Main, W::Material};
    case Switch::MaterialCloseBox: return {W::Main, W::Material};
    case Switch::WebPageClose: return {W::Main, W::WebPage};
    case Switch::WebPageCloseBox: return {W::Main, W::WebPage};
    case Switch::ImportOk: return {W::Editor, W::ImageImport};
    case Switch::ImportCloseBox: return {W::Main, W::ImageImport};
    // The engraver's switches return to the editor, not to the main window.
    case Switch::EngraverEnd: return {W::Editor, W::Engraver};
    case Switch::EngraverClose: return {W::Editor, W::Engraver};
    case Switch::EngraverCloseBox: return {W::Editor, W::Engraver};
    }
    // A value outside the enumerators gives an empty route, which makes go do nothing.
    return {};
}

void WindowRouter::go(Switch s)
{
    const Route r = routeFor(s);
    if (r.shows)
        host_.setWindowVisible(*r.shows, true);
    // A route that showed and hid the same window would otherwise hide what it had just shown.
    if (r.hides && r.hides != r.shows)
        host_.setWindowVisible(*r.hides, false);
}

} // namespace velisto
