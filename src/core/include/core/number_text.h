#pragma once

#include <QString>

namespace Core {

// Numbers that the interface shows outside counted texts (delays, percentages,
// dimensions, durations, badges), written with the digits and separators of the
// interface language, so that a line never mixes two digit systems: "0,5" in German,
// "٠٫٥" in Arabic.

// A whole number, without group separators as a counter shows it: "1234", "١٢٣٤".
QString numberText(qint64 value);

// A decimal in its shortest form, without group separators: "0.5", "12", "0,5".
QString decimalText(double value);

// A share in whole percent: "42%", "٤٢٪".
QString percentText(qint64 percent);

} // namespace Core
