#pragma once
// The preview of the cut moves and the job-time estimate: the preview
// bitmap, the drawing of each cut move, and the estimate of the last
// preview, which belongs to the program it was made of.
#include "link/LineInterpreter.h"
#include "platform/LineText.h"

#include <QImage>
#include <optional>

namespace velisto::link {

struct PreviewScale {
    double sizeMm = 10; // millimetres across the bitmap's height ("0" reads as 10)
    double angle = 0;   // degrees
};

// The display size and angle as typed (the user's locale, else '.'); an
// empty angle becomes "0". Throws VelistoError naming the field for a text
// that is not a finite number.
PreviewScale readPreviewScale(const QString &sizeText, QString &angleText);

class EngravingPreview {
public:
    QImage bmp1;                    // the preview bitmap
    QRgb strokeColour = 0xFF000000; // the bitmap canvas's drawing colour

    // A black bitmap of the side.
    void resize(int side);
    void clear(QRgb colour);
    // Takes the line's colour marker and draws it when it cuts.
    void follow(const QString &line, const LineReading &r, const PreviewScale &scale);
    // Draws every cut move of the program at once and returns its
    // estimated time; `read` counts the lines read. Throws VelistoError at
    // the first line that cannot be read (`read` then is the lines before it).
    double draw(const LineText &program, bool negateX, const PreviewScale &scale, int &read);

    void setEstimate(const LineText &program, double seconds)
    {
        estimatedProgram_ = program;
        estimate_ = seconds;
    }
    // The last preview's estimate when it was made of this program.
    std::optional<double> estimateFor(const LineText &program) const;

private:
    LineText estimatedProgram_;
    std::optional<double> estimate_;
};

} // namespace velisto::link
