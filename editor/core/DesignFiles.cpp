/*
 * Carries out the editor's file operations on DesignState. Loading puts a picture into the overlay
 * bmp3, and file_read then either accepts it, rewriting the raster, planes and snapshots, or
 * refuses it through refuse. Saving writes the design or the impression image through
 * writeWholeFile. Autosave and autoload use one fixed file in Downloads. Read and write errors
 * leave as VelistoError with Japanese text, and a cancelled dialog gives nothing or false.
 * FileDialogState carries the last chosen names from one dialog to the next.
 */
#include "editor/core/DesignFiles.h"

#include "raster/Bitmap.h"
#include "raster/Normalisers.h"
#include "raster/PictureGuard.h"
#include "raster/Preview.h"
#include "raster/SealSizes.h"
#include "raster/Selection.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace velisto::files {

QString refusalText() { return QStringLiteral("当アプリのファイルではありません"); }

QString autosaveFileName() { return QStringLiteral("velisto.png"); }

QString autosavePath() { return QDir(platform().downloadsDir()).filePath(autosaveFileName()); }

int sizeIndexForSide(int side)
{
    // The first matching index wins, so the order of the size indices decides which one a shared
    // side gets.
    for (int i = 0; i < seal::kSizeCount; ++i)
        if (seal::sideForIndex(i) == side)
            return i;
    return -1;
}

QString designFileName(const QString &chosen)
{
    // The check is case-sensitive: "A.PNG" becomes "A.PNG.png".
    const QString ending = chosen.right(4);
    if (ending != QLatin1String(".png") && ending != QLatin1String(".bmp"))
        return chosen + QLatin1String(".png");
    return chosen;
}

QByteArray pictureFormat(const QString &name)
{
    return name.endsWith(QLatin1String(".bmp")) ? QByteArrayLiteral("BMP") : QByteArrayLiteral("PNG");
}

namespace {

QString saveFailure(const QString &path, const QString &cause)
{
    return withSystemText(QStringLiteral("「") + path + QStringLiteral("」を保存できませんでした"), cause);
}

// Why a picture could not be read: in Japanese where the decoder's verdict
// says it, the decoder's own text otherwise.
QString readFailure(const QString &path, const GuardedPicture &read)
{
    // The decoder's own text is kept for DeviceError and UnknownError.
    QString cause = read.errorText;
    switch (read.error) {
    case QImageReader::FileNotFoundError:
        cause = QStringLiteral("ファイルが見つかりません");
        break;
    case QImageReader::UnsupportedFormatError:
        cause = QStringLiteral("画像の形式に対応していません");
        break;
    case QImageReader::InvalidDataError:
        cause = QStringLiteral("画像のデータが壊れています");
        break;
    case QImageReader::DeviceError:
    case QImageReader::UnknownError:
        break;
    }
    return withSystemText(QStringLiteral("画像「") + path + QStringLiteral("」を読み込めませんでした"), cause);
}

} // namespace

void savePicture(const QImage &picture, const QString &path, const QByteArray &format)
{
    // A null picture is refused before any file is touched.
    if (picture.isNull())
        throw VelistoError(saveFailure(path, QStringLiteral("保存する画像がありません")));
    // Encoded straight into the file that replaces the old one once complete.
    const QString cause = writeWholeFile(path, [&](QIODevice &device, QString &failure) {
        QImageWriter writer(&device, format);
        if (writer.write(picture))
            return true;
        failure = writer.errorString();
        return false;
    });
    if (!cause.isEmpty())
        throw VelistoError(saveFailure(path, cause));
}

namespace {

FileDialogRequest requestFor(QString &fileName)
{
    // The name is replaced inside the state, so later dialogs also start from "*.png".
    if (fileName.isEmpty())
        fileName = QStringLiteral("*.png");
    FileDialogRequest request;
    request.fileName = fileName;
    return request;
}

// The refusal: message, overlay emptied at the raster's size, the raster
// re-normalised from its own pixels.
void refuse(DesignState &s)
{
    platform().showMessage(refusalText());
    // The overlay takes the raster's size, not the refused picture's, so it matches bmp1 again.
    s.bmp3 = makeBitmap(s.bmp1.width(), s.bmp1.height(), colour::kTransparent);
    MyClearner(s);
}

} // namespace

FileDialogRequest openDialogRequest(FileDialogState &state) { return requestFor(state.openFileName); }

FileDialogRequest saveDialogRequest(FileDialogState &state) { return requestFor(state.saveFileName); }

QString FileReadResult::frameCaption() const
{
    return frame ? QStringLiteral("白文") : QStringLiteral("朱文");
}

