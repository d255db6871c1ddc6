/*
 * Tests QueryMode, which polls the eight channels of one unit. Entering query mode sends a
 * measurement request, code 0x34 (52 in decimal), for the current channel at once and starts a
 * one-second tick timer. Each tick without a reply counts up. When the count passes replyTimeOut,
 * the channel's grid row is marked as not answering and the next channel is requested. An accepted
 * record instead advances the channel, resets the count and starts a send timer that requests the
 * next channel when it fires once. Active mode stops both paths, and an address that is no number
 * keeps the mode from starting.
 */
#include "protocol/query_mode.h"

#include "link/com_port_link.h"
#include "link/frame_sender.h"
#include "measurements/memory_grid.h"
#include "support/find.h"
#include "support/memory_serial_port.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

namespace {

class QueryModeTest : public ::testing::Test {
protected:
    QueryModeTest()
    {
        port.open(QStringLiteral("COM1"), QStringLiteral("19200"));
        sender.setUnitAddressText(QStringLiteral("1"));
    }

    void SetUp() override
    {
        // Timers are found by object name, so a renamed timer fails every test here through the
        // check below.
        queryTimer = child<QTimer>(&mode, "QerryTimer");
        requestTimer = child<QTimer>(&mode, "TimerSendCMD52");
        ASSERT_FALSE(HasFailure()) << "a timer is missing";
    }

    // Channel indices of the measurement requests written so far.
    QList<int> requests() const
    {
        QList<int> channels;
        for (const QByteArray& frame : port.writes) {
            // Characters 5 and 6 hold the channel index in hex, after ':', the address 01 and the
            // code 34.
            EXPECT_TRUE(frame.startsWith(":0134")) << frame.constData();
            channels.append(frame.mid(5, 2).toInt(nullptr, 16));
        }
        return channels;
    }

    // Polling moves on to `channel` without a reply from any of the channels before it.
    void skipTo(int channel)
    {
        // With a limit of 0 every tick gives up on the current channel, so this walks forward one
        // channel per tick, marking each skipped row, then restores the limit.
        const int limit = mode.replyTimeOut();
        mode.setReplyTimeOut(0);
        while (mode.polledChannel() != channel)
            mode.queryTick();
        mode.setReplyTimeOut(limit);
    }

    TempSettings store;
    MemorySerialPort port;
    ScriptedPrompter prompter;
    ComPortLink link{port, *store.settings, prompter};
    FrameSender sender{link, prompter};
    // Rows 1 to 8 stand for channel indices 0 to 7; column 9 gets the no-answer text, columns 1 to
    // 8 get dashes, and column 0 is left alone.
    MemoryGrid grid{9, 11};
    QueryMode mode{sender, grid};
    QTimer* queryTimer = nullptr;
    QTimer* requestTimer = nullptr;
};

TEST_F(QueryModeTest, StartsInActiveModeWithOneSecondTimers)
{
    EXPECT_FALSE(mode.isQueryMode());
    EXPECT_EQ(mode.polledChannel(), 0);
    EXPECT_EQ(mode.replyTimeOut(), 60);
    EXPECT_EQ(queryTimer->interval(), 1000);
    EXPECT_EQ(requestTimer->interval(), 1000);
    EXPECT_FALSE(queryTimer->isActive());
    EXPECT_FALSE(requestTimer->isActive());
}

TEST_F(QueryModeTest, EnteringPollsAtOnceFromWhereItStopped)
{
    mode.enterQueryMode();
    skipTo(7);
    mode.enterActiveMode();
    // Clearing the writes leaves only what the second entry sends.
    port.writes = QList<QByteArray>();

    QSignalSpy changed(&mode, &QueryMode::modeChanged);
    mode.enterQueryMode();
    EXPECT_TRUE(mode.isQueryMode());
    // Polling resumes at channel 7, where it stopped, and the request goes out at once rather than
    // on the first tick.
    EXPECT_EQ(requests(), QList<int>{7});
    EXPECT_TRUE(queryTimer->isActive());
    mode.enterQueryMode();
    EXPECT_EQ(requests(), QList<int>{7}) << "entering twice sends nothing more";
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed[0].at(0).toBool());

    // The reply advances to channel index 0, requested when the send timer fires.
    requestTimer->setInterval(20);
    // A reply at channel 7 wraps the poll to 0 but sends nothing yet; the 20 ms interval set above
    // makes the send timer fire quickly.
    mode.recordAccepted();
    EXPECT_EQ(mode.polledChannel(), 0);
    EXPECT_TRUE(requestTimer->isActive());
    QSignalSpy fired(requestTimer, &QTimer::timeout);
    ASSERT_TRUE(fired.wait(3000));
    EXPECT_EQ(requests(), (QList<int>{7, 0}));
    // The send timer fires once per reply and then stops.
    EXPECT_FALSE(requestTimer->isActive());
    EXPECT_TRUE(prompter.prompts.isEmpty());
}

TEST_F(QueryModeTest, ReplyTimeOutZeroEndsAWaitEveryTick)
{
    mode.setReplyTimeOut(0);
    mode.enterQueryMode();
    for (int tick = 0; tick < 3; ++tick)
        mode.queryTick();
    // The first request comes from entering; each tick with a limit of 0 marks the current row and
    // requests the next channel, giving 0, then 1, 2 and 3.
    EXPECT_EQ(requests(), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(mode.polledChannel(), 3);
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(grid.text(row, 9), QStringLiteral("ТВМ не отвечает")) << row;
        EXPECT_EQ(grid.fontColor(row, 9), color::Red) << row;
        EXPECT_EQ(grid.fontStyle(row, 9), CellStyle::Normal) << row;
        for (int column = 1; column <= 8; ++column)
            EXPECT_EQ(grid.text(row, column), QStringLiteral("-")) << row << ',' << column;
    }
    // Row 4 is channel 3, requested but not yet timed out.
    EXPECT_EQ(grid.text(4, 9), QString());
    EXPECT_EQ(grid.text(1, 0), QString()) << "the channel column is kept";
}

