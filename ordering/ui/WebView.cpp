#include "ordering/ui/WebView.h"

#include <QCoreApplication>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

namespace velisto::ordering {

void prepareWebEngine()
{
    static constexpr char kVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty(kVariable))
        qputenv(kVariable, "1");
    // The web engine shares its OpenGL contexts; the attribute only counts
    // before the application object exists.
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void openPage(QWebEngineView *view, const QUrl &url)
{
    // The order page is a local file that posts its form to the shop: it may
    // reach the network, but no other local file.
    QWebEngineSettings *settings = view->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    view->setUrl(url);
}

} // namespace velisto::ordering
