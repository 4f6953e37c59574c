#pragma once
// velisto-shop as a real process on a free loopback port, for the tests that
// go through the whole road. The executable's path comes from VELISTO_SHOP_EXE.
#include "tests/support/QtApp.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace velisto::test {

class LocalShop {
public:
    // Starts the server on its own data folder, or on dataPath when given;
    // returns false (with the log) when it did not come up.
    bool start(const QString &dataPath = QString())
    {
        ensureGuiApp();
        process.setProgram(QStringLiteral(VELISTO_SHOP_EXE));
        process.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                              dataPath.isEmpty() ? dataDir.path() : dataPath});
        process.start();
        if (!process.waitForStarted(10000))
            return false;
        // The first line names the port it listens on.
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            process.waitForReadyRead(200);
            log += process.readAllStandardError();
            const auto m = listening.match(QString::fromUtf8(log));
            if (m.hasMatch()) {
                host = QStringLiteral("127.0.0.1:") + m.captured(1);
                return true;
            }
        }
        return false;
    }
    ~LocalShop()
    {
        process.terminate();
        process.waitForFinished(5000);
    }

    QProcess process;
    QTemporaryDir dataDir;
    QString host;
    QByteArray log;
};

} // namespace velisto::test
