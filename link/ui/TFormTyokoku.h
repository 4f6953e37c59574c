#pragma once
// The engraver window: a thin window over the engraver session.
#include "link/EngraverSession.h"
#include "platform/Forms.h"

#include "ui_TFormTyokoku.h"

#include <functional>

class TFormTyokoku : public UiForm<Ui::TFormTyokoku> {
    Q_OBJECT
public:
    explicit TFormTyokoku(QWidget *parent = nullptr);

    velisto::link::EngraverSession core;

    // Where the engraving program comes from (the editor's Nccode); the
    // application sets it once the editor exists.
    void setProgramSource(std::function<velisto::LineText()> program) { core.hooks.program = std::move(program); }
    // The editor's make-code run writes the blank diameter here.
    void setInzaiSize(const QString &text);

    void FormActivate() override;
    // Shows the session's state in the controls.
    void syncControls();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The close box: refused while a job or a connect runs, like "閉じる".
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void layoutPreview();
    void FormResize();
    void syncStatus();

    qsizetype shownMemo1_ = 0, shownMemo2_ = 0;
    bool created_ = false;
};
