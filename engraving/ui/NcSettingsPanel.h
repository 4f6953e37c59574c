#pragma once
// The editor's NC settings panel (Panel26): reads its controls into
// NcSettings and runs the engraving-program driver. The editor embeds it in
// its drawer and supplies the hooks for what lives outside the panel.
#include "engraving/NcSettings.h"
#include "engraving/ProgramDriver.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class Panel26;
}

namespace velisto::engraving {

class NcSettingsPanel : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<DesignState &()> designState;          // the editor's design
        std::function<NcMemos &()> memos;                    // Nccode / nccode3 (default: the panel's own)
        std::function<void(bool)> setDrawerVisible;          // Panel14
        std::function<void(bool)> setFilePageVisible;        // Panel15
        std::function<void(bool)> setMainPageVisible;        // PanelMainMenu
        std::function<void()> nccodeChanged;                 // after every run, also a failed one
        std::function<void(const QString &inzaiSize)> showEngraver; // switch to the engraver window
        // Runs a click handler; default: catch the error and show its text.
        std::function<void(const std::function<void()> &)> guard;
    };

    explicit NcSettingsPanel(QWidget *parent = nullptr);
    ~NcSettingsPanel() override;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // What the controls hold now.
    NcSettings settings() const;
    void setSettings(const NcSettings &settings);

    // The drawer's "彫刻" on the engrave page: make-and-engrave mode.
    void MenuItem23Click();
    // The drawer's "NCcode保存": save-only mode.
    void MenuItem9Click();
    // The run; throws VelistoError (the button's click runs it inside the guard).
    void Button72Click();

    NcMemos &memos();
    Ui::Panel26 *ui() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::Panel26> ui_;
    Hooks hooks_;
    NcMemos ownMemos_;
};

} // namespace velisto::engraving
