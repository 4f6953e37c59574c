// Runs the tests inside a QApplication on the offscreen platform.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the windows keep in the user's data and cache folders (the web
    // views' cookies and cache) goes to a folder of this process, never the
    // real user's.
    const QTemporaryDir userData;
    qputenv("XDG_DATA_HOME", QDir(userData.path()).filePath("share").toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(userData.path()).filePath("cache").toUtf8());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
