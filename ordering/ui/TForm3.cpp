#include "ordering/ui/TForm3.h"

#include "net/ShopAddress.h"
#include "ordering/ShopPages.h"
#include "ordering/ui/WebView.h"
#include "platform/ErrorGuard.h"
#include "platform/Platform.h"
#include "ui_TForm3.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

TForm3::TForm3(QWidget *parent) : FormWindow(parent), ui(velisto::ordering::makeWebForm<Ui::TForm3>())
{
    ui->setupUi(this);
    setCloseBoxRoute(velisto::Switch::WebPageCloseBox);
    velisto::connectGuarded(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    velisto::ordering::prepareView(ui->WebBrowser1);
    // An order post or a page of the shop that fails to load is told in the
    // message box, once the engine's own handling of the load is over.
    connect(ui->WebBrowser1->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
            return;
        const QString text = velisto::ordering::failedLoadText(info);
        QMetaObject::invokeMethod(
            this, [text] { velisto::guarded([&text] { velisto::platform().showMessage(text); }); },
            Qt::QueuedConnection);
    });
}

TForm3::~TForm3() = default;

void TForm3::Button1Click() { router().go(velisto::Switch::WebPageClose); }

void TForm3::openPage(const QUrl &url) { velisto::ordering::openPage(ui->WebBrowser1, url); }

void TForm3::openCartPage() { openPage(velisto::ordering::cartUrl(velisto::net::shopHost())); }
