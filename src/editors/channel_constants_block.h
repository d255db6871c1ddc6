#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <array>
#include <optional>

namespace kv7m {

struct BlockDescription;

// ChannelConstantsBlock: one unsigned byte (the main sensor's address) and 18 words, high byte
// first, 37 bytes on the wire and in the settings file. Each field holds its engineering value
// times the field's factor; words are read as unsigned and written as their low 16 bits.
namespace channel_constants {

// The four grids of the "Датчик" tab, as their controls are named.
enum class Grid { Net, Electric, Extended, Signalisation };

struct Field {
    const char* name;
    Grid grid;
    // Row in its grid; column 0 holds the caption, column 1 the value.
    int row;
    const char* caption;
    // Written as value × factor (rounded to 15 significant digits, then truncated) and shown as
    // raw ÷ factor; 0 for the fields stored as the truncated value itself.
    int factor;
    // Shown as a plain integer rather than in the general format.
    bool integerShown;
};

inline constexpr int kFieldCount = 19;
inline constexpr int kBlockSize = 37;

// The fields in block order: byte 0, then the words at offsets 1, 3, … 35.
const std::array<Field, kFieldCount>& fields();
// Rows of a grid.
int rowCount(Grid grid);
// The field shown in a grid's row; -1 when there is none.
int fieldAt(Grid grid, int row);
// The field of a name ("CM", "TSD2" …); the first field for a name there is not.
const Field& fieldNamed(const char* name);

}  // namespace channel_constants

// The value texts of the fields, in block order.
using ChannelConstantsTexts = std::array<QString, channel_constants::kFieldCount>;

// The 37-byte block of the texts; nothing when a text is no number (or far beyond any stored
// value), with `failedField` set to that field's index.
std::optional<QByteArray> packChannelConstants(const ChannelConstantsTexts& texts, QChar separator,
                                               int* failedField = nullptr);
// The texts of a block of at least 37 bytes (missing bytes read as 0; more are ignored).
ChannelConstantsTexts showChannelConstants(const QByteArray& block, QChar separator);

// The Kd that goes with a passport density Do (kg/m3) in its 10 kg/m3 band; nothing when the Do
// text is no number.
std::optional<QString> kdForDensity(const QString& densityText, QChar separator);

// Commands 53, 54 and 55 for a channel index, the slot of channel index + 1, the texts; a reply
// 54 must carry exactly the channel index and the block.
BlockDescription channelConstantsDescription();

// Reply 181: the message for its error kind (32: the format), if any, then its code.
QList<QString> channelConstantsErrorTexts(std::uint8_t kind, std::uint8_t code);

namespace constants_text {
inline const QString WriteQuestion = QStringLiteral("Записать константы канала в БО?");
inline const QString Written = QStringLiteral("Запись констант канала завершена");
inline const QString Read = QStringLiteral("Блок констант канала получен от БО");
inline const QString SaveQuestion = QStringLiteral("Сохранить константы в файле?");
inline const QString WrongReply =
    QStringLiteral("Конфигуратор не поддерживает формат полученного от ТВМ сообщения CMD54. Возможно ТВМ использует "
                   "прошивку не совместимую с данным конфигуратором.");
inline const QString FormatNotSupported =
    QStringLiteral("ТВМ не поддерживает данный формат CMD53. Возможно ТВМ использует прошивку не совместимую с "
                   "данным конфигуратором.");
// A value cell that is no number: the field's caption and the text.
inline const QString NotANumber = QStringLiteral("Поле \"%1\": значение \"%2\" не является числом");
}  // namespace constants_text

}  // namespace kv7m
