#pragma once
// The design text of an order: one row of letters per raster row, one letter
// per pixel ("g" ink, "k" empty, "y" ink on the frame, "r" frame, "l" ink and
// "b" empty outside the blank), rows separated by LF or CR LF.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace velisto::shopserver {

// Largest side the order accepts: the application's planes hold 601 x 601 cells.
constexpr int kMaxDesignSide = 601;

struct DesignTextResult {
    QImage image;  // Format_RGBA8888 in the design colour code; null on error
    QString error; // short reason when refused
    bool ok() const { return !image.isNull(); }
};

// Checks that `txt` holds exactly `height` rows of `width` letters of the
// design text's alphabet (one line break after the last row is tolerated)
// and turns it back into the design raster.
DesignTextResult designTextToImage(const QByteArray &txt, int width, int height);

// The design text of a picture in the design colour code, rows joined by `eol`.
QByteArray imageToDesignText(const QImage &image, const QByteArray &eol = "\n");

} // namespace velisto::shopserver
