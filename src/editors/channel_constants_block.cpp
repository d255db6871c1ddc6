/*
 * Holds the field table of the channel constants block and converts between the grid texts and the
 * 37-byte block that goes to the unit and the settings file. packChannelConstants reads each text
 * either as a truncated integer or scaled by its field's factor. It appends byte 0, then one
 * high-byte-first word per field. showChannelConstants reverses this, and bytes past the end of a
 * short block read as 0. The file also looks up Kd from a density band, describes the block for
 * BlockExchange, and turns an error reply into message texts.
 */
#include "editors/channel_constants_block.h"

#include "editors/block_exchange.h"
#include "editors/value_conversion.h"
#include "measurements/number_format.h"
#include "protocol/command.h"
#include "settings/settings_layout.h"

#include <cstring>

namespace kv7m {

namespace channel_constants {

namespace {

// Block order; the grids show them in another order (CalibrationPeriod is the Net grid's last row).
const std::array<Field, kFieldCount> kFields = {{
    {"MainSensorAddress", Grid::Net, 0, "Сетевой адрес основного датчика", 0, true},
    {"SensorReplyTimeoutMs", Grid::Net, 1, "Время ожидания ответа от датчика, мс", 0, true},
    {"T01", Grid::Electric, 0, "T01, параметр платы", 1, false},
    {"CK1", Grid::Electric, 1, "CK1, параметр платы", 10, false},
    {"CD", Grid::Electric, 2, "CD, емкость сухого электрода, пФ", 10, false},
    {"CS100", Grid::Electric, 3, "CS100, эл. емкость при 100% влажности, пФ", 10, false},
    {"CM", Grid::Electric, 4, "CM, эл. емкость сухого мазута, пФ", 10, false},
    {"K", Grid::Electric, 5, "К, передаточный кэффициент, у.е.", 1000, false},
    {"CS0", Grid::Electric, 6, "CS0, эл. емкость при 0% влажности, пФ", 10, false},
    {"CSmin", Grid::Electric, 7, "CSmin, эл. емкость при настройке минимума, пФ", 10, false},
    {"Wmin", Grid::Electric, 8, "Wmin, влажность при настройке минимума,%", 100, false},
    {"Do", Grid::Extended, 0, "Do, Паспортная плотность продукта при 20 град. С, кг/м3", 10, false},
    {"Kd", Grid::Extended, 1, "Kd, Температурная поправка для плотности, кг/м3", 1000, false},
    {"TSD1", Grid::Extended, 2, "TSD1, Коэффициент температурной коррекции CS100", 1000, false},
    {"TSD2", Grid::Extended, 3, "TSD2, Коэффициент температурной коррекции CM", 1000, false},
    {"SetpointMin", Grid::Signalisation, 0, "Уставка минимум, %", 0, false},
    {"SetpointMax", Grid::Signalisation, 1, "Уставка максимум, %", 0, false},
    {"SetpointAlarmMax", Grid::Signalisation, 2, "Уставка аварийный максимум, %", 0, false},
    {"CalibrationPeriod", Grid::Net, 2, "Период калибровки, изм", 0, true},
}};

// The read scale as a literal: 1.0 / 1000 need not be the double nearest 0.001, and 65036 × it
// must show as 65,036.
double readScale(int factor)
{
    // The factors in the table are 0, 1, 10, 100 and 1000. Both 0 and 1 take the default, so
    // Signalisation fields (factor 0, not integerShown) go through showScaled unscaled.
    switch (factor) {
    case 10:
        return 0.1;
    case 100:
        return 0.01;
    case 1000:
        return 0.001;
    default:
        return 1.0;
    }
}

// Kd (kg/m3 per degree) by 10 kg/m3 bands of Do: index 0 below 700, index i from 690 + 10 × i.
constexpr std::array<double, 32> kKdDensityTable = {
    0.910, 0.897, 0.884, 0.870, 0.857, 0.844, 0.831, 0.818, 0.805, 0.792, 0.778, 0.765, 0.752, 0.738, 0.725, 0.712,
    0.699, 0.686, 0.673, 0.660, 0.647, 0.633, 0.620, 0.607, 0.594, 0.581, 0.567, 0.554, 0.541, 0.528, 0.515, 0.0,
};

}  // namespace

const std::array<Field, kFieldCount>& fields()
{
    return kFields;
}

// The counts must match the rows given in the field table: 3 + 9 + 4 + 3 = 19 = kFieldCount. Any
// value outside the enum gets 0.
int rowCount(Grid grid)
{
    switch (grid) {
    case Grid::Net:
        return 3;
    case Grid::Electric:
        return 9;
    case Grid::Extended:
        return 4;
    case Grid::Signalisation:
        return 3;
    }
    return 0;
}

// Linear search by strcmp. A misspelt name is not detected and yields MainSensorAddress.
const Field& fieldNamed(const char* name)
{
    for (const Field& field : kFields) {
        if (std::strcmp(field.name, name) == 0)
            return field;
    }
    return kFields.front();
}

// Linear search over the table. captionsOf relies on every row below rowCount having a field here.
int fieldAt(Grid grid, int row)
{
    for (int i = 0; i < kFieldCount; ++i) {
        if (kFields[std::size_t(i)].grid == grid && kFields[std::size_t(i)].row == row)
            return i;
    }
    return -1;
}

}  // namespace channel_constants

using channel_constants::Field;
using channel_constants::kBlockSize;
using channel_constants::kFieldCount;

std::optional<QByteArray> packChannelConstants(const ChannelConstantsTexts& texts, QChar separator, int* failedField)
{
    QByteArray block;
    block.reserve(kBlockSize);
    for (int i = 0; i < kFieldCount; ++i) {
        const Field& field = channel_constants::fields()[std::size_t(i)];
        const QString& text = texts[std::size_t(i)];
        // Factor 0 takes the integer part of the text. Any other factor scales first: CD "12,3"
        // with factor 10 becomes 123.
        const std::optional<std::int64_t> value = field.factor == 0
                                                      ? readTruncatedCell(text, separator)
                                                      : readScaledCell(text, double(field.factor), separator);
        // Stops at the first field that fails, drops the bytes packed so far, and leaves
        // failedField alone when it is null.
        if (!value) {
            if (failedField)
                *failedField = i;
            return std::nullopt;
        }
        // Field 0 takes one byte and every other field two, high byte first (0x1234 goes as 0x12,
        // 0x34). That gives 1 + 18 × 2 = 37 bytes.
        if (i == 0) {
            block.append(char(lowByte(*value)));
        } else {
            const std::uint16_t word = lowWord(*value);
            block.append(char(word >> 8));
            block.append(char(word & 0xFF));
        }
    }
    return block;
}

ChannelConstantsTexts showChannelConstants(const QByteArray& block, QChar separator)
{
    // A short block still gives all 19 texts; its missing bytes show as 0.
    const auto byteAt = [&block](int offset) {
        return offset < block.size() ? std::uint8_t(block[offset]) : std::uint8_t(0);
    };
    ChannelConstantsTexts texts;
    texts[0] = QString::number(byteAt(0));
    for (int i = 1; i < kFieldCount; ++i) {
        const Field& field = channel_constants::fields()[std::size_t(i)];
        // Field 1 starts at offset 1 and field 18 at offset 35, so the last byte read is 36.
        const int offset = 1 + 2 * (i - 1);
        // Always unsigned, 0..65535.
        const int raw = (byteAt(offset) << 8) | byteAt(offset + 1);
        // For example, CD raw 1234 with factor 10 shows as 123,4 when the separator is a comma.
        texts[std::size_t(i)] = field.integerShown
                                    ? QString::number(raw)
                                    : showScaled(raw, channel_constants::readScale(field.factor), 15, separator);
    }
    return texts;
}

std::optional<QString> kdForDensity(const QString& densityText, QChar separator)
{
    const std::optional<double> density = readCellNumber(densityText, separator);
    if (!density)
        return std::nullopt;
    QString kd = QStringLiteral("0");
    // Any Do above 1000 gives Kd "0" without a table lookup.
    if (*density > 1000)
        return kd;
    // Takes the first band whose upper bound 700 + 10 × i is above Do. Do 695 gives index 0
    // (0.910), Do 705 gives index 1 (0.897), and Do exactly 1000 gives index 31, whose value is
    // 0.0.
    for (int i = 0; i < int(channel_constants::kKdDensityTable.size()); ++i) {
        if (*density < 700 + 10 * i) {
            kd = formatGeneral(channel_constants::kKdDensityTable[std::size_t(i)], 6, separator);
            break;
        }
    }
    return kd;
}

BlockDescription channelConstantsDescription()
{
    BlockDescription block;
    block.writeCode = command::WriteChannelConstants;
    block.readCode = command::ReadChannelConstants;
    block.signatureCode = command::ChannelConstantsSignature;
    block.perChannel = true;
    // Channel index 0 is channel 1's slot.
    block.fileOffset = layout::channelConstantsOffset(1);
    // Channel slots lie kSlotSize apart and each is kSlotSize long, so channel index 2 starts at
    // channelConstantsOffset(1) + 2 × kSlotSize.
    block.channelStride = layout::kSlotSize;
    block.slotSize = layout::kSlotSize;
    block.blockSize = kBlockSize;
    // The channel index, then the block; firmware with another layout is refused.
    block.readReplyMinimum = 1 + kBlockSize;
    block.readReplyExactSize = 1 + kBlockSize;
    block.wrongReplyText = constants_text::WrongReply;
    // The settings file reports its own failures; the unit gets the block anyway.
    block.writeWithoutFile = true;
    // The signature a reply is compared with also comes from the block loaded from the file and
    // from the block written.
    block.signatureOfLoadedAndWritten = true;
    block.writeQuestion = constants_text::WriteQuestion;
    block.writtenText = constants_text::Written;
    block.readText = constants_text::Read;
    block.saveQuestion = constants_text::SaveQuestion;
    return block;
}

QList<QString> channelConstantsErrorTexts(std::uint8_t kind, std::uint8_t code)
{
    constexpr std::uint8_t kFormatNotSupported = 32;
    QList<QString> texts;
    // Only kind 32 adds a message of its own. Every other kind gives just the code.
    if (kind == kFormatNotSupported)
        texts.append(constants_text::FormatNotSupported);
    // The code is always appended, so the list is never empty and the caller always shows at least
    // one message.
    texts.append(QString::number(code));
    return texts;
}

}  // namespace kv7m
