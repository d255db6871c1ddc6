/*
 * Converts graduation tables between the grid, the 1408-byte block and a CP1251 text file with
 * volumes in cubic metres. The unit of volume travels with the table in two ways. In the block,
 * row 1's level word carries the scale code 1000 or 100. In the text file, the first line repeats
 * the last point, so the reader can choose tens of litres when that volume is above 65.5 m³.
 * divisorOf links the two: the same code divides stored volumes into m³ on writing and multiplies
 * m³ back on reading.
 */
#include "editors/graduation_table_block.h"

#include "common/integer_text.h"
#include "editors/table_text_lines.h"
#include "editors/value_conversion.h"
#include "measurements/cp1251.h"
#include "measurements/number_format.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>

namespace kv7m {

namespace {

// Significant digits of the m³ volumes written to the text file.
constexpr int kVolumeDigits = 8;
// Cubic metres above this on the last point mean a tank measured in tens of litres.
constexpr double kLargestLitresVolume = 65.5;

// The code is also the number of stored units in one cubic metre: 1000 litres, or 100 tens of
// litres.
int divisorOf(bool largeVolume)
{
    return largeVolume ? graduation_table::kTensOfLitresCode : graduation_table::kLitresCode;
}

// Error messages name the volume column with the heading used for a loaded table.
QString volumeColumn(bool largeVolume)
{
    return largeVolume ? graduation_table_text::TensOfLitresLoadedColumn : graduation_table_text::LitresColumn;
}

}  // namespace

std::optional<QByteArray> packGraduationTable(const PointTable& table, QString* failure)
{
    QByteArray block;
    block.reserve(point_table::kBlockSize);
    for (int r = 0; r < point_table::kRows; ++r) {
        const TablePoint point = table.points.value(r);
        const std::optional<int> level = parseInteger(point.first);
        const std::optional<int> volume = parseInteger(point.second);
        // The level is checked first, so when both cells fail the message names the level column.
        if (!level || !volume) {
            if (failure) {
                *failure = level ? graduation_table_text::NotAWholeNumber.arg(r + 1).arg(
                                       volumeColumn(table.largeVolume), point.second)
                                 : graduation_table_text::NotAWholeNumber.arg(r + 1).arg(
                                       graduation_table_text::LevelColumn, point.first);
            }
            return std::nullopt;
        }
        // Row 1's level must still be a whole number even though the scale code takes its slot.
        point_table::appendWord(block, lowWord(r == 0 ? divisorOf(table.largeVolume) : *level));
        point_table::appendWord(block, lowWord(*volume));
    }
    return block;
}

PointTable showGraduationTable(const QByteArray& block, bool largeVolume)
{
    using point_table::wordAt;
    PointTable table;
    // A short or empty block reads 0 here, which matches neither code, so the caller's largeVolume
    // is kept.
    const int code = wordAt(block, 0);
    table.largeVolume = code == graduation_table::kTensOfLitresCode ? true
                        : code == graduation_table::kLitresCode     ? false
                                                                    : largeVolume;
    table.points.reserve(point_table::kRows);
    for (int r = 0; r < point_table::kRows; ++r)
        table.points.append(
            {QString::number(r == 0 ? 0 : wordAt(block, 4 * r)), QString::number(wordAt(block, 4 * r + 2))});
    return table;
}

bool graduationTableNamesUnit(const QByteArray& block)
{
    // A block of fewer than two bytes carries no code, and -1 matches neither unit.
    const int code = block.size() < 2 ? -1 : point_table::wordAt(block, 0);
    return code == graduation_table::kTensOfLitresCode || code == graduation_table::kLitresCode;
}

std::optional<QByteArray> graduationTableFileText(const PointTable& table, QChar separator, QString* failure)
{
    // For example, 20241 tens of litres divided by 100 is 202.41 m³, and 65000 litres divided by
    // 1000 is 65 m³.
    const double divisor = divisorOf(table.largeVolume);
    const auto line = [&](int r) -> std::optional<QByteArray> {
        const TablePoint point = table.points.value(r);
        const std::optional<double> volume = parseLocaleNumber(point.second, separator);
        if (!volume) {
            if (failure) {
                *failure =
                    graduation_table_text::NotANumber.arg(r + 1).arg(volumeColumn(table.largeVolume), point.second);
            }
            return std::nullopt;
        }
        // The level text is written as typed; only the volume is parsed and formatted again.
        return toCp1251(point.first + QLatin1Char('\t') + formatGeneral(*volume / divisor, kVolumeDigits, separator) +
                        QStringLiteral("\r\n"));
    };
    // The last point first: it tells the reader the table's unit.
    std::optional<QByteArray> text = line(point_table::kRows - 1);
    if (!text)
        return std::nullopt;
    // The loop may also reach the last row, which is then written a second time: the first line is
    // a copy and does not take the place of that row.
    for (int r = 0; r < point_table::kRows; ++r) {
        // A repeated level ends the table: the rows after it only fill the grid.
        if (r > 0 && table.points.value(r).first == table.points.value(r - 1).first)
            break;
        // One volume that is not a number drops the whole file. Rows after the break are never
        // checked.
        const std::optional<QByteArray> row = line(r);
        if (!row)
            return std::nullopt;
        *text += *row;
    }
    return *text + "-\r\n";
}

QString graduationTableFileName(int unitAddress, int channelIndex)
{
    return QStringLiteral("tar_tab_tvm_%1_channel_%2.txt").arg(unitAddress).arg(channelIndex + 1);
}

PointTableImport parseGraduationTableFile(const QByteArray& content)
{
    // The level must be a signed run of 1 to 10 digits; parseInteger then decides whether it
    // becomes a level.
    static const QRegularExpression pointLine(QStringLiteral("^[ \\t]*([+-]?[0-9]{1,10})[ \\t]+(") +
                                              kTextNumberPattern + QStringLiteral(")[ \\t]*$"));
    struct Point {
        int level;
        double cubicMetres;
    };
    const auto read = [](const TableTextLine& line) -> std::optional<Point> {
        const QRegularExpressionMatch match = pointLine.match(line.text);
        if (!match.hasMatch())
            return std::nullopt;
        const std::optional<int> level = parseInteger(match.captured(1));
        const double volume = match.captured(2).toDouble();
        if (!level || !std::isfinite(volume))
            return std::nullopt;
        return Point{*level, volume};
    };

    PointTableImport import;
    // The last point, the rows, and the closing "-".
    const QList<TableTextLine> lines = tableTextLines(content, point_table::kRows + 2);
    // An empty file, or one that begins with "-", gives no points and badLine 0, which the editor
    // reports as a file with no data line.
    if (lines.isEmpty() || isTableEnd(lines.front()))
        return import;
    const std::optional<Point> last = read(lines.front());
    if (!last)
        return {{}, lines.front().number};
    import.table.largeVolume = last->cubicMetres > kLargestLitresVolume;
    const double factor = divisorOf(import.table.largeVolume);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Lines after the 352nd row are ignored, even if no "-" comes before them.
        if (isTableEnd(lines[i]) || import.table.points.size() == point_table::kRows)
            break;
        const std::optional<Point> point = read(lines[i]);
        if (!point)
            return {{}, lines[i].number};
        // Rounded to single precision before the truncation, so that 202,41 m³ in tens of litres
        // comes back as the 20241 it was written from, not 20240.
        const std::optional<std::int64_t> volume = truncateToInteger(float(point->cubicMetres * factor));
        // A volume that truncateToInteger cannot turn into an integer marks its line as bad.
        if (!volume)
            return {{}, lines[i].number};
        import.table.points.append({QString::number(point->level), QString::number(*volume)});
    }
    // The last row read repeats up to row 352, which is how a table written with fewer rows ends.
    point_table::fillWithLast(import.table.points);
    return import;
}

}  // namespace kv7m
