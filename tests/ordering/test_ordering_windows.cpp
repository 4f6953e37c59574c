// The material window and the order through the web view, against the
// local shop server, as the user goes through the windows.
#include "app/Application.h"
#include "app/Tform_assist.h"
#include "editor/ui/TForm2.h"
#include "imaging/ui/TForm_camera.h"
#include "ordering/ui/TForm3.h"
#include "ordering/ui/TForm_inzaiselect.h"
#include "ordering/ui/WebView.h"
#include "platform/Forms.h"
#include "raster/SealSizes.h"
#include "tests/net/ScriptedHttpServer.h"
#include "tests/ordering/PageWaits.h"
#include "tests/support/DesignFixture.h"
#include "tests/support/LocalShop.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_TForm2.h"
#include "ui_TForm3.h"
#include "ui_TForm_inzaiselect.h"
#include "ui_Tform_assist.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace velisto;

namespace {

// Before the application object of the test program exists. The engine of
// these tests never grants a cookie without SameSite its two-minute allowance
// on a cross-site post: every cookie behaves as one set long ago.
const bool kWebEngineReady = [] {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--enable-features=SameSiteDefaultChecksMethodRigorously");
    ordering::prepareWebEngine();
    return true;
}();

struct ShopHost {
    explicit ShopHost(const QString &host) { qputenv("VELISTO_SHOP_HOST", host.toUtf8()); }
    ~ShopHost() { qunsetenv("VELISTO_SHOP_HOST"); }
};

struct OrderingWindows : ::testing::Test {
    test::RecordingPlatform platform;
    Application app;
    void start(const QString &shopHost)
    {
        host = std::make_unique<ShopHost>(shopHost);
        app.createForms();
        app.showMainWindow();
    }
    std::unique_ptr<ShopHost> host;

    // A scripted shop that answers every request with `status` and `body`
    // (silent when `status` is empty), and the windows started against it.
    test::ScriptedHttpServer &startScripted(const QByteArray &status, const QByteArray &body)
    {
        test::ensureGuiApp();
        scripted = std::make_unique<test::ScriptedHttpServer>();
        if (!status.isEmpty())
            scripted->response = test::ScriptedHttpServer::reply(status, "text/html", body);
        start(scripted->host());
        return *scripted;
    }
    std::unique_ptr<test::ScriptedHttpServer> scripted;

    // The real shop server on loopback, and the windows started against it;
    // null when the server did not come up (its log is in the failure).
    test::LocalShop *startLocalShop()
    {
        local = std::make_unique<test::LocalShop>();
        if (!local->start()) {
            ADD_FAILURE() << local->log.toStdString();
            return nullptr;
        }
        start(local->host);
        return local.get();
    }
    std::unique_ptr<test::LocalShop> local;

    bool visible(Window w) const { return app.isWindowVisible(w); }

    static bool waitFor(const std::function<bool()> &done, int limitMs = 60000)
    {
        return test::waitFor(done, limitMs);
    }
    static QString pageHtml(QWebEngineView *view) { return test::pageHtml(view); }
    static QString pageText(QWebEngineView *view) { return test::pageText(view); }

    static QVariant evaluate(QWebEngineView *view, const QString &script)
    {
        QVariant result;
        bool done = false;
        view->page()->runJavaScript(script, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        waitFor([&] { return done; });
        return result;
    }

    // Right-clicks the page until its context menu shows (the page takes
    // input once its first frame is up); the menu, or null when none came.
    static QMenu *openContextMenu(QWebEngineView *view)
    {
        QMenu *menu = nullptr;
        for (int attempt = 0; attempt < 60 && !menu; ++attempt) {
            QWidget *target = view->focusProxy() ? view->focusProxy() : view;
            QTest::mouseClick(target, Qt::RightButton, {}, QPoint(40, 40));
            waitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; },
                    1000);
        }
        return menu;
    }

