/*
 * Defines the window globals, the router slot and the close handling every window shares: a close
 * request to a hidden window is swallowed, and any other close is accepted before the window's set
 * route is taken.
 */
#include "platform/Forms.h"

#include "platform/ErrorGuard.h"

#include <QCloseEvent>

#include <cassert>

Tform_assist *form_assist = nullptr;
TForm2 *Form2 = nullptr;
TForm_camera *Form_camera = nullptr;
TForm_camera0 *Form_camera0 = nullptr;
TForm_mojiire *Form_mojiire = nullptr;
TForm3 *Form3 = nullptr;
TForm_inzaiselect *Form_inzaiselect = nullptr;
TFormTyokoku *FormTyokoku = nullptr;

namespace {
velisto::WindowRouter *g_router = nullptr;
}

velisto::WindowRouter &router()
{
    assert(g_router);
    return *g_router;
}

void setRouter(velisto::WindowRouter *r) { g_router = r; }

bool FormWindow::event(QEvent *event)
{
    if (event->type() == QEvent::Close && !isVisible()) {
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void FormWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (closeBoxRoute_) {
        const velisto::Switch s = *closeBoxRoute_;
        // A routing error is shown as a message, not let out of the close event.
        velisto::guarded([s] { router().go(s); });
    }
}
