#include "ordering/ui/WebView.h"

#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

namespace velisto::ordering {

void prepareWebEngine()
{
    static constexpr char kVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty(kVariable))
        qputenv(kVariable, "1");
}

void openPage(QWebEngineView *view, const QUrl &url)
{
    view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    view->setUrl(url);
}

} // namespace velisto::ordering
