#pragma once
// The editor's file operations without a window: design files, the
// autosave file and the impression image. Dialogs and the message box go
// through the platform seam; what the editor window itself shows (the size
// list, the frame toggle caption, the pending tool points, the paint box)
// comes back in a result for the window to apply.
#include "raster/DesignState.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace velisto::files {

// "当アプリのファイルではありません": the message for a refused design file.
QString refusalText();
// "velisto.png"
QString autosaveFileName();
// The autosave file in the Downloads folder.
QString autosavePath();

// Size index that a design file of this side selects; -1 when the side is
// not one of the size list's. Round sizes come first: a side shared by a
// round and a square size gives the round index.
int sizeIndexForSide(int side);

// The file-name rule for saving: unless the name's last four characters are
// exactly ".png" or ".bmp", ".png" is appended.
QString designFileName(const QString &chosen);
// The codec for a name that has been through the rule: "BMP" when it ends in
// ".bmp", otherwise "PNG".
QByteArray pictureFormat(const QString &name);
// Writes the picture through a temporary file that replaces `path` only when
// complete; throws VelistoError naming the cause when it cannot be written,
// and the file that was there stays as it was.
void savePicture(const QImage &picture, const QString &path, const QByteArray &format);

// The file names the two dialogs keep from one use to the next. The save
// dialog serves both the design and the impression image.
struct FileDialogState {
    QString openFileName;
    QString saveFileName;
};
// The request for the open (save) dialog; an empty file name becomes "*.png".
FileDialogRequest openDialogRequest(FileDialogState &state);
FileDialogRequest saveDialogRequest(FileDialogState &state);

// What an accepted design file means for the editor window: select
// `sizeIndex` in the size list, caption the frame toggle (frameCaption()),
// set the pending tool points preX, preY, x00, y00 to -1 and repaint the
// paint box. A refused file changes none of these.
struct FileReadResult {
    bool accepted = false;
    int sizeIndex = -1;
    bool frame = false; // the frame probe after loading
    // "白文" with a frame, "朱文" without.
    QString frameCaption() const;
};

// The design-file loader, on the picture held in the selection overlay bmp3.
// Accepts a square picture of a side of the size list and decodes it into the
// raster and the ink, material and frame planes; empties the overlay and the
// selection planes and copies the raster into both undo snapshots. A refused
// picture shows refusalText(), empties the overlay at the raster's size and
// re-normalises the unchanged raster.
FileReadResult file_read(DesignState &s);

// Loads a picture file into bmp3 for file_read. Looks at the file first:
// anything but a regular file (a FIFO, a device, a folder) is not opened and
// false is returned (bmp3 untouched); then reads the picture's size: a
// picture larger than the planes is not decoded and false is returned.
// Throws VelistoError, with a Japanese text, when the file cannot be read.
bool loadDesignPicture(DesignState &s, const QString &path);

// Open design: open dialog, load, file_read. Nothing when the dialog is
// cancelled. A picture larger than the planes is refused like any other.
std::optional<FileReadResult> MenuItem6Click(DesignState &s, FileDialogState &dialogs);

// The picture a design file holds: the raster, with the floating selection
// drawn in as ink while the transform panel is shown (the transform phase
// itself goes on).
QImage designPicture(const DesignState &s, bool panel4Visible);

// Save design: save dialog, file-name rule, the design picture written.
// False when the dialog is cancelled.
bool MenuItem7Click(const DesignState &s, FileDialogState &dialogs, bool panel4Visible = false);

// Autosave: the design picture as "velisto.png" in the Downloads folder, always PNG.
void Button56Click(const DesignState &s, bool panel4Visible = false);

// Autoload at start: when the autosave file exists it is loaded and read as a
// design file. accepted is false when there is no file, and also when the file
// is refused or cannot be decoded (the refusal has then been shown): the
// editor then makes its default design.
FileReadResult Button57Click(DesignState &s);

// The impression image: the preview bmp5 without its 20-pixel margin, on white.
QImage impressionImage(const QImage &bmp5);

// Save impression image: save dialog, file-name rule, preview, cut, write.
// False when the dialog is cancelled.
bool Button51Click(DesignState &s, FileDialogState &dialogs, bool panel4Visible);

} // namespace velisto::files
