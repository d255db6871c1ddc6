/*
 * Checks the channel constants block codec. It covers where each of the 19 fields sits in the four
 * grids, how showChannelConstants turns a 37-byte block into one text per field with a chosen
 * decimal separator, and how packChannelConstants turns those texts back into bytes or reports the
 * first field it refuses. It also covers the Kd value derived from a density, the texts built for
 * an error reply, and the block description used for exchange. The data come from defaultSlot,
 * which cuts a channel's slot out of a fresh default settings image, so each expectation follows
 * the defaults a new settings file holds.
 */
#include "editors/channel_constants_block.h"

#include "editors/block_exchange.h"
#include "settings/settings_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace kv7m;
using namespace kv7m::channel_constants;

namespace {

// The block functions take the separator as an argument, so the same block can be shown and packed
// with either a comma or a point.
const QChar kComma(QLatin1Char(','));
const QChar kPoint(QLatin1Char('.'));

// Looks a field up by name in the order of fields(). An unknown name records a test failure and
// returns 0 instead of an out-of-range index, so the test goes on using the address field.
int fieldIndex(const char* name)
{
    for (int i = 0; i < kFieldCount; ++i) {
        if (std::strcmp(fields()[std::size_t(i)].name, name) == 0)
            return i;
    }
    ADD_FAILURE() << "no field " << name;
    return 0;
}

// Gives the field's byte offset in the block. Field 0 is the single address byte at offset 0, and
// each later field is a two-byte word. For example, index 2 (T01) gives 1 + 2·1 = 3, and index 18
// gives 35, so the last word ends at byte 36, the 37th.
int fieldOffset(int index)
{
    return index == 0 ? 0 : 1 + 2 * (index - 1);
}

// Builds a whole default image on each call and copies kSlotSize bytes at the channel's constants
// offset; the tests pass channel numbers 1 to 8. The slot is longer than the block, so callers
// that compare bytes trim it with left(kBlockSize).
QByteArray defaultSlot(int channel)
{
    const SettingsImage image = defaultSettingsImage();
    return QByteArray(reinterpret_cast<const char*>(image.data()) + layout::channelConstantsOffset(channel),
                      int(layout::kSlotSize));
}

// The bytes are separated by spaces, so a failed comparison prints byte by byte.
std::string hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

}  // namespace

TEST(ChannelConstants, FieldsSitInTheirGridsRows)
{
    // The calibration assistants find their cells by grid and row.
    struct Row {
        const char* name;
        Grid grid;
        int row;
        const char* caption;
    };
    // Entries are listed in fields() order, so this table also pins the order of fields in the
    // block. CalibrationPeriod comes last in the block but is the third row of the Net grid.
    const Row rows[kFieldCount] = {
        {"MainSensorAddress", Grid::Net, 0, "Сетевой адрес основного датчика"},
        {"SensorReplyTimeoutMs", Grid::Net, 1, "Время ожидания ответа от датчика, мс"},
        {"T01", Grid::Electric, 0, "T01, параметр платы"},
        {"CK1", Grid::Electric, 1, "CK1, параметр платы"},
        {"CD", Grid::Electric, 2, "CD, емкость сухого электрода, пФ"},
        {"CS100", Grid::Electric, 3, "CS100, эл. емкость при 100% влажности, пФ"},
        {"CM", Grid::Electric, 4, "CM, эл. емкость сухого мазута, пФ"},
        {"K", Grid::Electric, 5, "К, передаточный кэффициент, у.е."},
        {"CS0", Grid::Electric, 6, "CS0, эл. емкость при 0% влажности, пФ"},
        {"CSmin", Grid::Electric, 7, "CSmin, эл. емкость при настройке минимума, пФ"},
        {"Wmin", Grid::Electric, 8, "Wmin, влажность при настройке минимума,%"},
        {"Do", Grid::Extended, 0, "Do, Паспортная плотность продукта при 20 град. С, кг/м3"},
        {"Kd", Grid::Extended, 1, "Kd, Температурная поправка для плотности, кг/м3"},
        {"TSD1", Grid::Extended, 2, "TSD1, Коэффициент температурной коррекции CS100"},
        {"TSD2", Grid::Extended, 3, "TSD2, Коэффициент температурной коррекции CM"},
        {"SetpointMin", Grid::Signalisation, 0, "Уставка минимум, %"},
        {"SetpointMax", Grid::Signalisation, 1, "Уставка максимум, %"},
        {"SetpointAlarmMax", Grid::Signalisation, 2, "Уставка аварийный максимум, %"},
        {"CalibrationPeriod", Grid::Net, 2, "Период калибровки, изм"},
    };
    // Field i must carry exactly this name, grid, row and caption; the message names the field
    // that differs.
    for (int i = 0; i < kFieldCount; ++i) {
        const Field& field = fields()[std::size_t(i)];
        EXPECT_STREQ(field.name, rows[i].name) << i;
        EXPECT_EQ(field.grid, rows[i].grid) << rows[i].name;
        EXPECT_EQ(field.row, rows[i].row) << rows[i].name;
        EXPECT_EQ(QString::fromUtf8(field.caption), QString::fromUtf8(rows[i].caption)) << rows[i].name;
    }

    // Every grid row holds exactly one field, and every field has its row.
    int seen[kFieldCount] = {};
    // Walks every row of every grid through fieldAt and counts the hits for each field. A count
    // other than 1 would mean that two rows share a field or that a field has no row.
    for (Grid grid : {Grid::Net, Grid::Electric, Grid::Extended, Grid::Signalisation}) {
        for (int row = 0; row < rowCount(grid); ++row) {
            const int index = fieldAt(grid, row);
            ASSERT_GE(index, 0) << int(grid) << ' ' << row;
            EXPECT_EQ(fields()[std::size_t(index)].grid, grid);
            EXPECT_EQ(fields()[std::size_t(index)].row, row);
            ++seen[index];
        }
        // One row past the end of a grid gives -1, not some other field.
        EXPECT_EQ(fieldAt(grid, rowCount(grid)), -1) << int(grid);
    }
    for (int i = 0; i < kFieldCount; ++i)
        EXPECT_EQ(seen[i], 1) << fields()[std::size_t(i)].name;
    // The row counts of the four grids must add up to the number of fields, so no grid holds extra
    // rows.
    EXPECT_EQ(rowCount(Grid::Net) + rowCount(Grid::Electric) + rowCount(Grid::Extended) + rowCount(Grid::Signalisation),
              kFieldCount);
    // Pins the one place where grid order and block order differ: the last field in the block is
    // the Net grid's third row.
    EXPECT_EQ(fieldAt(Grid::Net, 2), kFieldCount - 1);
}

