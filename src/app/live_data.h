#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace kv7m {

class ChannelView;
class Clock;
class MeasurementArchive;
class MeasurementPages;
class QueryMode;
class SystemTable;
class UnitSession;

// Live measurements: reply 52 into the system table, the channel page and the day's archive
// files, the polling of query mode, and the two timers that keep the tables current.
class LiveData : public QObject {
    Q_OBJECT
public:
    LiveData(UnitSession& session, MeasurementPages& pages, const Clock& clock, QObject* parent = nullptr);
    ~LiveData() override;

    SystemTable& systemTable() { return *m_systemTable; }
    QueryMode& queryMode() { return *m_queryMode; }

    // The archive folder.
    QString dataPath() const { return m_dataPath; }
    void setDataPath(const QString& path);

    // Starts the stale-row clearing and the day check.
    void start();

private:
    void archiveRecord(int channel, int day, int month, int yearByte);

    MeasurementPages& m_pages;
    QString m_dataPath;
    std::unique_ptr<MeasurementArchive> m_archive;
    SystemTable* m_systemTable;
    std::unique_ptr<ChannelView> m_channelView;
    QueryMode* m_queryMode;
    QTimer* m_clearTimer;
    QTimer* m_newDayTimer;
};

}  // namespace kv7m
