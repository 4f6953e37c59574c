/*
 * Ties the engraver window's widgets to the session it owns in core. Clicks run session handlers
 * inside the error guard and then resync the controls. Typed text and combo choices go straight
 * into session fields. The session's hooks route switches, refresh the status on a change and
 * refresh every control when something ends. Data flows back through syncControls and syncStatus,
 * which write only what changed and append only new log lines. The constructor sets hooks and
 * bindings first; FormCreate then sizes the preview and sets created_, which gates resize
 * handling.
 */
#include "link/ui/TFormTyokoku.h"

#include "platform/ErrorGuard.h"

#include <QCloseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

using velisto::guarded;
using velisto::link::EngraverSession;

namespace {

// QLineEdit::setText moves the cursor to the end and clears undo history, so a field whose text
// already matches is left alone.
void setTextIfChanged(QLineEdit *e, const QString &t)
{
    if (e->text() != t)
        e->setText(t);
}

// Appends the log lines not shown yet (a log that was emptied is shown anew).
void syncLog(QPlainTextEdit *memo, const QStringList &lines, qsizetype &shown)
{
    // A list shorter than the count shown means the log was emptied or replaced: shown 10 with 3
    // lines clears the memo and appends all 3.
    if (lines.size() < shown) {
        memo->clear();
        shown = 0;
    }
    if (shown < lines.size())
        memo->appendPlainText(lines.mid(shown).join(QLatin1Char('\n')));
    shown = lines.size();
}

// Runs a click handler inside the error guard, then shows the state.
template <typename Handler>
void bind(TFormTyokoku *w, QAbstractButton *b, Handler h)
{
    // The window is the connection's context, so the slot goes away with the window; syncControls
    // follows the guarded call so the widgets show whatever fields the handler changed.
    QObject::connect(b, &QAbstractButton::clicked, w, [w, h] {
        guarded([&] { h(w->core); });
        w->syncControls();
    });
}

// A handler of the session (or of a part it builds on).
template <typename Part>
void bind(TFormTyokoku *w, QAbstractButton *b, void (Part::*handler)())
{
    // Adapts a no-argument member handler to the lambda form; Part may be a base of
    // EngraverSession, reached through the session object.
    bind(w, b, [handler](EngraverSession &s) { (s.*handler)(); });
}

} // namespace

TFormTyokoku::TFormTyokoku(QWidget *parent) : UiForm(parent)
{
    setCloseBoxRoute(velisto::Switch::EngraverCloseBox);
    ui->Panel2->hide();
    ui->Panel8->hide();
    // The filter lets eventFilter draw the session's bitmap onto Image1.
    ui->Image1->installEventFilter(this);
    resize(447, 480);

    // Hooks are set before FormCreate so the session can reach the window; changed refreshes only
    // the status, ended refreshes every control.
    core.hooks.route = [](velisto::Switch s) { router().go(s); };
    core.hooks.changed = [this] { syncStatus(); };
    core.hooks.ended = [this] { syncControls(); };

    bind(this, ui->Button3, [](EngraverSession &s) { s.Button3Click(); });
    bind(this, ui->Button12, &EngraverSession::Button12Click);
    bind(this, ui->Button14, &EngraverSession::Button14Click);
    bind(this, ui->Button10, &EngraverSession::Button10Click);
    bind(this, ui->Button2, &EngraverSession::Button2Click);
    bind(this, ui->Button9, &EngraverSession::Button9Click);
    bind(this, ui->Button13, &EngraverSession::Button13Click);
    bind(this, ui->Button4, &EngraverSession::Button4Click);
    bind(this, ui->Button6, &EngraverSession::Button6Click);
    bind(this, ui->Button8, &EngraverSession::Button8Click);
    bind(this, ui->Button11, &EngraverSession::Button11Click);
    bind(this, ui->Button7, &EngraverSession::Button7Click);
    bind(this, ui->Button1, &EngraverSession::Button1Click);
    bind(this, ui->Button5, [](EngraverSession &s) { s.Button5Click(); });

    // What the user types goes straight to the session.
    const auto field = [this](QLineEdit *e, QString EngraverSession::*member) {
        // textEdited fires only for user edits, not for setText, so syncControls writing a field
        // never writes back into the session.
        connect(e, &QLineEdit::textEdited, this, [this, member](const QString &t) { core.*member = t; });
    };
    field(ui->Edit1, &EngraverSession::Edit1);
    field(ui->Edit2, &EngraverSession::Edit2);
    field(ui->Edit3, &EngraverSession::Edit3);
    field(ui->inzai_size, &EngraverSession::inzai_size);
    // activated fires only on the user's choice, so the refill and setCurrentIndex in syncControls
    // do not overwrite ComboBox1Index.
    connect(ui->ComboBox1, &QComboBox::activated, this, [this](int index) { core.ComboBox1Index = index; });

    FormCreate();
}

