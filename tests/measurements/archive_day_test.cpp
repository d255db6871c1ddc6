/*
 * Checks reading one day of the measurement archive. parseArchiveDay splits code page 1251 text
 * into lines, counts good records, no-signal lines and damaged lines, and sorts the records by
 * second of day. readArchiveDay adds file status and a byte limit. nearestRecord and timeOfDayText
 * serve a time cursor. decimatedPoints reduces a day to a drawable polyline: each screen column
 * keeps its lowest and highest value, the end records and the neighbours just outside the visible
 * range are kept, and missing values are skipped.
 */
#include "measurements/archive_day.h"

#include "measurements/cp1251.h"
#include "measurements/measurement_archive.h"
#include "measurements/system_table.h"
#include "support/scripted_prompter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Every cell followed by TAB, the line by CR LF, in code page 1251: as the archive writes it.
QByteArray line(const QStringList& cells)
{
    QByteArray bytes;
    // Every cell, the last one included, is followed by a TAB, so an eleven-cell line has eleven
    // tabs. The "last cell without its TAB" case relies on this.
    for (const QString& cell : cells)
        bytes += toCp1251(cell) + '\t';
    return bytes + "\r\n";
}

// The heading is built the same way as a record, so the parser meets exactly the bytes the archive
// writes.
const QByteArray kHeading = line(measurementHeadings());

// The defaults make a valid eleven-cell record, using commas as decimal separators. Cells 2 to 5
// feed moisture, density, T1 and T2, as TimeAndNumberCells checks.
QStringList recordCells(const QString& time, const QString& moisture = QStringLiteral("12,34"),
                        const QString& density = QStringLiteral("1500"), const QString& t1 = QStringLiteral("-10"),
                        const QString& t2 = QStringLiteral("25,5"))
{
    return {QStringLiteral("Канал 3"),
            time,
            moisture,
            density,
            t1,
            t2,
            QStringLiteral("1234"),
            QStringLiteral("56,7"),
            QStringLiteral("8,9"),
            QStringLiteral("Максимум"),
            QStringLiteral("17")};
}

// Only time and moisture vary, the two cells most cases change.
QByteArray record(const QString& time, const QString& moisture = QStringLiteral("12,34"))
{
    return line(recordCells(time, moisture));
}

// A channel name, "-" in every value cell and a closing text cell: the parser counts such lines
// apart, neither as records nor as damage.
QByteArray noSignal()
{
    QStringList cells(11, QStringLiteral("-"));
    cells[0] = QStringLiteral("Канал 3");
    cells[10] = QStringLiteral("Нет сигнала (17)");
    return line(cells);
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Succeeds only when the file opens and every byte is written. An empty array writes 0 of 0
    // bytes, so it creates an empty file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

ArchiveRecord at(int second, double moisture, double t2 = 0)
{
    // values[0] is moisture, as SetUp overwrites it.
    return {second, {moisture, 1000, 20, t2}};
}

}  // namespace

