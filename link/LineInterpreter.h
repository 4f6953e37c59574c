#pragma once
// The engraver window's reading of program lines, shared by the stream and
// the preview: the X, Y, Z, F words, the colour marker of comment lines, the
// feed and the segment-time model, the mapping of machine millimetres to the
// preview bitmap, and the time and progress texts.
#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QString>
#include <optional>

namespace velisto::link {

struct MachinePosition {
    double X = 0, Y = 0, Z = 0;
    double F = 200; // feed in mm/min
};

struct LineReading {
    MachinePosition previous;
    MachinePosition current;
    double feed = 0;    // the feed the line moves at
    double seconds = 0; // segment time
    bool cuts() const { return current.Z < 0; }
};

// A word's number: blanks around it, an optional sign, digits with an
// optional '.' decimal part and exponent, whatever the locale. Throws
// VelistoError "'<text>' は浮動小数点数ではありません" otherwise.
double wordNumber(QStringView text);

// What a line does to the machine beyond its move, read from its capital
// G and M words: the motion mode it sets (G0 or G1), the spindle turned on
// (M3, M4) or off (M5), the work origin set (G92), a dwell (G4 with its P
// seconds), and whether the machine answers it only after all motion has
// ended (M3-M5, G4, G92, "$" lines).
struct LineEffect {
    std::optional<bool> rapid;
    std::optional<bool> spindle;
    bool settles = false;
    bool moves = true;   // a line the machine plans as a move
    bool homing = false; // "$H"
    bool unlock = false; // "$X": out of an alarm without homing
    bool origin = false; // G92
    double dwell = 0;    // seconds the machine stands before it answers (G4)
};
LineEffect lineEffect(QStringView line);

// Reads one line into the position (words absent keep their values):
// previous position, the words, the feed ("G00" lines at 1000 mm/min) and
// the segment time. negateX: "左右反転".
LineReading readLine(const QString &line, MachinePosition &position, bool negateX = false);

// A program read line by line as the stream and the preview read it: the
// position, the motion mode in effect and each line's effect.
class ProgramReader {
public:
    struct Step {
        LineReading reading;
        LineEffect effect;
        bool rapid = true; // the motion mode the line moves in
    };
    explicit ProgramReader(bool negateX = false) : negateX_(negateX) {}
    // Throws VelistoError for a word that is not a number.
    Step read(const QString &line);
    // A command of the link's own, such as "$X": its words are not
    // coordinates; the tool stays where it was.
    Step command(const QString &line) const;

private:
    MachinePosition position_;
    bool rapid_ = true;
    bool negateX_ = false;
};

// The drawing colour set by a comment line (first character "("), as ARGB.
std::optional<QRgb> colourMarker(const QString &line);

// Seconds to move d millimetres at feed mm/min, accelerating and braking at
// 500 mm/s².
double segmentTime(double d, double feed);

// Pixel of machine point (x, y) on a preview bitmap of height h spanning
// sizeMm millimetres, turned by angleDegrees.
QPoint previewPixel(double x, double y, int h, double sizeMm, double angleDegrees);

// A straight 1-pixel line in the colour, clipped to the image.
void drawSegment(QImage &image, QPoint a, QPoint b, QRgb argb);

// "M分S秒" with minutes and seconds from the same rounded total (the
// remainder keeps the sign of a negative total).
QString minutesSeconds(double seconds);

// The stream's status line for elapsed and sent-total seconds against the
// preview's estimate.
QString progressText(double elapsed, double total, double estimate);

// The preview's status line: "彫刻時間：" + M分S秒 + " ".
QString previewTimeText(double total);

} // namespace velisto::link
