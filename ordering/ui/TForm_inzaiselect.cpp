#include "ordering/ui/TForm_inzaiselect.h"

#include "net/ShopAddress.h"
#include "ordering/ShopPages.h"
#include "ordering/ui/WebView.h"
#include "platform/ErrorGuard.h"
#include "ui_TForm_inzaiselect.h"

#include <QEvent>
#include <QSignalBlocker>

using velisto::guarded;
using velisto::Switch;

TForm_inzaiselect::TForm_inzaiselect(QWidget *parent)
    : FormWindow(parent), ui(velisto::ordering::makeWebForm<Ui::TForm_inzaiselect>())
{
    ui->setupUi(this);
    velisto::ordering::prepareView(ui->WebBrowser1);
    setCloseBoxRoute(Switch::MaterialCloseBox);
    using velisto::connectGuarded;
    connectGuarded(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(ui->ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connectGuarded(ui->CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Change(); });
    FormCreate();
}

TForm_inzaiselect::~TForm_inzaiselect() = default;

void TForm_inzaiselect::setEditor(const velisto::DesignState *design, SizeChange sizeChange)
{
    design_ = design;
    sizeChange_ = std::move(sizeChange);
}

void TForm_inzaiselect::showLists()
{
    const QSignalBlocker block(ui->ComboBox1);
    for (QComboBox *c : {ui->ComboBox1, ui->ComboBox2, ui->ComboBox3})
        c->clear();
    for (const velisto::ordering::MaterialEntry &e : lister.entries) {
        ui->ComboBox1->addItem(e.text);
        ui->ComboBox2->addItem(e.code);
        ui->ComboBox3->addItem(e.sizeKey);
    }
    ui->ComboBox1->setCurrentIndex(-1);
}

void TForm_inzaiselect::select(int index)
{
    // The change handler runs when the visible list's index changes.
    ui->ComboBox1->setCurrentIndex(index);
    const int selected = ui->ComboBox1->currentIndex();
    ui->ComboBox2->setCurrentIndex(selected);
    ui->ComboBox3->setCurrentIndex(selected);
}

void TForm_inzaiselect::FormCreate()
{
    lister.reset();
    showLists();
    select(0);
}

void TForm_inzaiselect::FormActivate()
{
    if (!design_)
        return;
    select(velisto::ordering::preselect(lister.entries, ui->ComboBox1->currentIndex(),
                                        velisto::ordering::designSizeKey(*design_)));
}

void TForm_inzaiselect::changeEvent(QEvent *event)
{
    FormWindow::changeEvent(event);
    // The pre-selection gives the same entry when it runs twice, so the
    // activation that a switch runs itself may come again from the window system.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        guarded([this] { FormActivate(); });
}

void TForm_inzaiselect::ComboBox1Change()
{
    const int i = ui->ComboBox1->currentIndex();
    ui->ComboBox2->setCurrentIndex(i);
    ui->ComboBox3->setCurrentIndex(i);
    if (i >= 0 && ui->CheckBox1->isChecked() && !lister.entries[i].code.isEmpty())
        showExplanation(lister.entries[i].code);
}

void TForm_inzaiselect::CheckBox1Change()
{
    const int i = ui->ComboBox1->currentIndex();
    if (i >= 0 && ui->CheckBox1->isChecked())
        showExplanation(lister.entries[i].code);
}

void TForm_inzaiselect::showExplanation(const QString &code)
{
    velisto::ordering::openPage(ui->WebBrowser1, velisto::ordering::explanationUrl(velisto::net::shopHost(), code));
}

void TForm_inzaiselect::Button2Click()
{
    // The memo shows the body of the last fetch, also of one that failed.
    const velisto::AtScopeExit memo([this] { ui->Memo1->setPlainText(lister.memo.join(QLatin1Char('\n'))); });
    const int chosen = ui->ComboBox1->currentIndex();
    lister.fetch(velisto::net::shopHost());
    showLists();
    // Looking at the prices keeps the user's choice, which "閉じる" applies.
    select(velisto::ordering::selectionAfterFetch(chosen, lister.entries.size()));
    // The list is fetched once per run; its entries can now be explained.
    ui->CheckBox1->setVisible(true);
    ui->Button2->setVisible(false);
}

void TForm_inzaiselect::Button1Click()
{
    // The lists always hold the built-in entries and one is always selected.
    const int i = ui->ComboBox1->currentIndex();
    if (i >= 0 && i < lister.entries.size())
        if (const auto index = velisto::ordering::sizeIndexForKey(lister.entries[i].sizeKey))
            sizeChange_.selectSize(*index);
    router().go(Switch::MaterialClose);
    sizeChange_.apply();
}

velisto::ordering::MaterialChoice TForm_inzaiselect::chosenMaterial() const
{
    const int i = ui->ComboBox1->currentIndex();
    if (i < 0 || i >= lister.entries.size())
        return {};
    return {true, lister.entries[i].code};
}
