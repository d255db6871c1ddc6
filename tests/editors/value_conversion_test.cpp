/*
 * Checks the helpers that turn editor cell text and doubles into stored integers and back.
 * scaleToInteger multiplies and truncates, and the read*Cell functions parse text with a given
 * decimal separator. lowWord and lowByte keep the low bits, and showScaled formats a stored
 * integer with a scale, a digit count and a separator. The helpers that read return std::optional,
 * and an absent value is printed as "nothing", so failures and successes compare as plain strings.
 * A second test walks every 16-bit raw value through showScaled and readHundredthsCell to prove
 * the round trip.
 */
#include "editors/value_conversion.h"

#include <gtest/gtest.h>

using namespace kv7m;

namespace {

// Turns an optional result into one string so a mismatch shows in the gtest message. Because no
// value prints as "nothing", a case expecting "nothing" fails if any number comes back.
QString shown(std::optional<std::int64_t> value)
{
    return value ? QString::number(*value) : QStringLiteral("nothing");
}

}  // namespace

TEST(ValueConversion, CellsBecomeStoredIntegersAndBack)
{
    // The separator is passed in, so a cell written with the other separator is rejected rather
    // than misread, as the '0.29' with ',' cases show.
    const QChar comma(QLatin1Char(','));
    const QChar point(QLatin1Char('.'));
    struct Case {
        const char* what;
        QString actual;
        QString expected;
    };
    // Results are computed while the array is built, then compared in the loop below with the
    // label as message. Worked numbers: lowWord(-500) keeps 65536 - 500 = 65036, lowWord(70000)
    // keeps 70000 - 65536 = 4464, and lowByte(300) keeps 300 - 256 = 44. Truncation goes toward
    // zero, so '-2,999' gives -299 hundredths. A product past the 64-bit range, such as
    // 99999999999999999 times 100, gives no value. With 3 digits, 655.35 shows as "655" and 12.34
    // as "12,3".
    const Case cases[] = {
        // Rounded to 15 digits before truncating: a plain double product gives 28 and 434.
        {"0.29 x 100", shown(scaleToInteger(0.29, 100)), "29"},
        {"4.35 x 100", shown(scaleToInteger(4.35, 100)), "435"},
        {"0.3 x 1000", shown(scaleToInteger(0.3, 1000)), "300"},
        {"3500.9 x 1", shown(scaleToInteger(3500.9, 1)), "3500"},
        {"-0.5 x 1000", shown(scaleToInteger(-0.5, 1000)), "-500"},
        {"7000 x 10", shown(scaleToInteger(7000, 10)), "70000"},
        {"1e300 x 1e300", shown(scaleToInteger(1e300, 1e300)), "nothing"},
        {"1e19 x 1", shown(scaleToInteger(1e19, 1)), "nothing"},

        {"'0,29' with ','", shown(readScaledCell(QStringLiteral("0,29"), 100, comma)), "29"},
        {"'0.29' with '.'", shown(readScaledCell(QStringLiteral("0.29"), 100, point)), "29"},
        {"'0.29' with ','", shown(readScaledCell(QStringLiteral("0.29"), 100, comma)), "nothing"},
        {"'0,29' with '.'", shown(readScaledCell(QStringLiteral("0,29"), 100, point)), "nothing"},
        {"'12,7' truncated", shown(readTruncatedCell(QStringLiteral("12,7"), comma)), "12"},
        {"'-12,7' truncated", shown(readTruncatedCell(QStringLiteral("-12,7"), comma)), "-12"},
        {"'' truncated", shown(readTruncatedCell(QString(), comma)), "nothing"},
        {"'abc' truncated", shown(readTruncatedCell(QStringLiteral("abc"), comma)), "nothing"},
        {"' 5 ' truncated", shown(readTruncatedCell(QStringLiteral(" 5 "), comma)), "5"},
        {"hundredths of '2,3' with ','", shown(readHundredthsCell(QStringLiteral("2,3"), comma)), "230"},
        {"hundredths of '0,29' with ','", shown(readHundredthsCell(QStringLiteral("0,29"), comma)), "29"},
        {"hundredths of '0,53' with ','", shown(readHundredthsCell(QStringLiteral("0,53"), comma)), "53"},
        {"hundredths of '12,34' with ','", shown(readHundredthsCell(QStringLiteral("12,34"), comma)), "1234"},
        {"hundredths of '100' with ','", shown(readHundredthsCell(QStringLiteral("100"), comma)), "10000"},
        {"hundredths of '0,5' with ','", shown(readHundredthsCell(QStringLiteral("0,5"), comma)), "50"},
        {"hundredths of '-0,5' with ','", shown(readHundredthsCell(QStringLiteral("-0,5"), comma)), "-50"},
        {"hundredths of '-2,999' with ','", shown(readHundredthsCell(QStringLiteral("-2,999"), comma)), "-299"},
        {"hundredths of '+1,0' with ','", shown(readHundredthsCell(QStringLiteral("+1,0"), comma)), "100"},
        {"hundredths of ' 7,25 ' with ','", shown(readHundredthsCell(QStringLiteral(" 7,25 "), comma)), "725"},
        {"hundredths of '65535' with ','", shown(readHundredthsCell(QStringLiteral("65535"), comma)), "6553500"},
        {"hundredths of '0.53' with '.'", shown(readHundredthsCell(QStringLiteral("0.53"), point)), "53"},
        {"hundredths of '1e2' with '.'", shown(readHundredthsCell(QStringLiteral("1e2"), point)), "10000"},
        {"hundredths of '2,3E1' with ','", shown(readHundredthsCell(QStringLiteral("2,3E1"), comma)), "2300"},
        {"hundredths of '0.53' with ','", shown(readHundredthsCell(QStringLiteral("0.53"), comma)), "nothing"},
        {"hundredths of 'abc' with ','", shown(readHundredthsCell(QStringLiteral("abc"), comma)), "nothing"},
        {"hundredths of '' with ','", shown(readHundredthsCell(QStringLiteral(""), comma)), "nothing"},
        {"hundredths of '99999999999999999' with ','",
         shown(readHundredthsCell(QStringLiteral("99999999999999999"), comma)), "nothing"},
        {"hundredths of '50000000000000000' with ','",
         shown(readHundredthsCell(QStringLiteral("50000000000000000"), comma)), "5000000000000000000"},
        {"hundredths of '92233720368547757,08' with ','",
         shown(readHundredthsCell(QStringLiteral("92233720368547757,08"), comma)), "9223372036854775708"},
        {"hundredths of '92233720368547758' with ','",
         shown(readHundredthsCell(QStringLiteral("92233720368547758"), comma)), "nothing"},
        {"hundredths of '99999999999999999999' with ','",
         shown(readHundredthsCell(QStringLiteral("99999999999999999999"), comma)), "nothing"},

        {"lowWord(-500)", QString::number(lowWord(-500)), QString::number(0xFE0C)},
        {"lowWord(70000)", QString::number(lowWord(70000)), "4464"},
        {"lowByte(300)", QString::number(lowByte(300)), "44"},

        {"65036 x 0.001", showScaled(65036, 0.001, 15, comma), "65,036"},
        {"2155 x 0.1", showScaled(2155, 0.1, 15, comma), "215,5"},
        {"1234 x 0.01, 3 digits", showScaled(1234, 0.01, 3, comma), "12,3"},
        {"5 x 0.01 with '.'", showScaled(5, 0.01, 3, point), "0.05"},
        {"65535 x 0.01, 3 digits", showScaled(65535, 0.01, 3, comma), "655"},
        {"3500 x 1", showScaled(3500, 1.0, 15, comma), "3500"},
    };
    // EXPECT_EQ does not stop the loop, so every case is reported even after a failure.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

namespace {

// Every stored hundredths value, typed as it is shown, comes back exactly.
TEST(ValueConversion, EveryHundredthsValueReadsBackExactly)
{
    // Covers 0 through 0xFFFF: raw 1234 is shown as "12,34" and must read back as 1234, so
    // rounding drift in either direction fails. ASSERT stops at the first bad value.
    for (int raw = 0; raw <= 0xFFFF; ++raw) {
        const QString text = showScaled(raw, 0.01, 15, QLatin1Char(','));
        ASSERT_EQ(readHundredthsCell(text, QLatin1Char(',')), std::optional<std::int64_t>(raw)) << text.toStdString();
    }
}

}  // namespace
