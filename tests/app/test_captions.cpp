// Every caption of every window shows whole at the window's design size.
#include "app/Application.h"
#include "platform/Forms.h"
#include "tests/support/RecordingPlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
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
        const auto check = [&] {
            for (QWidget *w : form->findChildren<QWidget *>()) {
                if (!w->isVisibleTo(form))
                    continue;
                QString fault;
                if (auto *b = qobject_cast<QPushButton *>(w); b && !b->text().isEmpty())
                    fault = clipped(b);
                else if (auto *a = qobject_cast<QAbstractButton *>(w); a && !a->text().isEmpty())
                    fault = clipped(a, a->text());
                else if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty())
                    fault = clipped(l, l->text());
                if (!fault.isEmpty())
                    faults.insert((form->objectName() + "/" + w->objectName() + ": " + fault).toStdString());
            }
        };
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
