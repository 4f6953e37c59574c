#pragma once
#include "platform/Platform.h"

namespace velisto {

// The platform of the running application: QMessageBox, QFileDialog (starting
// in the user's Downloads folder, where the program's own files lie), the
// user's Downloads folder.
// Loads Qt's own Japanese texts (its dialogs' and buttons' captions) into
// the running application; false when the translation is not installed.
bool installQtTranslation();

class QtPlatform : public Platform {
public:
    void showMessage(const QString &text) override;
    std::optional<QString> openFile(const FileDialogRequest &request) override;
    std::optional<QString> saveFile(const FileDialogRequest &request) override;
    QString downloadsDir() override;
    std::int64_t tickMs() override;
};

} // namespace velisto
