// The one module of unit conversions.
#include <gtest/gtest.h>

#include "platform/guikit/units.h"

using namespace gui::units;

namespace {

// A letter page at 600 dpi: 8 × 10.5 inches printable, a quarter inch off each edge.
PageMetrics letter600()
{
    // Each pixel count is inches times 600: 4800 by 6300 are the printable 8 by 10.5 inches, and
    // the physical 5100 by 6600 are the printable size plus the 150-pixel offset on both sides
    // (4800 + 2 × 150 = 5100).
    PageMetrics m;
    m.horzRes = 4800;
    m.vertRes = 6300;
    m.horzSize = 203;   // 203.2 mm, as a context reports it: whole millimetres
    m.vertSize = 267;   // 266.7 mm
    m.logPixelsX = m.logPixelsY = 600;
    m.offsetX = m.offsetY = 150;
    m.physicalWidth = 5100;
    m.physicalHeight = 6600;
    return m;
}

}  // namespace

// Expected positions are millimetres times pixels per reported millimetre, minus the offset. For
// example, cmToCol(10) expects 100 × 4800 / 203 − 150, about 2214.5, so the conversion must divide
// by the whole 203 and not by 203.2.
TEST(Units, PositionsFromThePapersEdgeUseThePrintableScaleAndLoseTheOffset)
{
    const PageMetrics m = letter600();
    struct Case { double (*f)(const PageMetrics&, double); double in, out; };
    // mmToRow(5) gives 5 × 6300 / 267, about 118 pixels, which is less than the 150-pixel offset,
    // so the position comes out as 0 instead of a negative value.
    for (auto c : {Case{cmToCol, 0, 0}, Case{cmToRow, 0, 0},                    // never negative
                   Case{cmToCol, 10, 10 * 10 * 4800.0 / 203 - 150},
                   Case{cmToRow, 10, 10 * 10 * 6300.0 / 267 - 150},
                   Case{mmToCol, 25.4, 25.4 * 4800.0 / 203 - 150},
                   Case{mmToRow, 5, 0},                                          // inside the offset: 0
                   Case{inchToCol, 1, 4800.0 / (203 / 25.4) - 150},
                   Case{inchToRow, 2, 2 * 6300.0 / (267 / 25.4) - 150}})
        EXPECT_DOUBLE_EQ(c.f(m, c.in), c.out) << c.in;
}

// Lengths use the same pixels-per-millimetre scale as positions but subtract nothing, so 3 mm
// across is 3 × 4800 / 203, about 70.9 pixels.
TEST(Units, LengthsKeepNoOffset)
{
    const PageMetrics m = letter600();
    EXPECT_DOUBLE_EQ(cmLengthAcross(m, 2), 20 * 4800.0 / 203);
    EXPECT_DOUBLE_EQ(mmLengthAcross(m, 3), 3 * 4800.0 / 203);
    EXPECT_DOUBLE_EQ(inchLengthAcross(m, 1), 4800.0 / (203 / 25.4));
    EXPECT_DOUBLE_EQ(inchLengthDown(m, 1), 6300.0 / (267 / 25.4));
    // A negative length gives 0, just as a position inside the offset does.
    EXPECT_DOUBLE_EQ(cmLengthAcross(m, -1), 0);
}

// Densities convert through 25.4 mm to the inch: 5100 pixels at 600 are 8.5 inches, or 215.9 mm,
// hence 21590 hundredths, and 4800 pixels are 203.2 mm, truncated to 203 whole millimetres.
TEST(Units, DensitiesLengthsAndRounding)
{
    struct Case { double got, want; };
    // The last case shows that a density of 0 gives 0.
    for (auto c : {Case{pixelsToCm(600, 600), 2.54}, Case{pixelsToMm(300, 600), 12.7},
                   Case{pixelsToInch(900, 300), 3}, Case{inchToPixels(1.5, 600), 900},
                   Case{mmToPixels(25.4, 300), 300}, Case{double(pixelsToWholeMm(4800, 600)), 203},
                   Case{double(pixelsToHundredthsMm(5100, 600)), 21590}, Case{tenthsMmToMm(2159), 215.9},
                   Case{pixelsToCm(10, 0), 0}})
        EXPECT_DOUBLE_EQ(c.got, c.want);
}

// Points are 1/72 inch, so 10 points at 600 dpi are 83.33 pixels. The fraction is dropped toward
// zero, which gives −83 for −10 points, 0 for 8 points at 1 dpi and 1 for 72 points.
TEST(Units, PointsOnADeviceDropTheFraction)
{
    struct Case { double points, ppi; int want; };
    for (auto c : {Case{10, 600, 83}, Case{-10, 600, -83}, Case{12, 300, 50}, Case{8, 1, 0}, Case{72, 1, 1},
                   Case{1, 600, 8}})
        EXPECT_EQ(pointsToDevice(c.points, c.ppi), c.want) << c.points << " at " << c.ppi;
}

TEST(Units, CellsGridAndControlUnits)
{
    // Cell 1 starts at 0 pixels, so cell 3 with 50-pixel cells is (3 − 1) × 50 = 100.
    EXPECT_DOUBLE_EQ(cellToPixels(1, 50), 0);
    EXPECT_DOUBLE_EQ(cellToPixels(0, 50), 0);    // below 1 counts as 1
    EXPECT_DOUBLE_EQ(cellToPixels(3, 50), 100);
    // wholeCells truncates, so 6300 / 50 is 126 and 99 / 50 is 1, and a cell size of 0 gives 0.
    EXPECT_EQ(wholeCells(6300, 50), 126);
    EXPECT_EQ(wholeCells(99, 50), 1);
    EXPECT_EQ(wholeCells(10, 0), 0);
    // 15.1 × 7.9, rounded down, exact multiples not lost to doubles.
    EXPECT_EQ(gridRowToPixels(10), 151);
    EXPECT_EQ(gridColToPixels(10), 79);
    EXPECT_EQ(gridRowToPixels(1), 15);
    EXPECT_EQ(gridColToPixels(3), 23);
    EXPECT_EQ(controlUnitsToPixels(7), 14);
}

TEST(Units, MappingModesAndPlayback)
{
    struct Case { int mode; double upi; };
    for (auto c : {Case{1, 0}, Case{2, 254}, Case{3, 2540}, Case{4, 100}, Case{5, 1000}, Case{6, 1440}, Case{7, 0},
                   Case{8, 0}})
        EXPECT_DOUBLE_EQ(mapModeUnitsPerInch(c.mode), c.upi) << c.mode;
    // playbackScale divides its first argument by its second (96 / 600 = 0.16) and gives 1 when
    // the second is 0.
    EXPECT_DOUBLE_EQ(playbackScale(96, 600), 0.16);
    EXPECT_DOUBLE_EQ(playbackScale(96, 0), 1);
}
