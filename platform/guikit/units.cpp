/*
 * Converts lengths between printer pixels, millimetres, centimetres, inches, points, character
 * cells, grid positions and control units. Each function computes only from its arguments and
 * shares no state. The printer-page conversions all go through position, which scales millimetres
 * by the printable area's pixels per millimetre, removes an offset and clamps at 0; the length
 * variants pass an offset of 0. A zero or negative density or size gives 0, or a scale of 1 for
 * playback, instead of a division by zero.
 */
#include "platform/guikit/units.h"

#include <algorithm>
#include <cmath>

namespace gui::units {

namespace {

// Pixels per millimetre of the printable area: its pixels over its millimetres.
double perMm(double res, double sizeMm) { return sizeMm > 0 ? res / sizeMm : 0; }
// Example: 25 mm on a page of 4800 pixels over 203 mm is about 591.1 pixels; with an offset of 100
// it gives 491.1, and any result below 0 becomes 0.
double position(double mm, double res, double sizeMm, double offset)
{
    return std::max(0.0, mm * perMm(res, sizeMm) - offset);
}

}  // namespace

// Centimetres become millimetres first (×10), so every page conversion shares one scale; rows use
// the vertical measures and offsetY, columns the horizontal ones and offsetX.
double cmToRow(const PageMetrics& m, double cm) { return position(cm * 10, m.vertRes, m.vertSize, m.offsetY); }
double cmToCol(const PageMetrics& m, double cm) { return position(cm * 10, m.horzRes, m.horzSize, m.offsetX); }
double mmToRow(const PageMetrics& m, double mm) { return position(mm, m.vertRes, m.vertSize, m.offsetY); }
double mmToCol(const PageMetrics& m, double mm) { return position(mm, m.horzRes, m.horzSize, m.offsetX); }
double inchToRow(const PageMetrics& m, double in) { return position(in * MM_PER_INCH, m.vertRes, m.vertSize, m.offsetY); }
double inchToCol(const PageMetrics& m, double in) { return position(in * MM_PER_INCH, m.horzRes, m.horzSize, m.offsetX); }

// Lengths use the same scale with an offset of 0, so a width never shifts with the printable
// area's margin; only the clamp at 0 still applies.
double cmLengthAcross(const PageMetrics& m, double cm) { return position(cm * 10, m.horzRes, m.horzSize, 0); }
double mmLengthAcross(const PageMetrics& m, double mm) { return position(mm, m.horzRes, m.horzSize, 0); }
double inchLengthAcross(const PageMetrics& m, double in) { return position(in * MM_PER_INCH, m.horzRes, m.horzSize, 0); }
double inchLengthDown(const PageMetrics& m, double in) { return position(in * MM_PER_INCH, m.vertRes, m.vertSize, 0); }

double pixelsToCm(double px, double ppi) { return pixelsToMm(px, ppi) / 10; }
double pixelsToMm(double px, double ppi) { return ppi > 0 ? px * MM_PER_INCH / ppi : 0; }
double pixelsToInch(double px, double ppi) { return ppi > 0 ? px / ppi : 0; }
double inchToPixels(double in, double ppi) { return in * ppi; }
double mmToPixels(double mm, double ppi) { return mm / MM_PER_INCH * ppi; }

int pixelsToWholeMm(double px, double ppi) { return int(std::lround(pixelsToMm(px, ppi))); }
int pixelsToHundredthsMm(double px, double ppi) { return int(std::lround(pixelsToMm(px, ppi) * 100)); }
double tenthsMmToMm(double tenths) { return tenths / 10; }

// trunc drops the fraction toward zero: 10 points at 300 ppi is 41.67, giving 41.
int pointsToDevice(double points, double ppi) { return int(std::trunc(points * ppi / POINTS_PER_INCH)); }

// Cell 1 sits at pixel 0; with 8-pixel cells, cell 3 gives 16, and cell 0.5 counts as cell 1,
// giving 0.
double cellToPixels(double cell, double cellPixels) { return (std::max(cell, 1.0) - 1) * cellPixels; }
// A zero or negative cell size gives 0 instead of dividing by it.
int wholeCells(double px, double cellPixels) { return cellPixels > 0 ? int(std::floor(px / cellPixels)) : 0; }

double mapModeUnitsPerInch(int mapMode)
{
    switch (mapMode) {
    case 2: return 254;     // MM_LOMETRIC: 0.1 mm
    case 3: return 2540;    // MM_HIMETRIC: 0.01 mm
    case 4: return 100;     // MM_LOENGLISH: 0.01 inch
    case 5: return 1000;    // MM_HIENGLISH: 0.001 inch
    case 6: return 1440;    // MM_TWIPS: 1/1440 inch
    default: return 0;
    }
}

double playbackScale(double recordingPpi, double devicePpi)
{
    return recordingPpi > 0 && devicePpi > 0 ? recordingPpi / devicePpi : 1;
}

// A hair added before rounding down: 7.9 × 10 is 78.99999... in doubles.
int gridRowToPixels(double row) { return int(std::floor(row * ROW_PIXELS + 1e-9)); }
// Columns are where the 7.9 case arises; rows at 15.1 get the same hair so both round down alike.
int gridColToPixels(double col) { return int(std::floor(col * COL_PIXELS + 1e-9)); }
int controlUnitsToPixels(int n) { return n * CONTROL_UNIT; }

}  // namespace gui::units
