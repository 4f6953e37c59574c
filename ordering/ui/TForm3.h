#pragma once
// The web page window "彫刻依頼": the order page and the shop's pages.
#include "platform/Forms.h"

#include <QUrl>
#include <memory>

namespace Ui {
class TForm3;
}

class TForm3 : public FormWindow {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);
    ~TForm3() override;

    std::unique_ptr<Ui::TForm3> ui;

    void Button1Click(); // "閉じる"
    // Sets the web view's page.
    void openPage(const QUrl &url);
    // The shop's cart page.
    void openCartPage();
};
