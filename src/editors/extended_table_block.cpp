/*
 * Converts the extended table between its grid rows, the 1408-byte block that goes to the unit and
 * the settings file, and a CP1251 text file. Packing reads each cell as hundredths and appends two
 * high-byte-first words per row, and showing turns those words back into text through showScaled.
 * The text file lists rows until a repeated moisture and closes with "-". Parsing reads such a
 * file back into rows and pads them with the last one.
 */
#include "editors/extended_table_block.h"

#include "editors/table_text_lines.h"
#include "editors/value_conversion.h"
#include "measurements/cp1251.h"
#include "measurements/number_format.h"

#include <QRegularExpression>

#include <cmath>

namespace kv7m {

namespace {
// Stored words are hundredths, so a word of 1234 shows as 12.34.
constexpr double kScale = 0.01;
constexpr int kShownDigits = 15;
}  // namespace

std::optional<QByteArray> packExtendedTable(const TablePoints& rows, QChar separator, QString* failure)
{
    QByteArray block;
    block.reserve(extended_table::kBlockSize);
    for (int r = 0; r < extended_table::kRows; ++r) {
        // value(r) gives an empty point for a row past the end of the list, so a short list fails
        // on its first absent cell instead of packing zeros.
        const TablePoint row = rows.value(r);
        const QString* cells[] = {&row.first, &row.second};
        const QString* columns[] = {&extended_table_text::MoistureColumn, &extended_table_text::CorrectedColumn};
        for (int c = 0; c < 2; ++c) {
            const std::optional<std::int64_t> value = readHundredthsCell(*cells[c], separator);
            if (!value) {
                if (failure)
                    *failure = extended_table_text::NotANumber.arg(r + 1).arg(*columns[c], *cells[c]);
                return std::nullopt;
            }
            // Moisture and then corrected moisture for each row, so row r takes bytes 4r to 4r+3:
            // the offsets showExtendedTable reads.
            point_table::appendWord(block, lowWord(*value));
        }
    }
    return block;
}

TablePoints showExtendedTable(const QByteArray& block, QChar separator)
{
    using point_table::wordAt;
    TablePoints rows;
    rows.reserve(extended_table::kRows);
    for (int r = 0; r < extended_table::kRows; ++r) {
        // A block shorter than 1408 bytes still gives 352 rows, because wordAt reads missing bytes
        // as 0.
        rows.append({showScaled(wordAt(block, 4 * r), kScale, kShownDigits, separator),
                     showScaled(wordAt(block, 4 * r + 2), kScale, kShownDigits, separator)});
    }
    return rows;
}

QByteArray extendedTableFileText(const TablePoints& rows)
{
    QByteArray text;
    // A list longer than 352 rows is cut at kRows.
    for (qsizetype r = 0; r < rows.size() && r < extended_table::kRows; ++r) {
        // A repeated moisture ends the table: the rows after it only fill the grid.
        if (r > 0 && rows[r].first == rows[r - 1].first)
            break;
        text += toCp1251(rows[r].first + QLatin1Char('\t') + rows[r].second + QStringLiteral("\r\n"));
    }
    // The "-" line is always written, so an empty list gives just "-\r\n".
    return text + "-\r\n";
}

QString extendedTableFileName(int unitAddress, int channelIndex)
{
    return QStringLiteral("ext_tar_tab_tvm_%1_channel_%2.txt").arg(unitAddress).arg(channelIndex + 1);
}

PointTableImport parseExtendedTableFile(const QByteArray& content, QChar separator)
{
    static const QRegularExpression dataLine(QStringLiteral("^[ \\t]*(") + kTextNumberPattern +
                                             QStringLiteral(")[ \\t]+(") + kTextNumberPattern +
                                             QStringLiteral(")[ \\t]*$"));
    PointTableImport import;
    // One line more than the rows: the closing "-" may follow the last of them.
    for (const TableTextLine& line : tableTextLines(content, extended_table::kRows + 1)) {
        // The size check stops after 352 data lines, even if more lines come before the "-".
        if (isTableEnd(line) || import.table.points.size() == extended_table::kRows)
            break;
        const QRegularExpressionMatch match = dataLine.match(line.text);
        // A line that does not match becomes NaN, so it fails the same finiteness check as an
        // overflowing number and reports its own file line.
        const double moisture = match.hasMatch() ? match.captured(1).toDouble() : NAN;
        const double corrected = match.hasMatch() ? match.captured(2).toDouble() : NAN;
        if (!std::isfinite(moisture) || !std::isfinite(corrected))
            return {{}, line.number};
        import.table.points.append(
            {formatGeneral(moisture, kShownDigits, separator), formatGeneral(corrected, kShownDigits, separator)});
    }
    // An empty list stays empty, so a file with no data line gives no points and badLine 0.
    point_table::fillWithLast(import.table.points);
    return import;
}

}  // namespace kv7m
