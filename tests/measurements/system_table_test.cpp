/*
 * Drives SystemTable with reply-52 frames and checks the texts, colours, styles and pictures it
 * leaves in an in-memory 9 by 11 grid, using a fixed clock and a chosen decimal separator. Helper
 * functions build the data bytes: a 60-byte measurement, the same with a 6-byte stamp (66 bytes),
 * or a 3-byte status. The fixture passes them to handleMeasurement and records the table's
 * signals: rowsChanged as a count, measurementShown as archive entries, recordAccepted as a count.
 * Channel c is drawn on grid row c + 1, so channel 2 lands on row 3. The tests cover length
 * checks, stamps and their ranges, alarm flags, statuses, channels beyond eight and clearing of
 * stale rows.
 */
#include "measurements/system_table.h"

#include "link/frame.h"
#include "measurements/memory_grid.h"
#include "support/fixed_clock.h"

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Data bytes of a reply 52: a measurement of channel `channel` with a few fields set.
QByteArray measurement(int channel, int dataBytes = 60)
{
    // Every byte not set below stays zero, so alarm flags (byte 5) are off and the unset fields
    // read as 0.
    QByteArray data(dataBytes, char(0));
    data[0] = char(21);  // sensor address
    data[2] = char(channel);
    data[12] = char(0x04);  // moisture 1234 -> 12.34
    data[13] = char(0xD2);
    data[22] = char(0x21);  // density 8500 -> 850
    data[23] = char(0x34);
    data[40] = char(0x00);  // T2 205 -> 20.5
    data[41] = char(0xCD);
    data[42] = char(0xFF);  // T1 -100 -> -10
    data[43] = char(0x9C);
    data[44] = char(0x0B);  // period 3000
    data[45] = char(0xB8);
    data[50] = char(0x03);  // CS1 1000 -> 100
    data[51] = char(0xE8);
    data[52] = char(0x04);  // CS2 1123 -> 112.3
    data[53] = char(0x63);
    return data;
}

// Puts the stamp bytes at offsets 60 to 65 in the order second, minute, hour, day, month, year,
// which makes the 66-byte form of a record.
QByteArray stamped(int channel, int second, int minute, int hour, int day, int month, int year)
{
    QByteArray data = measurement(channel, 66);
    const int stamp[] = {second, minute, hour, day, month, year};
    for (int i = 0; i < 6; ++i)
        data[60 + i] = char(stamp[i]);
    return data;
}

// A status record is only three bytes: sensor number, status type, channel. The tests use type 2
// for no signal, 4 for not connected and 1 for measuring in progress.
QByteArray status(int sensor, int type, int channel)
{
    QByteArray data(3, char(0));
    data[0] = char(sensor);
    data[1] = char(type);
    data[2] = char(channel);
    return data;
}

// Appends exactly three raw bytes with no layout, to send a frame as short as a unit can produce.
QByteArray bytesOfThree(int a, int b, int c)
{
    QByteArray data;
    data.append(char(a)).append(char(b)).append(char(c));
    return data;
}

// Holds the four arguments of measurementShown. The defaulted operator== lets whole lists be
// compared with EXPECT_EQ.
struct Archived {
    int channel, day, month, year;
    bool operator==(const Archived&) const = default;
};

class SystemTableTest : public ::testing::Test {
protected:
    // The separator defaults to a comma. SystemTableWithPoint passes a point to test the other
    // locale.
    explicit SystemTableTest(QChar separator = QLatin1Char(',')) : table(grid, clock, separator)
    {
        // fits counts every rowsChanged emission. Tests compare it before and after a call to see
        // whether the table redrew a row.
        QObject::connect(&table, &SystemTable::rowsChanged, [this] { ++fits; });
        // channelRows keeps the first two arguments of each measurementShown. archived keeps all
        // four: channel, day, month, two-digit year.
        QObject::connect(&table, &SystemTable::measurementShown, [this](int c, int d, int m, int y) {
            channelRows.append({c, d});
            archived.append({c, d, m, y});
        });
        QObject::connect(&table, &SystemTable::recordAccepted, [this] { ++accepted; });
    }

    // Handles a reply 52 with these data bytes.
    void receive(const QByteArray& data) { table.handleMeasurement(Frame{1, 52, data}); }

    // Reads all 11 cell texts of one grid row. A cell that was never written reads as an empty
    // string.
    QStringList row(int r) const
    {
        QStringList texts;
        for (int c = 0; c < 11; ++c)
            texts << grid.text(r, c);
        return texts;
    }

