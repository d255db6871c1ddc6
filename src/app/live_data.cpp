/*
 * Wires the live measurement path. Measurement replies from the session dispatcher go to the
 * SystemTable. Its measurementShown signal feeds both the ChannelView and an archive append, and
 * its recordAccepted signal drives QueryMode. Two one-second timers, started only by start(),
 * clear stale table rows and let the channel view notice a new day. setDataPath keeps the archive
 * folder and the channel view's folder the same, and archiveRecord writes to whatever m_dataPath
 * holds at that moment.
 */
#include "app/live_data.h"

#include "link/frame.h"
#include "link/frame_sender.h"
#include "measurements/cell_grid.h"
#include "measurements/channel_view.h"
#include "measurements/measurement_archive.h"
#include "measurements/measurement_pages.h"
#include "measurements/system_table.h"
#include "protocol/command.h"
#include "protocol/query_mode.h"
#include "protocol/reply_dispatcher.h"
#include "session/unit_session.h"

#include <QStringList>
#include <QTimer>

namespace kv7m {

namespace {

// The timers repeat with a one-second period and are not started here; the object name lets
// findChild locate them.
QTimer* makeTimer(const char* name, QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(1000);
    return timer;
}

}  // namespace

LiveData::LiveData(UnitSession& session, MeasurementPages& pages, const Clock& clock, QObject* parent)
    : QObject(parent),
      m_pages(pages),
      m_archive(std::make_unique<MeasurementArchive>(session.prompter())),
      m_systemTable(new SystemTable(pages.systemGrid(), clock, session.decimalSeparator(), this)),
      m_channelView(std::make_unique<ChannelView>(pages.channelGrid(), pages.systemGrid(), clock)),
      m_queryMode(new QueryMode(session.sender(), pages.systemGrid(), this)),
      m_clearTimer(makeTimer("MainTableClearTimer", this)),
      m_newDayTimer(makeTimer("TimerNewDayCheck", this))
{
    // Only replies carrying the Measurement command reach the system table this way.
    session.dispatcher().setHandler(command::Measurement, this,
                                    [this](const Frame& frame) { m_systemTable->handleMeasurement(frame); });
    connect(m_systemTable, &SystemTable::rowsChanged, &pages, &MeasurementPages::fitSystemTableFont);
    // Each shown measurement goes to the channel page first, then to the archive.
    connect(m_systemTable, &SystemTable::measurementShown, this, [this](int channel, int day, int month, int year) {
        m_channelView->appendRow(channel, day);
        archiveRecord(channel, day, month, year);
    });
    connect(m_systemTable, &SystemTable::recordAccepted, m_queryMode, &QueryMode::recordAccepted);
    connect(m_clearTimer, &QTimer::timeout, m_systemTable, &SystemTable::clearStaleRows);
    connect(m_newDayTimer, &QTimer::timeout, this, [this] { m_channelView->checkNewDay(); });
    // Choosing another channel page resets the channel view to that index.
    connect(&pages, &MeasurementPages::channelSelected, this, [this](int index) { m_channelView->resetView(index); });
}

LiveData::~LiveData() = default;

void LiveData::setDataPath(const QString& path)
{
    m_dataPath = path;
    m_channelView->setDataPath(path);
}

void LiveData::start()
{
    // The view is set to the channel selected now, since the channelSelected connection handles
    // only later changes.
    m_channelView->resetView(m_pages.selectedChannel());
    m_clearTimer->start();
    m_newDayTimer->start();
}

void LiveData::archiveRecord(int channel, int day, int month, int yearByte)
{
    CellGrid& grid = m_pages.systemGrid();
    // The grid row is one past the channel number: for example, channel 3 reads row 4.
    const int row = channel + 1;
    QStringList cells;
    // Cells are collected in column order, one per grid column, to match the headings passed with
    // them.
    for (int column = 0; column < grid.columnCount(); ++column) {
        // Empty cells go to the archive as "-", and so they read in the table too; set before
        // the archive may show a message, so that nothing is written back over a newer row.
        if (grid.text(row, column).isEmpty())
            grid.setText(row, column, QStringLiteral("-"));
        cells.append(grid.text(row, column));
    }
    // The year is passed on as the byte received, without conversion.
    m_archive->appendRecord(m_dataPath, channel, day, month, yearByte, measurementHeadings(), cells);
}

}  // namespace kv7m
