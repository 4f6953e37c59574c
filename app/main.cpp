#include "app/Application.h"
#include "ordering/ui/WebView.h"
#include "platform/QtPlatform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The web views' sandbox cannot run as root: off for that case only.
    velisto::ordering::prepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velisto"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velisto"));
    QApplication::setQuitOnLastWindowClosed(false);

    velisto::QtPlatform platform;
    velisto::setPlatform(&platform);

    velisto::Application application;
    application.createForms();
    application.showMainWindow();
    const int rc = app.exec();
    velisto::setPlatform(nullptr);
    return rc;
}
