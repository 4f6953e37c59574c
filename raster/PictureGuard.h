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
// gives is checked first, and the decoder never allocates more than a picture
// of the planes' size needs, also when the format cannot tell its size beforehand.
GuardedPicture readDesignPicture(QImageReader &reader);

} // namespace velisto
