#include "ordering/ui/WebView.h"

#include "net/HttpText.h"
#include "net/ShopProtocol.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

namespace velisto::ordering {

namespace {

// The engine's locale: its error pages come from its Japanese resources.
constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char kLanguageFlag[] = "--lang=ja";

struct MenuEntry {
    QWebEnginePage::WebAction action;
    const char *text;
};

// The context menu's commands; an empty text is a separator.
constexpr MenuEntry kMenu[] = {
    {QWebEnginePage::Back, "戻る"},
    {QWebEnginePage::Forward, "進む"},
    {QWebEnginePage::Reload, "再読み込み"},
    {QWebEnginePage::NoWebAction, ""},
    {QWebEnginePage::Cut, "切り取り"},
    {QWebEnginePage::Copy, "コピー"},
    {QWebEnginePage::Paste, "貼り付け"},
    {QWebEnginePage::SelectAll, "すべて選択"},
};

bool enabledIn(QWebEngineView *view, QWebEnginePage::WebAction action)
{
    const QWebEngineContextMenuRequest *request = view->lastContextMenuRequest();
    const auto flags = request ? request->editFlags() : QWebEngineContextMenuRequest::EditFlags();
    switch (action) {
    case QWebEnginePage::Back:
        return view->history()->canGoBack();
    case QWebEnginePage::Forward:
        return view->history()->canGoForward();
    case QWebEnginePage::Cut:
        return flags.testFlag(QWebEngineContextMenuRequest::CanCut);
    case QWebEnginePage::Copy:
        return flags.testFlag(QWebEngineContextMenuRequest::CanCopy);
    case QWebEnginePage::Paste:
        return flags.testFlag(QWebEngineContextMenuRequest::CanPaste);
    case QWebEnginePage::SelectAll:
        return flags.testFlag(QWebEngineContextMenuRequest::CanSelectAll);
    default:
        return true;
    }
}

// Why the page did not load. Connection errors are the engine's network
// codes (negative); a status of the server is its HTTP status.
QString failureReason(const QWebEngineLoadingInfo &info)
{
    const int code = info.errorCode();
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return net::returnedErrorText(QStringLiteral("ショップのサーバー"), code);
    if (info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain)
        return QStringLiteral("ショップのサーバーの証明書を確かめられませんでした (エラー %1)").arg(code);
    switch (code) {
    case -102: // connection refused
        return QStringLiteral("ショップのサーバーに接続できませんでした (接続を拒否されました)");
    case -105: // name not resolved
    case -137: // name resolution failed
        return QStringLiteral("ショップのサーバーが見つかりませんでした");
    case -7:   // timed out
    case -118: // connection timed out
        return QStringLiteral("ショップのサーバーから応答がありませんでした");
    case -100: // connection closed
    case -101: // connection reset
    case -324: // empty response
        return QStringLiteral("ショップのサーバーが接続を閉じました");
    case -106: // internet disconnected
        return QStringLiteral("ネットワークに接続されていません");
    default:
        return QStringLiteral("通信に失敗しました (エラー %1)").arg(code);
    }
}

} // namespace

void prepareWebEngine()
{
    static constexpr char kVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty(kVariable))
        qputenv(kVariable, "1");
    // Flags the user gave stay; a language of their own too.
    QByteArray flags = qgetenv(kFlagsVariable);
    if (!flags.contains("--lang=")) {
        flags = (flags.trimmed() + ' ' + kLanguageFlag).trimmed();
        qputenv(kFlagsVariable, flags);
    }
    // The web engine shares its OpenGL contexts; the attribute only counts
    // before the application object exists.
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QWebEngineProfile *webProfile()
{
    static QWebEngineProfile *profile = [] {
        const QDir data(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        auto *p = new QWebEngineProfile(QStringLiteral("web"), QCoreApplication::instance());
        p->setPersistentStoragePath(data.filePath(QStringLiteral("web")));
        p->setCachePath(data.filePath(QStringLiteral("web/cache")));
        p->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        // Cookies with an expiry stay, as a browser keeps them; a session
        // cookie ends with the run.
        p->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        return p;
    }();
    return profile;
}

void prepareView(QWebEngineView *view)
{
    view->setPage(new QWebEnginePage(webProfile(), view));
    QWebEnginePage *page = view->page();
    for (const MenuEntry &e : kMenu)
        if (e.action != QWebEnginePage::NoWebAction)
            page->action(e.action)->setText(QString::fromUtf8(e.text));
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view, [view](const QPoint &pos) {
        auto *menu = new QMenu(view);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const MenuEntry &e : kMenu) {
            if (e.action == QWebEnginePage::NoWebAction) {
                menu->addSeparator();
                continue;
            }
            QAction *a = view->page()->action(e.action);
            a->setEnabled(enabledIn(view, e.action));
            menu->addAction(a);
        }
        menu->popup(view->mapToGlobal(pos));
    });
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

QString failedLoadText(const QWebEngineLoadingInfo &info)
{
    const QString path = info.url().path();
    QString what = QStringLiteral("ページを表示できませんでした");
    if (path.endsWith(QLatin1Char('/') + QLatin1String(shop::kOrderPath)))
        what = QStringLiteral("ご注文をショップに送れませんでした");
    else if (path.endsWith(QLatin1Char('/') + QLatin1String(shop::kCartPath)))
        what = QStringLiteral("ショッピングカートを表示できませんでした");
    return what + QStringLiteral(": ") + failureReason(info);
}

} // namespace velisto::ordering