    // A loopback port with nobody listening.
    static quint16 closedPort()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }

    // The lines of the shop's order index.
    static QList<QByteArray> orderLines(const test::LocalShop &shop)
    {
        QFile index(QDir(shop.dataDir.path()).filePath("orders.tsv"));
        if (!index.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = index.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    // "5.", "彫刻申込", the order page loaded, "データ送信", the shop's answer
    // loaded and the order in the shop's index; then "閉じる".
    void orderThroughTheWebView(const test::LocalShop &shop, int orderNumber)
    {
        SCOPED_TRACE(orderNumber);
        QWebEngineView *view = Form3->ui->WebBrowser1;
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        form_assist->ui->Button7->click();
        Form2->ui->Button58->click();
        ASSERT_TRUE(visible(Window::WebPage)) << platform.messages.join("\n").toStdString();
        ASSERT_TRUE(loaded.wait(60000));
        ASSERT_TRUE(loaded.takeFirst().at(0).toBool());
        view->page()->runJavaScript("document.querySelector('input[type=submit]').click();");
        ASSERT_TRUE(loaded.wait(60000));
        EXPECT_TRUE(pageHtml(view).contains("ご注文を承りました"));
        ASSERT_TRUE(waitFor([&] { return orderLines(shop).size() >= orderNumber; }));
        Form3->ui->Button1->click();
    }

};

// The last entry of the code and size key.
int indexOfEntry(const TForm_inzaiselect *f, const QString &code, const QString &key)
{
    for (int i = int(f->lister.entries.size()) - 1; i >= 0; --i)
        if (f->lister.entries[i].code == code && f->lister.entries[i].sizeKey == key)
            return i;
    return -1;
}

} // namespace

TEST_F(OrderingWindows, MaterialWindowFetchesTheShopListAndSetsTheDesignSize)
{
    test::LocalShop shop;
    ASSERT_TRUE(shop.start()) << shop.log.toStdString();
    start(shop.host);
    auto &ui = *Form_inzaiselect->ui;
    EXPECT_EQ(Form_inzaiselect->windowTitle(), "印材の選択");
    EXPECT_EQ(ui.ComboBox1->count(), 10);
    EXPECT_EQ(Form2->core.design.width(), 250);

    form_assist->ui->Button1->click(); // "1b.印材サイズを決める"
    EXPECT_TRUE(visible(Window::Material));
    EXPECT_FALSE(visible(Window::Main));
    EXPECT_EQ(ui.ComboBox1->currentText(), "10.5mm");
    EXPECT_TRUE(ui.CheckBox1->isHidden());

    ui.Button2->click(); // "印材と価格を表示"
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join("\n").toStdString();
    EXPECT_GT(ui.ComboBox1->count(), 10);
    EXPECT_EQ(ui.ComboBox2->count(), ui.ComboBox1->count());
    EXPECT_EQ(ui.ComboBox3->count(), ui.ComboBox1->count());
    EXPECT_TRUE(ui.Button2->isHidden());
    EXPECT_FALSE(ui.CheckBox1->isHidden());
    EXPECT_EQ(ui.ComboBox1->currentIndex(), 0);

    // "説明を表示" shows the selected material's explanation page, and the
    // page follows the selection while it is ticked.
    const QString explanation = "http://" + shop.host + "/upload/inzai2.php?sozai=";
    ui.CheckBox1->click();
    EXPECT_EQ(ui.WebBrowser1->url().toString(), explanation + "aka");

    // The user picks black buffalo, square 15 mm, and closes.
    const int kuro = indexOfEntry(Form_inzaiselect, "kuro", "角15");
    ASSERT_GT(kuro, 9);
    EXPECT_TRUE(ui.ComboBox1->itemText(kuro).startsWith("黒水牛 角15mm"));
    ui.ComboBox1->setCurrentIndex(kuro);
    EXPECT_EQ(ui.WebBrowser1->url().toString(), explanation + "kuro");
    EXPECT_EQ(ui.ComboBox2->currentText(), "kuro");
    EXPECT_EQ(ui.ComboBox3->currentText(), "角15");
    ui.Button1->click(); // "閉じる"
    EXPECT_TRUE(visible(Window::Main));
    EXPECT_FALSE(visible(Window::Material));
    EXPECT_EQ(Form2->core.Panel7.ComboBox2, 11);
    EXPECT_EQ(Form2->core.design.width(), 340);
    EXPECT_TRUE(Form2->core.kakumaru_hanbetsu());
    EXPECT_TRUE(platform.messages.contains("画像サイズを250から340に変更しました。"));
    EXPECT_EQ(Form_inzaiselect->chosenMaterial().code, "kuro");

    // The built-in "10.5mm" of "aka" on a square 15 mm design: activation
    // moves to the same material at the design's size.
    // The shop lists that combination after the built-in one: the last wins.
    ui.ComboBox1->setCurrentIndex(0);
    form_assist->ui->Button1->click();
    EXPECT_EQ(ui.ComboBox1->currentIndex(), indexOfEntry(Form_inzaiselect, "aka", "角15"));
    EXPECT_GT(ui.ComboBox1->currentIndex(), 9);
    EXPECT_EQ(ui.ComboBox2->currentText(), "aka");
    EXPECT_EQ(ui.ComboBox3->currentText(), "角15");
}

