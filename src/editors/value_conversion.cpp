/*
 * Turns cell texts into integers for the unit and stored integers back into text. Each reader
 * parses the text with the locale's separator and rejects values that are not finite. It then
 * truncates, scales with a 15-digit rounding step, or for hundredths rebuilds the value from the
 * typed digits so that binary rounding cannot lose a hundredth.
 */
#include "editors/value_conversion.h"

#include "measurements/number_format.h"

#include <cmath>
#include <limits>

namespace kv7m {

std::optional<double> readCellNumber(const QString& text, QChar separator)
{
    const std::optional<double> value = parseLocaleNumber(text, separator);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> truncateToInteger(double value)
{
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    // Accepted values lie strictly between −2^63 and 2^63; 9.3e18, for example, is refused.
    if (!std::isfinite(value) || value >= kLimit || value <= -kLimit)
        return std::nullopt;
    return std::int64_t(std::trunc(value));
}

std::optional<std::int64_t> scaleToInteger(double value, double factor)
{
    const double product = value * factor;
    if (!std::isfinite(product))
        return std::nullopt;
    // Rounding through text: 0.29 × 100 is 28.999999999999996 in binary, which prints as "29" and
    // truncates to 29, not 28.
    return truncateToInteger(QString::number(product, 'g', 15).toDouble());
}

std::optional<std::int64_t> readScaledCell(const QString& text, double factor, QChar separator)
{
    const std::optional<double> value = readCellNumber(text, separator);
    return value ? scaleToInteger(*value, factor) : std::nullopt;
}

std::optional<std::int64_t> readTruncatedCell(const QString& text, QChar separator)
{
    const std::optional<double> value = readCellNumber(text, separator);
    return value ? truncateToInteger(*value) : std::nullopt;
}

std::optional<std::int64_t> readHundredthsCell(const QString& text, QChar separator)
{
    const std::optional<double> value = readCellNumber(text, separator);
    if (!value)
        return std::nullopt;
    // The parse above succeeded, so the text is a valid number and the walk only needs digits and
    // the separator.
    const QString plain = text.trimmed();
    // Sign, whole digits, the separator and fraction digits: exact from the digits themselves.
    qsizetype at = 0;
    const bool negative = plain.startsWith(QLatin1Char('-'));
    if (negative || plain.startsWith(QLatin1Char('+')))
        ++at;
    std::int64_t whole = 0;
    int fraction = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    // The whole part in hundredths, fraction added, must stay within 64 bits.
    constexpr std::int64_t kWholeLimit = (std::numeric_limits<std::int64_t>::max() - 99) / 100;
    for (; at < plain.size(); ++at) {
        const QChar c = plain.at(at);
        if (c == separator && !inFraction) {
            inFraction = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return scaleToInteger(*value, 100);  // an exponent form
        const int digit = c.unicode() - '0';
        if (!inFraction) {
            // This ensures whole × 10 + digit ≤ kWholeLimit (about 9.2e16), so whole × 100 plus up
            // to 99 still fits in int64.
            if (whole > (kWholeLimit - digit) / 10)
                return std::nullopt;
            whole = whole * 10 + digit;
        } else if (fractionDigits < 2) {
            fraction = fraction * 10 + digit;
            ++fractionDigits;
        }
    }
    // Pads the fraction to two digits: "2,3" gives a fraction of 30 and 230 in all.
    for (; fractionDigits < 2; ++fractionDigits)
        fraction *= 10;
    const std::int64_t hundredths = whole * 100 + fraction;
    // The sign goes on the magnitude, so truncation is toward zero: "-0,539" gives −53.
    return negative ? -hundredths : hundredths;
}

QString showScaled(double raw, double scale, int digits, QChar separator)
{
    return formatGeneral(raw * scale, digits, separator);
}

}  // namespace kv7m
