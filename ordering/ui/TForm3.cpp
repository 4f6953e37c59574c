#include "ordering/ui/TForm3.h"

#include "net/ShopAddress.h"
#include "ordering/MaterialList.h"
#include "ordering/ui/WebView.h"
#include "platform/ErrorGuard.h"
#include "ui_TForm3.h"

TForm3::TForm3(QWidget *parent) : FormWindow(parent), ui((velisto::ordering::prepareWebEngine(), std::make_unique<Ui::TForm3>()))
{
    ui->setupUi(this);
    setCloseBoxRoute(velisto::Switch::WebPageCloseBox);
    connect(ui->Button1, &QPushButton::clicked, this, [this] { velisto::guarded([this] { Button1Click(); }); });
}

TForm3::~TForm3() = default;

void TForm3::Button1Click() { router().go(velisto::Switch::WebPageClose); }

void TForm3::openPage(const QUrl &url) { velisto::ordering::openPage(ui->WebBrowser1, url); }

void TForm3::openCartPage() { openPage(velisto::ordering::cartUrl(velisto::net::shopHost())); }
