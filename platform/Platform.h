#pragma once
// What the windows reach through the platform's dialogs, in one small seam:
// message box, open and save dialogs, the Downloads folder and the clock.
// The application passes the real one; tests pass a recording one.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace velisto {

// An error that an operation raises for the application's error handler:
// its text is shown in the message box and the rest of the operation does not run.
class VelistoError : public std::runtime_error {
public:
    explicit VelistoError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

struct FileDialogRequest {
    QString title;
    QString fileName;   // initial file name
    QString filter;     // "" = no filter
    QString directory;  // "" = the dialog's own choice
};

class Platform {
public:
    virtual ~Platform() = default;

    // Modal box with one text and an OK button.
    virtual void showMessage(const QString &text) = 0;
    // Open dialog: the chosen path, or nothing when cancelled.
    virtual std::optional<QString> openFile(const FileDialogRequest &request) = 0;
    // Save dialog: the chosen path, or nothing when cancelled.
    virtual std::optional<QString> saveFile(const FileDialogRequest &request) = 0;
    // The user's Downloads folder, created when missing.
    virtual QString downloadsDir() = 0;
    // Milliseconds since some fixed point (the tick count).
    virtual std::int64_t tickMs() = 0;
};

// A sentence of the program's own for a failure, with the system's text of
// the cause in brackets where there is one (such texts have no Japanese form):
// "「a.png」を保存できませんでした（Not a directory）。"
QString withSystemText(const QString &sentence, const QString &systemText);

// The process-wide platform, set once by main() or by a test.
Platform &platform();
void setPlatform(Platform *p);

} // namespace velisto
