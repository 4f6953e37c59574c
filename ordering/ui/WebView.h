#pragma once
// The web views of the ordering windows.
#include <QString>
#include <QUrl>

#include <memory>

class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

namespace velisto::ordering {

// Chromium refuses to start its sandbox as root: when the program runs as
// root and the variable is not set, QTWEBENGINE_DISABLE_SANDBOX=1 is set for
// this process. The engine starts in Japanese (its error pages, its
// navigator.language), whatever the environment's locale. Runs before the
// first web view exists (and before the application object in main(), where
// it also lets the web engine share its OpenGL contexts).
void prepareWebEngine();

// The form of a window with web views, made once the web engine is prepared:
// the first member a window initialises.
template <class Form>
std::unique_ptr<Form> makeWebForm()
{
    prepareWebEngine();
    return std::make_unique<Form>();
}

// The one profile of the program's web views. Like a browser's, it keeps the
// shop's cookies (the cart) and its cache between runs, in the application's
// data folder. Created with the first view, it lives as long as the
// application object.
QWebEngineProfile *webProfile();

// Puts a view of the program on the shared profile and gives it the window's
// own context menu: back, forward, reload and the editing commands, in Japanese.
void prepareView(QWebEngineView *view);

// Loads a page in a view. A local page may reach the shop (the order page
// posts to it) but may not read other local files.
void openPage(QWebEngineView *view, const QUrl &url);

// What the web page window tells the user about a page that failed to load:
// the order post, the cart page or another page, and why.
QString failedLoadText(const QWebEngineLoadingInfo &info);

} // namespace velisto::ordering
