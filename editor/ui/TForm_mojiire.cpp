/*
 * The name entry window. On activation it labels its fields and shows or hides the second field by
 * the editor's size index. OK copies the two texts and two combo indexes into the editor core's
 * Panel7, routes, and then composes. Cancel only routes. nameFieldsForSizeIndex maps a size index
 * to field labels through a chain of thresholds.
 */
#include "editor/ui/TForm_mojiire.h"

#include "platform/ErrorGuard.h"
#include "platform/Platform.h"
#include "editor/ui/TForm2.h"
#include "platform/WindowRouter.h"


using velisto::Switch;

namespace velisto {

// Later thresholds override earlier ones. Indexes 0–2 give one field, 3–6 two, 7–9 one, 10–12 two,
// and 13 and above one field labelled 会社名. Example: n = 8 gives 姓 with no second field.
NameFields nameFieldsForSizeIndex(int n)
{
    NameFields f{QStringLiteral("姓または名"), QStringLiteral("名"), false};
    if (n >= 3)
        f = {QStringLiteral("姓"), QStringLiteral("名"), true};
    if (n >= 7) {
        f.label1 = QStringLiteral("姓");
        f.two = false;
    }
    if (n >= 10)
        f = {QStringLiteral("姓"), QStringLiteral("名"), true};
    if (n >= 13) {
        f.label1 = QStringLiteral("会社名");
        f.two = false;
    }
    return f;
}

} // namespace velisto

TForm_mojiire::TForm_mojiire(QWidget *parent) : UiForm(parent)
{
    setCloseBoxRoute(Switch::NameEntryCloseBox);
    velisto::connectGuarded(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    velisto::connectGuarded(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TForm_mojiire::FormActivate()
{
    const velisto::NameFields f = velisto::nameFieldsForSizeIndex(Form2->core.Panel7.ComboBox2);
    ui->Label1->setText(f.label1);
    ui->Label2->setText(f.label2);
    if (f.two) {
        ui->Edit2->show();
        ui->Label2->show();
    } else {
        // The hidden field is cleared, so stale text cannot reach Panel7.Edit2 when OK copies the
        // fields.
        ui->Edit2->clear();
        ui->Edit2->hide();
        ui->Label2->hide();
    }
}

void TForm_mojiire::Button1Click()
{
    velisto::TextEntryPanel &p = Form2->core.Panel7;
    p.Edit1 = ui->Edit1->text();
    p.Edit2 = ui->Edit2->text();
    p.ComboBox3 = ui->ComboBox1->currentIndex();
    p.ComboBox13 = ui->ComboBox2->currentIndex();
    // The route is taken before the compose, so the compose runs after the switch away from this
    // window.
    router().go(Switch::NameEntryOk);
    // The advice follows only a compose that did not fail.
    if (Form2->compose())
        velisto::platform().showMessage(
            QStringLiteral("同じ印鑑ができないように、線の位置や線を曲げるなど加工してください。"));
}

void TForm_mojiire::Button2Click() { router().go(Switch::NameEntryCancel); }