    // grid and clock are declared before table because members are built in declaration order, and
    // table's initializer uses both.
    MemoryGrid grid{9, 11};
    FixedClock clock;
    SystemTable table;
    int fits = 0;
    int accepted = 0;
    QList<std::pair<int, int>> channelRows;
    QList<Archived> archived;
};

// The record has no stamp, so the time and date come from FixedClock: 14:07:09 on day 5, month 3,
// year 26. Worked values: moisture 1234 / 100 = 12,34. T1 bytes FF 9C read as a signed 16-bit
// value give -100, then / 10 = -10. Column 9 shows "-" because no alarm flag is set, and column 10
// shows sensor address 21.
TEST_F(SystemTableTest, RecordWithoutStampShowsThePcTime)
{
    receive(measurement(2));
    EXPECT_EQ(row(3),
              (QStringList{"Канал 3", "14:07:09", "12,34", "850", "-10", "20,5", "3000", "100", "112,3", "-", "21"}));
    EXPECT_EQ(archived, (QList<Archived>{{2, 5, 3, 26}}));
    EXPECT_EQ(channelRows, (QList<std::pair<int, int>>{{2, 5}}));
    EXPECT_EQ(accepted, 1);
    EXPECT_GE(fits, 1);
    // lastCs1 and lastT2 return plain numbers for each channel, independent of the separator used
    // in the grid.
    EXPECT_DOUBLE_EQ(table.lastCs1(2), 100.0);
    EXPECT_DOUBLE_EQ(table.lastT2(2), 20.5);
}

// Only lengths 60 and 66 are complete. The lengths 3, 4, 20 and 59 are short of a record, while 61
// and 65 cut the stamp. Each must leave row 3 empty, archive nothing and emit no recordAccepted.
TEST_F(SystemTableTest, MeasurementWithoutItsFullBytesIsDropped)
{
    // Shorter than a record, or with a stamp cut short: zeros would show as values and the line
    // would be archived under a date that never was.
    for (const int dataBytes : {3, 4, 20, 59, 61, 65}) {
        QByteArray data = measurement(2, 66);
        data.truncate(dataBytes);
        receive(data);
        EXPECT_EQ(row(3), QStringList(11, QString())) << dataBytes;
        EXPECT_TRUE(archived.isEmpty()) << dataBytes;
        EXPECT_EQ(accepted, 0) << dataBytes;
    }
    // The shortest frame of the kind, as a unit might send it: address 1, code 52, data 15 00 02.
    receive(bytesOfThree(0x15, 0x00, 0x02));
    EXPECT_TRUE(archived.isEmpty());
    EXPECT_EQ(accepted, 0);
}

// Same fixture, but the table formats numbers with a point.
class SystemTableWithPoint : public SystemTableTest {
protected:
    SystemTableWithPoint() : SystemTableTest(QLatin1Char('.')) {}
};

TEST_F(SystemTableWithPoint, NumbersTakeTheLocaleSeparator)
{
    receive(measurement(0));
    EXPECT_EQ(grid.text(1, 2), QStringLiteral("12.34"));
    EXPECT_EQ(grid.text(1, 4), QStringLiteral("-10"));
    EXPECT_EQ(grid.text(1, 5), QStringLiteral("20.5"));
    // The stored numeric T2 is the same whatever separator the grid text uses.
    EXPECT_DOUBLE_EQ(table.lastT2(0), 20.5);
}

TEST_F(SystemTableTest, GeneralFormatDropsTrailingZeros)
{
    struct Case {
        int raw;
        const char* text;
    };
    // The raw value is read as unsigned, so 65535 gives 655,35 and not a negative number. 5 gives
    // 0,05. Trailing zeros are removed: 1230 gives 12,3 and 1200 gives 12.
    for (const Case& c : {Case{1234, "12,34"}, Case{1230, "12,3"}, Case{1200, "12"}, Case{0, "0"},
                          Case{65535, "655,35"}, Case{5, "0,05"}}) {
        QByteArray data = measurement(1);
        // Writes the raw moisture high byte first, into the same two bytes the helper sets. Row 2
        // is channel 1.
        data[12] = char(c.raw >> 8);
        data[13] = char(c.raw & 0xFF);
        receive(data);
        EXPECT_EQ(grid.text(2, 2), QString::fromLatin1(c.text)) << c.raw;
    }
}