FileReadResult file_read(DesignState &s)
{
    const QImage &picture = s.bmp3;
    const int side = picture.width();
    // A picture that is not square gets index −1 and is refused.
    const int index = picture.width() == picture.height() ? sizeIndexForSide(side) : -1;
    if (index < 0 || !fitsPlanes(picture.size())) {
        refuse(s);
        return {};
    }

    // copy() makes bmp1 a separate image from the picture in bmp3, which is replaced a few steps
    // later.
    s.bmp1 = toBitmapFormat(picture).copy();
    for (int y = 0; y < side; ++y) {
        const colour::Word *row = rowWords(std::as_const(s.bmp1), y);
        for (int x = 0; x < side; ++x) {
            const colour::Decoded d = colour::decode(row[x]);
            // Each pixel's decoded flags set the ink, material and frame planes to 1 or 0.
            s.BmpAry1(x, y) = d.ink ? 1 : 0;
            s.BmpAryInzai(x, y) = d.inside ? 1 : 0;
            s.BmpAryWaku(x, y) = d.frame ? 1 : 0;
        }
    }
    MyClearner(s);

    s.bmp3 = makeBitmap(s.bmp1.width(), s.bmp1.height(), colour::kTransparent);
    MyClearner2(s);
    // Both snapshots hold the loaded raster, so undo cannot go back past the load.
    s.bmp1bak = s.bmp1.copy();
    s.bmp1prebak = s.bmp1.copy();

    FileReadResult result;
    result.accepted = true;
    result.sizeIndex = index;
    // A square blank reopens with its square size where the side has one.
    if (seal::kakumaru_hanbetsu(s)) {
        const int square = seal::indexForSide(side, true);
        if (square >= 0)
            result.sizeIndex = square;
    }
    result.frame = seal::waku_hanbetsu(s);
    return result;
}

bool loadDesignPicture(DesignState &s, const QString &path)
{
    // Only a regular file is read: a FIFO, a device or a folder would hold
    // the read (or give no picture) and is refused before it is opened.
    const QFileInfo file(path);
    // A missing path passes this check; the reader then reports it.
    if (file.exists() && !file.isFile())
        return false;
    QImageReader reader(path);
    const GuardedPicture read = readDesignPicture(reader);
    // An unreadable file throws; a refused one returns false, and the caller shows the refusal.
    if (read.verdict == GuardedPicture::Verdict::Unreadable)
        throw VelistoError(readFailure(path, read));
    if (read.verdict == GuardedPicture::Verdict::Refused)
        return false;
    s.bmp3 = read.picture;
    return true;
}

std::optional<FileReadResult> MenuItem6Click(DesignState &s, FileDialogState &dialogs)
{
    const std::optional<QString> path = platform().openFile(openDialogRequest(dialogs));
    if (!path)
        return std::nullopt;
    // The name is remembered before loading, so the next open dialog starts from this file even
    // when it is refused.
    dialogs.openFileName = *path;
    if (!loadDesignPicture(s, *path)) {
        refuse(s);
        return FileReadResult{};
    }
    return file_read(s);
}

QImage designPicture(const DesignState &s, bool panel4Visible)
{
    // While the transform panel shows, the floating selection is drawn into the saved picture.
    return panel4Visible ? rasterWithFloating(s) : s.bmp1;
}

bool MenuItem7Click(const DesignState &s, FileDialogState &dialogs, bool panel4Visible)
{
    const std::optional<QString> path = platform().saveFile(saveDialogRequest(dialogs));
    if (!path)
        return false;
    dialogs.saveFileName = *path;
    const QString name = designFileName(*path);
    // The name after the rule gives both the path and the codec.
    savePicture(designPicture(s, panel4Visible), name, pictureFormat(name));
    return true;
}

void Button56Click(const DesignState &s, bool panel4Visible)
{
    savePicture(designPicture(s, panel4Visible), autosavePath(), QByteArrayLiteral("PNG"));
}

FileReadResult Button57Click(DesignState &s)
{
    const QString path = autosavePath();
    // With no autosave file, nothing is shown and the result is not accepted.
    if (!QFileInfo(path).isFile())
        return {};
    bool loaded = false;
    try {
        loaded = loadDesignPicture(s, path);
    } catch (const VelistoError &) {
        loaded = false;
    }
    if (!loaded) {
        refuse(s);
        return {};
    }
    return file_read(s);
}

QImage impressionImage(const QImage &bmp5)
{
    // A 290-pixel-wide bmp5 gives a 250 × 250 white image filled from bmp5's pixels starting at
    // (20, 20).
    const int side = std::max(bmp5.width() - 40, 0);
    QImage out = makeBitmap(side, side, 0xFFFFFFFFu);
    const QImage source = toBitmapFormat(bmp5);
    // A short source leaves the bottom rows white; if the source is under 20 rows high, the count
    // is negative and no row is copied.
    const int rows = std::min(side, source.height() - 20);
    for (int y = 0; y < rows; ++y) {
        const colour::Word *from = rowWords(source, y + 20) + 20;
        std::copy(from, from + side, rowWords(out, y));
    }
    return out;
}

bool Button51Click(DesignState &s, FileDialogState &dialogs, bool panel4Visible)
{
    const std::optional<QString> path = platform().saveFile(saveDialogRequest(dialogs));
    if (!path)
        return false;
    dialogs.saveFileName = *path;
    const QString name = designFileName(*path);
    // The preview is refreshed so bmp5 matches the current design before it is cut.
    preview(s, panel4Visible);
    savePicture(impressionImage(s.bmp5), name, pictureFormat(name));
    return true;
}

} // namespace velisto::files
