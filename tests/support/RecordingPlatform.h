#pragma once
// A platform for tests: records message boxes, answers file dialogs from
// queues and puts the Downloads folder in a temporary directory.
#include "Platform.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <vector>

namespace velisto::test {

class RecordingPlatform : public Platform {
public:
    RecordingPlatform() { setPlatform(this); }
    ~RecordingPlatform() override
    {
        if (&platform() == this)
            setPlatform(nullptr);
    }

    void showMessage(const QString &text) override { messages << text; }
    std::optional<QString> openFile(const FileDialogRequest &r) override
    {
        openRequests.push_back(r);
        if (openAnswers.empty())
            return std::nullopt;
        auto a = openAnswers.front();
        openAnswers.pop_front();
        return a;
    }
    std::optional<QString> saveFile(const FileDialogRequest &r) override
    {
        saveRequests.push_back(r);
        if (saveAnswers.empty())
            return std::nullopt;
        auto a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    QString downloadsDir() override
    {
        QDir().mkpath(downloads.path());
        return downloads.path();
    }
    std::int64_t tickMs() override { return tick; }

    QStringList messages;
    std::deque<std::optional<QString>> openAnswers, saveAnswers;
    std::vector<FileDialogRequest> openRequests, saveRequests;
    QTemporaryDir downloads;
    std::int64_t tick = 0;
};

} // namespace velisto::test