TEST_F(QueryModeTest, PollWrapsFromTheEighthChannelToTheFirst)
{
    mode.setReplyTimeOut(0);
    mode.enterQueryMode();
    for (int tick = 0; tick < 8; ++tick)
        mode.queryTick();
    // Eight ticks cover channels 0 to 7, and the eighth wraps the request back to 0 after marking
    // row 8.
    EXPECT_EQ(requests(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(grid.text(8, 9), QStringLiteral("ТВМ не отвечает"));
}

TEST_F(QueryModeTest, ReplyTimeOutTwoMarksOnTheThirdTick)
{
    mode.setReplyTimeOut(2);
    mode.enterQueryMode();
    mode.queryTick();
    // Two silent ticks only reach the limit of 2; the third passes it.
    mode.queryTick();
    EXPECT_EQ(requests(), QList<int>{0});
    EXPECT_EQ(grid.text(1, 9), QString());
    mode.queryTick();
    EXPECT_EQ(requests(), (QList<int>{0, 1}));
    EXPECT_EQ(grid.text(1, 9), QStringLiteral("ТВМ не отвечает"));

    // A reply resets the count: two more silent ticks are still within the limit.
    mode.queryTick();
    // The reply at channel 1 moves polling to channel 2 and resets the count.
    mode.recordAccepted();
    mode.queryTick();
    mode.queryTick();
    EXPECT_EQ(requests(), (QList<int>{0, 1})) << "the reply's own request waits for its timer";
    EXPECT_EQ(grid.text(3, 9), QString());
    mode.queryTick();
    // The third silent tick marks row 3, channel 2, and requests channel 3; channel 2's own
    // request never went out because its send timer did not fire.
    EXPECT_EQ(requests(), (QList<int>{0, 1, 3}));
    EXPECT_EQ(grid.text(3, 9), QStringLiteral("ТВМ не отвечает"));
}

TEST_F(QueryModeTest, MarkedRowIsNotRewrittenOnTheNextTimeOut)
{
    mode.setReplyTimeOut(0);
    mode.enterQueryMode();
    mode.queryTick();  // marks row 1
    grid.setText(1, 3, QStringLiteral("850"));
    grid.setFontColor(1, 9, color::Green);
    skipTo(0);
    // Row 1 was already marked, so this timeout of channel 0 leaves its cells as they are now, the
    // 850 and the green colour included, and only moves on.
    mode.queryTick();
    EXPECT_EQ(mode.polledChannel(), 1);
    EXPECT_EQ(grid.text(1, 3), QStringLiteral("850"));
    EXPECT_EQ(grid.fontColor(1, 9), color::Green);
}

TEST_F(QueryModeTest, LoweredLimitEndsAnOverdueWaitAtTheNextTick)
{
    mode.setReplyTimeOut(5);
    mode.enterQueryMode();
    for (int tick = 0; tick < 4; ++tick)
        mode.queryTick();
    mode.setReplyTimeOut(1);
    // Four ticks already pass the new limit of 1, so the first tick after lowering it ends the
    // wait.
    mode.queryTick();
    EXPECT_EQ(requests(), (QList<int>{0, 1}));
}

TEST_F(QueryModeTest, ActiveModeStopsPollingAndLateRepliesScheduleNothing)
{
    mode.enterQueryMode();
    QSignalSpy changed(&mode, &QueryMode::modeChanged);
    mode.enterActiveMode();
    mode.enterActiveMode();
    EXPECT_FALSE(mode.isQueryMode());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed[0].at(0).toBool());
    EXPECT_FALSE(queryTimer->isActive());
    mode.recordAccepted();
    EXPECT_FALSE(requestTimer->isActive());
    EXPECT_EQ(mode.polledChannel(), 0) << "records in active mode do not advance the poll";
    mode.setReplyTimeOut(0);
    mode.queryTick();
    // The tick in active mode sends nothing; the only request is the one from entering query mode.
    EXPECT_EQ(requests(), QList<int>{0});
}

TEST_F(QueryModeTest, UnitAddressThatIsNoNumberKeepsActiveMode)
{
    // There is nobody to ask: one conversion error, and nothing runs that would repeat it.
    sender.setUnitAddressText(QString());
    mode.setReplyTimeOut(0);
    QSignalSpy changed(&mode, &QueryMode::modeChanged);
    // An empty address cannot be converted, so entering fails with one error prompt and no
    // modeChanged.
    mode.enterQueryMode();
    EXPECT_FALSE(mode.isQueryMode());
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0],
              (Prompt{QStringLiteral("Конфигуратор КВ7М::Влагомеры"), QStringLiteral("'' не является целым числом"),
                      PromptIcon::Error, PromptButtons::Ok}));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(queryTimer->isActive());
    EXPECT_FALSE(requestTimer->isActive());

    // Ticks and late records change nothing and show nothing more.
    for (int tick = 0; tick < 3; ++tick)
        mode.queryTick();
    mode.recordAccepted();
    EXPECT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(mode.polledChannel(), 0);
    EXPECT_FALSE(requestTimer->isActive());
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_EQ(grid.text(1, 9), QString());

    // Once the address is a number, polling starts at the first channel.
    sender.setUnitAddressText(QStringLiteral("1"));
    // polledChannel stayed at 0 through the failed entry, so the first request is for channel 0.
    mode.enterQueryMode();
    EXPECT_TRUE(mode.isQueryMode());
    EXPECT_EQ(requests(), QList<int>{0});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(prompter.prompts.size(), 1);
}

}  // namespace
