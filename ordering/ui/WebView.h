#pragma once
// The web views of the ordering windows.
#include <QUrl>

class QWebEngineView;

namespace velisto::ordering {

// Chromium refuses to start its sandbox as root: when the program runs as
// root and the variable is not set, QTWEBENGINE_DISABLE_SANDBOX=1 is set for
// this process. Runs before the first web view exists (and before the
// application object in main(), where it also lets the web engine share
// its OpenGL contexts).
void prepareWebEngine();

// Loads a page in a view. A local page may reach the shop (the order page
// posts to it) but may not read other local files.
void openPage(QWebEngineView *view, const QUrl &url);

} // namespace velisto::ordering
