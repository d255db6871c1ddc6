#pragma once

#include "editors/point_table.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <optional>

namespace kv7m {

// ExtendedTableBlock: 352 points, each a moisture (first) and a corrected moisture (second) in hundredths of a
// percent (unsigned 16-bit, high byte first): 1408 bytes. Table numbers 11..18 name the tables
// of channel indexes 0..7 on the wire and in the settings file.
namespace extended_table {
inline constexpr int kRows = point_table::kRows;
inline constexpr int kBlockSize = point_table::kBlockSize;
inline constexpr int kFirstTableNumber = 11;
}  // namespace extended_table

// The block of the rows (missing rows count as empty cells, which do not convert); nothing when a
// cell does not convert, with `failure` naming its row and column. Values are taken in hundredths
// from the digits as typed and keep their low 16 bits.
std::optional<QByteArray> packExtendedTable(const TablePoints& rows, QChar separator, QString* failure = nullptr);
// The 352 rows of a block (missing bytes read as 0), each value in hundredths shown in the general
// format with up to 15 significant digits.
TablePoints showExtendedTable(const QByteArray& block, QChar separator);

// The text file: rows from the first up to, not including, the first row whose moisture text
// equals the row above; each line moisture, a tab, corrected moisture, CR LF; then a line "-".
QByteArray extendedTableFileText(const TablePoints& rows);
QString extendedTableFileName(int unitAddress, int channelIndex);

// A text file read back: every line but a closing "-" (blank lines skipped; commas count as decimal
// points) holds two numbers separated by blanks. Only the first 352 data lines are read; the rows
// after the last one repeat it.
PointTableImport parseExtendedTableFile(const QByteArray& content, QChar separator);

namespace extended_table_text {
inline const QString MoistureColumn = QStringLiteral("Влажность, %");
inline const QString CorrectedColumn = QStringLiteral("Корр. влажность, %");
inline const QString Read = QStringLiteral("Дополнительная градуировочная таблица принята из БО");
// A cell that does not convert: its row, its column and its text.
inline const QString NotANumber = QStringLiteral("Строка %1. Поле \"%2\": значение \"%3\" не является числом");
}  // namespace extended_table_text

}  // namespace kv7m