// All eight channels start with the same defaults. The texts are indexed in block order while the
// window lists grid by grid, so each expected value is found through fieldAt.
TEST(ChannelConstants, NewSettingsFileShowsTheDefaults)
{
    // Grid by grid, as the window shows them.
    const QList<std::pair<Grid, QStringList>> grids = {
        {Grid::Net, {"0", "7000", "100"}},
        {Grid::Electric, {"3500", "215,5", "0", "112", "70", "0,3", "0", "0", "0"}},
        {Grid::Extended, {"949,9", "0,581", "0,05", "0,06"}},
        {Grid::Signalisation, {"5", "20", "30"}},
    };
    for (int channel = 1; channel <= 8; ++channel) {
        // CK1's default word 2155 is shown with one decimal as "215,5", which shows the scaling
        // and the comma separator at work.
        const ChannelConstantsTexts texts = showChannelConstants(defaultSlot(channel), kComma);
        for (const auto& [grid, values] : grids) {
            // A grid with more or fewer rows than expected stops the test here, before the values
            // are indexed.
            ASSERT_EQ(rowCount(grid), values.size());
            for (int row = 0; row < values.size(); ++row)
                EXPECT_EQ(texts[std::size_t(fieldAt(grid, row))], values[row])
                    << "channel " << channel << ", grid " << int(grid) << ", row " << row;
        }
    }
}

// For every block, show then pack must give back the same bytes. This can only hold if no 16-bit
// word loses digits at its field's scale when shown.
TEST(ChannelConstants, PackingShownBlockReproducesIt)
{
    // Starts with the default block trimmed to exactly 37 bytes.
    QList<QByteArray> blocks = {defaultSlot(1).left(kBlockSize)};
    // Words across the whole unsigned range, for every scale.
    for (int k = 0; k < 300; ++k) {
        QByteArray block(kBlockSize, '\0');
        for (int i = 0; i < kBlockSize; ++i)
            block[i] = char((k * 7919 + i * 131 + (k * i) % 251) & 0xFF);
        blocks.append(block);
    }
    // All 0xFF puts 65535 in every word and 255 in the address, the top of each range.
    blocks.append(QByteArray(kBlockSize, char(0xFF)));
    for (const QChar separator : {kComma, kPoint}) {
        for (const QByteArray& block : blocks) {
            // failed starts at -1, so if packing is refused the message shows which field it
            // named.
            int failed = -1;
            const std::optional<QByteArray> packed =
                packChannelConstants(showChannelConstants(block, separator), separator, &failed);
            ASSERT_TRUE(packed) << hex(block) << ", field " << failed;
            EXPECT_EQ(hex(*packed), hex(block)) << "separator " << separator.toLatin1();
        }
    }
}