// A user with a square 15 mm design who only wants to see the prices: the
// fetch keeps the entry the window chose for the design, and "閉じる" leaves
// the design as it was. An entry chosen after the fetch is what "閉じる"
// applies.
TEST_F(OrderingWindows, LookingAtThePricesKeepsTheChoiceThatClosingApplies)
{
    ASSERT_TRUE(startLocalShop());
    auto &ui = *Form_inzaiselect->ui;
    test::paintDesign(Form2->core.design, 340, true, [](int x, int y) { return y > 150 && y < 190 && x > 60 && x < 280; });
    Form2->core.Panel7.ComboBox2 = 11; // "角15"
    const Plane ink = Form2->core.design.BmpAry1;

    form_assist->ui->Button1->click(); // "1b.印材サイズを決める"
    ASSERT_EQ(ui.ComboBox1->currentText(), "角15mm");
    const int chosen = ui.ComboBox1->currentIndex();
    ui.Button2->click(); // "印材と価格を表示"
    ASSERT_TRUE(ui.Button2->isHidden()) << platform.messages.join("\n").toStdString();
    ASSERT_GT(ui.ComboBox1->count(), 10);
    EXPECT_EQ(ui.ComboBox1->currentIndex(), chosen);
    EXPECT_EQ(ui.ComboBox2->currentText(), "aka");
    EXPECT_EQ(ui.ComboBox3->currentText(), "角15");
    ui.Button1->click(); // "閉じる"
    EXPECT_TRUE(visible(Window::Main));
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join("\n").toStdString();
    EXPECT_EQ(Form2->core.Panel7.ComboBox2, 11);
    EXPECT_EQ(Form2->core.design.width(), 340);
    EXPECT_TRUE(Form2->core.kakumaru_hanbetsu());
    EXPECT_TRUE(Form2->core.design.BmpAry1 == ink);

    // Black buffalo, square 18 mm, chosen from the shop's list.
    form_assist->ui->Button1->click();
    const int kuro = indexOfEntry(Form_inzaiselect, "kuro", "角18");
    ASSERT_GT(kuro, 9);
    ui.ComboBox1->setCurrentIndex(kuro);
    ui.Button1->click();
    EXPECT_EQ(Form2->core.Panel7.ComboBox2, 12);
    EXPECT_EQ(Form2->core.design.width(), 400);
    EXPECT_TRUE(Form2->core.kakumaru_hanbetsu());
    EXPECT_EQ(platform.messages, QStringList{"画像サイズを340から400に変更しました。"});
    EXPECT_EQ(Form_inzaiselect->chosenMaterial().code, "kuro");
}

TEST_F(OrderingWindows, KeysThatNameNoSizeAndEntriesWithoutACode)
{
    // "ab 10mm" and "ab 9mm" name no size of the list; "ab 12mm" has no code.
    test::ScriptedHttpServer &shop = startScripted("200 OK", "ab 10mm:aka:10,ab 9mm:aka:9,ab 12mm::12,\r\n");
    auto &ui = *Form_inzaiselect->ui;
    test::paintDesign(Form2->core.design, 340, true, [](int, int) { return false; });
    Form2->core.Panel7.ComboBox2 = 11;
    form_assist->ui->Button1->click();
    ui.Button2->click();
    ASSERT_EQ(ui.ComboBox1->count(), 13);

    for (int entry : {10, 11}) {
        SCOPED_TRACE(entry);
        form_assist->ui->Button1->click();
        ui.ComboBox1->setCurrentIndex(entry);
        ui.Button1->click(); // the size index stays; the design is brought to it all the same
        EXPECT_EQ(Form2->core.Panel7.ComboBox2, 11);
        EXPECT_EQ(Form2->core.design.width(), 340);
        EXPECT_TRUE(Form2->core.waku_hanbetsu());
        EXPECT_TRUE(visible(Window::Main));
        EXPECT_EQ(Form_inzaiselect->chosenMaterial().code, "aka");
    }

    // With "説明を表示" ticked, choosing the entry without a code loads
    // nothing; ticking the box again loads the page with an empty code.
    form_assist->ui->Button1->click();
    ui.ComboBox1->setCurrentIndex(0);
    ui.CheckBox1->click();
    const QString explanation = "http://" + shop.host() + "/upload/inzai2.php?sozai=";
    EXPECT_EQ(ui.WebBrowser1->url().toString(), explanation + "aka");
    ui.ComboBox1->setCurrentIndex(12);
    EXPECT_EQ(ui.WebBrowser1->url().toString(), explanation + "aka");
    ui.CheckBox1->click(); // unticked: nothing changes
    EXPECT_EQ(ui.WebBrowser1->url().toString(), explanation + "aka");
    ui.CheckBox1->click();
    EXPECT_EQ(ui.WebBrowser1->url().toString(), explanation);
    EXPECT_EQ(Form_inzaiselect->chosenMaterial().code, "");
    EXPECT_TRUE(Form_inzaiselect->chosenMaterial().selected);
}

