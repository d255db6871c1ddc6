#pragma once

#include "editors/point_table.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <optional>

namespace kv7m {

// Graduation table block: 352 entries of a level in mm (first) and a volume (second), unsigned
// 16-bit, high byte first: 1408 bytes. Entry 0's level slot carries the volume scale code instead
// (its level is always 0): 1000 for litres, 100 for tens of litres. Table numbers 1..8 name the
// tables of channel indexes 0..7 on the wire.
namespace graduation_table {
inline constexpr int kFirstTableNumber = 1;
inline constexpr int kLitresCode = 1000;
inline constexpr int kTensOfLitresCode = 100;
}  // namespace graduation_table

// The block of the grid; nothing when a cell is not a whole number, with `failure` naming its row
// and column. Numbers keep their low 16 bits; row 1's level gives way to the scale code.
std::optional<QByteArray> packGraduationTable(const PointTable& table, QString* failure = nullptr);
// The grid of a block (missing bytes read as 0). A scale code other than 1000 and 100 keeps the
// unit `largeVolume` says.
PointTable showGraduationTable(const QByteArray& block, bool largeVolume);
// Whether the block's scale code is one of the two units.
bool graduationTableNamesUnit(const QByteArray& block);

// The text file, volumes in cubic metres (8 significant digits): first the last row's point, then
// the rows up to, not including, the first whose level text equals the row above, then "-"; lines
// end in CR LF. Nothing when a volume is not a number, with `failure` naming its row.
std::optional<QByteArray> graduationTableFileText(const PointTable& table, QChar separator, QString* failure = nullptr);
QString graduationTableFileName(int unitAddress, int channelIndex);

// A text file read back: the first line (the last point) chooses the unit, tens of litres above
// 65,5 m³; each line after it up to a closing "-" (at most 352 of them; blank lines skipped, commas
// count as decimal points) holds a whole level and a volume in m³; the rows after the last one
// repeat it.
PointTableImport parseGraduationTableFile(const QByteArray& content);

namespace graduation_table_text {
inline const QString LevelColumn = QStringLiteral("Уровень, мм");
inline const QString LitresColumn = QStringLiteral("Объем, л");
// The heading after a table was loaded in tens of litres (Latin x) and after the user ticked the
// box (Cyrillic х): both as the unit has always shown them.
inline const QString TensOfLitresLoadedColumn = QStringLiteral("Объем, x10л");
inline const QString TensOfLitresChosenColumn = QStringLiteral("Объем, х10л");
inline const QString Read = QStringLiteral("Тарировочная таблица принята из БО");
inline const QString NotStored = QStringLiteral("Данные в файле не сохранены. Запись таблицы отменена.");
// A cell that is not a whole number (or a volume that is no number): its row, column and text.
inline const QString NotAWholeNumber =
    QStringLiteral("Строка %1. Поле \"%2\": значение \"%3\" не является целым числом");
inline const QString NotANumber = QStringLiteral("Строка %1. Поле \"%2\": значение \"%3\" не является числом");
}  // namespace graduation_table_text

}  // namespace kv7m
