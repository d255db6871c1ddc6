#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace kv7m {

class CellGrid;
class Clock;
struct Frame;

// The column headings of the measurement tables and of the archive's heading line.
const QStringList& measurementHeadings();

// Reply 52 into the system table: one row per channel, the grid's cells the only store of the
// shown values, the last CS1 and T2 of every channel kept for the calibration assistants.
class SystemTable : public QObject {
    Q_OBJECT
public:
    static constexpr int kChannelCount = 8;
    // Data bytes of a measurement record: without the unit's time stamp, and with it.
    static constexpr int kUnstampedRecordBytes = 60;
    static constexpr int kRecordBytes = 66;

    SystemTable(CellGrid& grid, const Clock& clock, QChar decimalSeparator, QObject* parent = nullptr);

    // Handles one reply 52.
    void handleMeasurement(const Frame& frame);

    // Seconds after which a channel without a record loses its row (0 or less: never); every
    // channel's countdown starts again.
    void setStaleRowTimeOut(int seconds);
    int staleRowTimeOut() const { return m_staleRowTimeOut; }
    // One tick of the stale-row clearing (every second).
    void clearStaleRows();

    // CS1 and T2 of a channel's last measurement record; 0 after a status record or none.
    double lastCs1(int channel) const { return m_lastCs1.at(std::size_t(channel)); }
    double lastT2(int channel) const { return m_lastT2.at(std::size_t(channel)); }

signals:
    // A row's texts changed: the table's font may need to shrink.
    void rowsChanged();
    // A measurement row was shown (channel index, record day, month, year - 2000): the channel
    // view and the archive take it.
    void measurementShown(int channel, int day, int month, int yearByte);
    // A record was accepted: query mode schedules its next request.
    void recordAccepted();

private:
    using RecordData = std::array<std::uint8_t, kRecordBytes + 9>;
    void showMeasurementRow(int channel, const RecordData& data);
    void showChannelStatus(int channel, int type, const RecordData& data);

    CellGrid& m_grid;
    const Clock& m_clock;
    QChar m_separator;
    int m_staleRowTimeOut = 60;
    std::array<int, kChannelCount> m_staleCountdown{};
    std::array<double, kChannelCount> m_lastCs1{};
    std::array<double, kChannelCount> m_lastT2{};
};

namespace measurement_text {
inline const QString Channel = QStringLiteral("Канал ");
inline const QString Minimum = QStringLiteral("Минимум");
inline const QString Maximum = QStringLiteral("Максимум");
inline const QString AlarmMaximum = QStringLiteral("Авар. максимум");
inline const QString NoSignal = QStringLiteral("Нет сигнала (");
inline const QString NotConnected = QStringLiteral("не подключен");
inline const QString NoData = QStringLiteral("нет данных");
}  // namespace measurement_text

}  // namespace kv7m
