/*
 * Checks how the error table moves between its grid of text rows, the device block and a text
 * file. packErrorTable writes a count byte, then for each row one temperature byte and a 16-bit
 * error word in hundredths, high byte first; a cell that does not convert stops packing with a
 * message naming the row. showErrorTable reads a block back, with the temperature as signed and
 * the error cut to three significant digits. errorTableFileText and parseErrorTableFile hold the
 * file form. parseErrorTableFile reports the first bad line and reads at most 42 data lines. The
 * block description and each channel's default slot are pinned too.
 */
#include "editors/error_table_block.h"

#include "editors/block_exchange.h"
#include "settings/settings_layout.h"
#include "support/frames.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kv7m {
// Failures show the cells, not the bytes of the strings.
static void PrintTo(const ErrorTableRow& row, std::ostream* out)
{
    *out << '{' << row.temperature.toStdString() << " | " << row.error.toStdString() << '}';
}
}  // namespace kv7m

using namespace kv7m;
using namespace kv7m::test;

namespace {

// The user's decimal separator, which each conversion is given and shows numbers with.
const QChar kComma = QLatin1Char(',');
const QChar kPoint = QLatin1Char('.');

ErrorTableRow row(const char* temperature, const char* error)
{
    return {QString::fromUtf8(temperature), QString::fromUtf8(error)};
}

// A packing failure becomes a test failure carrying its text, and an empty array is returned so
// the comparison that follows fails instead of dereferencing nothing.
QByteArray packed(const ErrorTableRows& rows, QChar separator = kComma)
{
    QString failure;
    const std::optional<QByteArray> block = packErrorTable(rows, separator, &failure);
    EXPECT_TRUE(block.has_value()) << failure.toStdString();
    return block.value_or(QByteArray());
}

// `count` data lines "k<TAB>k,5" (k = 1, 2, ...), CR LF after each.
QByteArray dataLines(int count)
{
    QByteArray text;
    for (int k = 1; k <= count; ++k)
        text += QByteArray::number(k) + "\t" + QByteArray::number(k) + ",5\r\n";
    return text;
}

// Traced for "one row": count 1, 25 is 0x19, and 1,5 × 100 = 150 = 0x0096. "655,37" is 65537,
// whose low 16 bits are 0x0001. "-0,01" is -1, which is stored as 0xFFFF.
TEST(ErrorTableBlock, RowsPackAsCountThenTemperatureAndErrorHighByteFirst)
{
    const struct {
        const char* name;
        ErrorTableRows rows;
        QByteArray block;
    } cases[] = {
        {"one row", {row("25", "1,5")}, bytesOf({0x01, 0x19, 0x00, 0x96})},
        {"grid order kept", {row("5", "1"), row("-5", "2")}, bytesOf({0x02, 0x05, 0x00, 0x64, 0xFB, 0x00, 0xC8})},
        {"blanks around the cells", {row(" 7", " 0,29 ")}, bytesOf({0x01, 0x07, 0x00, 0x1D})},
        {"largest error", {row("0", "655,35")}, bytesOf({0x01, 0x00, 0xFF, 0xFF})},
        {"error keeps its low 16 bits", {row("0", "655,37")}, bytesOf({0x01, 0x00, 0x00, 0x01})},
        {"negative error in two's complement", {row("0", "-0,01")}, bytesOf({0x01, 0x00, 0xFF, 0xFF})},
        {"no rows", {}, bytesOf({0x00})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(packed(c.rows).toHex(' '), c.block.toHex(' ')) << c.name;
}

// Only the temperature's low byte is stored and it reads back signed. 200 is 0xC8, which shows as
// -56. 128 is 0x80, which shows as -128. "+3" shows as "3".
TEST(ErrorTableBlock, TemperatureKeepsItsLowByteAndReadsBackSigned)
{
    const struct {
        const char* typed;
        int stored;
        const char* shown;
    } cases[] = {
        {"-10", 0xF6, "-10"}, {"128", 0x80, "-128"},  {"200", 0xC8, "-56"},
        {"127", 0x7F, "127"}, {"-128", 0x80, "-128"}, {"+3", 0x03, "3"},
    };
    for (const auto& c : cases) {
        const QByteArray block = packed({row(c.typed, "0")});
        // A count byte plus one three-byte row.
        ASSERT_EQ(block.size(), 4) << c.typed;
        EXPECT_EQ(std::uint8_t(block[1]), c.stored) << c.typed;
        EXPECT_EQ(showErrorTable(block, kComma), ErrorTableRows{row(c.shown, "0")}) << c.typed;
    }
}

// The word is in hundredths and is shown to three significant digits. 1234 is 12,34 and shows as
// "12,3". 65535 is 655,35 and shows as "655". 5 shows as "0,05".
TEST(ErrorTableBlock, ErrorReadsBackWithThreeSignificantDigits)
{
    const struct {
        int word;
        QChar separator;
        const char* shown;
    } cases[] = {
        {1234, kComma, "12,3"}, {1234, kPoint, "12.3"}, {5, kComma, "0,05"},
        {65535, kComma, "655"}, {150, kComma, "1,5"},   {0, kComma, "0"},
    };
    for (const auto& c : cases) {
        const QByteArray block = bytesOf({0x01, 0x00, c.word >> 8, c.word & 0xFF});
        EXPECT_EQ(showErrorTable(block, c.separator), ErrorTableRows{row("0", c.shown)}) << c.word;
    }
}

// The shown text drops a digit, so a pack, show and pack again changes 1234 into 1230.
TEST(ErrorTableBlock, ShownErrorLosesItsLastDigitWhenPackedAgain)
{
    const QByteArray sent = packed({row("0", "12,34")});
    EXPECT_EQ(sent, bytesOf({0x01, 0x00, 0x04, 0xD2}));  // 1234
    const ErrorTableRows shown = showErrorTable(sent, kComma);
    ASSERT_EQ(shown, ErrorTableRows{row("0", "12,3")});
    EXPECT_EQ(packed(shown), bytesOf({0x01, 0x00, 0x04, 0xCE}));  // 1230
}

// The failure is "Строка N. " with a 1-based row, followed by the column's message. Rows are
// checked in order, and within a row the temperature comes before the error. With a comma
// separator, a point makes the error not a number.
TEST(ErrorTableBlock, FirstCellThatDoesNotConvertFailsNamingItsRow)
{
    const QString temperature = error_table_text::TemperatureNotInteger;
    const QString error = error_table_text::ErrorNotNumber;
    const struct {
        const char* name;
        ErrorTableRows rows;
        QString failure;
    } cases[] = {
        {"fractional temperature", {row("1", "1"), row("12,5", "1")}, QStringLiteral("Строка 2. ") + temperature},
        {"empty temperature", {row("", "1")}, QStringLiteral("Строка 1. ") + temperature},
        {"empty error", {row("1", "1"), row("2", "3"), row("3", "")}, QStringLiteral("Строка 3. ") + error},
        {"point where the user's separator is a comma", {row("1", "1.5")}, QStringLiteral("Строка 1. ") + error},
        {"temperature checked before the error", {row("x", "")}, QStringLiteral("Строка 1. ") + temperature},
        {"the first bad row wins", {row("1", "1"), row("2", "a"), row("x", "1")}, QStringLiteral("Строка 2. ") + error},
    };
    for (const auto& c : cases) {
        QString failure;
        EXPECT_FALSE(packErrorTable(c.rows, kComma, &failure).has_value()) << c.name;
        EXPECT_EQ(failure, c.failure) << c.name;
    }
    // The failure pointer may be left out.
    EXPECT_FALSE(packErrorTable({row("", "")}, kComma).has_value());
}

// A count above 42 gives no rows at all. A row whose three bytes are not all present is dropped.
// Bytes past the counted rows are ignored, and an empty block gives no rows.
TEST(ErrorTableBlock, RowsTheBlockDoesNotHoldAreLeftOut)
{
    const ErrorTableRow first = row("25", "1,5");
    const ErrorTableRow second = row("-1", "0,01");
    const struct {
        const char* name;
        QByteArray block;
        ErrorTableRows rows;
    } cases[] = {
        {"count 0", bytesOf({0x00, 0x19, 0x00, 0x96}), {}},
        {"count 200", bytesOf({200, 0x19, 0x00, 0x96}), {}},
        {"count 43", bytesOf({43, 0x19, 0x00, 0x96}), {}},
        {"count 42, one row sent", bytesOf({42, 0x19, 0x00, 0x96}), {first}},
        {"second row cut short", bytesOf({0x02, 0x19, 0x00, 0x96, 0xFF, 0x00}), {first}},
        {"both rows", bytesOf({0x02, 0x19, 0x00, 0x96, 0xFF, 0x00, 0x01}), {first, second}},
        {"bytes beyond the count", bytesOf({0x01, 0x19, 0x00, 0x96, 0xFF, 0x00, 0x01}), {first}},
        {"no bytes", QByteArray(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(showErrorTable(c.block, kComma), c.rows) << c.name;
}

TEST(ErrorTableBlock, NewSettingsFileHoldsOneZeroRowPerChannel)
{
    const SettingsImage image = defaultSettingsImage();
    for (int channel = 0; channel < 8; ++channel) {
        // Each channel's slot is kSlotSize bytes taken from the default image at
        // errorTableOffset(channel), for channels 0 to 7.
        const auto* slot = reinterpret_cast<const char*>(image.data() + layout::errorTableOffset(channel));
        EXPECT_EQ(showErrorTable(QByteArray(slot, int(layout::kSlotSize)), kComma), ErrorTableRows{row("0", "0")})
            << channel;
    }
}

// The exchange sends one block per channel with a variable length. A block size of 127 is 1 + 42 ×
// 3.
TEST(ErrorTableBlock, DescriptionSendsPerChannelBlocksOfVariableSize)
{
    const BlockDescription block = errorTableDescription();
    EXPECT_EQ(block.writeCode, 62);
    EXPECT_EQ(block.readCode, 63);
    EXPECT_EQ(block.signatureCode, 64);
    EXPECT_EQ(block.fileOffset, 27136u);
    EXPECT_EQ(block.channelStride, 128u);
    EXPECT_EQ(block.slotSize, 128u);
    EXPECT_EQ(block.blockSize, 127);
    EXPECT_TRUE(block.perChannel);
    EXPECT_TRUE(block.variableSize);
    EXPECT_EQ(block.readReplyMinimum, 2);
    EXPECT_EQ(block.readReplyExactSize, 0);
    EXPECT_TRUE(block.writeWithoutFile);
    EXPECT_TRUE(block.readQuestion.isEmpty());
    EXPECT_EQ(block.writeQuestion, QStringLiteral("Записать таблицу инструментальных погрешностей в БО?"));
    EXPECT_EQ(block.writtenText, QStringLiteral("Таблица инструмнтальных погрешностей записана в БО"));
    EXPECT_EQ(block.readText, QStringLiteral("Таблица инструмнтальных погрешностей принята из БО"));
    EXPECT_EQ(block.saveQuestion, QStringLiteral("Сохранить таблицу в файле настроек?"));
}

// Cells are written as they stand, with a tab between them and CR LF after each row. An empty grid
// writes nothing.
TEST(ErrorTableFile, RowsAreWrittenAsShownTabSeparatedWithCrLf)
{
    EXPECT_EQ(errorTableFileText({row("25", "1,5"), row("-10", "0,05")}), QByteArray("25\t1,5\r\n-10\t0,05\r\n"));
    EXPECT_EQ(errorTableFileText({}), QByteArray());
}

// The channel is passed 0-based and named 1-based, so (5, 1) gives "channel_2".
TEST(ErrorTableFile, DefaultNameCountsChannelsFromOne)
{
    EXPECT_EQ(errorTableFileName(5, 1), QStringLiteral("instrumental_error_table_tvm_5_channel_2.txt"));
    EXPECT_EQ(errorTableFileName(247, 7), QStringLiteral("instrumental_error_table_tvm_247_channel_8.txt"));
}

// The block holds 25/150, 0xF6/1234, 0x80/5 and 0/65535, so the rows show signed temperatures and
// shortened errors. These rows must survive the file round trip under either separator.
TEST(ErrorTableFile, SavedTableReadsBackTheSame)
{
    for (const QChar separator : {kComma, kPoint}) {
        const ErrorTableRows rows = showErrorTable(
            bytesOf({0x04, 0x19, 0x00, 0x96, 0xF6, 0x04, 0xD2, 0x80, 0x00, 0x05, 0x00, 0xFF, 0xFF}), separator);
        ASSERT_EQ(rows.size(), 4);
        const ErrorTableImport back = parseErrorTableFile(errorTableFileText(rows), separator);
        EXPECT_EQ(back.badLine, 0);
        EXPECT_EQ(back.rows, rows) << separator.toLatin1();
    }
}

// A comma or a point is read alike and shown with the user's separator. A byte-order mark and
// blank lines are skipped, and a space or a tab splits the two cells. "+07" shows as "7", and
// "1,256" is cut to three digits, giving "1,26".
TEST(ErrorTableFile, LinesReadAsIntegerAndNumber)
{
    const struct {
        const char* name;
        QByteArray content;
        QChar separator;
        ErrorTableRows rows;
    } cases[] = {
        {"comma and point alike", "-5\t0,25\r\n-5\t0.25\r\n", kComma, {row("-5", "0,25"), row("-5", "0,25")}},
        {"user's separator is a point", "-5\t0,25\n", kPoint, {row("-5", "0.25")}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "1\t2\r\n",
         kComma,
         {row("1", "2")}},
        {"blank lines skipped", "\r\n1\t2\r\n   \r\n\t\r\n3 4\n\n", kComma, {row("1", "2"), row("3", "4")}},
        {"integer shown as read, blanks around", "  +07 \t 1,256  \r\n", kComma, {row("7", "1,26")}},
        {"three significant digits",
         "0 12,345\n0 -0,5\n0 5.\n",
         kComma,
         {row("0", "12,3"), row("0", "-0,5"), row("0", "5")}},
        {"last line without its end", "1 2\r\n3 4", kComma, {row("1", "2"), row("3", "4")}},
    };
    for (const auto& c : cases) {
        const ErrorTableImport read = parseErrorTableFile(c.content, c.separator);
        EXPECT_EQ(read.badLine, 0) << c.name;
        EXPECT_EQ(read.rows, c.rows) << c.name;
    }
}

// Any bad line rejects the whole file. badLine is 1-based and counts blank lines, so "\r\n  \r\n5"
// fails at 3. Lines fail for a fractional temperature, a missing or extra cell, an integer out of
// range, an infinite error or trailing characters.
TEST(ErrorTableFile, BadLineIsNamedAndNothingIsRead)
{
    const struct {
        QByteArray content;
        int badLine;
    } cases[] = {
        {"1 1\r\n12.5 3\r\n", 2},
        {"12,5 3", 1},
        {"abc", 1},
        {"5", 1},
        {"5 x", 1},
        {"5 1 2", 1},
        {"99999999999 1", 1},
        {"25\t1e999", 1},
        {"5 1x", 1},
        {"5\t1,2,3", 1},
        {"\r\n  \r\n5\r\n", 3},
        {dataLines(41) + "bad\r\n", 42},
    };
    for (const auto& c : cases) {
        const ErrorTableImport read = parseErrorTableFile(c.content, kComma);
        EXPECT_EQ(read.badLine, c.badLine) << c.content.toStdString();
        EXPECT_TRUE(read.rows.isEmpty()) << c.content.toStdString();
    }
}

// Lines after the 42nd data line are never looked at, so a bad line there is not reported. An
// empty file or one with only blank lines gives no rows and badLine 0.
TEST(ErrorTableFile, OnlyTheFirst42DataLinesAreRead)
{
    const struct {
        const char* name;
        QByteArray content;
        int rows;
    } cases[] = {
        {"50 lines", dataLines(50), 42},
        {"bad line after the 42nd data line", "\r\n\r\n" + dataLines(42) + "bad\r\n", 42},
        {"empty file", "", 0},
        {"blank lines only", "\r\n \t \r\n\n", 0},
    };
    for (const auto& c : cases) {
        const ErrorTableImport read = parseErrorTableFile(c.content, kComma);
        EXPECT_EQ(read.badLine, 0) << c.name;
        ASSERT_EQ(read.rows.size(), c.rows) << c.name;
        // Files without rows have no last row to check.
        if (c.rows > 0) {
            EXPECT_EQ(read.rows.last(), row("42", "42,5")) << c.name;
        }
    }
}

}  // namespace
