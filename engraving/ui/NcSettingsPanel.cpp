/*
 * Wires the NC settings panel to the engraving driver. Both menu items open the panel and set
 * Button72's caption, and the run later turns that caption into the make-and-engrave or save-only
 * mode. Button72Click hands the driver the design, the settings read from the controls, the memos
 * and a close callback. It then writes the driver's diameter text back into Edit3 and tells the
 * editor through nccodeChanged.
 */
#include "engraving/ui/NcSettingsPanel.h"

#include "platform/Platform.h"
#include "ui_Panel26.h"

namespace velisto::engraving {

NcSettingsPanel::NcSettingsPanel(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::Panel26>())
{
    ui_->setupUi(this);
    hide(); // hidden at start
    connect(ui_->Button72, &QPushButton::clicked, this, [this] {
        // Wrapped as a std::function so a guard hook can run the handler itself.
        const std::function<void()> run = [this] { Button72Click(); };
        if (hooks_.guard) {
            hooks_.guard(run);
            return;
        }
        // Used when no guard hook is set. Other exception types still leave the slot.
        try {
            run();
        } catch (const VelistoError &e) {
            platform().showMessage(e.text());
        } catch (const std::exception &e) {
            platform().showMessage(QString::fromUtf8(e.what()));
        }
    });
}

NcSettingsPanel::~NcSettingsPanel() = default;

// Without a memos hook the program lives in the panel's own memos, so it is kept between runs.
NcMemos &NcSettingsPanel::memos() { return hooks_.memos ? hooks_.memos() : ownMemos_; }

NcSettings NcSettingsPanel::settings() const
{
    NcSettings s;
    s.diameterText = ui_->Edit3->text();
    s.outlineDepth = ui_->ComboBox6->currentText();
    s.mainDepth = ui_->ComboBox7->currentText();
    s.outlineFeed = ui_->ComboBox8->currentText();
    s.mainFeed = ui_->ComboBox9->currentText();
    s.programFeed = ui_->ComboBox10->currentText();
    s.spindleSpeed = ui_->ComboBox11->currentText();
    s.roundTrip = ui_->CheckBox2->isChecked();
    s.angle = ui_->ComboBox12->currentText();
    s.mirror = ui_->CheckBox3->isChecked();
    return s;
}

void NcSettingsPanel::setSettings(const NcSettings &s)
{
    ui_->Edit3->setText(s.diameterText);
    ui_->ComboBox6->setCurrentText(s.outlineDepth);
    ui_->ComboBox7->setCurrentText(s.mainDepth);
    ui_->ComboBox8->setCurrentText(s.outlineFeed);
    ui_->ComboBox9->setCurrentText(s.mainFeed);
    ui_->ComboBox10->setCurrentText(s.programFeed);
    ui_->ComboBox11->setCurrentText(s.spindleSpeed);
    ui_->CheckBox2->setChecked(s.roundTrip);
    ui_->ComboBox12->setCurrentText(s.angle);
    ui_->CheckBox3->setChecked(s.mirror);
}

void NcSettingsPanel::MenuItem23Click()
{
    if (hooks_.setDrawerVisible)
        hooks_.setDrawerVisible(true);
    show();
    ui_->Button72->setText(kMakeCaption);
}

void NcSettingsPanel::MenuItem9Click()
{
    if (hooks_.setFilePageVisible)
        hooks_.setFilePageVisible(false);
    show();
    ui_->Button72->setText(kSaveCaption);
    if (hooks_.setMainPageVisible)
        hooks_.setMainPageVisible(false);
}

void NcSettingsPanel::Button72Click()
{
    const NcSettings current = settings();
    // Refused before anything in the panel or the memos changes.
    if (!hooks_.designState)
        throw VelistoError(QStringLiteral("彫刻するデザインがありません。"));

    // A diameter the machine cannot use is refused while the panel is still
    // open: the panel and the drawer close once the driver has accepted it.
    bool accepted = false;
    // Runs only once the driver accepts the diameter, so `accepted` tells the catch below whether
    // the panel has already closed.
    const auto close = [this, &accepted] {
        accepted = true;
        hide();
        if (hooks_.setDrawerVisible)
            hooks_.setDrawerVisible(false);
    };
    RunOutcome outcome;
    try {
        outcome = engraving::Button72Click(hooks_.designState(), current, modeForCaption(ui_->Button72->text()),
                                           memos(), close);
    } catch (...) {
        // After acceptance the panel is already hidden, so Edit3 gets back the text it held at the
        // start and the editor is still told. The error then goes on to the guard.
        if (accepted) {
            ui_->Edit3->setText(current.diameterText);
            if (hooks_.nccodeChanged)
                hooks_.nccodeChanged();
        }
        throw;
    }
    ui_->Edit3->setText(outcome.edit3);
    if (hooks_.nccodeChanged)
        hooks_.nccodeChanged();
    // Both the driver's request and the hook are needed.
    if (outcome.showEngraver && hooks_.showEngraver)
        hooks_.showEngraver(outcome.inzaiSize);
}

} // namespace velisto::engraving