TEST_F(OrderingWindows, FailedFetchKeepsTheButtonAndTheList)
{
    startScripted("503 Service Unavailable", "<html>ab:c:12,</html>");
    // A round 16.5 mm design and the user's choice of "16.5mm", which every
    // activation keeps.
    test::paintDesign(Form2->core.design, 370, false, [](int, int) { return false; });
    form_assist->ui->Button1->click();
    Form_inzaiselect->ui->ComboBox1->setCurrentIndex(4);
    Form_inzaiselect->ui->Button2->click();
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].contains("503"));
    EXPECT_EQ(Form_inzaiselect->ui->ComboBox1->count(), 10);
    EXPECT_EQ(Form_inzaiselect->ui->ComboBox1->currentIndex(), 4);
    EXPECT_EQ(Form_inzaiselect->ui->ComboBox3->currentIndex(), 4);
    EXPECT_FALSE(Form_inzaiselect->ui->Button2->isHidden());
    EXPECT_TRUE(Form_inzaiselect->ui->CheckBox1->isHidden());
    EXPECT_TRUE(visible(Window::Material));
}

TEST_F(OrderingWindows, OrderThroughTheWebViewReachesTheShopAndTheCart)
{
    test::LocalShop shop;
    ASSERT_TRUE(shop.start()) << shop.log.toStdString();
    start(shop.host);
    // A round 12 mm design with a band of ink across its middle.
    test::paintDesign(Form2->core.design, 280, false, [](int x, int y) { return y > 120 && y < 160 && x > 60 && x < 220; });
    Form2->core.Panel7.ComboBox2 = 2;

    form_assist->ui->Button7->click(); // "5.データをアップロードし、彫刻を申し込む"
    EXPECT_TRUE(visible(Window::Editor));
    EXPECT_FALSE(visible(Window::Main));
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_EQ(platform.messages[0],
              "彫刻の際、細い線は切れてしまう場合があります。よろしければ彫刻申込ボタンを押してください");
    EXPECT_EQ(Form2->core.design.previewmode, 1);
    EXPECT_FALSE(Form2->ui->Button58->isHidden());
    EXPECT_EQ(Form2->ui->Button58->text(), "彫刻申込");
    EXPECT_EQ(Form2->ui->Button58->width(), Form2->width() / 2);

    QWebEngineView *view = Form3->ui->WebBrowser1;
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    Form2->ui->Button58->click(); // "彫刻申込"
    EXPECT_EQ(platform.messages.size(), 1) << platform.messages.join("\n").toStdString();
    EXPECT_TRUE(visible(Window::WebPage));
    EXPECT_FALSE(visible(Window::Editor));
    EXPECT_EQ(Form2->core.design.previewmode, 0);
    EXPECT_TRUE(Form2->ui->Button58->isHidden());
    const QString page = QDir(platform.downloadsDir()).filePath("test.html");
    EXPECT_TRUE(QFile::exists(page));
    EXPECT_EQ(view->url(), QUrl::fromLocalFile(page));

    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    EXPECT_TRUE(pageHtml(view).contains("版下データの転送"));

    // The local page cannot read another local file.
    const QString secret = QDir(platform.downloadsDir()).filePath("secret.txt");
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("secret");
    }
    QVariant read;
    view->page()->runJavaScript(
        "(function() { try { var x = new XMLHttpRequest(); x.open('GET', '"
            + QUrl::fromLocalFile(secret).toString(QUrl::FullyEncoded)
            + "', false); x.send(); return x.responseText; } catch (e) { return 'refused'; } })()",
        [&](const QVariant &v) { read = v; });
    for (int i = 0; i < 300 && !read.isValid(); ++i)
        QTest::qWait(50);
    EXPECT_EQ(read.toString(), "refused");

    // The user presses "データ送信"; the shop's answer shows in the same view.
    view->page()->runJavaScript("document.querySelector('input[type=submit]').click();");
    ASSERT_TRUE(loaded.wait(60000));

    EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    EXPECT_TRUE(pageHtml(view).contains("ご注文を承りました"));

    // The shop stored the same pixels: ink, frame and blank read back alike.
    QImage stored(QDir(shop.dataDir.path()).filePath("orders/1.png"));
    ASSERT_FALSE(stored.isNull());
    stored = stored.convertToFormat(QImage::Format_RGBA8888);
    const QImage &design = Form2->core.design.bmp1;
    ASSERT_EQ(stored.size(), design.size());
    int differing = 0, ink = 0;
    for (int y = 0; y < design.height(); ++y)
        for (int x = 0; x < design.width(); ++x) {
            const QColor a = design.pixelColor(x, y), b = stored.pixelColor(x, y);
            ink += a.green() > 128;
            differing += (a.green() > 128) != (b.green() > 128) || (a.red() > 128) != (b.red() > 128)
                || (a.blue() < 128) != (b.blue() < 128);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(ink, 159 * 39 / 2);
    QFile index(QDir(shop.dataDir.path()).filePath("orders.tsv"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QByteArray line = index.readAll();
    EXPECT_TRUE(line.contains("\taka\t")) << line.toStdString();
    EXPECT_TRUE(line.contains("\t12\t")) << line.toStdString();

    Form3->ui->Button1->click(); // "閉じる": back to the main window
    EXPECT_TRUE(visible(Window::Main));
    EXPECT_FALSE(visible(Window::WebPage));
    EXPECT_FALSE(visible(Window::Editor));

    // "6.ショッピングカートを確認する": the cart of this run lists the order.
    form_assist->ui->Button9->click();
    EXPECT_TRUE(visible(Window::WebPage));
    EXPECT_FALSE(visible(Window::Main));
    EXPECT_EQ(view->url().toString(), "http://" + shop.host + "/acart/setcook.cgi");
    ASSERT_TRUE(loaded.wait(60000));
    const QString cart = pageHtml(view);
    EXPECT_TRUE(cart.contains("<td>1</td>")) << cart.toStdString();
    EXPECT_TRUE(cart.contains("data:image/png;base64,"));
}

TEST_F(OrderingWindows, OrdersPostedAfterTheCookieAllowanceStayInOneCart)
{
    // The engine of this program treats the cart cookie as older than the
    // two minutes in which a post from the local order page would carry a
    // cookie without SameSite: each order below is such a late one.
    test::LocalShop *running = startLocalShop();
    ASSERT_NE(running, nullptr);
    test::LocalShop &shop = *running;
    test::paintDesign(Form2->core.design, 280, false, [](int x, int y) { return x == y; });
    Form2->core.Panel7.ComboBox2 = 2;

    orderThroughTheWebView(shop, 1);
    orderThroughTheWebView(shop, 2);
    const QList<QByteArray> lines = orderLines(shop);
    ASSERT_EQ(lines.size(), 2);

    QWebEngineView *view = Form3->ui->WebBrowser1;
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    form_assist->ui->Button9->click(); // "6.ショッピングカートを確認する"
    ASSERT_TRUE(loaded.wait(60000));
    const QString cart = pageHtml(view);
    EXPECT_TRUE(cart.contains("<td>1</td>")) << cart.toStdString();
    EXPECT_TRUE(cart.contains("<td>2</td>")) << cart.toStdString();
}

// The order page sent twice (the web view's reload of the shop's answer
// posts the form again, as a browser does): the shop stores one order, and
// the second answer tells the same number.
TEST_F(OrderingWindows, AnOrderPageSentTwiceMakesOneOrder)
{
    test::LocalShop *running = startLocalShop();
    ASSERT_NE(running, nullptr);
    test::LocalShop &shop = *running;
    test::paintDesign(Form2->core.design, 280, false, [](int x, int y) { return x == y; });
    Form2->core.Panel7.ComboBox2 = 2;

    QWebEngineView *view = Form3->ui->WebBrowser1;
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    form_assist->ui->Button7->click(); // "5."
    Form2->ui->Button58->click();      // "彫刻申込"
    ASSERT_TRUE(loaded.wait(60000));
    loaded.clear();
    view->page()->runJavaScript("document.querySelector('input[type=submit]').click();");
    ASSERT_TRUE(loaded.wait(60000));
    const QString first = pageText(view);
    loaded.clear();
    view->page()->triggerAction(QWebEnginePage::Reload);
    ASSERT_TRUE(loaded.wait(60000));
    const QString second = pageText(view);

    // Both posts reached the shop.
    ASSERT_TRUE(waitFor([&] {
        shop.process.waitForReadyRead(100);
        shop.log += shop.process.readAllStandardError();
        return shop.log.count("POST /upload/strtoimg2.php 200") == 2;
    })) << shop.log.toStdString();
    EXPECT_TRUE(first.contains("注文番号: 1")) << first.toStdString();
    EXPECT_TRUE(second.contains("注文番号: 1")) << second.toStdString();
    EXPECT_EQ(orderLines(shop).size(), 1);
}

// Two runs of the application, one after the other, against one shop and in
// one user's folders (a temporary home): the second run's cart lists the
// order of the first, and the web views keep what they store in the
// application's data folder, not in Downloads.
TEST(TwoRuns, TheNextRunsCartListsTheOrderOfTheLast)
{
    test::LocalShop shop;
    ASSERT_TRUE(shop.start()) << shop.log.toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("XDG_CACHE_HOME", home.filePath(".cache"));
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_DOWNLOAD_DIR", home.filePath("Downloads"));
    env.insert("VELISTO_SHOP_HOST", shop.host);
    const auto run = [&](const char *step) {
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VELISTO_APP_RUN_EXE), {QString::fromLatin1(step)});
        EXPECT_TRUE(app.waitForFinished(180000)) << step;
        const QString out = QString::fromUtf8(app.readAllStandardOutput());
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << step;
        EXPECT_EQ(app.exitCode(), 0) << step << "\n" << app.readAllStandardError().toStdString();
        return out;
    };

    const QString answer = run("order");
    EXPECT_TRUE(answer.contains("ご注文を承りました")) << answer.toStdString();
    const QString cart = run("cart");
    EXPECT_TRUE(cart.contains("<td>1</td>")) << cart.toStdString();
    EXPECT_FALSE(cart.contains("カートに注文はありません。")) << cart.toStdString();

    const QDir web(home.filePath(".local/share/Velisto/web"));
    EXPECT_TRUE(web.exists("Cookies")) << web.entryList().join(" ").toStdString();
    EXPECT_TRUE(web.exists("cache")) << web.entryList().join(" ").toStdString();
    EXPECT_FALSE(QDir(home.filePath("Downloads")).exists("web"));
}

