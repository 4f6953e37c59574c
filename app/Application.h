#pragma once
// Program start: the eight windows created in order, the router between them.
#include "platform/WindowRouter.h"

#include <array>

class FormWindow;

namespace velisto {

class Application : public WindowHost {
public:
    Application();
    ~Application() override;

    // Creates every window in the order of registration (each runs its
    // creation handler); returns the main window, not yet shown.
    void createForms();
    // Shows the main window and runs its activation.
    void showMainWindow();

    void setWindowVisible(Window w, bool visible) override;
    bool isWindowVisible(Window w) const;
    FormWindow *form(Window w) const { return forms_[int(w)]; }

    WindowRouter &router() { return router_; }

private:
    std::array<FormWindow *, kWindowCount> forms_{};
    WindowRouter router_;
};

Application &application();

} // namespace velisto
