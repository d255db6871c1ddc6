/*
 * Turns measurement frames into rows of the system table: one row per channel under the heading
 * row. handleMeasurement copies the frame's bytes into a zero-padded buffer and checks the
 * channel, record type and time stamp, stamping short records with the PC's clock. It then sends
 * type 0 to showMeasurementRow and other types to showChannelStatus, and emits recordAccepted.
 * Each record restarts its channel's countdown; each clearStaleRows call counts every channel down
 * and blanks rows that run out. The last CS1 and T2 per channel are reset to 0 whenever a row
 * stops showing a measurement.
 */
#include "measurements/system_table.h"

#include "common/clock.h"
#include "link/frame.h"
#include "measurements/cell_grid.h"
#include "measurements/number_format.h"

namespace kv7m {

namespace {

using RecordData = std::array<std::uint8_t, SystemTable::kRecordBytes + 9>;

// Shortest record handled: byte 0 is the sensor address, the low nibble of byte 1 the type, and
// byte 2 the channel index.
constexpr int kStatusRecordBytes = 3;

// Big-endian word; for example, bytes 0x01 0x2C give 300.
int unsignedWord(const RecordData& data, int k)
{
    return data[std::size_t(k)] << 8 | data[std::size_t(k + 1)];
}
int signedWord(const RecordData& data, int k)
{
    return std::int16_t(unsignedWord(data, k));
}

// The six bytes from `first` are second, minute, hour, day, month and year-2000. Only upper bounds
// are checked, so zeros pass.
bool clockInRange(const RecordData& data, int first)
{
    const auto at = [&](int i) { return data[std::size_t(first + i)]; };
    return at(0) <= 59 && at(1) <= 59 && at(2) <= 23 && at(3) <= 31 && at(4) <= 12 && at(5) <= 100;
}

void putClock(RecordData& data, int first, const QDateTime& now)
{
    data[std::size_t(first)] = std::uint8_t(now.time().second());
    data[std::size_t(first + 1)] = std::uint8_t(now.time().minute());
    data[std::size_t(first + 2)] = std::uint8_t(now.time().hour());
    data[std::size_t(first + 3)] = std::uint8_t(now.date().day());
    data[std::size_t(first + 4)] = std::uint8_t(now.date().month());
    data[std::size_t(first + 5)] = std::uint8_t(now.date().year() - 2000);
}

}  // namespace

const QStringList& measurementHeadings()
{
    static const QStringList headings = {
        QStringLiteral("Имя канала"),       QStringLiteral("Время"),        QStringLiteral("Влажность, %"),
        QStringLiteral("Плотность, кг/м3"), QStringLiteral("Т1, град С"),   QStringLiteral("Т2, град С"),
        QStringLiteral("Период"),           QStringLiteral("CS1"),          QStringLiteral("CS2"),
        QStringLiteral("Сигнализация"),     QStringLiteral("Адрес датчика")};
    return headings;
}

SystemTable::SystemTable(CellGrid& grid, const Clock& clock, QChar decimalSeparator, QObject* parent)
    : QObject(parent), m_grid(grid), m_clock(clock), m_separator(decimalSeparator)
{
    m_staleCountdown.fill(m_staleRowTimeOut);
}

void SystemTable::setStaleRowTimeOut(int seconds)
{
    m_staleRowTimeOut = seconds;
    m_staleCountdown.fill(seconds);
}

void SystemTable::handleMeasurement(const Frame& frame)
{
    const int dataBytes = frame.dataSize();
    if (dataBytes < kStatusRecordBytes)
        return;
    // The record's own bytes, zero past its end.
    RecordData data{};
    // A frame longer than kRecordBytes is cut to that length; a shorter one leaves the remaining
    // bytes zero.
    for (int k = 0; k < std::min(dataBytes, kRecordBytes); ++k)
        data[std::size_t(k)] = frame.byte(k);

    const int channel = data[2];
    // Only channels 1..8 have a row.
    if (channel >= kChannelCount)
        return;
    // The countdown restarts before the type and stamp checks, so even a record dropped below
    // keeps its row from being cleared as stale.
    m_staleCountdown[std::size_t(channel)] = m_staleRowTimeOut;
    const int type = data[1] & 0x0F;
    // A measurement needs all its bytes and a whole time stamp, the unit's or the PC's: a shorter
    // record would show zeros as values and file its line under a date that never was.
    if (type == 0 && dataBytes != kUnstampedRecordBytes && dataBytes < kRecordBytes)
        return;

    // Records without a time stamp get the PC's clock in the place the stamp would have taken.
    int stamp = kUnstampedRecordBytes;
    if (dataBytes == kUnstampedRecordBytes) {
        putClock(data, kUnstampedRecordBytes, m_clock.now());
    } else if (dataBytes == kStatusRecordBytes) {
        putClock(data, kStatusRecordBytes, m_clock.now());
        stamp = kStatusRecordBytes;
    }
    // A record with an out-of-range stamp is dropped without recordAccepted.
    if (!clockInRange(data, stamp))
        return;

    if (type == 0)
        showMeasurementRow(channel, data);
    else
        showChannelStatus(channel, type, data);
    emit recordAccepted();
}

void SystemTable::showMeasurementRow(int channel, const RecordData& data)
{
    const int row = channel + 1;
    // Bytes 60..65 are read in putClock's order: hour 62, minute 61, second 60 here, while day 63,
    // month 64 and year 65 go out with measurementShown.
    m_grid.setText(
        row, 1, twoDigits(data[62]) + QLatin1Char(':') + twoDigits(data[61]) + QLatin1Char(':') + twoDigits(data[60]));
    m_grid.setText(row, 0, measurement_text::Channel + QString::number(row));
    // The sensor address replaces any status shown in its cell.
    m_grid.setText(row, 10, QString::number(data[0]));
    m_grid.setPicture(row, 10, CellPicture::None);
    m_grid.setFontStyle(row, 10, CellStyle::Normal);
    m_grid.setFontColor(row, 10, color::WindowText);
    // Raw words are scaled to display units; for example, 1234 at byte 12 shows as moisture 12.34.
    m_grid.setText(row, 2, formatGeneral(unsignedWord(data, 12) * 0.01, 6, m_separator));
    m_grid.setText(row, 3, formatGeneral(unsignedWord(data, 22) * 0.1, 6, m_separator));
    m_grid.setText(row, 4, formatGeneral(signedWord(data, 42) * 0.1, 5, m_separator));
    const QString t2 = formatGeneral(signedWord(data, 40) * 0.1, 5, m_separator);
    m_grid.setText(row, 5, t2);
    // T2 is kept as the rounded text shown, parsed back; for example, "23,5" gives 23.5, and text
    // that cannot be parsed gives 0.
    m_lastT2[std::size_t(channel)] = parseLocaleNumber(t2, m_separator).value_or(0.0);
    m_grid.setText(row, 6, QString::number(unsignedWord(data, 44)));
    m_grid.setText(row, 7, formatGeneral(unsignedWord(data, 50) * 0.1, 5, m_separator));
    // CS1, unlike T2, is kept unrounded.
    m_lastCs1[std::size_t(channel)] = unsignedWord(data, 50) * 0.1;
    m_grid.setText(row, 8, formatGeneral(unsignedWord(data, 52) * 0.1, 5, m_separator));

    m_grid.setText(row, 9, QStringLiteral("-"));
    const std::uint8_t alarms = data[5];
    // The bits are tested in this order and each later one overwrites the cell, so with all three
    // set the cell shows AlarmMaximum in red.
    if (alarms & 0x08) {
        m_grid.setText(row, 9, measurement_text::Minimum);
        m_grid.setFontColor(row, 9, color::Green);
    }
    if (alarms & 0x10) {
        m_grid.setText(row, 9, measurement_text::Maximum);
        m_grid.setFontColor(row, 9, color::Purple);
    }
    if (alarms & 0x20) {
        m_grid.setText(row, 9, measurement_text::AlarmMaximum);
        m_grid.setFontColor(row, 9, color::Red);
    }
    emit rowsChanged();
    emit measurementShown(channel, data[63], data[64], data[65]);
}

void SystemTable::showChannelStatus(int channel, int type, const RecordData& data)
{
    const int row = channel + 1;
    // Type 1 only sets the hourglass picture and leaves the row's texts. Any type other than 1, 2
    // and 4 only renames the row and zeros the kept values.
    m_grid.setFontStyle(row, 10, CellStyle::Normal);
    if (type == 1) {
        m_grid.setPicture(row, 10, CellPicture::SandClock);
    } else if (type == 2) {
        const QString text = measurement_text::NoSignal + QString::number(data[0]) + QLatin1Char(')');
        // A repeated status leaves the row as it is.
        if (m_grid.text(row, 10) == text)
            return;
        m_grid.setText(row, 10, text);
        m_grid.setFontStyle(row, 10, CellStyle::Normal);
        m_grid.setFontColor(row, 10, color::Red);
        for (int column = 1; column <= 9; ++column)
            m_grid.setText(row, column, QStringLiteral("-"));
    } else if (type == 4) {
        if (m_grid.text(row, 10) == measurement_text::NotConnected)
            return;
        m_grid.setText(row, 10, measurement_text::NotConnected);
        m_grid.setFontColor(row, 10, color::ScrollBar);
        m_grid.setFontStyle(row, 10, CellStyle::Italic);
    }
    m_grid.setText(row, 0, measurement_text::Channel + QString::number(row));
    m_lastCs1[std::size_t(channel)] = 0;
    m_lastT2[std::size_t(channel)] = 0;
    emit rowsChanged();
}

void SystemTable::clearStaleRows()
{
    // A time-out of 0 or less means rows are never cleared.
    if (m_staleRowTimeOut <= 0)
        return;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        int& countdown = m_staleCountdown[std::size_t(channel)];
        // With a time-out of 3 and no records, the row is cleared on the third call and its
        // countdown goes back to 3.
        if (--countdown > 0)
            continue;
        countdown = m_staleRowTimeOut;
        m_lastCs1[std::size_t(channel)] = 0;
        m_lastT2[std::size_t(channel)] = 0;
        const int row = channel + 1;
        for (int column = 0; column < m_grid.columnCount(); ++column) {
            m_grid.setText(row, column, QString());
            m_grid.setPicture(row, column, CellPicture::None);
        }
        // After all cells are emptied, only the address column shows the no-data text, in grey
        // italics.
        m_grid.setText(row, 10, measurement_text::NoData);
        m_grid.setFontStyle(row, 10, CellStyle::Italic);
        m_grid.setFontColor(row, 10, color::ScrollBar);
    }
}

}  // namespace kv7m