TEST_F(SystemTableTest, StampedRecordKeepsTheUnitTimeAndOutOfRangeStampsAreDropped)
{
    // A stamped record shows the unit's own time, hh:mm:ss built from bytes 62, 61 and 60, and is
    // archived under the stamp's date instead of the clock's.
    receive(stamped(4, 5, 6, 7, 8, 9, 25));
    EXPECT_EQ(grid.text(5, 1), QStringLiteral("07:06:05"));
    EXPECT_EQ(archived.last(), (Archived{4, 8, 9, 25}));

    struct Case {
        const char* name;
        int s, m, h, d, mo, y;
        bool accepted;
    };
    // The accepted ranges are: second and minute 0 to 59, hour 0 to 23, day up to 31, month up to
    // 12, year up to 100. A day and month of 0 still pass.
    const Case cases[] = {{"hour24", 0, 0, 24, 1, 1, 26, false},     {"minute60", 0, 60, 1, 1, 1, 26, false},
                          {"second60", 60, 0, 1, 1, 1, 26, false},   {"day32", 0, 0, 1, 32, 1, 26, false},
                          {"month13", 0, 0, 1, 1, 13, 26, false},    {"year101", 0, 0, 1, 1, 1, 101, false},
                          {"dayAndMonth0", 0, 0, 1, 0, 0, 26, true}, {"limits", 59, 59, 23, 31, 12, 100, true}};
    for (const Case& c : cases) {
        const QStringList before = row(5);
        const qsizetype archivedBefore = archived.size();
        const int acceptedBefore = accepted;
        QByteArray data = stamped(4, c.s, c.m, c.h, c.d, c.mo, c.y);
        // An accepted record would change the moisture cell. A rejected record must leave the row
        // exactly as it was, and must be neither archived nor counted.
        data[13] = char(0xD3);  // a different moisture, to see whether the row changed
        receive(data);
        EXPECT_EQ(archived.size() > archivedBefore, c.accepted) << c.name;
        EXPECT_EQ(accepted > acceptedBefore, c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(row(5), before) << c.name;
        }
    }
}

TEST_F(SystemTableTest, AlarmFlagsTheLastNamedWins)
{
    struct Case {
        int flags;
        const char* text;
        VclColor color;
    };
    // Flag bits in data byte 5: 0x08 shows minimum in green, 0x10 maximum in purple, 0x20 alarm
    // maximum in red. With 0x38 and 0x18, the highest set bit among these decides.
    const Case cases[] = {
        {0x08, "Минимум", color::Green},      {0x10, "Максимум", color::Purple},
        {0x20, "Авар. максимум", color::Red}, {0x38, "Авар. максимум", color::Red},
        {0x18, "Максимум", color::Purple},    {0x00, "-", color::Purple}};  // no flag leaves the colour as it was
    // The colour is preset to purple so the 0x00 case can show that, with no flag, the text
    // becomes "-" and the colour stays as it was.
    grid.setFontColor(1, 9, color::Purple);
    for (const Case& c : cases) {
        QByteArray data = measurement(0);
        data[5] = char(c.flags);
        receive(data);
        EXPECT_EQ(grid.text(1, 9), QString::fromUtf8(c.text)) << c.flags;
        EXPECT_EQ(grid.fontColor(1, 9), c.color) << c.flags;
    }
}

TEST_F(SystemTableTest, RepeatedNoSignalChangesTheRowOnce)
{
    // A no-signal status for a channel that has a measurement replaces every value cell with "-",
    // writes the sensor number in parentheses in red, and zeroes lastCs1.
    receive(measurement(1));
    receive(status(33, 2, 1));
    EXPECT_EQ(row(2), (QStringList{"Канал 2", "-", "-", "-", "-", "-", "-", "-", "-", "-", "Нет сигнала (33)"}));
    EXPECT_EQ(grid.fontColor(2, 10), color::Red);
    EXPECT_DOUBLE_EQ(table.lastCs1(1), 0.0);

    // The same status again: not even column 0 is rewritten.
    grid.setText(2, 0, QStringLiteral("marker"));
    const int fitsBefore = fits;
    receive(status(33, 2, 1));
    EXPECT_EQ(grid.text(2, 0), QStringLiteral("marker"));
    EXPECT_EQ(fits, fitsBefore);

    // A measurement in between makes the next one repaint the row.
    receive(measurement(1));
    receive(status(33, 2, 1));
    EXPECT_EQ(grid.text(2, 2), QStringLiteral("-"));
    EXPECT_EQ(grid.text(2, 0), QStringLiteral("Канал 2"));
}

