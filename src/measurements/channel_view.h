#pragma once

#include <QString>

namespace kv7m {

class CellGrid;
class Clock;

// The channel tab: today's rows of the selected channel, from the archive and as they arrive.
class ChannelView {
public:
    ChannelView(CellGrid& channelGrid, const CellGrid& systemGrid, const Clock& clock);

    // The archive folder.
    void setDataPath(const QString& path) { m_dataPath = path; }
    // Shows channel index 0..7: empties the grid and fills it from today's archive file.
    void resetView(int channelIndex);
    // A measurement row of the system table was written: append it when it belongs here.
    void appendRow(int channelIndex, int recordDay);
    // Every second: a new day of the PC rebuilds the view.
    void checkNewDay();

    int trackedDay() const { return m_trackedDay; }

private:
    void loadArchive(int channelIndex);

    CellGrid& m_grid;
    const CellGrid& m_systemGrid;
    const Clock& m_clock;
    QString m_dataPath;
    int m_channel = 0;
    int m_trackedDay = 0;
};

}  // namespace kv7m
