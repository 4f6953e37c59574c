#pragma once
// One Qt application object for a test executable, made on first use and
// kept to the end of the process (fonts and sockets need it).
#include <QCoreApplication>
#include <QGuiApplication>

namespace velisto::test {

inline void ensureGuiApp()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "velisto-test";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv); // lives until the process ends
}

} // namespace velisto::test
