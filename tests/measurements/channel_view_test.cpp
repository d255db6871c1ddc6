/*
 * Tests how ChannelView fills the channel grid from the measurement archive and from rows of the
 * system grid. Each test archives records through MeasurementArchive into a temporary folder,
 * points the view at that folder, and then checks the rows in channelGrid. The view reads the date
 * from a FixedClock, so a test can move to a new day by setting clock.time. Row 0 of the grid
 * holds the headings, and the records start at row 1.
 */
#include "measurements/channel_view.h"

#include "measurements/measurement_archive.h"
#include "measurements/memory_grid.h"
#include "measurements/system_table.h"
#include "support/fixed_clock.h"
#include "support/scripted_prompter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

namespace {

class ChannelViewTest : public ::testing::Test {
protected:
    // Builds the eleven cells of one record for a zero-based channel index. The label uses channel
    // + 1, so index 2 gives "Канал 3". The same list is both archived and compared with grid rows.
    QStringList cells(int channel, const QString& time)
    {
        return {QStringLiteral("Канал %1").arg(channel + 1),
                time,
                "12,34",
                "850",
                "-10",
                "20,5",
                "3000",
                "100",
                "112,3",
                "-",
                "21"};
    }

    // Archives a record of today (5 March 2026) for a channel.
    void archive(int channel, const QString& time, int day = 5)
    {
        // A copy is needed because appendRecord takes a non-const list and turns empty cells into
        // "-". None of these cells are empty, so the copy stays equal to cells().
        QStringList line = cells(channel, time);
        ASSERT_TRUE(archiver.appendRecord(dir.path(), channel, day, 3, 26, measurementHeadings(), line));
    }

    QStringList gridRow(int row) const
    {
        QStringList texts;
        for (int c = 0; c < 11; ++c)
            texts << channelGrid.text(row, c);
        return texts;
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    MeasurementArchive archiver{prompter};
    FixedClock clock;
    MemoryGrid channelGrid{2, 11};
    MemoryGrid systemGrid{9, 11};
    // Declared after the grids and the clock so that, by member order, they already exist when the
    // view takes them.
    ChannelView view = ChannelView(channelGrid, systemGrid, clock);
};

TEST_F(ChannelViewTest, RebuildsFromTodaysArchiveOfTheChannel)
{
    archive(2, "10:00:00");
    archive(2, "10:00:01");
    archive(2, "10:00:02");
    archive(1, "10:00:03");
    archive(2, "09:00:00", 4);  // yesterday
    view.setDataPath(dir.path());
    view.resetView(2);
    // The heading row plus the three records of channel 2 dated the 5th. Channel 1's record and
    // the day-4 record go to other files and are not read.
    ASSERT_EQ(channelGrid.rowCount(), 4);
    EXPECT_EQ(gridRow(1), cells(2, "10:00:00"));
    EXPECT_EQ(gridRow(3), cells(2, "10:00:02"));

    // A channel without a file today: the heading row and one empty row.
    view.resetView(5);
    // Index 5 means "Канал 6", which has no file, so the grid is rebuilt as the heading row plus
    // one blank row.
    EXPECT_EQ(channelGrid.rowCount(), 2);
    EXPECT_EQ(gridRow(1), QStringList(11, QString()));
}

TEST_F(ChannelViewTest, AppendsOnlyTheSelectedChannelOfTheTrackedDay)
{
    view.setDataPath(dir.path());
    view.checkNewDay();
    ASSERT_EQ(view.trackedDay(), 5);
    for (int c = 0; c < 11; ++c) {
        systemGrid.setText(1, c, cells(0, "11:00:00")[c]);
        systemGrid.setText(2, c, cells(1, "11:00:00")[c]);
    }
    // Only the tracked day's records of the selected channel are shown.
    view.appendRow(0, 5);  // fills the empty row 1
    EXPECT_EQ(channelGrid.rowCount(), 2);
    view.appendRow(0, 5);  // adds a row
    view.appendRow(1, 5);  // another channel: archived, not shown
    view.appendRow(0, 4);  // yesterday's stamp: not shown
    // Only the day of the month is compared, whatever the record's month.
    view.appendRow(0, 5);
    // Row count traced: it starts at 2, the first append fills the blank row so it stays 2, the
    // second makes 3, the channel-1 and day-4 calls leave it at 3, and the last append makes 4.
    EXPECT_EQ(channelGrid.rowCount(), 4);
    EXPECT_EQ(gridRow(3), cells(0, "11:00:00"));
}

TEST_F(ChannelViewTest, NewDayRebuildsWithinATick)
{
    view.setDataPath(dir.path());
    archive(0, "23:59:59");
    view.checkNewDay();
    EXPECT_EQ(channelGrid.rowCount(), 2);
    EXPECT_EQ(gridRow(1), cells(0, "23:59:59"));
    view.checkNewDay();  // same day: nothing changes
    EXPECT_EQ(channelGrid.rowCount(), 2);

    // Move the clock one second past midnight so that checkNewDay sees day 6.
    clock.time = QDateTime(QDate(2026, 3, 6), QTime(0, 0, 1));
    view.checkNewDay();
    EXPECT_EQ(view.trackedDay(), 6);
    EXPECT_EQ(channelGrid.rowCount(), 2);
    EXPECT_EQ(gridRow(1), QStringList(11, QString())) << "the new day's file does not exist yet";
}

}  // namespace