TEST(ArchiveDayParsing, LinesAreRecordsNoSignalOrDamaged)
{
    const QByteArray good = record(QStringLiteral("10:15:30"));
    QStringList tenCells = recordCells(QStringLiteral("10:15:30"));
    tenCells.removeLast();
    QStringList twelveCells = recordCells(QStringLiteral("10:15:30"));
    twelveCells.append(QStringLiteral("1"));
    QStringList textInPeriod = recordCells(QStringLiteral("10:15:30"));
    // Cell 6 must be a number, so trailing letters damage the line.
    textInPeriod[6] = QStringLiteral("12x");
    // A "-" time with real values in the other cells is damaged, not a no-signal line.
    QStringList timeOnly = recordCells(QStringLiteral("-"));
    QStringList hugeMoisture = recordCells(QStringLiteral("10:15:30"));
    // Parses as a number but lies beyond anything a unit measures, so the line counts as damaged.
    hugeMoisture[2] = QStringLiteral("1E+300");
    QStringList beyondDensity = recordCells(QStringLiteral("10:15:30"));
    // One step above the accepted 6553,5 below; the pair pins the boundary.
    beyondDensity[3] = QStringLiteral("6553,6");
    QStringList largeDensity = recordCells(QStringLiteral("10:15:30"));
    largeDensity[3] = QStringLiteral("6553,5");
    QByteArray nulInAlarm = good;
    // A NUL inside a text cell damages only its own line; the following good line still counts.
    nulInAlarm.replace("\xCC\xE0\xEA", QByteArray("\xCC\0\xEA", 3));  // inside "Максимум"

    struct Case {
        const char* name;
        QByteArray bytes;
        int records, damaged, noSignal;
    };
    // The parser recovers at each line end. A lost heading is harmless, but a second heading, an
    // empty line, a bare LF, a line cut short or one missing its CR LF each cost one damaged line.
    // A 4 MiB tail without a line end counts once. A doubled CR before LF is tolerated without
    // damage.
    const Case cases[] = {
        {"empty file", {}, 0, 0, 0},
        {"heading only", kHeading, 0, 0, 0},
        {"one record", kHeading + good, 1, 0, 0},
        {"heading lost, records kept", good + good, 2, 0, 0},
        {"no signal is no damage", kHeading + good + noSignal() + good, 2, 0, 1},
        {"ten cells", kHeading + line(tenCells), 0, 1, 0},
        {"twelve cells", kHeading + line(twelveCells), 0, 1, 0},
        {"last cell without its TAB", kHeading + good.left(good.size() - 3) + "\r\n", 0, 1, 0},
        {"text in the period", kHeading + line(textInPeriod), 0, 1, 0},
        {"no time but values", kHeading + line(timeOnly), 0, 1, 0},
        {"NUL inside a text cell", kHeading + nulInAlarm + good, 1, 1, 0},
        {"a second heading", kHeading + good + kHeading, 1, 1, 0},
        {"empty line", kHeading + "\r\n" + good, 1, 1, 0},
        {"LF without CR", kHeading + good.chopped(2) + "\n" + good, 1, 1, 0},
        {"last line cut short", kHeading + good + good.left(20), 1, 1, 0},
        {"last line without CR LF", kHeading + good + good.chopped(2), 1, 1, 0},
        {"junk between records", kHeading + good + QByteArray("\x01\xFF\xFE\x00\t\t\r\n", 8) + good, 2, 1, 0},
        {"foreign binary file", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0", 18), 0, 3, 0},
        {"huge line without CR LF", kHeading + good + QByteArray(4 << 20, 'x'), 1, 1, 0},
        {"value no unit measures", kHeading + line(hugeMoisture) + good, 1, 1, 0},
        {"largest density a unit sends", kHeading + line(largeDensity), 1, 0, 0},
        {"density beyond a unit's", kHeading + line(beyondDensity), 0, 1, 0},
        {"doubled CR", kHeading + good.chopped(2) + "\r\r\n", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArchiveDay day = parseArchiveDay(c.bytes);
        EXPECT_EQ(day.recordCount(), c.records);
        EXPECT_EQ(day.damagedLines, c.damaged);
        EXPECT_EQ(day.noSignalLines, c.noSignal);
    }
}

TEST(ArchiveDayParsing, TimeAndNumberCells)
{
    // nullopt: the line is damaged.
    struct Case {
        QString time, number;
        std::optional<int> second;
        std::optional<double> value;  // NaN for a missing value
    };
    const double missing = std::nan("");
    // The second of day is h*3600 + m*60 + s, so 12:34:56 gives 45296 and 23:59:59 gives 86399.
    // Both comma and dot separators, a sign and an exponent are accepted, and "-" means missing.
    // Any other form, an out-of-range time field, or a value that overflows (1E999) or is spelled
    // as text damages the line.
    const Case cases[] = {
        {QStringLiteral("00:00:00"), QStringLiteral("12,34"), 0, 12.34},
        {QStringLiteral("23:59:59"), QStringLiteral("12.34"), 86399, 12.34},
        {QStringLiteral("12:34:56"), QStringLiteral("1234,5"), 45296, 1234.5},
        {QStringLiteral("12:34:56"), QStringLiteral("-3,5"), 45296, -3.5},
        {QStringLiteral("12:34:56"), QStringLiteral("0"), 45296, 0.0},
        {QStringLiteral("12:34:56"), QStringLiteral("+7"), 45296, 7.0},
        {QStringLiteral("12:34:56"), QStringLiteral("1,5E+02"), 45296, 150.0},
        {QStringLiteral("12:34:56"), QStringLiteral("2,5E-3"), 45296, 0.0025},
        {QStringLiteral("12:34:56"), QStringLiteral("-"), 45296, missing},
        {QStringLiteral("24:00:00"), QStringLiteral("1"), std::nullopt, std::nullopt},
        {QStringLiteral("12:60:00"), QStringLiteral("1"), std::nullopt, std::nullopt},
        {QStringLiteral("12:00:60"), QStringLiteral("1"), std::nullopt, std::nullopt},
        {QStringLiteral("1:00:00"), QStringLiteral("1"), std::nullopt, std::nullopt},
        {QStringLiteral("12:00:00 "), QStringLiteral("1"), std::nullopt, std::nullopt},
        {QStringLiteral("12-00-00"), QStringLiteral("1"), std::nullopt, std::nullopt},
        {QStringLiteral("12:34:56"), QString(), std::nullopt, std::nullopt},
        {QStringLiteral("12:34:56"), QStringLiteral("12,3a"), std::nullopt, std::nullopt},
        {QStringLiteral("12:34:56"), QStringLiteral("1,2,3"), std::nullopt, std::nullopt},
        {QStringLiteral("12:34:56"), QStringLiteral(" 12"), std::nullopt, std::nullopt},
        {QStringLiteral("12:34:56"), QStringLiteral(","), std::nullopt, std::nullopt},
        {QStringLiteral("12:34:56"), QStringLiteral("--"), std::nullopt, std::nullopt},
        {QStringLiteral("12:34:56"), QStringLiteral("1E"), std::nullopt, std::nullopt},
        {QStringLiteral("12:34:56"), QStringLiteral("1E999"), std::nullopt, std::nullopt},
        {QStringLiteral("12:34:56"), QStringLiteral("nan"), std::nullopt, std::nullopt},
        {QStringLiteral("12:34:56"), QStringLiteral("inf"), std::nullopt, std::nullopt},
        {QStringLiteral("12:34:56"), QStringLiteral("0x10"), std::nullopt, std::nullopt},
        {QStringLiteral("12:34:56"), QStringLiteral("Влажность"), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.time + QLatin1Char(' ') + c.number).toStdString());
        const ArchiveDay day = parseArchiveDay(kHeading + record(c.time, c.number));
        // A damaged line yields no record and counts once.
        if (!c.second) {
            EXPECT_EQ(day.recordCount(), 0);
            EXPECT_EQ(day.damagedLines, 1);
            continue;
        }
        ASSERT_EQ(day.recordCount(), 1);
        const ArchiveRecord& r = day.records.front();
        EXPECT_EQ(r.second, *c.second);
        // NaN never compares equal, so a missing value is checked with isnan.
        if (std::isnan(*c.value))
            EXPECT_TRUE(std::isnan(r.value(Quantity::Moisture)));
        else
            EXPECT_DOUBLE_EQ(r.value(Quantity::Moisture), *c.value);
        // The other values of the line land in their own quantities.
        EXPECT_EQ(r.value(Quantity::Density), 1500.0);
        EXPECT_EQ(r.value(Quantity::T1), -10.0);
        EXPECT_EQ(r.value(Quantity::T2), 25.5);
    }
}

TEST(ArchiveDayParsing, RecordsOfAClockSteppedBackAreSortedStably)
{
    const ArchiveDay day = parseArchiveDay(kHeading + record(QStringLiteral("10:00:02"), QStringLiteral("1")) +
                                           record(QStringLiteral("10:00:00"), QStringLiteral("2")) +
                                           record(QStringLiteral("10:00:01"), QStringLiteral("3")) +
                                           record(QStringLiteral("10:00:00"), QStringLiteral("4")));
    ASSERT_EQ(day.recordCount(), 4);
    // 10:00:00 is second 36000. The stable sort keeps value 2 before value 4, in file order.
    const std::pair<int, double> expected[] = {{36000, 2}, {36000, 4}, {36001, 3}, {36002, 1}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(day.records[i].second, expected[i].first) << i;
        EXPECT_EQ(day.records[i].value(Quantity::Moisture), expected[i].second) << i;
    }
}

TEST(ArchiveDayFiles, ReadsWhatTheArchiveWrote)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptedPrompter prompter;
    MeasurementArchive archive(prompter);
    QStringList full = recordCells(QStringLiteral("08:00:00"));
    // Moisture and T1 are left empty here. The archive stores them so that they read back as
    // missing, with no damaged line, whereas an empty number cell in a hand-built line is damage.
    QStringList sparse = recordCells(QStringLiteral("08:00:01"), QString(), QStringLiteral("1234,5"), QString());
    ASSERT_TRUE(archive.appendRecord(dir.path(), 1, 5, 3, 26, measurementHeadings(), full));
    ASSERT_TRUE(archive.appendRecord(dir.path(), 1, 5, 3, 26, measurementHeadings(), sparse));

    const ArchiveDayFile file = readArchiveDay(archiveFilePath(dir.path(), 2, 26, 3, 5));
    ASSERT_EQ(file.status, ArchiveDayStatus::Read);
    EXPECT_EQ(file.day.damagedLines, 0);
    ASSERT_EQ(file.day.recordCount(), 2);
    const ArchiveRecord& second = file.day.records[1];
    // 8*3600 + 1 = 28801.
    EXPECT_EQ(second.second, 8 * 3600 + 1);
    EXPECT_TRUE(std::isnan(second.value(Quantity::Moisture)));
    EXPECT_EQ(second.value(Quantity::Density), 1234.5);
    EXPECT_TRUE(std::isnan(second.value(Quantity::T1)));
    EXPECT_EQ(second.value(Quantity::T2), 25.5);
}