// A close click held back while "彫刻申込" waits for the shop reaches the
// editor after the switch hid it: it does nothing, nor does one that
// reaches the hidden main window or import window.
TEST_F(OrderingWindows, ACloseThatReachesAHiddenWindowDoesNothing)
{
    test::LocalShop shop;
    ASSERT_TRUE(shop.start()) << shop.log.toStdString();
    start(shop.host);
    form_assist->ui->Button7->click(); // "5."
    ASSERT_TRUE(visible(Window::Editor));
    Form2->ui->Button58->click(); // "彫刻申込"
    ASSERT_TRUE(visible(Window::WebPage)) << platform.messages.join("\n").toStdString();
    ASSERT_FALSE(visible(Window::Editor));
    const QString autosave = QDir(platform.downloadsDir()).filePath("velisto.png");
    const bool autosaved = QFile::exists(autosave);
    for (QWidget *hidden : {static_cast<QWidget *>(Form2), static_cast<QWidget *>(form_assist),
                            static_cast<QWidget *>(Form_camera)}) {
        SCOPED_TRACE(hidden->objectName().toStdString());
        QCloseEvent close;
        QApplication::sendEvent(hidden, &close);
        EXPECT_FALSE(close.isAccepted());
        EXPECT_TRUE(visible(Window::WebPage));
        EXPECT_FALSE(visible(Window::Main));
        EXPECT_FALSE(visible(Window::Editor));
        EXPECT_FALSE(visible(Window::ImageImport));
    }
    EXPECT_EQ(QFile::exists(autosave), autosaved) << "the hidden main window's close saved nothing";
}

