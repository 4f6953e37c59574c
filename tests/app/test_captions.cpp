// Every caption of every window shows whole at the window's design size.
#include "app/Application.h"
#include "app/Tform_assist.h"
#include "editor/ui/TForm2.h"
#include "ordering/ui/TForm_inzaiselect.h"
#include "platform/Forms.h"
#include "tests/net/ScriptedHttpServer.h"
#include "tests/support/QtApp.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_TForm_inzaiselect.h"
#include "ui_Tform_assist.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QStringEncoder>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace velisto;

namespace {

// The room a push button gives its caption, against the caption's extent.
// (A push button's size hint has a style minimum width wider than short
// captions need, so its contents rectangle is compared instead.)
QString clipped(QPushButton *b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    const QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
    if (text.width() <= room.width() && text.height() <= room.height())
        return {};
    return QStringLiteral("%1 needs %2x%3 in %4x%5")
        .arg(b->text())
        .arg(text.width())
        .arg(text.height())
        .arg(room.width())
        .arg(room.height());
}

QString clipped(QWidget *w, const QString &text)
{
    QSize hint = w->sizeHint();
    // A wrapping label needs the height of its lines at its own width.
    if (auto *l = qobject_cast<QLabel *>(w); l && l->wordWrap())
        hint = QSize(0, l->heightForWidth(l->width()));
    if (hint.width() <= w->width() && hint.height() <= w->height())
        return {};
    return QStringLiteral("%1 needs %2x%3 in %4x%5")
        .arg(text)
        .arg(hint.width())
        .arg(hint.height())
        .arg(w->width())
        .arg(w->height());
}

// Where a control draws its caption, in its own coordinates.
QRect captionRect(QWidget *w, const QString &text)
{
    const QSize size = w->fontMetrics().size(Qt::TextShowMnemonic, text);
    if (auto *b = qobject_cast<QPushButton *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        return QStyle::alignedRect(b->layoutDirection(), Qt::AlignCenter, size,
                                   b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b));
    }
    if (auto *c = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(c);
        opt.text = c->text();
        return QStyle::alignedRect(c->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, size,
                                   c->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, c));
    }
    if (auto *l = qobject_cast<QLabel *>(w)) {
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        if (l->wordWrap())
            return room;
        return QStyle::alignedRect(l->layoutDirection(), l->alignment(), size, room);
    }
    return QStyle::alignedRect(w->layoutDirection(), Qt::AlignCenter, size, w->rect());
}

// A caption drawn past its window's edges.
QString outside(QWidget *w, QWidget *form, const QString &text)
{
    const QRect local = captionRect(w, text);
    const QRect r(w->mapTo(form, local.topLeft()), local.size());
    if (form->rect().contains(r))
        return {};
    return QStringLiteral("%1 is drawn at %2,%3 %4x%5 in a window of %6x%7")
        .arg(text)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(form->width())
        .arg(form->height());
}

// The captions of the window's visible labels and buttons that do not show whole.
void collectCaptionFaults(FormWindow *form, std::set<std::string> &faults)
{
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(form))
            continue;
        QString fault;
        QString text;
        if (auto *b = qobject_cast<QPushButton *>(w); b && !b->text().isEmpty())
            fault = clipped(b), text = b->text();
        else if (auto *a = qobject_cast<QAbstractButton *>(w); a && !a->text().isEmpty())
            fault = clipped(a, a->text()), text = a->text();
        else if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty())
            fault = clipped(l, l->text()), text = l->text();
        if (fault.isEmpty() && !text.isEmpty())
            fault = outside(w, form, text);
        if (!fault.isEmpty())
            faults.insert((form->objectName() + "/" + w->objectName() + ": " + fault).toStdString());
    }
}

} // namespace

TEST(Captions, EveryLabelAndButtonShowsItsCaptionWhole)
{
    test::RecordingPlatform platform;
    Application app;
    app.createForms();
    std::set<std::string> faults;
    for (int i = 0; i < kWindowCount; ++i) {
        FormWindow *form = app.form(Window(i));
        ASSERT_NE(form, nullptr);
        form->show();
        QApplication::processEvents();
        const auto check = [&] { collectCaptionFaults(form, faults); };
        check();
        // Every panel the window can show, shown in turn with what holds it:
        // the drawer's pages and panels are hidden until their commands open them.
        for (QWidget *w : form->findChildren<QWidget *>()) {
            if (!w->isHidden() || w->findChildren<QAbstractButton *>().isEmpty())
                continue;
            QList<QWidget *> shown;
            for (QWidget *p = w; p && p != form; p = p->parentWidget())
                if (p->isHidden()) {
                    p->show();
                    shown << p;
                }
            check();
            for (QWidget *p : shown)
                p->hide();
        }
        form->hide();
    }
    for (const std::string &f : faults)
        ADD_FAILURE() << f;
}