TEST(ArchiveDayFiles, MissingUnreadableEmptyAndTooLarge)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oneRecord = kHeading + record(QStringLiteral("10:00:00"));
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("empty.mes")), {}));
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("day.mes")), oneRecord));

    struct Case {
        const char* name;
        QString path;
        qint64 limit;
        ArchiveDayStatus status;
        int records;
    };
    // The limit is a byte cap on the file. At exactly the file's size it still reads, and one byte
    // less gives TooLarge with no records. A folder fails to open just as a missing path does, and
    // an empty file reads as a day with no records.
    const Case cases[] = {
        {"missing", dir.filePath(QStringLiteral("missing.mes")), kMaxArchiveDayBytes, ArchiveDayStatus::CannotOpen, 0},
        {"a folder", dir.path(), kMaxArchiveDayBytes, ArchiveDayStatus::CannotOpen, 0},
        {"empty", dir.filePath(QStringLiteral("empty.mes")), kMaxArchiveDayBytes, ArchiveDayStatus::Read, 0},
        {"at the limit", dir.filePath(QStringLiteral("day.mes")), oneRecord.size(), ArchiveDayStatus::Read, 1},
        {"over the limit", dir.filePath(QStringLiteral("day.mes")), oneRecord.size() - 1, ArchiveDayStatus::TooLarge,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArchiveDayFile file = readArchiveDay(c.path, c.limit);
        EXPECT_EQ(file.status, c.status);
        EXPECT_EQ(file.day.recordCount(), c.records);
    }
}

