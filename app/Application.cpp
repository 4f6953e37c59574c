#include "app/Application.h"

#include "platform/ErrorGuard.h"
#include "platform/Forms.h"
#include "editor/ui/TForm2.h"
#include "engraving/ui/NcSettingsPanel.h"
#include "ordering/ui/TForm3.h"
#include "link/ui/TFormTyokoku.h"
#include "imaging/ui/TForm_camera.h"
#include "ordering/ui/TForm_inzaiselect.h"
#include "editor/ui/TForm_mojiire.h"
#include "app/Tform_assist.h"

namespace velisto {

namespace {
Application *g_application = nullptr;
}

Application &application() { return *g_application; }

Application::Application() : router_(*this)
{
    g_application = this;
    setRouter(&router_);
}

Application::~Application()
{
    // Windows go in the reverse order of their creation.
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        delete *it;
    form_assist = nullptr;
    Form2 = nullptr;
    Form_camera = nullptr;
    Form_camera0 = nullptr;
    Form_mojiire = nullptr;
    Form3 = nullptr;
    Form_inzaiselect = nullptr;
    FormTyokoku = nullptr;
    if (g_application == this) {
        g_application = nullptr;
        setRouter(nullptr);
    }
}

void Application::createForms()
{
    forms_[int(Window::Main)] = form_assist = new Tform_assist;
    forms_[int(Window::Editor)] = Form2 = new TForm2;
    forms_[int(Window::ImageImport)] = Form_camera = new TForm_camera;
    forms_[int(Window::Camera)] = Form_camera0 = new TForm_camera0;
    forms_[int(Window::NameEntry)] = Form_mojiire = new TForm_mojiire;
    forms_[int(Window::WebPage)] = Form3 = new TForm3;
    forms_[int(Window::Material)] = Form_inzaiselect = new TForm_inzaiselect;
    forms_[int(Window::Engraver)] = FormTyokoku = new TFormTyokoku;

    // The editor tells when the impression changed; the thumbnail repaints.
    QObject::connect(Form2, &TForm2::impressionChanged, form_assist, [] { form_assist->repaintThumbnail(); });
    // The import window hands its picture to the editor's design; the
    // editor's import commands start the import's open dialog.
    Form_camera->setEditor(&Form2->core.design, [] { Form2->repaintPaintBox(); });
    Form2->importPicture = [] { Form_camera->SpeedButton2Click(); };

    // Ordering: the material window reads and sets the editor's design size;
    // the order reads the chosen material and opens its page in the web page window.
    // "閉じる" sets the editor's size index, then has the editor bring the
    // design to it, refresh the preview and run its close operation.
    Form_inzaiselect->setEditor(
        &Form2->core.design,
        {[](int sizeIndex) { Form2->core.Panel7.ComboBox2 = sizeIndex; },
         [] {
             const AtScopeExit sync([] { Form2->syncControls(); });
             Form2->core.Button15Click();
             Form2->core.preview();
             Form2->core.Button16Click();
         }});
    Form2->core.hooks.chosenMaterial = [] { return Form_inzaiselect->chosenMaterial(); };
    Form2->core.hooks.openOrderPage = [](const QUrl &page) { Form3->openPage(page); };

    // The engraver window reads the editor's Nccode; "コード作成" switches to
    // it and writes the blank diameter into its display size.
    FormTyokoku->setProgramSource([] { return Form2->Panel26->memos().Nccode; });
    QObject::connect(Form2, &TForm2::engraverRequested, FormTyokoku, [](const QString &inzaiSize) {
        ::router().go(Switch::EditorMakeCode);
        FormTyokoku->setInzaiSize(inzaiSize);
    });
}

void Application::showMainWindow() { setWindowVisible(Window::Main, true); }

void Application::setWindowVisible(Window w, bool visible)
{
    FormWindow *f = forms_[int(w)];
    if (!f)
        return;
    if (visible) {
        f->show();
        f->raise();
        // Activation does not arrive reliably from every window system:
        // a switch runs the target's activation handler itself.
        f->FormActivate();
    } else {
        f->hide();
    }
}

bool Application::isWindowVisible(Window w) const
{
    const FormWindow *f = forms_[int(w)];
    return f && f->isVisible();
}

} // namespace velisto
