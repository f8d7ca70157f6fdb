// Every conversion between units that the program makes: printer pixels,
// millimetres, centimetres, inches, points, hundredths of a millimetre,
// character cells, the screen's character grid and dialog control units.
// Nothing else in the program converts units; plain functions of plain numbers.
#pragma once

namespace gui::units {

// What a printer's context reports about its page (GetDeviceCaps).
struct PageMetrics {
    double horzRes = 0, vertRes = 0;        // printable width and height, pixels
    double horzSize = 0, vertSize = 0;      // printable width and height, whole millimetres
    double logPixelsX = 0, logPixelsY = 0;  // pixels per inch across and down
    double offsetX = 0, offsetY = 0;        // the printable area's offsets from the paper's edge, pixels
    double physicalWidth = 0, physicalHeight = 0;   // the whole paper, pixels
};

inline constexpr double MM_PER_INCH = 25.4;
inline constexpr double POINTS_PER_INCH = 72;

// ---- printer pages --------------------------------------------------------------
// A length from the paper's edge to a printable-area pixel position: the
// pixels per millimetre are the printable pixels over the printable
// millimetres, the offset is removed, and nothing lands left of or above 0.
double cmToRow(const PageMetrics& m, double cm);
double cmToCol(const PageMetrics& m, double cm);
double mmToRow(const PageMetrics& m, double mm);
double mmToCol(const PageMetrics& m, double mm);
double inchToRow(const PageMetrics& m, double inches);
double inchToCol(const PageMetrics& m, double inches);

// A length (a width, a height), not a position: the same scale, no offset,
// never below 0.
double cmLengthAcross(const PageMetrics& m, double cm);
double mmLengthAcross(const PageMetrics& m, double mm);
double inchLengthAcross(const PageMetrics& m, double inches);
double inchLengthDown(const PageMetrics& m, double inches);

// Pixels at a density (pixels per inch) to a length.
double pixelsToCm(double pixels, double pixelsPerInch);
double pixelsToMm(double pixels, double pixelsPerInch);
double pixelsToInch(double pixels, double pixelsPerInch);
// A length to pixels at a density.
double inchToPixels(double inches, double pixelsPerInch);
double mmToPixels(double mm, double pixelsPerInch);

// Pixels at a density to whole millimetres, rounded (what a context reports
// as its size in millimetres).
int pixelsToWholeMm(double pixels, double pixelsPerInch);
// Pixels at a density to hundredths of a millimetre, rounded (the frame of a
// page file).
int pixelsToHundredthsMm(double pixels, double pixelsPerInch);
// Tenths of a millimetre (a paper size of the print set-up) to millimetres.
double tenthsMmToMm(double tenths);

// ---- points -----------------------------------------------------------------------
// A size in points (1/72 inch) on a device of the given pixels per inch, its
// fraction dropped: INT(points × ppi ÷ 72). On the text-file device (ppi 1)
// it gives characters.
int pointsToDevice(double points, double pixelsPerInch);

// ---- character cells -------------------------------------------------------------
// The pixel position of a 1-based cell (values below 1 count as 1).
double cellToPixels(double cell, double cellPixels);
// Whole cells that fit in a length.
int wholeCells(double pixels, double cellPixels);

// ---- mapping modes (Windows SetMapMode) ----------------------------------------------
// Logical units per inch of a fixed mapping mode (MM_LOMETRIC 254, MM_TWIPS
// 1440, ...); 0 for MM_TEXT and the scalable modes.
double mapModeUnitsPerInch(int mapMode);

// ---- recorded pages --------------------------------------------------------------------
// The factor that brings a picture recorded at one density to its own
// pixels on a device of another (the recording's density over the device's).
double playbackScale(double recordingPixelsPerInch, double devicePixelsPerInch);

// ---- the screen ---------------------------------------------------------------------------
// The kit's character grid: 15.1 pixels a row, 7.9 a column, rounded down.
inline constexpr double ROW_PIXELS = 15.1;
inline constexpr double COL_PIXELS = 7.9;
int gridRowToPixels(double row);
int gridColToPixels(double col);
// Dialog control units: two screen pixels each.
inline constexpr int CONTROL_UNIT = 2;
int controlUnitsToPixels(int units);

// ---- report layout ----------------------------------------------------------------
// The report engine's sizes on its device (a printer, or the text-file device
// whose pixels per inch are 1).
inline constexpr double CM_PER_INCH = 2.54;
// Points to device units without dropping the fraction (a pen width).
inline double pointsToDeviceExact(double points, double ppi) { return points * ppi / POINTS_PER_INCH; }
// Inches to device units, the whole part (the report's margins), and exact.
inline double inchesToDevice(double inches, double ppi) { return static_cast<double>(static_cast<long long>(inches * ppi)); }
inline double inchesToDeviceExact(double inches, double ppi) { return inches * ppi; }
inline double deviceToInches(double units, double ppi) { return units / ppi; }
inline double cmToInches(double cm) { return cm / CM_PER_INCH; }
inline double inchesToCm(double inches) { return inches * CM_PER_INCH; }

}  // namespace gui::units