TEST(ArchiveDayCursor, NearestRecord)
{
    ArchiveDay day;
    // An empty day has no nearest record.
    EXPECT_FALSE(nearestRecord(day, 100).has_value());
    day.records = {at(100, 1), at(200, 2), at(400, 3)};
    // The nearest record by distance wins, and a tie goes to the earlier one: 150 lies halfway
    // between 100 and 200 and gives 100, and 300 gives 200. Seconds before the first record or
    // after the last clamp to it.
    const std::pair<int, int> cases[] = {
        {-5, 100},  {0, 100},   {100, 100}, {149, 100}, {150, 100},   {151, 200},
        {299, 200}, {300, 200}, {301, 400}, {400, 400}, {86399, 400},
    };
    for (const auto& [second, nearest] : cases) {
        const std::optional<ArchiveRecord> found = nearestRecord(day, second);
        ASSERT_TRUE(found.has_value()) << second;
        EXPECT_EQ(found->second, nearest) << second;
    }
    // Seconds of day are formatted as zero-padded hh:mm:ss.
    EXPECT_EQ(timeOfDayText(0), "00:00:00");
    EXPECT_EQ(timeOfDayText(45296), "12:34:56");
    EXPECT_EQ(timeOfDayText(86399), "23:59:59");
}

class ArchiveDayDecimation : public ::testing::Test {
protected:
    // A record every second: a slow wave, one spike up and one down, T2 missing on odd seconds.
    void SetUp() override
    {
        day.records.reserve(kSecondsPerDay);
        for (int s = 0; s < kSecondsPerDay; ++s)
            day.records.push_back(at(s, 10 + std::sin(s / 5000.0) + (s % 7) * 0.01, s % 2 ? std::nan("") : s));
        // Two spikes that decimation must keep as the extremes of their columns.
        day.records[30001].values[0] = 99;
        day.records[50003].values[0] = -5;
    }

    ArchiveDay day;
};

