// Conversions between lengths and device units. A device unit is a pixel of
// the device's context (or a character cell on the text-file device, whose
// pixels-per-inch are 1); ppi is the device's density along the axis.
#pragma once

#include <cmath>

namespace gui::units {

inline constexpr double CM_PER_INCH = 2.54;
inline constexpr double POINTS_PER_INCH = 72;

// Points (1/72 inch) to device units, the whole part (a font height or a
// pen width made for a device).
inline double pointsToDevice(double points, double ppi) { return std::trunc(points * ppi / POINTS_PER_INCH); }
// The same without dropping the fraction.
inline double pointsToDeviceExact(double points, double ppi) { return points * ppi / POINTS_PER_INCH; }
// Inches to device units, the whole part (margins).
inline double inchesToDevice(double inches, double ppi) { return std::trunc(inches * ppi); }
inline double inchesToDeviceExact(double inches, double ppi) { return inches * ppi; }
inline double deviceToInches(double units, double ppi) { return units / ppi; }
inline double cmToInches(double cm) { return cm / CM_PER_INCH; }
inline double inchesToCm(double inches) { return inches * CM_PER_INCH; }

}  // namespace gui::units
