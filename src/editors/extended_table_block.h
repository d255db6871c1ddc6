#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

#include <optional>

namespace kv7m {

// ExtendedTableBlock: 352 rows, each a moisture and a corrected moisture in hundredths of a
// percent (unsigned 16-bit, high byte first): 1408 bytes. Table numbers 11..18 name the tables
// of channel indexes 0..7 on the wire and in the settings file.
namespace extended_table {
inline constexpr int kRows = 352;
inline constexpr int kBlockSize = 4 * kRows;
inline constexpr int kFirstTableNumber = 11;
}  // namespace extended_table

struct ExtendedTableRow {
    QString moisture;
    QString corrected;
    bool operator==(const ExtendedTableRow&) const = default;
};
using ExtendedTableRows = QList<ExtendedTableRow>;

// The block of the rows (missing rows count as empty cells, which do not convert); nothing when a
// cell does not convert, with `failure` naming its row and column. Values are taken in hundredths
// from the digits as typed and keep their low 16 bits.
std::optional<QByteArray> packExtendedTable(const ExtendedTableRows& rows, QChar separator, QString* failure = nullptr);
// The 352 rows of a block (missing bytes read as 0), each value in hundredths shown in the general
// format with up to 15 significant digits.
ExtendedTableRows showExtendedTable(const QByteArray& block, QChar separator);

// The text file: rows from the first up to, not including, the first row whose moisture text
// equals the row above; each line moisture, a tab, corrected moisture, CR LF; then a line "-".
QByteArray extendedTableFileText(const ExtendedTableRows& rows);
QString extendedTableFileName(int unitAddress, int channelIndex);

// A text file read back: every line but a closing "-" (blank lines skipped; commas count as decimal
// points) holds two numbers separated by blanks. Only the first 352 data lines are read; the rows
// after the last one repeat it. `badLine` (1-based) names a line that holds something else; `rows`
// is empty then, and when the file has no data line.
struct ExtendedTableImport {
    ExtendedTableRows rows;
    int badLine = 0;
};
ExtendedTableImport parseExtendedTableFile(const QByteArray& content, QChar separator);

namespace extended_table_text {
inline const QString MoistureColumn = QStringLiteral("Влажность, %");
inline const QString CorrectedColumn = QStringLiteral("Корр. влажность, %");
inline const QString Read = QStringLiteral("Дополнительная градуировочная таблица принята из БО");
inline const QString SaveQuestion = QStringLiteral("Сохранить таблицу в файле настроек?");
// A cell that does not convert: its row, its column and its text.
inline const QString NotANumber = QStringLiteral("Строка %1. Поле \"%2\": значение \"%3\" не является числом");
}  // namespace extended_table_text

}  // namespace kv7m
