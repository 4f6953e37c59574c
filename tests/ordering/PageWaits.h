#pragma once
// Waiting on the web views of the windows: on a condition, pumping events,
// and on a page's content once the engine has handed it over.
#include <QDeadlineTimer>
#include <QString>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

namespace velisto::test {

// Waits until `done` holds, pumping events; false when it never did.
inline bool waitFor(const std::function<bool()> &done, int limitMs = 60000)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// The page's HTML or text.
using PageReader = void (QWebEnginePage::*)(const std::function<void(const QString &)> &) const;
inline QString readPage(QWebEngineView *view, PageReader reader)
{
    QString content;
    bool done = false;
    (view->page()->*reader)([&](const QString &c) {
        content = c;
        done = true;
    });
    waitFor([&] { return done; });
    return content;
}
inline QString pageHtml(QWebEngineView *view) { return readPage(view, &QWebEnginePage::toHtml); }
inline QString pageText(QWebEngineView *view) { return readPage(view, &QWebEnginePage::toPlainText); }

} // namespace velisto::test
