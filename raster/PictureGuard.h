#pragma once
// The one guard for every picture that becomes the design raster: a picture
// wider or taller than the 601 x 601 planes is refused, and a picture read
// from a file or a response is refused from its header, before the decoder
// allocates it. Each caller shows its own text for a refusal: "Image not
// found" for the typeface picture, "当アプリのファイルではありません" for a
// design file.
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <optional>

namespace velisto {

// The largest picture the picture import opens, in pixels (width x height).
constexpr long long kMaxPicturePixels = 100'000'000;

// Qt keeps one decoder allocation limit for every picture reader of the
// process. It is set here once, at the first read of any of them, to what
// the largest imported picture needs at up to 8 bytes a pixel; every reader
// calls this before it decodes, and nothing else changes the limit. A design
// file or a typeface picture larger than the planes is refused from its
// header before that.
void setPictureAllocationLimit();

bool fitsPlanes(const QSize &size);

// The picture in Format_RGBA8888 when it fits the planes and is not empty;
// nothing otherwise (the caller shows its own failure text).
std::optional<QImage> acceptDesignPicture(const QImage &picture);

struct GuardedPicture {
    enum class Verdict {
        Accepted,   // picture holds it, in Format_RGBA8888
        Refused,    // larger than the planes (or empty); not decoded when the header said so
        Unreadable, // the decoder failed; errorText is its text
    };
    Verdict verdict = Verdict::Unreadable;
    QImage picture;
    QString errorText;
    QImageReader::ImageReaderError error = QImageReader::UnknownError; // when Unreadable
};

// Reads the picture from the reader through the guard: the size the header
// gives is checked first; a format that cannot tell its size beforehand is
// decoded under the process's allocation limit and then refused by its size.
GuardedPicture readDesignPicture(QImageReader &reader);

} // namespace velisto
