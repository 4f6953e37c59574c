#pragma once
// Pixel to machine millimetres and the coordinate text of the engraving
// program. Every expression is evaluated in x87 extended precision (long double,
// 64-bit significand) and rounded to a double only where a value is stored;
// the coordinate text rounds the exact product v x 1000, found in doubles.
#include "engraving/NcSettings.h"

#include <QString>

namespace velisto::engraving {

// The geometry of one pass, read once at its start.
struct Geometry {
    int W = 0, H = 0;   // raster width and height
    double s = 0;       // millimetres per pixel: d / (H - 40)
    double sx = 0;      // -s with the mirror option, else s
    double sy = 0;      // s
    double phi = 0;     // (angle + 180) x 3.1415928 / 180
    double sn = 0, cs = 0;
};

Geometry makeGeometry(double diameter, double angleDeg, bool mirror, int W, int H);
// From the settings: the diameter text with the user's locale, the angle item with '.'.
Geometry readGeometry(const NcSettings &settings, int W, int H);

// Unturned pixel centre positions, measured from the raster's centre.
double unturnedX(const Geometry &g, int x);
double unturnedY(const Geometry &g, int y);

// Coordinate text: q = Round(v x 1000) (ties to even, product exact), written
// as q / 1000 with '.', one to three decimals, ".0" for whole millimetres, a
// "-" only when q < 0, never an exponent. Writes into buf (at least 32 chars)
// and returns the length. Throws VelistoError when v is not finite or
// |v x 1000| reaches 2^52.
int writeCoordinate(double v, char *buf);

// The two halves of writeCoordinate: q = Round(v x 1000) as above (false,
// q untouched, where writeCoordinate throws), and the text of q / 1000
// (buf at least 32 chars; returns the length).
bool coordinateThousandths(double v, long long &q);
int writeThousandths(long long q, char *buf);

} // namespace velisto::engraving