TEST(ChannelConstants, ShowingTakesTheFirst37BytesAndZerosForMissingOnes)
{
    const QByteArray slot = defaultSlot(1);
    // Bytes after the 37th are ignored: a whole slot shows the same texts as its first 37 bytes.
    EXPECT_EQ(showChannelConstants(slot, kComma), showChannelConstants(slot.left(kBlockSize), kComma));
    // Cut inside the last word: its high byte stays, its low byte reads as 0.
    const ChannelConstantsTexts cut = showChannelConstants(slot.left(kBlockSize - 1), kComma);
    EXPECT_EQ(cut[kFieldCount - 1], QStringLiteral("0"));  // 100 = 0x0064
    EXPECT_EQ(cut[kFieldCount - 2], QStringLiteral("30"));
    // An empty array shows every field as "0".
    const ChannelConstantsTexts none = showChannelConstants(QByteArray(), kComma);
    for (const QString& text : none)
        EXPECT_EQ(text, QStringLiteral("0"));
}

TEST(ChannelConstants, EntriesAreScaledTruncatedAndCutToTheirWidth)
{
    struct Case {
        const char* field;
        const char* text;
        // Low bits as stored: one byte for the address, a word otherwise.
        unsigned stored;
        const char* shownBack;
    };
    // Worked cases. CK1 "7000" scaled ×10 is 70000, which keeps only its low 16 bits: 70000 −
    // 65536 = 4464, shown back as 446,4. TSD1 "-0,5" scaled ×1000 is −500, stored as 65536 − 500 =
    // 0xFE0C and shown unsigned as 65,036. The address "300" keeps its low byte, 44. A fraction
    // finer than a field's scale is dropped toward zero, so "3500,9" stores 3500 and "-12,7"
    // stores −12 as 0xFFF4.
    const Case cases[] = {
        {"TSD1", "-0,5", 0xFE0C, "65,036"},
        {"CK1", "7000", 4464, "446,4"},
        {"Wmin", "0,29", 29, "0,29"},
        {"Wmin", "4,35", 435, "4,35"},
        {"K", "0,3", 300, "0,3"},
        {"T01", "3500,9", 3500, "3500"},
        {"Do", "949,9", 9499, "949,9"},
        {"MainSensorAddress", "300", 44, "44"},
        {"MainSensorAddress", "-1", 255, "255"},
        {"SensorReplyTimeoutMs", "12,7", 12, "12"},
        {"SetpointMax", "-12,7", 0xFFF4, "65524"},
        {"CalibrationPeriod", "12,7", 12, "12"},
    };
    const QByteArray defaults = defaultSlot(1).left(kBlockSize);
    for (const Case& c : cases) {
        const int index = fieldIndex(c.field);
        const int offset = fieldOffset(index);
        // Each case starts from the default texts, so only the edited field may change the packed
        // bytes.
        ChannelConstantsTexts texts = showChannelConstants(defaults, kComma);
        texts[std::size_t(index)] = QString::fromUtf8(c.text);

        const std::optional<QByteArray> packed = packChannelConstants(texts, kComma);
        ASSERT_TRUE(packed) << c.field;
        // The expected block is the defaults with only the edited field replaced: one byte for the
        // address, otherwise the high byte at the field's offset and the low byte after it.
        QByteArray expected = defaults;
        if (index == 0) {
            expected[0] = char(c.stored);
        } else {
            expected[offset] = char(c.stored >> 8);
            expected[offset + 1] = char(c.stored & 0xFF);
        }
        EXPECT_EQ(hex(*packed), hex(expected)) << c.field << ' ' << c.text;
        // Showing the packed block again must give the stored value, which can differ from what
        // was typed.
        EXPECT_EQ(showChannelConstants(*packed, kComma)[std::size_t(index)], QString::fromUtf8(c.shownBack))
            << c.field << ' ' << c.text;
    }
}

TEST(ChannelConstants, CellThatIsNoNumberNamesItsField)
{
    struct Case {
        const char* field;
        const char* text;
        QChar separator;
    };
    // A point under the comma separator and a comma under the point separator are both refused, as
    // are an empty cell, letters and a trailing percent sign. CalibrationPeriod accepts "12,7" in
    // the previous test, so "1.5" is refused here only for its separator.
    const Case cases[] = {
        {"MainSensorAddress", "abc", kComma},
        {"SensorReplyTimeoutMs", "", kComma},
        {"Kd", "1.5", kComma},
        {"CalibrationPeriod", "1.5", kComma},
        {"T01", "1,5", kPoint},
        {"SetpointAlarmMax", "5%", kPoint},
    };
    for (const Case& c : cases) {
        ChannelConstantsTexts texts = showChannelConstants(defaultSlot(1), c.separator);
        const int index = fieldIndex(c.field);
        texts[std::size_t(index)] = QString::fromUtf8(c.text);
        int failed = -1;
        // The refusal fills failed with the field's index in block order.
        EXPECT_FALSE(packChannelConstants(texts, c.separator, &failed)) << c.field;
        EXPECT_EQ(failed, index) << c.field;
        // The caller need not ask which one.
        EXPECT_FALSE(packChannelConstants(texts, c.separator)) << c.field;
    }

    // The first bad cell in block order is named.
    ChannelConstantsTexts texts = showChannelConstants(defaultSlot(1), kComma);
    // Two bad cells: CalibrationPeriod is in the Net grid, which the window lists first, but it is
    // last in the block. CM, index 6, comes earlier in the block, so CM must be the one named.
    texts[std::size_t(fieldIndex("CalibrationPeriod"))] = QStringLiteral("x");
    texts[std::size_t(fieldIndex("CM"))] = QStringLiteral("x");
    int failed = -1;
    EXPECT_FALSE(packChannelConstants(texts, kComma, &failed));
    EXPECT_EQ(failed, fieldIndex("CM"));
}

