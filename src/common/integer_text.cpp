/*
 * Parses by hand, one character at a time, building the value in 64 bits so that the 32-bit range
 * can be checked before narrowing.
 */
#include "common/integer_text.h"

#include <limits>

namespace kv7m {

std::optional<int> parseInteger(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only spaces are skipped, so a leading tab makes the text invalid.
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    // The '$' comes after any sign, so "-$1F" gives -31.
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    }
    // Empty text, or text holding only blanks, a sign or '$', has no digits and fails.
    if (i >= n)
        return std::nullopt;
    qint64 value = 0;
    for (; i < n; ++i) {
        // Only ASCII digits count, and letters A–F in either case count only after '$'. Any other
        // character, including a trailing blank, fails.
        const int digit = text[i].isDigit() && text[i].unicode() < 128 ? text[i].unicode() - '0'
                          : base == 16 && QStringLiteral("ABCDEFabcdef").contains(text[i])
                              ? text[i].toUpper().unicode() - 'A' + 10
                              : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        // The bound is INT_MAX + 1 so that "-2147483648" still parses, and stopping early keeps
        // long inputs from overflowing.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // This rejects "+2147483648", which got through the loop's bound.
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

QString integerConversionErrorText(const QString& text)
{
    return QStringLiteral("'%1' не является целым числом").arg(text);
}

}  // namespace kv7m