TEST_F(OrderingWindows, ShopErrorOnTheFragmentStaysInTheEditor)
{
    startScripted("500 Internal Server Error", "<p>down</p>");
    form_assist->ui->Button7->click();
    Form2->ui->Button58->click();
    ASSERT_EQ(platform.messages.size(), 2);
    EXPECT_TRUE(platform.messages[1].contains("500"));
    EXPECT_TRUE(visible(Window::Editor));
    EXPECT_FALSE(visible(Window::WebPage));
    EXPECT_TRUE(Form2->ui->Button58->isHidden());
    EXPECT_EQ(Form2->core.design.previewmode, 0);
    EXPECT_FALSE(QFile::exists(QDir(platform.downloadsDir()).filePath("test.html")));
}

TEST_F(OrderingWindows, AShopAddressWithAUserPartIsRefusedBeforeAnyRequest)
{
    // The setting reads as the loopback shop with a user part in front of
    // another host: no request goes anywhere, each road says why.
    test::ensureGuiApp();
    test::ScriptedHttpServer shop;
    shop.response = test::ScriptedHttpServer::reply("200 OK", "text/html", "ab:c:12,");
    const QString setting = shop.host() + "@localhost";
    start(setting);
    const auto refusedOnce = [&] {
        ASSERT_EQ(platform.messages.size(), 1);
        EXPECT_TRUE(platform.messages[0].contains("VELISTO_SHOP_HOST")) << platform.messages[0].toStdString();
        EXPECT_TRUE(platform.messages[0].contains(setting)) << platform.messages[0].toStdString();
        platform.messages.clear();
    };

    form_assist->ui->Button1->click(); // "1b.印材サイズを決める"
    Form_inzaiselect->ui->Button2->click(); // "印材と価格を表示"
    refusedOnce();
    EXPECT_FALSE(Form_inzaiselect->ui->Button2->isHidden());
    EXPECT_EQ(Form_inzaiselect->ui->ComboBox1->count(), 10);
    Form_inzaiselect->ui->Button1->click();

    form_assist->ui->Button9->click(); // "6.ショッピングカートを確認する"
    refusedOnce();
    EXPECT_TRUE(visible(Window::Main));
    EXPECT_FALSE(visible(Window::WebPage));
    EXPECT_TRUE(Form3->ui->WebBrowser1->url().isEmpty());

    form_assist->ui->Button7->click(); // "5." and then "彫刻申込"
    platform.messages.clear();
    Form2->ui->Button58->click();
    refusedOnce();
    EXPECT_TRUE(visible(Window::Editor));
    EXPECT_FALSE(visible(Window::WebPage));
    EXPECT_TRUE(shop.requests.isEmpty());
}

