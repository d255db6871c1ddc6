#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>

namespace kv7m {

// Conversions between the texts of the editors' value cells and the integers the unit stores.
// Typed texts are read in the user's locale (its decimal separator only); stored integers keep
// their low bits, so a negative entry goes out in two's complement.

// A cell's decimal number; nothing when the text is not one.
std::optional<double> readCellNumber(const QString& text, QChar separator);

// Toward zero; nothing when the value is not finite or beyond 64 bits.
std::optional<std::int64_t> truncateToInteger(double value);

// value × factor as it is stored: the product rounded to 15 significant digits first, so that
// 0,29 × 100 gives 29 and 4,35 × 100 gives 435, then truncated toward zero.
std::optional<std::int64_t> scaleToInteger(double value, double factor);

// A cell's text × factor, as above; nothing when the text is no number.
std::optional<std::int64_t> readScaledCell(const QString& text, double factor, QChar separator);
// A cell's text in hundredths, truncated toward zero from the decimal digits as typed, so that
// 2,3 gives 230 and 0,53 gives 53 (a binary product may fall just short: 0,53 × 100 in 80-bit
// precision truncates to 52). Exponent forms go through scaleToInteger. Nothing when the text is
// no number.
std::optional<std::int64_t> readHundredthsCell(const QString& text, QChar separator);
// A cell's text truncated toward zero (fields stored unscaled); nothing when it is no number.
std::optional<std::int64_t> readTruncatedCell(const QString& text, QChar separator);

inline std::uint8_t lowByte(std::int64_t value)
{
    return std::uint8_t(std::uint64_t(value) & 0xFFu);
}
inline std::uint16_t lowWord(std::int64_t value)
{
    return std::uint16_t(std::uint64_t(value) & 0xFFFFu);
}

// A stored value shown: raw × scale in the general format with `digits` significant digits.
QString showScaled(double raw, double scale, int digits, QChar separator);

}  // namespace kv7m
