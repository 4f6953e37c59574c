#pragma once
// A platform for tests: records message boxes, answers file dialogs from
// queues and puts the Downloads folder in a temporary directory.
#include "platform/Platform.h"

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
        return next(openAnswers);
    }
    std::optional<QString> saveFile(const FileDialogRequest &r) override
    {
        saveRequests.push_back(r);
        return next(saveAnswers);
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

private:
    // The next queued answer; an empty queue or a queued nullopt is a cancel.
    static std::optional<QString> next(std::deque<std::optional<QString>> &answers)
    {
        if (answers.empty())
            return std::nullopt;
        const bool chosen = answers.front().has_value();
        const QString path = chosen ? *answers.front() : QString();
        answers.pop_front();
        if (!chosen)
            return std::nullopt;
        return path;
    }
};

} // namespace velisto::test
