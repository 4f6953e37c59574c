#include "app/Application.h"
#include "ordering/ui/WebView.h"
#include "platform/QtPlatform.h"

#include <QApplication>
#include <csignal>

int main(int argc, char *argv[])
{
    // The web views' sandbox cannot run as root: off for that case only.
    velisto::ordering::prepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velisto"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velisto"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own dialog and button texts in Japanese, like the program's own.
    velisto::installQtTranslation();
#ifdef SIGXFSZ
    // A file-size limit then fails the write with an error that the save
    // reports, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif

    velisto::QtPlatform platform;
    velisto::setPlatform(&platform);

    velisto::Application application;
    application.createForms();
    application.showMainWindow();
    const int rc = app.exec();
    velisto::setPlatform(nullptr);
    return rc;
}
