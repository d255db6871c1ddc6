/*
 * Keeps the channel tab's grid in step with today's archive file and with the live system table.
 * resetView cuts the grid to the heading and one blank row, then refills it from today's day file.
 * appendRow copies a freshly written system-table row onto the end. checkNewDay rebuilds the view
 * when the PC's day changes. m_trackedDay starts at 0, so appendRow accepts nothing until
 * checkNewDay has recorded the current day.
 */
#include "measurements/channel_view.h"

#include "common/clock.h"
#include "measurements/cell_grid.h"
#include "measurements/measurement_archive.h"

namespace kv7m {

ChannelView::ChannelView(CellGrid& channelGrid, const CellGrid& systemGrid, const Clock& clock)
    : m_grid(channelGrid), m_systemGrid(systemGrid), m_clock(clock)
{
}

void ChannelView::resetView(int channelIndex)
{
    m_channel = channelIndex;
    m_grid.setRowCount(2);
    for (int column = 0; column < m_grid.columnCount(); ++column)
        m_grid.setText(1, column, QString());
    loadArchive(channelIndex);
}

void ChannelView::loadArchive(int channelIndex)
{
    const QDate today = m_clock.now().date();
    // Archive channel numbers start at 1 and the year is given as an offset from 2000; for
    // example, index 0 in 2024 gives channel 1 and year byte 24.
    const QString path = archiveFilePath(m_dataPath, channelIndex + 1, today.year() - 2000, today.month(), today.day());
    const std::optional<QList<QStringList>> rows = MeasurementArchive::readArchiveFile(path);
    if (!rows || rows->isEmpty())
        return;
    // The heading row stays; one row per stored record follows it.
    m_grid.setRowCount(1 + int(rows->size()));
    for (int r = 0; r < rows->size(); ++r) {
        const QStringList& cells = rows->at(r);
        for (int column = 0; column < m_grid.columnCount(); ++column)
            m_grid.setText(1 + r, column, column < cells.size() ? cells[column] : QString());
    }
}

void ChannelView::appendRow(int channelIndex, int recordDay)
{
    if (recordDay != m_trackedDay || channelIndex != m_channel)
        return;
    // An empty time cell in row 1 marks the blank row left by resetView; it is filled in place, so
    // no empty row stays under the heading.
    if (!m_grid.text(1, 1).isEmpty())
        m_grid.setRowCount(m_grid.rowCount() + 1);
    const int row = m_grid.rowCount() - 1;
    for (int column = 0; column < m_grid.columnCount(); ++column)
        m_grid.setText(row, column, m_systemGrid.text(channelIndex + 1, column));
}

void ChannelView::checkNewDay()
{
    const int day = m_clock.now().date().day();
    if (day == m_trackedDay)
        return;
    m_trackedDay = day;
    resetView(m_channel);
}

}  // namespace kv7m