TEST(ChannelConstants, KdFollowsTheDensityBand)
{
    struct Case {
        const char* density;
        QChar separator;
        std::optional<QString> kd;
    };
    // Densities below 700, even negative ones, give 0,91, and 1000 and above give 0. In between,
    // the value steps at band edges: 700 and 709,99 share 0,897, 710 gives 0,884, 949,9 gives
    // 0,581 and 950 gives 0,567. The result uses the given separator. A density that does not
    // parse, or that uses the other separator, gives no Kd at all.
    const Case cases[] = {
        {"949,9", kComma, QStringLiteral("0,581")},
        {"950", kComma, QStringLiteral("0,567")},
        {"699", kComma, QStringLiteral("0,91")},
        {"-5", kComma, QStringLiteral("0,91")},
        {"700", kComma, QStringLiteral("0,897")},
        {"709,99", kComma, QStringLiteral("0,897")},
        {"710", kComma, QStringLiteral("0,884")},
        {"999,9", kComma, QStringLiteral("0,515")},
        {"1000", kComma, QStringLiteral("0")},
        {"1005", kComma, QStringLiteral("0")},
        {"1500", kComma, QStringLiteral("0")},
        {"949.9", kPoint, QStringLiteral("0.581")},
        {"x", kComma, std::nullopt},
        {"", kComma, std::nullopt},
        {"949.9", kComma, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kdForDensity(QString::fromUtf8(c.density), c.separator), c.kd) << c.density;
}

TEST(ChannelConstants, ErrorReplyShowsFormatMessageThenCode)
{
    // Code 32 puts the format message before the code, while any other code gives just the code as
    // a decimal number.
    EXPECT_EQ(channelConstantsErrorTexts(32, 5),
              (QList<QString>{constants_text::FormatNotSupported, QStringLiteral("5")}));
    EXPECT_EQ(channelConstantsErrorTexts(1, 7), QList<QString>{QStringLiteral("7")});
    EXPECT_EQ(channelConstantsErrorTexts(0, 255), QList<QString>{QStringLiteral("255")});
}

TEST(ChannelConstants, DescriptionAddressesChannelSlotsAndCommands)
{
    // The description ties the block to commands 53, 54 and 55 and to a per-channel slot in the
    // settings file.
    const BlockDescription block = channelConstantsDescription();
    EXPECT_EQ(block.writeCode, 53);
    EXPECT_EQ(block.readCode, 54);
    EXPECT_EQ(block.signatureCode, 55);
    EXPECT_TRUE(block.perChannel);
    // Channel index 0 is channel 1; index 7 is channel 8 at 12416.
    EXPECT_EQ(block.fileOffset, 11520u);
    // The stride follows from the two ends: (12416 − 11520) / 7 = 128, the same as the slot size.
    EXPECT_EQ(block.fileOffset + 7 * block.channelStride, 12416u);
    EXPECT_EQ(block.slotSize, 128u);
    EXPECT_EQ(block.blockSize, 37);
    EXPECT_EQ(block.readReplyMinimum, 38);
    // A read reply must be exactly one channel byte plus the 37-byte block.
    EXPECT_EQ(block.readReplyExactSize, 38);
    EXPECT_EQ(block.wrongReplyText, constants_text::WrongReply);
    EXPECT_FALSE(block.variableSize);
    EXPECT_TRUE(block.writeWithoutFile);
    // Reading asks no question, while writing asks first and saving asks after the read.
    EXPECT_TRUE(block.readQuestion.isEmpty());
    EXPECT_EQ(block.writeQuestion, QStringLiteral("Записать константы канала в БО?"));
    EXPECT_EQ(block.writtenText, QStringLiteral("Запись констант канала завершена"));
    EXPECT_EQ(block.readText, QStringLiteral("Блок констант канала получен от БО"));
    EXPECT_EQ(block.saveQuestion, QStringLiteral("Сохранить константы в файле?"));
}
