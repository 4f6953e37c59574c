#include "Application.h"

#include "Forms.h"
#include "TForm2.h"
#include "TForm3.h"
#include "TFormTyokoku.h"
#include "TForm_camera.h"
#include "TForm_inzaiselect.h"
#include "TForm_mojiire.h"
#include "Tform_assist.h"

Tform_assist *form_assist = nullptr;
TForm2 *Form2 = nullptr;
TForm_camera *Form_camera = nullptr;
TForm_camera0 *Form_camera0 = nullptr;
TForm_mojiire *Form_mojiire = nullptr;
TForm3 *Form3 = nullptr;
TForm_inzaiselect *Form_inzaiselect = nullptr;
TFormTyokoku *FormTyokoku = nullptr;

namespace velisto {

namespace {
Application *g_application = nullptr;
}

Application &application() { return *g_application; }

Application::Application() : router_(*this) { g_application = this; }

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
    if (g_application == this)
        g_application = nullptr;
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

velisto::WindowRouter &router() { return velisto::application().router(); }
