#pragma once

#include "editors/unit_information.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QTimer;

namespace kv7m {

class Clock;
class ProgressDisplay;
class ReplyWait;
class UnitSession;
struct Frame;

// One configuration block as the unit signs it, and where it lies in the settings file.
struct ReportBlock {
    QString name;
    std::uint8_t signatureCode = 0;
    // The request's data byte (channel index or table number); -1 for a request without data.
    int requestByte = -1;
};

// Every block of a unit, in the order the report asks for them; the whole settings last.
QList<ReportBlock> reportBlocks();

// The signature the unit would give for `block` if it held exactly `image` (a settings file's
// bytes; a file shorter than the unit's memory reads as 0xFF beyond its end).
std::uint16_t fileSignature(const ReportBlock& block, const QByteArray& image);

// How the unit answered one request of the report.
enum class UnitAnswer { Answered, ErrorReply, NoAnswer, NotAsked };

struct BlockComparison {
    ReportBlock block;
    UnitAnswer answer = UnitAnswer::NotAsked;
    // The unit's signature when it answered.
    std::optional<std::uint16_t> unit;
    // Nothing when there is no settings file.
    std::optional<std::uint16_t> file;
};

// What a service report says.
struct ServiceReportData {
    QDateTime madeAt;
    QString programVersion;
    QString portName;
    QString baudRate;
    int unitAddress = 0;
    UnitAnswer informationAnswer = UnitAnswer::NotAsked;
    // When the unit answered.
    std::optional<UnitInformation> information;
    QList<BlockComparison> blocks;
    QString settingsFilePath;
    // Nothing when the unit has no settings file or it could not be read.
    std::optional<QByteArray> settingsFile;
    // The whole file's size; more than `settingsFile` holds when it was too long to read whole.
    qint64 settingsFileSize = 0;
    QDateTime settingsFileModified;
};

// The report as text: UTF-8, CR LF line ends, the settings file as a hex dump of 16 bytes a line.
QByteArray serviceReportText(const ServiceReportData& data);

// Asks the unit for its information and every block's signature, one request at a time, always
// of the unit it began with, and puts them beside the settings file's. While it runs, and for one
// more reply time after a request went unanswered, these replies go to it alone: the windows
// neither show nor compare them. A request the unit refuses or leaves unanswered is noted and the
// next one asked; after a few unanswered in a row the rest is not asked. The report is made all
// the same, handed on once the reply that ended it has been handled.
class ServiceReportRun : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultReplyTimeOutMs = 2000;
    static constexpr int kMostMissesInARow = 3;

    ServiceReportRun(UnitSession& session, ProgressDisplay& progress, const Clock& clock, QObject* parent = nullptr);

    // False when the request could not go out (no address, port lent).
    bool start(const QString& programVersion);
    // From the first request until the replies are given back.
    bool isRunning() const { return m_running; }
    void setReplyTimeOutMs(int ms) { m_replyTimeOutMs = ms; }

signals:
    void runningChanged(bool running);
    void finished(const kv7m::ServiceReportData& data);

private:
    bool ask();
    void answered(const Frame& frame);
    void missed();
    void next();
    void finish();
    // Gives the replies back to their handlers; the next report may start.
    void release();
    void record(UnitAnswer answer, std::optional<std::uint16_t> signature);

    UnitSession& m_session;
    ProgressDisplay& m_progress;
    const Clock& m_clock;
    ReplyWait* m_wait;
    QTimer* m_releaseTimer;
    QList<ReportBlock> m_blocks;
    ServiceReportData m_data;
    // -1: the unit information; then the index into m_blocks.
    int m_step = -1;
    int m_missesInARow = 0;
    // Error replies seen while waiting for a block that might be an earlier request's.
    int m_errorsSeen = 0;
    bool m_running = false;
    int m_replyTimeOutMs = kDefaultReplyTimeOutMs;
};

namespace report_text {
inline const QString Caption = QStringLiteral("Сервисный отчёт");
inline const QString Filter = QStringLiteral("Сервисный отчёт (*.txt)");
inline const QString Saved = QStringLiteral("Сервисный отчёт сохранён в файл ");
inline const QString ExchangeRunning =
    QStringLiteral("Идёт обмен с ТВМ (настройки, таблица или поиск датчиков). Составьте отчёт после его окончания.");
inline const QString QueryModeOn = QStringLiteral(
    "Включён режим запроса информации. Переключитесь на «БО активен» (меню «Система») и составьте отчёт снова.");
inline const QString BootloaderMode =
    QStringLiteral("ТВМ в режиме загрузчика программ. Выйдите из загрузчика (меню «Команды») и составьте отчёт снова.");
}  // namespace report_text

}  // namespace kv7m
