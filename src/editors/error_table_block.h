#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

#include <optional>

namespace kv7m {

struct BlockDescription;

// InstrumentalErrorBlock: the row count n (at most 42), then per row a temperature (whole degrees,
// signed 8-bit) and an error (hundredths of a pF, unsigned 16-bit, high byte first): 1 + 3 × n
// bytes, rows in the grid's order.
namespace error_table {
inline constexpr int kMaxRows = 42;
inline constexpr int kMaxBlockSize = 1 + 3 * kMaxRows;
}  // namespace error_table

// One data row as the grid shows it.
struct ErrorTableRow {
    QString temperature;
    QString error;
    bool operator==(const ErrorTableRow&) const = default;
};
using ErrorTableRows = QList<ErrorTableRow>;

// The block of the rows; nothing when a cell does not convert, with `failure` set to the message
// (naming the row). Temperatures keep their low 8 bits, errors × 100 (rounded to 15 significant
// digits, truncated) their low 16 bits.
std::optional<QByteArray> packErrorTable(const ErrorTableRows& rows, QChar separator, QString* failure = nullptr);
// The rows of a block: a count above 42 is taken as 0; temperatures shown signed, errors in the
// general format with 3 significant digits. Rows the block does not hold in full are left out.
ErrorTableRows showErrorTable(const QByteArray& block, QChar separator);

// Commands 62, 63 and 64 for a channel index, the slot of the channel index, the texts.
BlockDescription errorTableDescription();

// The text file of a table: one line per row, temperature, a tab, error, CR LF.
QByteArray errorTableFileText(const ErrorTableRows& rows);
// The default file name for a unit and a channel index.
QString errorTableFileName(int unitAddress, int channelIndex);

// A text file read back: its first 42 data lines (blank lines are skipped; commas count as decimal
// points), each an integer and a number separated by blanks. `badLine` (1-based) names a line
// that holds something else; `rows` is empty then, and when the file has no data line.
struct ErrorTableImport {
    ErrorTableRows rows;
    int badLine = 0;
};
ErrorTableImport parseErrorTableFile(const QByteArray& content, QChar separator);

namespace error_table_text {
inline const QString TemperatureNotInteger =
    QStringLiteral("В качестве значений температуры принимаются только целые значения от -127 до +128");
inline const QString ErrorNotNumber = QStringLiteral("Поле \"Погрешность\" значение должно иметь цифровой формат");
// Prefix naming the row of a failed cell.
inline const QString RowPrefix = QStringLiteral("Строка %1. ");
inline const QString WriteQuestion = QStringLiteral("Записать таблицу инструментальных погрешностей в БО?");
inline const QString Written = QStringLiteral("Таблица инструмнтальных погрешностей записана в БО");
inline const QString WriteFailed = QStringLiteral("Ошибка записи таблицы инструмнтальных погрешностей в БО");
inline const QString Read = QStringLiteral("Таблица инструмнтальных погрешностей принята из БО");
// Import refusals (the table stays as it was).
inline const QString BadLine =
    QStringLiteral("Строка %1 файла %2 не содержит целого значения температуры и значения погрешности");
}  // namespace error_table_text

}  // namespace kv7m
