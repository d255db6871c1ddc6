#include "editors/value_conversion.h"

#include "measurements/number_format.h"

#include <cmath>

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
    if (!std::isfinite(value) || value >= kLimit || value <= -kLimit)
        return std::nullopt;
    return std::int64_t(std::trunc(value));
}

std::optional<std::int64_t> scaleToInteger(double value, double factor)
{
    const double product = value * factor;
    if (!std::isfinite(product))
        return std::nullopt;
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

QString showScaled(double raw, double scale, int digits, QChar separator)
{
    return formatGeneral(raw * scale, digits, separator);
}

}  // namespace kv7m