void TFormTyokoku::setInzaiSize(const QString &text)
{
    core.inzai_size = text;
    syncControls();
}

void TFormTyokoku::FormCreate()
{
    // Activating the layout now gives Panel1 its real size, which layoutPreview reads.
    layout()->activate();
    layoutPreview();
    core.FormCreate(int(std::nearbyint(ui->Image1->height())));
    // Set only here, so resizes during construction, such as resize(447, 480) above, never reach
    // FormResize before the session has its bitmap.
    created_ = true;
    syncControls();
}

// The preview image: the largest square in the preview panel, centred.
void TFormTyokoku::layoutPreview()
{
    const QWidget *p = ui->Panel1;
    // Square of the smaller side: a 300x200 panel gives a 200x200 image at x = 50, a 200x300 one a
    // 200x200 image at y = 50; an equal panel takes the else branch at 0,0.
    if (p->width() > p->height())
        ui->Image1->setGeometry((p->width() - p->height()) / 2, 0, p->height(), p->height());
    else
        ui->Image1->setGeometry(0, (p->height() - p->width()) / 2, p->width(), p->width());
}

void TFormTyokoku::FormResize()
{
    // The image takes the panel's width (its height and position stay) and
    // the preview bitmap starts afresh at the image's height.
    ui->Image1->resize(ui->Panel1->width(), ui->Image1->height());
    core.FormResize(ui->Image1->height());
    ui->Image1->update();
}

void TFormTyokoku::resizeEvent(QResizeEvent *event)
{
    UiForm::resizeEvent(event);
    // The first resize has an invalid old size, and an unchanged size would rebuild the bitmap for
    // nothing.
    if (created_ && event->oldSize().isValid() && event->oldSize() != event->size())
        FormResize();
}

bool TFormTyokoku::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Image1 && event->type() == QEvent::Paint) {
        const QWidget *p = ui->Panel1;
        // The side follows layoutPreview's choice, so the bitmap is always drawn as a square even
        // though FormResize widens the image.
        const int s = p->width() > p->height() ? ui->Image1->height() : ui->Image1->width();
        QPainter painter(ui->Image1);
        // Nearest-neighbour scaling keeps the bitmap's pixels sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, s, s), core.bmp1);
        // Returning true keeps Image1's own paint handler from running.
        return true;
    }
    return UiForm::eventFilter(watched, event);
}

void TFormTyokoku::closeEvent(QCloseEvent *event)
{
    // A refused close keeps the window open; syncStatus shows the session's state and notice as
    // left by the refusal.
    if (!core.FormCloseQuery()) {
        event->ignore();
        syncStatus();
        return;
    }
    UiForm::closeEvent(event);
}

void TFormTyokoku::FormActivate()
{
    core.FormActivate();
    syncControls();
}

void TFormTyokoku::syncStatus()
{
    ui->Label4->setText(core.Label4());
    if (ui->Label5->text() != core.notice)
        ui->Label5->setText(core.notice);
    setTextIfChanged(ui->soshin_gyobango, core.soshin_gyobango());
    ui->Button4->setText(core.Button4Text());
    ui->Image1->update();
}

void TFormTyokoku::syncControls()
{
    setTextIfChanged(ui->Edit1, core.Edit1);
    setTextIfChanged(ui->Edit2, core.Edit2);
    setTextIfChanged(ui->Edit3, core.Edit3);
    setTextIfChanged(ui->inzai_size, core.inzai_size);
    setTextIfChanged(ui->kakudo, core.kakudo);
    setTextIfChanged(ui->Edit41, core.Edit41);
    setTextIfChanged(ui->soshin_wait, core.soshin_wait);
    setTextIfChanged(ui->soshin_wait0, core.soshin_wait0);
    ui->CheckBox1->setChecked(core.CheckBox1);
    // The combo is refilled only when its items differ from the session's list, since clear and
    // addItems reset the selection; the index is set from the session every time.
    QStringList items;
    for (int i = 0; i < ui->ComboBox1->count(); ++i)
        items << ui->ComboBox1->itemText(i);
    if (items != core.ComboBox1) {
        ui->ComboBox1->clear();
        ui->ComboBox1->addItems(core.ComboBox1);
    }
    ui->ComboBox1->setCurrentIndex(core.ComboBox1Index);
    syncLog(ui->Memo1, core.Memo1, shownMemo1_);
    syncLog(ui->Memo2, core.Memo2, shownMemo2_);
    // Ends with the status line, the sent line number, Button4's text and a preview repaint.
    syncStatus();
}