TEST_F(OrderingWindows, TheShopDownIsToldInJapaneseByEveryRoad)
{
    start("127.0.0.1:" + QString::number(closedPort()));
    const QString refused = "ショップのサーバーに接続できませんでした (接続を拒否されました)";

    // The material list: the client's own words.
    form_assist->ui->Button1->click();
    Form_inzaiselect->ui->Button2->click();
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_EQ(platform.messages[0], "127.0.0.1 に接続できませんでした (接続を拒否されました)");
    platform.messages.clear();
    Form_inzaiselect->close();

    // The cart page: the engine's error page in Japanese, and the window's message.
    QWebEngineView *view = Form3->ui->WebBrowser1;
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    form_assist->ui->Button9->click();
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_FALSE(loaded.takeFirst().at(0).toBool());
    ASSERT_TRUE(waitFor([&] { return !platform.messages.isEmpty(); }));
    EXPECT_EQ(platform.messages, QStringList{"ショッピングカートを表示できませんでした: " + refused});
    const QString page = pageText(view);
    EXPECT_TRUE(page.contains("このサイトにアクセスできません")) << page.toStdString();
    EXPECT_FALSE(page.contains("This site can")) << page.toStdString();
    EXPECT_EQ(evaluate(view, "navigator.language").toString(), "ja");
}

TEST_F(OrderingWindows, AnOrderPostThatCannotReachTheShopIsToldInJapanese)
{
    test::LocalShop *running = startLocalShop();
    ASSERT_NE(running, nullptr);
    test::LocalShop &shop = *running;
    QWebEngineView *view = Form3->ui->WebBrowser1;
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    form_assist->ui->Button7->click();
    Form2->ui->Button58->click();
    ASSERT_TRUE(loaded.wait(60000));
    ASSERT_TRUE(loaded.takeFirst().at(0).toBool());
    // The order page itself speaks the engine's Japanese.
    EXPECT_EQ(evaluate(view, "navigator.language").toString(), "ja");
    platform.messages.clear();

    // The shop goes away between the page and the user's "データ送信".
    shop.process.terminate();
    ASSERT_TRUE(shop.process.waitForFinished(20000));
    view->page()->runJavaScript("document.querySelector('input[type=submit]').click();");
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_FALSE(loaded.takeFirst().at(0).toBool());
    ASSERT_TRUE(waitFor([&] { return !platform.messages.isEmpty(); }));
    EXPECT_EQ(platform.messages,
              QStringList{"ご注文をショップに送れませんでした: ショップのサーバーに接続できませんでした (接続を拒否されました)"});
    EXPECT_TRUE(pageText(view).contains("このサイトにアクセスできません"));
}