TEST(Captions, MaterialWindowRowWithTheShopsLongestEntries)
{
    // The shop's list appended, with entries far longer than the built-in
    // ones: the row keeps the window's design width and every caption whole.
    test::RecordingPlatform platform;
    test::ensureGuiApp();
    test::ScriptedHttpServer shop;
    QStringEncoder shiftJis("Shift_JIS");
    const QByteArray list = shiftJis(QStringLiteral(
        "本柘植 角21mm 天角 印鑑ケース・朱肉付き 特別価格 12,800円（税込・送料無料）:tsuge:角21,"
        "黒水牛 角15mm 芯持ち 最高級品 印鑑ケース付き 9,800円（税込）:kuro:角15,\r\n"));
    shop.response = test::ScriptedHttpServer::reply("200 OK", "text/plain", list);
    qputenv("VELISTO_SHOP_HOST", shop.host().toUtf8());
    Application app;
    app.createForms();
    form_assist->show();
    form_assist->ui->Button1->click(); // "1b.印材サイズを決める"
    QApplication::processEvents();
    std::set<std::string> faults;
    // The row's framed controls keep clear of the window's edge: a frame on
    // the window's last pixels reads as a control cut off by the edge.
    const auto clearOfTheEdges = [&] {
        auto &ui = *Form_inzaiselect->ui;
        for (QWidget *w : {static_cast<QWidget *>(ui.ComboBox1), static_cast<QWidget *>(ui.CheckBox1),
                           static_cast<QWidget *>(ui.Button2)}) {
            if (!w->isVisible())
                continue;
            const QRect r(w->mapTo(Form_inzaiselect, QPoint(0, 0)), w->size());
            EXPECT_TRUE(Form_inzaiselect->rect().adjusted(2, 2, -2, -2).contains(r))
                << w->objectName().toStdString() << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                << r.height() << " in " << Form_inzaiselect->width() << "x" << Form_inzaiselect->height();
        }
    };
    collectCaptionFaults(Form_inzaiselect, faults); // "印材と価格を表示" shown
    clearOfTheEdges();
    Form_inzaiselect->ui->Button2->click();
    QApplication::processEvents();
    qunsetenv("VELISTO_SHOP_HOST");
    ASSERT_TRUE(platform.messages.isEmpty()) << platform.messages.join("\n").toStdString();
    ASSERT_GT(Form_inzaiselect->ui->ComboBox1->count(), 10);
    ASSERT_TRUE(Form_inzaiselect->ui->CheckBox1->isVisible());
    collectCaptionFaults(Form_inzaiselect, faults); // "説明を表示" shown
    clearOfTheEdges();
    EXPECT_EQ(Form_inzaiselect->width(), 666);
    for (const std::string &f : faults)
        ADD_FAILURE() << f;
}

// The main window's buttons draw every character of their captions in one
// font of their own (no fallback that sets "3." apart from "1a."), and show
// them whole down to the smallest size the window takes.
TEST(Captions, MainWindowButtonsShareOneFontAndShowWholeAtTheSmallestSize)
{
    test::RecordingPlatform platform;
    Application app;
    app.createForms();
    app.showMainWindow();
    form_assist->resize(1, 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return form_assist->size() == form_assist->minimumSize(); }));
    QStringList families;
    for (QPushButton *b : form_assist->findChildren<QPushButton *>()) {
        if (!b->isVisibleTo(form_assist))
            continue;
        SCOPED_TRACE(b->text().toStdString());
        const QRawFont raw = QRawFont::fromFont(b->font());
        for (const char32_t c : b->text().toUcs4())
            EXPECT_TRUE(raw.supportsCharacter(c)) << "U+" << std::hex << unsigned(c) << " from a fallback font";
        families << raw.familyName();
    }
    ASSERT_EQ(families.size(), 9);
    families.removeDuplicates();
    EXPECT_EQ(families.size(), 1) << families.join(',').toStdString();
    std::set<std::string> faults;
    collectCaptionFaults(form_assist, faults);
    for (const std::string &f : faults)
        ADD_FAILURE() << f;
}

// "スピンドル回転値" on one line beside its list; the five bend anchors, which
// have no caption, are named for assistive tools.
TEST(Captions, SpindleLabelOnOneLineAndBendAnchorsNamed)
{
    test::RecordingPlatform platform;
    Application app;
    app.createForms();
    auto *label = Form2->findChild<QLabel *>(QStringLiteral("Label10"));
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_LE(label->x() + label->width(), Form2->findChild<QWidget *>(QStringLiteral("ComboBox11"))->x());

    const std::pair<const char *, const char *> anchors[] = {
        {"RadioButton15", "湾曲 左"}, {"RadioButton17", "湾曲 上"}, {"RadioButton11", "湾曲 中央"},
        {"RadioButton18", "湾曲 下"}, {"RadioButton16", "湾曲 右"},
    };
    for (const auto &[name, spoken] : anchors) {
        QWidget *anchor = Form2->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(anchor, nullptr) << name;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(anchor);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(spoken)) << name;
    }
}
