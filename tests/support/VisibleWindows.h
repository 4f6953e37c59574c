#pragma once
// Which of the application's windows are shown.
#include "app/Application.h"

#include <set>

namespace velisto::test {

inline std::set<Window> visibleWindows(const Application &app)
{
    std::set<Window> v;
    for (int i = 0; i < kWindowCount; ++i)
        if (app.isWindowVisible(Window(i)))
            v.insert(Window(i));
    return v;
}

} // namespace velisto::test