TEST_F(ArchiveDayDecimation, WholeDayKeepsEachColumnsExtremesAndTheEnds)
{
    for (const int columns : {1, 7, 500, 1920}) {
        SCOPED_TRACE(columns);
        const QList<QPointF> points = decimatedPoints(day, Quantity::Moisture, 0, kSecondsPerDay, columns);
        ASSERT_FALSE(points.isEmpty());
        // At most a low and a high per column, plus the two end records.
        EXPECT_LE(points.size(), 2 * columns + 2);
        EXPECT_EQ(points.front(), QPointF(0, day.records.front().value(Quantity::Moisture)));
        EXPECT_EQ(points.back(), QPointF(86399, day.records.back().value(Quantity::Moisture)));

        // Every point is a record, in time order; every column shows its records' lowest and highest.
        std::vector<double> low(std::size_t(columns), 1e9), high(std::size_t(columns), -1e9);
        double previous = -1;
        for (const QPointF& p : points) {
            // Strictly rising x proves time order and no duplicated point.
            EXPECT_GT(p.x(), previous);
            previous = p.x();
            const int s = int(p.x());
            ASSERT_EQ(p.y(), day.records[std::size_t(s)].value(Quantity::Moisture)) << s;
            // A second falls in column floor(s*columns/86400), clamped to the last. With 500
            // columns, second 30001 gives 173.6, so column 173.
            const auto column = std::size_t(std::min(columns - 1, int(double(s) * columns / kSecondsPerDay)));
            low[column] = std::min(low[column], p.y());
            high[column] = std::max(high[column], p.y());
        }
        // The points are records, so their minimum cannot be below the true one. Equality
        // therefore proves each column's true lowest and highest records are present.
        std::vector<double> trueLow(std::size_t(columns), 1e9), trueHigh(std::size_t(columns), -1e9);
        for (const ArchiveRecord& r : day.records) {
            const auto column = std::size_t(std::min(columns - 1, int(double(r.second) * columns / kSecondsPerDay)));
            trueLow[column] = std::min(trueLow[column], r.value(Quantity::Moisture));
            trueHigh[column] = std::max(trueHigh[column], r.value(Quantity::Moisture));
        }
        EXPECT_EQ(low, trueLow);
        EXPECT_EQ(high, trueHigh);
    }
}

TEST_F(ArchiveDayDecimation, ZoomedInGivesTheRawPointsAndTheNeighboursOutside)
{
    // 601 records on 400 columns: fewer than two a column.
    const QList<QPointF> points = decimatedPoints(day, Quantity::Moisture, 36000, 36600, 400);
    ASSERT_EQ(points.size(), 601 + 2);
    for (qsizetype i = 0; i < points.size(); ++i) {
        // Index 0 is the neighbour before the range, so point i sits at second 35999 + i.
        const int s = 35999 + int(i);
        EXPECT_EQ(points[i], QPointF(s, day.records[std::size_t(s)].value(Quantity::Moisture))) << s;
    }
}

TEST_F(ArchiveDayDecimation, MissingValuesAreLeftOut)
{
    struct Case {
        double from, to;
        int columns;
        qsizetype count;
    };
    // -1 skips the size check. The raw case holds the 49 even seconds from 1002 to 1098. Its
    // outside neighbours are 1000 and 1100, the nearest records with a T2 value.
    const Case cases[] = {
        {0, kSecondsPerDay, 300, -1},  // decimated
        {1001, 1099, 200, 49 + 2},     // raw: the even seconds 1002..1098 and 1000, 1100 outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        const QList<QPointF> points = decimatedPoints(day, Quantity::T2, c.from, c.to, c.columns);
        if (c.count >= 0) {
            EXPECT_EQ(points.size(), c.count);
        }
        EXPECT_FALSE(points.isEmpty());
        // Odd seconds carry NaN for T2, so no point may fall on one.
        for (const QPointF& p : points)
            EXPECT_EQ(int(p.x()) % 2, 0) << p.x();
    }
}

TEST(ArchiveDayDecimationEdges, NothingToDraw)
{
    ArchiveDay day;
    // An empty day, zero columns and a zero-width range each give nothing to draw.
    EXPECT_TRUE(decimatedPoints(day, Quantity::Moisture, 0, kSecondsPerDay, 100).isEmpty());
    day.records = {at(100, 1), at(200, 2)};
    EXPECT_TRUE(decimatedPoints(day, Quantity::Moisture, 0, kSecondsPerDay, 0).isEmpty());
    EXPECT_TRUE(decimatedPoints(day, Quantity::Moisture, 500, 500, 100).isEmpty());
    // Nothing inside the range: the neighbours still draw the line across it.
    EXPECT_EQ(decimatedPoints(day, Quantity::Moisture, 120, 180, 100), (QList<QPointF>{{100, 1}, {200, 2}}));
}
