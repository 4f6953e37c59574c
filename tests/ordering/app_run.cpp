// One run of the application for the tests that span two runs: the windows
// as the program starts them, against the shop that VELISTO_SHOP_HOST names,
// in the user's folders the environment gives. The first argument is what
// the user does in this run, inside the running event loop:
//   order  "5.", "彫刻申込", "データ送信" in the order page, the shop's answer
//          on standard output, "閉じる";
//   cart   "6.", the cart page's HTML on standard output, "閉じる";
// then "7.アプリを終了する". Exit code 0 when every step came through.
#include "app/Application.h"
#include "app/Tform_assist.h"
#include "editor/ui/TForm2.h"
#include "ordering/ui/TForm3.h"
#include "ordering/ui/WebView.h"
#include "tests/ordering/PageWaits.h"
#include "tests/support/DesignFixture.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_TForm2.h"
#include "ui_TForm3.h"
#include "ui_Tform_assist.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>

using namespace velisto;

namespace {

constexpr int kFailed = 3;
constexpr int kLoadMs = 60000;

void say(const char *what, const QString &text)
{
    std::printf("%s\n%s\n", what, text.toUtf8().constData());
    std::fflush(stdout);
}

// A loaded page, or false with the reason on standard error.
bool loadedOnce(QSignalSpy &loaded)
{
    if (loaded.isEmpty() && !loaded.wait(kLoadMs)) {
        std::fprintf(stderr, "no page loaded\n");
        return false;
    }
    return loaded.takeFirst().at(0).toBool();
}

bool order(test::RecordingPlatform &platform)
{
    // A round 12 mm design with a band of ink across its middle.
    test::paintDesign(Form2->core.design, 280, false,
                      [](int x, int y) { return y > 120 && y < 160 && x > 60 && x < 220; });
    Form2->core.Panel7.ComboBox2 = 2;
    QWebEngineView *view = Form3->ui->WebBrowser1;
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    form_assist->ui->Button7->click(); // "5.データをアップロードし、彫刻を申し込む"
    Form2->ui->Button58->click();      // "彫刻申込"
    if (!Form3->isVisible()) {
        std::fprintf(stderr, "%s\n", platform.messages.join('\n').toUtf8().constData());
        return false;
    }
    if (!loadedOnce(loaded))
        return false;
    view->page()->runJavaScript("document.querySelector('input[type=submit]').click();");
    if (!loadedOnce(loaded))
        return false;
    say("answer", test::pageHtml(view));
    Form3->ui->Button1->click(); // "閉じる"
    return true;
}

bool cart()
{
    QWebEngineView *view = Form3->ui->WebBrowser1;
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    form_assist->ui->Button9->click(); // "6.ショッピングカートを確認する"
    if (!loadedOnce(loaded))
        return false;
    say("cart", test::pageHtml(view));
    Form3->ui->Button1->click();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ordering::prepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velisto"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QString step = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    test::RecordingPlatform platform;
    Application application;
    application.createForms();
    application.showMainWindow();

    QTimer::singleShot(0, [&] {
        const bool done = step == QLatin1String("order") ? order(platform)
            : step == QLatin1String("cart")              ? cart()
                                                         : false;
        if (!done) {
            QCoreApplication::exit(kFailed);
            return;
        }
        form_assist->ui->Button10->click(); // "7.アプリを終了する"
        // Still running: the quit did not come through.
        QTimer::singleShot(0, [] { QCoreApplication::exit(kFailed); });
    });
    return app.exec();
}
