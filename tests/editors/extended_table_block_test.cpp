/*
 * Checks the extended table: a grid of extended_table::kRows pairs of text cells, each stored as a
 * big-endian word in hundredths. packExtendedTable builds the block and showExtendedTable reads
 * one back. extendedTableFileText and parseExtendedTableFile handle the text file, which ends with
 * a dash line and is refilled to the full grid on reading. defaultSlot cuts one channel's block
 * out of the default settings image, and rowsWith builds a full grid in which only the top rows
 * vary.
 */
#include "editors/extended_table_block.h"

#include "settings/settings_layout.h"
#include "support/frames.h"

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

namespace {

const QChar kComma(QLatin1Char(','));
const QChar kPoint(QLatin1Char('.'));

QByteArray defaultSlot(int channelIndex)
{
    const SettingsImage image = defaultSettingsImage();
    // Extended table numbers start at kFirstTableNumber, so the channel index is an offset from
    // it.
    const std::size_t offset = layout::extendedTableOffset(extended_table::kFirstTableNumber + channelIndex);
    return QByteArray(reinterpret_cast<const char*>(image.data()) + offset, extended_table::kBlockSize);
}

// Rows filled with one pair, then some given ones at the top.
TablePoints rowsWith(std::initializer_list<TablePoint> top, TablePoint fill = {"100", "100"})
{
    // Every grid has kRows rows; the given ones overwrite it from row 1 down.
    TablePoints rows(extended_table::kRows, fill);
    qsizetype r = 0;
    for (const TablePoint& row : top)
        rows[r++] = row;
    return rows;
}

// The default slot shows row r as r, r up to 100 and 100, 100 after that. Packing those shown rows
// must give the slot back byte for byte.
TEST(ExtendedTableBlock, NewFileShowsZeroToHundredThenHundred)
{
    for (int index = 0; index < 8; ++index) {
        const TablePoints rows = showExtendedTable(defaultSlot(index), kComma);
        ASSERT_EQ(rows.size(), extended_table::kRows);
        for (int r = 0; r < extended_table::kRows; ++r) {
            const QString value = QString::number(std::min(r, 100));
            ASSERT_EQ(rows[r], (TablePoint{value, value})) << "row " << r + 1;
        }
        // Packing what is shown gives the slot back.
        EXPECT_EQ(packExtendedTable(rows, kComma), defaultSlot(index));
    }
}

// Cells are taken digit by digit as hundredths. "2,3" gives 230 and "100" gives 10000. "-0,01"
// gives -1, stored as 0xFFFF. On the way back, a four-byte block shows 1234 as "12,34" and 50 as
// "0,5", and the missing rows read as 0.
TEST(ExtendedTableBlock, CellsAreStoredInHundredthsFromTheirDigits)
{
    const struct {
        const char* text;
        QChar separator;
        int stored;
    } cases[] = {
        {"12,34", kComma, 1234}, {"100", kComma, 10000},    {"0,5", kComma, 50},
        {"2,3", kComma, 230},    {"0,29", kComma, 29},      {"0,53", kComma, 53},
        {"0.53", kPoint, 53},    {"655,35", kComma, 65535}, {"-0,01", kComma, 0xFFFF},
    };
    for (const auto& c : cases) {
        const std::optional<QByteArray> block =
            packExtendedTable(rowsWith({{QString::fromUtf8(c.text), QStringLiteral("0")}}), c.separator);
        ASSERT_TRUE(block.has_value()) << c.text;
        // Row 1 is the converted first cell followed by the second cell, "0".
        EXPECT_EQ(block->left(4), bytesOf({c.stored >> 8, c.stored, 0, 0})) << c.text;
    }
    const TablePoints shown = showExtendedTable(bytesOf({0x04, 0xD2, 0x00, 0x32}), kComma);
    EXPECT_EQ(shown[0], (TablePoint{QStringLiteral("12,34"), QStringLiteral("0,5")}));
    EXPECT_EQ(shown[1], (TablePoint{QStringLiteral("0"), QStringLiteral("0")}));
}

// The failure names the 1-based row and the column header and quotes the cell. A point is not a
// number under a comma separator. A grid shorter than kRows fails because its missing rows count
// as empty.
TEST(ExtendedTableBlock, CellThatDoesNotConvertNamesItsRowAndColumn)
{
    QString failure;
    EXPECT_FALSE(packExtendedTable(rowsWith({{"1", "1"}, {"2", "x"}}), kComma, &failure));
    EXPECT_EQ(failure, QStringLiteral("Строка 2. Поле \"Корр. влажность, %\": значение \"x\" не является числом"));
    EXPECT_FALSE(packExtendedTable(rowsWith({{"1.5", "1"}}), kComma, &failure));
    EXPECT_EQ(failure, QStringLiteral("Строка 1. Поле \"Влажность, %\": значение \"1.5\" не является числом"));
    EXPECT_FALSE(packExtendedTable(TablePoints{{"1", "1"}}, kComma)) << "rows the grid lacks are empty";
}

// The file stops before the first row that repeats the row above and ends with "-". The default
// grid gives 0 to 100, and ten rows followed by a copy of row 10 give ten lines. Reading the file
// back fills the grid by repeating its last row.
TEST(ExtendedTableFile, SavedUpToTheFirstRepeatedMoistureThenADash)
{
    const TablePoints defaults = showExtendedTable(defaultSlot(0), kComma);
    QByteArray expected;
    for (int v = 0; v <= 100; ++v)
        expected += QByteArray::number(v) + '\t' + QByteArray::number(v) + "\r\n";
    EXPECT_EQ(extendedTableFileText(defaults), expected + "-\r\n");
    const PointTableImport back = parseExtendedTableFile(expected + "-\r\n", kComma);
    EXPECT_EQ(back.badLine, 0);
    EXPECT_EQ(back.table.points, defaults);

    TablePoints rows = rowsWith({}, {"7", "8"});
    for (int r = 0; r < 10; ++r)
        rows[r] = {QString::number(r) + QStringLiteral(",5"), QStringLiteral("1")};
    rows[10] = rows[9];
    const QByteArray text = extendedTableFileText(rows);
    EXPECT_EQ(text.count('\n'), 11) << "10 data lines and the dash";
    EXPECT_TRUE(text.startsWith("0,5\t1\r\n"));
    EXPECT_EQ(extendedTableFileName(5, 1), QStringLiteral("ext_tar_tab_tvm_5_channel_2.txt"));
}

// Read rows fill the grid and the last one repeats to kRows, and "3.25" shows as "3,25". Only the
// first 352 lines are read, so the later "x" is never reached. An empty or dash-only file fails
// with badLine 0, while a one-cell line or a non-number gives its line number.
TEST(ExtendedTableFile, ReadBack)
{
    const PointTableImport three = parseExtendedTableFile("1,5\t2\r\n3.25 4\r\n\r\n5\t6,75\r\n-\r\n", kComma);
    ASSERT_EQ(three.table.points.size(), extended_table::kRows);
    EXPECT_EQ(three.table.points[0], (TablePoint{QStringLiteral("1,5"), QStringLiteral("2")}));
    EXPECT_EQ(three.table.points[1], (TablePoint{QStringLiteral("3,25"), QStringLiteral("4")}));
    for (int r = 2; r < extended_table::kRows; ++r)
        ASSERT_EQ(three.table.points[r], (TablePoint{QStringLiteral("5"), QStringLiteral("6,75")})) << r;
    EXPECT_EQ(parseExtendedTableFile("1.5\t2\r\n-\r\n", kComma).table.points,
              parseExtendedTableFile("1,5\t2\r\n-\r\n", kComma).table.points);

    QByteArray long400;
    for (int i = 0; i < 400; ++i)
        long400 += QByteArray::number(i) + "\t1\r\n";
    const PointTableImport longer = parseExtendedTableFile(long400 + "x\r\n-\r\n", kComma);
    EXPECT_EQ(longer.badLine, 0) << "lines after the 352nd are not read";
    ASSERT_EQ(longer.table.points.size(), extended_table::kRows);
    EXPECT_EQ(longer.table.points.back().first, QStringLiteral("351"));

    const struct {
        QByteArray content;
        int badLine;
    } refused[] = {
        {"", 0}, {"-\r\n", 0}, {"\r\n \r\n", 0}, {"1\r\n-\r\n", 1}, {"1\t2\r\nx 3\r\n-\r\n", 2}, {"1\t1e999\r\n", 1},
    };
    for (const auto& c : refused) {
        const PointTableImport read = parseExtendedTableFile(c.content, kComma);
        EXPECT_TRUE(read.table.points.isEmpty()) << c.content.toStdString();
        EXPECT_EQ(read.badLine, c.badLine) << c.content.toStdString();
    }
}

}  // namespace
