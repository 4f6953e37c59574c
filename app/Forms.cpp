/*
 * A window's close is always accepted; then any close-box switch goes through the router.
 */
#include "Forms.h"

#include "ErrorGuard.h"

#include <QCloseEvent>

void FormWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (closeBoxRoute_) {
        const velisto::Switch s = *closeBoxRoute_;
        velisto::guarded([s] { router().go(s); });
    }
}
