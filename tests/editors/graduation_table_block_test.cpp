/*
 * Checks the graduation table of level and volume pairs across the device block, its shown grid
 * and its text file. packGraduationTable writes a scale code word, 1000 for litres or 100 for tens
 * of litres, in place of row 1's level, then whole-number words. showGraduationTable reads the
 * unit from that code, or else from the flag it is passed. graduationTableFileText writes the last
 * point, the rows up to the first repeated level, then a dash. parseGraduationTableFile reads this
 * back, with the first line's volume choosing the unit. Helpers build grids and words and print
 * cells in failures.
 */
#include "editors/graduation_table_block.h"

#include "settings/settings_layout.h"
#include "support/frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>

using namespace kv7m;
using namespace kv7m::test;

namespace {

const QChar kComma(QLatin1Char(','));
const QChar kPoint(QLatin1Char('.'));
// kRows is 352 in these tests: rows 1 to 352 are indexed 0 to 351.
constexpr int kRows = point_table::kRows;

QByteArray defaultSlot(int channel)
{
    const SettingsImage image = defaultSettingsImage();
    const std::size_t offset = layout::graduationTableOffset(channel);
    return QByteArray(reinterpret_cast<const char*>(image.data()) + offset, point_table::kBlockSize);
}

// The given rows, then the last of them repeated to fill the grid.
PointTable tableOf(bool largeVolume, std::initializer_list<TablePoint> top)
{
    // top must hold at least one row, since its last row is repeated to fill the grid.
    PointTable table{TablePoints(top), largeVolume};
    while (table.points.size() < kRows)
        table.points.append(table.points.back());
    return table;
}

// Whole-number rows: level k (row 1 at 0) and the volume `volumeOf(k)` as stored.
PointTable numberedTable(bool largeVolume, const std::function<int(int)>& volumeOf)
{
    PointTable table{{}, largeVolume};
    for (int k = 0; k < kRows; ++k)
        table.points.append({QString::number(k), QString::number(volumeOf(k))});
    return table;
}

QByteArray wordsOf(std::initializer_list<int> words)
{
    QByteArray block;
    // Each value becomes two bytes, high byte first, as the block stores words.
    for (const int w : words)
        block += bytesOf({w >> 8, w});
    return block;
}

// `stored` / `scale` written out digit by digit: "202,41" for 20241 in hundredths.
QString decimalText(int stored, int scale, QChar separator)
{
    // Scale 1000 gives three fraction digits and any other scale gives two. Trailing zeros are
    // dropped, along with the separator when nothing is left. 20241 at 100 gives "202,41", and
    // 1500 at 1000 gives "1,5".
    const int fractionDigits = scale == 1000 ? 3 : 2;
    // Zero padding keeps a small remainder in place: 5 at scale 100 gives "05", not "5".
    QString fraction = QStringLiteral("%1").arg(stored % scale, fractionDigits, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    const QString whole = QString::number(stored / scale);
    return fraction.isEmpty() ? whole : whole + separator + fraction;
}

// Failures show texts and cells rather than the bytes of Qt's strings.
std::string str(const QByteArray& bytes)
{
    return bytes.toStdString();
}
std::string str(const QString& text)
{
    return text.toStdString();
}
std::string str(const std::optional<QByteArray>& bytes)
{
    return bytes ? bytes->toStdString() : std::string("(nothing)");
}
std::string hex(const std::optional<QByteArray>& block)
{
    return block ? block->toHex(' ').toStdString() : std::string("(nothing)");
}
std::string cells(const TablePoint& point)
{
    return point.first.toStdString() + " | " + point.second.toStdString();
}
// The first row where two grids differ, or nothing when they do not.
std::string difference(const TablePoints& got, const TablePoints& want)
{
    if (got.size() != want.size())
        return std::to_string(got.size()) + " rows instead of " + std::to_string(want.size());
    for (qsizetype r = 0; r < got.size(); ++r) {
        if (got[r] != want[r])
            return "row " + std::to_string(r + 1) + ": " + cells(got[r]) + " instead of " + cells(want[r]);
    }
    return {};
}

// Entry k sits at byte 4k. In entry 0 the scale code takes the place of row 1's level, so "12345"
// and "-7" are never stored. Rows past the third repeat the last given pair.
TEST(GraduationTableBlock, EntriesAreLevelThenVolumeAfterTheScaleCode)
{
    const struct {
        bool largeVolume;
        const char* firstLevel;
        int code;
    } units[] = {{false, "0", 1000}, {true, "0", 100}, {false, "12345", 1000}, {true, "-7", 100}};
    for (const auto& u : units) {
        const PointTable table = tableOf(u.largeVolume, {{QString::fromUtf8(u.firstLevel), QStringLiteral("5")},
                                                         {QStringLiteral("10"), QStringLiteral("300")},
                                                         {QStringLiteral("3400"), QStringLiteral("20241")}});
        const std::optional<QByteArray> block = packGraduationTable(table);
        ASSERT_TRUE(block.has_value()) << u.firstLevel;
        ASSERT_EQ(block->size(), point_table::kBlockSize);
        EXPECT_EQ(hex(block->left(12)), hex(wordsOf({u.code, 5, 10, 300, 3400, 20241}))) << u.firstLevel;
        for (int k = 3; k < kRows; ++k)
            ASSERT_EQ(hex(block->mid(4 * k, 4)), hex(wordsOf({3400, 20241}))) << "entry " << k;
    }

    // Whole numbers keep their low 16 bits, in either slot.
    const struct {
        const char* text;
        int word;
    } numbers[] = {{"0", 0},    {"65535", 65535}, {"65536", 0}, {"70000", 4464},       {"-1", 65535},    {"-65536", 0},
                   {"+42", 42}, {"  7", 7},       {"$1F", 31},  {"2147483647", 65535}, {"-32768", 32768}};
    // Each cell keeps its low 16 bits: 70000 − 65536 = 4464, -1 gives 65535 and 2147483647 gives
    // 0xFFFF. "$1F" is read as hexadecimal 31, and leading blanks are allowed.
    for (const auto& n : numbers) {
        const QString value = QString::fromUtf8(n.text);
        const std::optional<QByteArray> block = packGraduationTable(
            tableOf(false, {{QStringLiteral("0"), QStringLiteral("0")}, {value, value}, {"1", "1"}}));
        ASSERT_TRUE(block.has_value()) << n.text;
        // Row 2's level and volume, which hold the same value.
        EXPECT_EQ(hex(block->mid(4, 4)), hex(wordsOf({n.word, n.word}))) << n.text;
    }
}

// Every cell must be a whole number, even row 1's level, which is not stored. The message gives
// the 1-based row, the column and the cell. The volume column's name follows largeVolume:
// LitresColumn or TensOfLitresLoadedColumn.
TEST(GraduationTableBlock, CellThatIsNotAWholeNumberNamesItsRowAndColumn)
{
    const PointTable good =
        tableOf(false, {{QStringLiteral("0"), QStringLiteral("0")}, {QStringLiteral("10"), QStringLiteral("100")}});
    QString failure;
    PointTable bad = good;
    bad.points[4].second = QStringLiteral("1,5");
    EXPECT_FALSE(packGraduationTable(bad, &failure).has_value());
    EXPECT_EQ(str(failure),
              str(QStringLiteral("Строка 5. Поле \"Объем, л\": значение \"1,5\" не является целым числом")));

    const struct {
        bool largeVolume;
        int row;  // 0-based
        bool level;
        const char* cell;
        QString column;
    } cases[] = {
        {false, 0, true, "abc", graduation_table_text::LevelColumn},
        {true, 0, true, "", graduation_table_text::LevelColumn},
        {false, 9, true, "1.5", graduation_table_text::LevelColumn},
        {true, 1, false, "1,5", graduation_table_text::TensOfLitresLoadedColumn},
        {true, 351, false, "", graduation_table_text::TensOfLitresLoadedColumn},
        {false, 200, false, "12 3", graduation_table_text::LitresColumn},
        {false, 351, true, "x", graduation_table_text::LevelColumn},
    };
    for (const auto& c : cases) {
        PointTable table = good;
        table.largeVolume = c.largeVolume;
        // A reference, so the assignment changes the chosen cell of the copied table.
        QString& cell = c.level ? table.points[c.row].first : table.points[c.row].second;
        cell = QString::fromUtf8(c.cell);
        failure.clear();
        EXPECT_FALSE(packGraduationTable(table, &failure).has_value()) << "row " << c.row + 1 << " " << c.cell;
        EXPECT_EQ(str(failure), str(graduation_table_text::NotAWholeNumber.arg(c.row + 1).arg(c.column, cell)))
            << "row " << c.row + 1 << " " << c.cell;
        // The failure pointer may be left out.
        EXPECT_FALSE(packGraduationTable(table).has_value()) << "without a failure text";
    }

    // Rows the grid lacks are empty.
    PointTable shortTable = good;
    shortTable.points.resize(10);
    EXPECT_FALSE(packGraduationTable(shortTable, &failure).has_value());
    EXPECT_EQ(str(failure),
              str(graduation_table_text::NotAWholeNumber.arg(11).arg(graduation_table_text::LevelColumn, QString())));
}

// Code 100 shows tens of litres and code 1000 shows litres. Any other code falls back to the
// passed flag. Row 1's level always shows 0. Words read unsigned, so 65535 and 32768 show as they
// are, and bytes missing from the block read as 0.
TEST(GraduationTableBlock, ShownInTheUnitOfItsScaleCode)
{
    const struct {
        int code;
        bool passed;
        bool shown;
    } cases[] = {
        {100, false, true}, {100, true, true},  {1000, true, false}, {1000, false, false}, {0, true, true},
        {0, false, false},  {10, false, false}, {65535, true, true}, {1001, true, true},   {99, false, false},
    };
    for (const auto& c : cases) {
        const PointTable table = showGraduationTable(wordsOf({c.code, 7, 65535, 32768, 1, 2}), c.passed);
        EXPECT_EQ(table.largeVolume, c.shown) << "code " << c.code << " passed " << c.passed;
        ASSERT_EQ(table.points.size(), kRows) << "code " << c.code;
        EXPECT_EQ(cells(table.points[0]), "0 | 7") << "code " << c.code;
        EXPECT_EQ(cells(table.points[1]), "65535 | 32768");
        EXPECT_EQ(cells(table.points[2]), "1 | 2");
        // Bytes the block lacks read as 0.
        for (int r = 3; r < kRows; ++r)
            ASSERT_EQ(cells(table.points[r]), "0 | 0") << "row " << r + 1;
    }
    EXPECT_EQ(cells(showGraduationTable(bytesOf({0x03}), true).points[0]), "0 | 0");

    // Any block with a known code packs back to itself; another code becomes the unit's.
    QByteArray block;
    for (int i = 0; i < point_table::kBlockSize; ++i)
        block.append(char((i * 37 + 11) ^ (i >> 3)));
    // A block with code 100 or 1000 packs back unchanged. With 4321 only the code changes, to the
    // unit that the passed flag chose.
    for (const int code : {100, 1000, 4321}) {
        QByteArray coded = block;
        coded.replace(0, 2, wordsOf({code}));
        for (const bool passed : {false, true}) {
            const PointTable shown = showGraduationTable(coded, passed);
            QByteArray expected = coded;
            if (code == 4321)
                expected.replace(0, 2, wordsOf({passed ? 100 : 1000}));
            EXPECT_EQ(hex(packGraduationTable(shown)), hex(expected)) << "code " << code << " passed " << passed;
        }
    }
}

// The default slot's code is 100, so it shows in tens of litres even when passed false. Levels
// climb by 10 up to 3400 at row 341, and volumes follow defaultGraduationVolume.
TEST(GraduationTableBlock, NewFileTableRisesTo3400MillimetresIn10sOfLitres)
{
    for (int channel = 1; channel <= 8; ++channel) {
        const QByteArray slot = defaultSlot(channel);
        const PointTable table = showGraduationTable(slot, false);
        EXPECT_TRUE(table.largeVolume) << "channel " << channel;
        ASSERT_EQ(table.points.size(), kRows);
        for (int k = 0; k < kRows; ++k) {
            const TablePoint expected{QString::number(std::min(10 * k, 3400)),
                                      QString::number(defaultGraduationVolume(k))};
            ASSERT_EQ(cells(table.points[k]), cells(expected)) << "channel " << channel << " row " << k + 1;
        }
        EXPECT_EQ(cells(table.points[340]), "3400 | 20241");
        EXPECT_EQ(cells(table.points[351]), "3400 | 20241");
        EXPECT_EQ(hex(packGraduationTable(table)), hex(slot)) << "channel " << channel;
    }
}

// The default table writes its last row first, then rows 1 to 341, stopping before row 342 repeats
// 3400, then the dash. Volumes become m³: litres divide by 1000 ("1500" gives "1,5"), tens of
// litres by 100. Levels are compared and copied as text, so "010" and "10" differ and "abc"
// passes. Output keeps 8 significant digits: "1.23456789" / 100 gives "0.012345679".
TEST(GraduationTableFile, LastPointFirstThenRowsUpToTheFirstRepeatedLevel)
{
    // The new file's table: 341 rows before the first repeated 3400.
    const PointTable defaults = showGraduationTable(defaultSlot(1), false);
    QByteArray expected = "3400\t202,41\r\n";
    for (int k = 0; k <= 340; ++k) {
        expected += QByteArray::number(std::min(10 * k, 3400)) + '\t' +
                    decimalText(defaultGraduationVolume(k), 100, kComma).toUtf8() + "\r\n";
    }
    expected += "-\r\n";
    EXPECT_EQ(str(graduationTableFileText(defaults, kComma)), str(expected));
    EXPECT_EQ(graduationTableFileText(defaults, kComma)->count('\n'), 1 + 341 + 1);

    const struct {
        const char* what;
        PointTable table;
        QChar separator;
        QByteArray text;
    } cases[] = {
        {"litres", tableOf(false, {{"0", "0"}, {"10", "1"}, {"20", "1500"}, {"30", "65535"}}), kComma,
         "30\t65,535\r\n0\t0\r\n10\t0,001\r\n20\t1,5\r\n30\t65,535\r\n-\r\n"},
        {"tens of litres, point", tableOf(true, {{"0", "0"}, {"5", "20241"}, {"7", "100"}}), kPoint,
         "7\t1\r\n0\t0\r\n5\t202.41\r\n7\t1\r\n-\r\n"},
        {"levels compared as texts, copied as they stand",
         tableOf(false, {{"0", "0"}, {"010", "1"}, {"10", "2"}, {"10", "3"}}), kComma,
         "10\t0,003\r\n0\t0\r\n010\t0,001\r\n10\t0,002\r\n-\r\n"},
        {"volumes with fractions", tableOf(false, {{"0", "0,5"}, {"abc", "1,25"}, {"2", " 12345,678 "}}), kComma,
         "2\t12,345678\r\n0\t0,0005\r\nabc\t0,00125\r\n2\t12,345678\r\n-\r\n"},
        {"8 significant digits", tableOf(true, {{"0", "1.23456789"}, {"1", "-250"}}), kPoint,
         "1\t-2.5\r\n0\t0.012345679\r\n1\t-2.5\r\n-\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(graduationTableFileText(c.table, c.separator)), str(c.text)) << c.what;

    // No level repeats: every row goes out.
    const std::optional<QByteArray> all =
        graduationTableFileText(numberedTable(false, [](int k) { return k; }), kComma);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->count('\n'), 1 + kRows + 1);
    EXPECT_TRUE(all->startsWith("351\t0,351\r\n0\t0\r\n1\t0,001\r\n"));
    EXPECT_TRUE(all->endsWith("350\t0,35\r\n351\t0,351\r\n-\r\n"));

    // The channel is passed 0-based and named 1-based.
    EXPECT_EQ(str(graduationTableFileName(5, 1)), "tar_tab_tvm_5_channel_2.txt");
    EXPECT_EQ(str(graduationTableFileName(247, 0)), "tar_tab_tvm_247_channel_1.txt");
}

// Every volume must be a number in the given separator, even one in a row past the first repeated
// level that is never written. Levels are not checked here.
TEST(GraduationTableFile, VolumeThatIsNotANumberNamesItsRow)
{
    const PointTable good = tableOf(false, {{"0", "0"}, {"10", "100"}, {"20", "200"}});
    QString failure;
    PointTable bad = good;
    bad.points[2].second = QStringLiteral("1.5");
    EXPECT_FALSE(graduationTableFileText(bad, kComma, &failure).has_value());
    EXPECT_EQ(str(failure), str(QStringLiteral("Строка 3. Поле \"Объем, л\": значение \"1.5\" не является числом")));

    const struct {
        bool largeVolume;
        QChar separator;
        int row;  // 0-based
        const char* cell;
        QString column;
    } cases[] = {
        {false, kPoint, 1, "1,5", graduation_table_text::LitresColumn},
        {true, kComma, 0, "", graduation_table_text::TensOfLitresLoadedColumn},
        {true, kComma, 351, "abc", graduation_table_text::TensOfLitresLoadedColumn},
        {false, kComma, 351, "1.5", graduation_table_text::LitresColumn},
    };
    for (const auto& c : cases) {
        PointTable table = good;
        table.largeVolume = c.largeVolume;
        table.points[c.row].second = QString::fromUtf8(c.cell);
        failure.clear();
        EXPECT_FALSE(graduationTableFileText(table, c.separator, &failure).has_value())
            << "row " << c.row + 1 << " " << c.cell;
        EXPECT_EQ(str(failure),
                  str(graduation_table_text::NotANumber.arg(c.row + 1).arg(c.column, QString::fromUtf8(c.cell))))
            << "row " << c.row + 1 << " " << c.cell;
    }
}

// The first line is the last point and is not itself a row. Rows run until the dash: blank lines
// are skipped, either separator works, ",75" reads as 0,75 and "+20" shows as "20". Missing rows
// repeat the last row. Here 202,41 m³ chooses tens, so 0.5 gives 50.
TEST(GraduationTableFile, ReadBackInTheUnitTheLastPointChooses)
{
    const PointTableImport read =
        parseGraduationTableFile("3400\t202,41\r\n0\t0\r\n\r\n10 \t 0.5\r\n  +20\t,75 \n  -  \r\nx\r\n");
    EXPECT_EQ(read.badLine, 0);
    EXPECT_TRUE(read.table.largeVolume);
    ASSERT_EQ(read.table.points.size(), kRows);
    EXPECT_EQ(cells(read.table.points[0]), "0 | 0");
    EXPECT_EQ(cells(read.table.points[1]), "10 | 50");
    for (int r = 2; r < kRows; ++r)
        ASSERT_EQ(cells(read.table.points[r]), "20 | 75") << "row " << r + 1;

    // The last point's volume chooses the unit; each row's m³ × 100 or × 1000, truncated toward zero
    // after rounding to single precision.
    const struct {
        const char* last;
        const char* row;
        bool largeVolume;
        const char* volume;
    } cases[] = {
        {"65,5", "1,5", false, "1500"},      {"65.5", "0,0015", false, "1"},       {"65,50001", "1,5", true, "150"},
        {"0", "65,535", false, "65535"},     {"-100", "12,34", false, "12340"},    {"6.55e1", "1", false, "1000"},
        {"202,41", "202,41", true, "20241"}, {"202,41", "202,419", true, "20241"}, {"655,35", "655,35", true, "65535"},
        {"100", "0,009", true, "0"},         {"100", "-0,015", true, "-1"},        {"100", "1e-2", true, "1"},
        {"100", "1000", true, "100000"},     {"1", "0,0019999", false, "1"},       {"1", "1.", false, "1000"},
        {"100", "0,29", true, "29"},         {"1", "1,001", false, "1001"},        {"1", "2,01", false, "2010"},
    };
    for (const auto& c : cases) {
        // A last-point line, then rows 0/0 and 7/volume, then the dash, so the checked row is row
        // 2.
        const QByteArray content = QByteArray("3400\t") + c.last + "\r\n0\t0\r\n7\t" + c.row + "\r\n-\r\n";
        const PointTableImport back = parseGraduationTableFile(content);
        EXPECT_EQ(back.badLine, 0) << str(content);
        EXPECT_EQ(back.table.largeVolume, c.largeVolume) << str(content);
        ASSERT_EQ(back.table.points.size(), kRows) << str(content);
        EXPECT_EQ(cells(back.table.points[1]), std::string("7 | ") + c.volume) << str(content);
    }

    const struct {
        const char* level;
        const char* shown;
    } levels[] = {{"007", "7"}, {"+15", "15"}, {"-3", "-3"}, {"2147483647", "2147483647"}};
    // A level is read as an integer and shown without its sign or leading zeros.
    for (const auto& l : levels) {
        const QByteArray content = QByteArray("1 1\r\n") + l.level + " 1\r\n-\r\n";
        EXPECT_EQ(str(parseGraduationTableFile(content).table.points.value(0).first), l.shown) << l.level;
    }

    // At most 352 rows are read; what follows them is not looked at.
    QByteArray long400 = "400\t0,4\r\n";
    for (int i = 0; i < 400; ++i)
        long400 += QByteArray::number(i) + "\t0,001\r\n";
    const PointTableImport longer = parseGraduationTableFile(long400 + "x\r\n-\r\n");
    EXPECT_EQ(longer.badLine, 0);
    ASSERT_EQ(longer.table.points.size(), kRows);
    EXPECT_EQ(cells(longer.table.points.back()), "351 | 1");
}

// No rows and badLine 0 come from a file with nothing, a dash, only the last point, or a dash
// before any row. Otherwise the 1-based line, blank lines counted, is reported for: a fractional
// level, a missing or extra cell, a non-number, 1e999 or 1e30, a level above 2147483647, or "--".
TEST(GraduationTableFile, FileWithoutRowsOrWithABadLine)
{
    const struct {
        QByteArray content;
        int badLine;
    } cases[] = {
        {"", 0},
        {"-\r\n", 0},
        {"\r\n \t\r\n", 0},
        {"3400\t202,41\r\n", 0},
        {"3400\t202,41\r\n-\r\n0\t0\r\n", 0},
        {"\r\n3400,5\t202\r\n0\t0\r\n-\r\n", 2},
        {"3400\r\n0\t0\r\n-\r\n", 1},
        {"3400\t202\t1\r\n0\t0\r\n-\r\n", 1},
        {"3400\tabc\r\n0\t0\r\n-\r\n", 1},
        {"3400\t1e999\r\n0\t0\r\n-\r\n", 1},
        {"3400\t202,41\r\n\r\n0\t0\r\n10\r\n-\r\n", 4},
        {"3400\t202,41\n0\t0\n1,5\t2\n-\n", 3},
        {"3400\t202,41\r\n0\t0\r\n5\t1e999\r\n-\r\n", 3},
        {"3400\t202,41\r\n0\t0\r\n5\t1e30\r\n-\r\n", 3},
        {"3400\t202,41\r\n0\t0\r\n99999999999\t1\r\n-\r\n", 3},
        {"3400\t202,41\r\n0\t0\r\n2147483648\t1\r\n-\r\n", 3},
        {"3400\t202,41\r\n0\t0\r\n--\r\n", 3},
        {"3400\t202,41\r\n0\t0\r\n5\t1\r\n\r\n\r\n6 x\r\n-\r\n", 6},
    };
    for (const auto& c : cases) {
        const PointTableImport read = parseGraduationTableFile(c.content);
        EXPECT_TRUE(read.table.points.isEmpty()) << str(c.content);
        EXPECT_EQ(read.badLine, c.badLine) << str(c.content);
    }
}

// Litres whose last point goes over 65500 come back in tens as v / 10, truncated. Tens whose last
// point is at most 6550, that is 65500 litres, come back in litres as v × 10.
TEST(GraduationTableFile, SavedThenOpenedInACommaLocale)
{
    const auto roundTrip = [](const PointTable& table) {
        const std::optional<QByteArray> saved = graduationTableFileText(table, kComma);
        EXPECT_TRUE(saved.has_value());
        return parseGraduationTableFile(saved.value_or(QByteArray()));
    };

    const PointTable defaults = showGraduationTable(defaultSlot(1), false);
    const PointTableImport opened = roundTrip(defaults);
    EXPECT_EQ(opened.badLine, 0);
    EXPECT_TRUE(opened.table.largeVolume);
    EXPECT_EQ(difference(opened.table.points, defaults.points), "");

    const PointTable litres = tableOf(false, {{"0", "0"}, {"10", "1"}, {"20", "999"}, {"30", "65500"}});
    const PointTableImport litresBack = roundTrip(litres);
    EXPECT_FALSE(litresBack.table.largeVolume);
    EXPECT_EQ(difference(litresBack.table.points, litres.points), "");

    // Stored volumes across the whole 16-bit range (every last digit, both ends), 351 at a time, with
    // the last point deciding the unit they come back in.
    const auto sample = [](int i) { return i == 1 ? 65535 : i * 157 % 65536; };
    const struct {
        const char* what;
        bool largeVolume;
        int last;
        bool backLarge;
        std::function<int(int)> back;
    } cases[] = {
        {"litres stay litres", false, 65500, false, [](int v) { return v; }},
        {"litres above 65500 come back in tens", false, 65501, true, [](int v) { return v / 10; }},
        {"tens stay tens", true, 6551, true, [](int v) { return v; }},
        {"tens up to 6550 come back in litres", true, 6550, false, [](int v) { return v * 10; }},
    };
    for (const auto& c : cases) {
        for (int first = 0; first < 12 * (kRows - 1); first += kRows - 1) {
            // Row 352 is the last point and so decides the unit; every other row takes a sampled
            // volume.
            const PointTable table =
                numberedTable(c.largeVolume, [&](int k) { return k == kRows - 1 ? c.last : sample(first + k); });
            const PointTableImport back = roundTrip(table);
            ASSERT_EQ(back.badLine, 0) << c.what << " from " << first;
            ASSERT_EQ(back.table.largeVolume, c.backLarge) << c.what << " from " << first;
            TablePoints expected;
            for (const TablePoint& point : table.points)
                expected.append({point.first, QString::number(c.back(point.second.toInt()))});
            ASSERT_EQ(difference(back.table.points, expected), "") << c.what << " from " << first;
        }
    }
}

}  // namespace