TEST_F(OrderingWindows, AFailedOrderAnswerOfTheShopIsToldWithItsStatus)
{
    // A shop that answers the order with a server error: the shop's page
    // shows, and the window says the order did not go through.
    test::ScriptedHttpServer &shop = startScripted("500 Internal Server Error", "<p>down</p>");
    QWebEngineView *view = Form3->ui->WebBrowser1;
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    const QString page = QDir(platform.downloadsDir()).filePath("test.html");
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<form method=\"post\" action=\"http://" + shop.host().toUtf8()
            + "/upload/strtoimg2.php\"><input type=\"submit\"></form>");
    f.close();
    Form3->openPage(QUrl::fromLocalFile(page));
    ASSERT_TRUE(loaded.wait(60000));
    loaded.clear();
    view->page()->runJavaScript("document.querySelector('input[type=submit]').click();");
    ASSERT_TRUE(waitFor([&] { return !platform.messages.isEmpty(); }));
    EXPECT_EQ(platform.messages,
              QStringList{"ご注文をショップに送れませんでした: ショップのサーバーがエラーを返しました (HTTP 500)"});
    EXPECT_TRUE(std::any_of(shop.requests.begin(), shop.requests.end(), [](const QByteArray &r) {
        return r.startsWith("POST /upload/strtoimg2.php HTTP/1.1\r\n");
    }));
}

TEST_F(OrderingWindows, TheWebViewsContextMenuIsJapanese)
{
    const test::LocalShop *shop = startLocalShop();
    ASSERT_NE(shop, nullptr);
    QWebEngineView *view = Form3->ui->WebBrowser1;
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    form_assist->ui->Button9->click(); // the cart, then an explanation page in the same view
    ASSERT_TRUE(loaded.wait(60000));
    const QUrl cart = view->url();
    Form3->openPage(QUrl("http://" + shop->host + "/upload/inzai2.php?sozai=aka"));
    ASSERT_TRUE(loaded.wait(60000));

    // A right click on the page opens the window's own menu.
    QMenu *menu = openContextMenu(view);
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    QAction *back = nullptr;
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) {
            texts << a->text();
            if (a->text() == "戻る")
                back = a;
        }
    EXPECT_EQ(texts, (QStringList{"戻る", "進む", "再読み込み", "切り取り", "コピー", "貼り付け", "すべて選択"}));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEnabled());
    // "戻る" goes back to the cart.
    back->trigger();
    menu->close();
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_EQ(view->url(), cart);

    // The material window's view has the same menu.
    form_assist->ui->Button1->click();
    Form_inzaiselect->ui->Button2->click();
    Form_inzaiselect->ui->CheckBox1->click();
    QWebEngineView *explanation = Form_inzaiselect->ui->WebBrowser1;
    QSignalSpy explained(explanation, &QWebEngineView::loadFinished);
    ASSERT_TRUE(explained.count() > 0 || explained.wait(60000));
    QMenu *other = openContextMenu(explanation);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->actions().first()->text(), "戻る");
    other->close();
}

TEST_F(OrderingWindows, DrawerEntriesOpenTheMaterialWindowAndTheOrderPreview)
{
    test::ScriptedHttpServer &shop = startScripted("", "");
    form_assist->ui->Button11->click(); // "3.データを加工・修正する"
    auto drawer = [](const char *name) { return Form2->drawerButton(name); };
    Form2->ui->SpeedButton1->click();
    drawer("Button21")->click(); // "字入れ" page
    ASSERT_TRUE(drawer("Button12")->isEnabled());
    drawer("Button12")->click(); // "印材の選択"
    EXPECT_TRUE(visible(Window::Material));
    EXPECT_FALSE(visible(Window::Editor));
    Form_inzaiselect->close(); // close box: back to the main window, nothing applied
    EXPECT_TRUE(visible(Window::Main));
    EXPECT_FALSE(visible(Window::Material));

    form_assist->ui->Button11->click();
    Form2->ui->SpeedButton1->click();
    drawer("Button24")->click(); // "彫刻"
    ASSERT_TRUE(drawer("Button53")->isEnabled());
    drawer("Button53")->click(); // "彫刻依頼"
    EXPECT_FALSE(Form2->core.drawer.Panel14Visible);
    EXPECT_EQ(Form2->core.design.previewmode, 1);
    EXPECT_FALSE(Form2->ui->Button58->isHidden());
    // "閉じる" leaves the order preview for the main window without ordering.
    Form2->ui->Button16->click();
    EXPECT_TRUE(visible(Window::Main));
    EXPECT_EQ(Form2->core.design.previewmode, 0);
    EXPECT_TRUE(shop.requests.isEmpty());
}
