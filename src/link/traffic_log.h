#pragma once

#include "link/frame_codec.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

#include <cstdint>
#include <deque>
#include <optional>

class QTimer;

namespace kv7m {

class Clock;

enum class TrafficDirection : std::uint8_t { Sent, Received };

// A command code and its name for people, as the traffic log shows it.
struct CommandName {
    std::uint8_t code = 0;
    QString name;
};

// One frame on the line, in either direction. Only the wire text is kept; the rest is decoded
// from it once, on the way in.
struct TrafficEntry {
    qint64 msecsSinceEpoch = 0;
    TrafficDirection direction = TrafficDirection::Received;
    FrameCheck check = FrameCheck::Failed;
    std::uint8_t address = 0;
    std::uint8_t code = 0;
    // ':' through the last character before CR LF.
    QByteArray wire;
};

// The two-way traffic log: every frame sent and received, with its time to the millisecond,
// the newest `capacity` kept. Frames reach the view in batches, so a unit sending as fast as the
// line allows costs one row insertion per batch, not one per frame.
class TrafficLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, DirectionColumn, AddressColumn, CommandColumn, DataColumn, FrameColumn, ColumnCount };
    // The entry's base command code (errors fold onto the command they answer), or -1 for a
    // frame that failed its check.
    static constexpr int CommandRole = Qt::UserRole + 1;
    static constexpr int kDefaultCapacity = 50000;
    // The frame filter's value for frames that failed their check.
    static constexpr int kDamagedFrames = -1;

    TrafficLogModel(QList<CommandName> catalogue, const Clock& clock, QObject* parent = nullptr,
                    int capacity = kDefaultCapacity);

    // `wireText` is the frame from ':' through CR LF.
    void addSent(const QByteArray& wireText);
    void addReceived(const QByteArray& wireText);

    // While paused nothing is taken in, so what is being read is not pushed out; what passes
    // meanwhile is counted.
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused);
    void clear();
    // Puts what is waiting for the next batch into the rows now.
    void flush();

    int capacity() const { return m_capacity; }
    // Frames pushed out at the oldest end since the last clear.
    qint64 droppedCount() const { return m_dropped; }
    // Frames that passed while paused, since the last clear.
    qint64 skippedCount() const { return m_skipped; }
    const TrafficEntry& entry(int row) const { return m_entries[std::size_t(row)]; }
    const QList<CommandName>& catalogue() const { return m_catalogue; }
    const Clock& clock() const { return m_clock; }

    // The texts of one entry, column by column, as shown and saved.
    QString text(const TrafficEntry& entry, int column) const;
    QString commandText(const TrafficEntry& entry) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void countChanged();

private:
    static constexpr int kBatchIntervalMs = 50;

    void add(TrafficDirection direction, const QByteArray& wireText);
    std::optional<QString> nameOf(std::uint8_t code) const;

    QList<CommandName> m_catalogue;
    const Clock& m_clock;
    const int m_capacity;
    std::deque<TrafficEntry> m_entries;
    std::deque<TrafficEntry> m_pending;
    QTimer* m_batchTimer;
    qint64 m_dropped = 0;
    qint64 m_skipped = 0;
    bool m_paused = false;
};

// The rows of one command (requests, replies and error replies alike), of frames that failed
// their check, or all of them.
class TrafficFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // nullopt shows every frame.
    void setCommand(std::optional<int> command);
    std::optional<int> command() const { return m_command; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    std::optional<int> m_command;
};

// A frame's characters without their CR LF, as one line of text: a damaged frame's control
// characters show as their Unicode pictures instead of breaking the line.
QString frameLineText(const QByteArray& frameText);

// The text file of the rows `model` shows: a title line with `savedAt`, the column headings,
// then one line per row, cells separated by TAB, lines ended by CR LF, UTF-8.
QByteArray trafficLogFileText(const QAbstractItemModel& model, const QDateTime& savedAt);

}  // namespace kv7m