TEST_F(SystemTableTest, OtherStatusesOnlyRenameAndZero)
{
    receive(measurement(3));
    const QStringList shown = row(4);
    // Types 3, 5 and 15 leave the value cells alone. They rewrite column 0 (cleared just before,
    // and restored to match shown), zero lastCs1 and lastT2, and emit rowsChanged.
    for (const int type : {3, 5, 15}) {
        receive(measurement(3));
        ASSERT_DOUBLE_EQ(table.lastCs1(3), 100.0);
        grid.setText(4, 0, QString());
        const int fitsBefore = fits;
        receive(status(9, type, 3));
        EXPECT_EQ(row(4), shown) << type;
        EXPECT_DOUBLE_EQ(table.lastCs1(3), 0.0);
        EXPECT_DOUBLE_EQ(table.lastT2(3), 0.0);
        EXPECT_GT(fits, fitsBefore);
    }
    // Four measurements were archived, one before the loop and one in each of three passes. The
    // three statuses added none.
    EXPECT_EQ(archived.size(), 4) << "status records are not archived";
}

TEST_F(SystemTableTest, NotConnectedAndMeasuringInProgress)
{
    // Channel 6 is row 7, labelled with the 1-based number. Not connected is drawn in italics in
    // the scroll-bar colour.
    receive(status(4, 4, 6));
    EXPECT_EQ(grid.text(7, 10), QStringLiteral("не подключен"));
    EXPECT_EQ(grid.fontStyle(7, 10), CellStyle::Italic);
    EXPECT_EQ(grid.fontColor(7, 10), color::ScrollBar);
    EXPECT_EQ(grid.text(7, 0), QStringLiteral("Канал 7"));

    // Measuring in progress only adds the sand-clock picture and sets the style back to normal,
    // keeping the earlier text.
    receive(status(4, 1, 6));
    EXPECT_EQ(grid.picture(7, 10), CellPicture::SandClock);
    EXPECT_EQ(grid.text(7, 10), QStringLiteral("не подключен")) << "the text stays";
    EXPECT_EQ(grid.fontStyle(7, 10), CellStyle::Normal);

    // A measurement shows the sensor address in place of any status.
    receive(measurement(6));
    EXPECT_EQ(grid.picture(7, 10), CellPicture::None);
    EXPECT_EQ(grid.text(7, 10), QStringLiteral("21"));
    EXPECT_EQ(grid.fontColor(7, 10), color::WindowText);
}

// The 66-byte record is dropped because hour 99 is out of range. The later status is still
// accepted (count 1) and shown, so its check does not read the stamp bytes left from that longer
// record.
TEST_F(SystemTableTest, StatusRecordIsCheckedAgainstItsOwnInsertedClock)
{
    // An earlier long record with an impossible hour where a stamp would stand.
    receive(stamped(0, 0, 0, 99, 1, 1, 26));
    receive(status(8, 4, 0));
    EXPECT_EQ(grid.text(1, 10), QStringLiteral("не подключен"));
    EXPECT_EQ(accepted, 1);
}

TEST_F(SystemTableTest, RecordOfAChannelBeyondEightIsIgnored)
{
    // Only channels 0 to 7 have rows (grid rows 1 to 8). Channel 8 measurements and channel 200
    // statuses are dropped without a signal.
    receive(measurement(8));
    receive(status(1, 4, 200));
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(archived.isEmpty());
}

TEST_F(SystemTableTest, StaleRowsAreClearedAfterTheTimeOut)
{
    // A time-out of 2 counts clearStaleRows calls. Channel 0 gets a record and then two calls with
    // nothing new, so it is cleared. Channel 1 gets a record between the calls, which restarts its
    // count, so it stays.
    table.setStaleRowTimeOut(2);
    receive(measurement(0));
    receive(measurement(1));
    table.clearStaleRows();
    receive(measurement(1));  // channel 2 keeps getting records
    table.clearStaleRows();
    // A cleared row loses even its channel label. Column 10 says no data in italics in the
    // scroll-bar colour, and the stored values drop to 0.
    EXPECT_EQ(row(1), (QStringList{"", "", "", "", "", "", "", "", "", "", "нет данных"}));
    EXPECT_EQ(grid.fontStyle(1, 10), CellStyle::Italic);
    EXPECT_EQ(grid.fontColor(1, 10), color::ScrollBar);
    EXPECT_DOUBLE_EQ(table.lastCs1(0), 0.0);
    EXPECT_EQ(grid.text(2, 2), QStringLiteral("12,34"));
    EXPECT_DOUBLE_EQ(table.lastCs1(1), 100.0);

    // A time-out of 0 clears nothing.
    table.setStaleRowTimeOut(0);
    for (int i = 0; i < 5; ++i)
        table.clearStaleRows();
    EXPECT_EQ(grid.text(2, 2), QStringLiteral("12,34"));
}

}  // namespace
