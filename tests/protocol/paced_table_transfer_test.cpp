/*
 * Drives PacedTableTransfer through a fixture session whose port records every write. Start sends
 * the first frame of a table at once. Each awaited acknowledgement from the unit starts a 50 ms
 * timer that sends the next frame, and the last acknowledgement ends the transfer with a message
 * and ended(true). The tests check frame contents and counts, that extra, stray or late
 * acknowledgements move nothing, and that the unit address is fixed at start. They also cover both
 * failing ends, a unit kept in its bootloader and a missing acknowledgement, each of which gives
 * ended(false) and an error message.
 */
#include "protocol/paced_table_transfer.h"

#include "common/prompter.h"
#include "link/com_port_link.h"
#include "link/frame_sender.h"
#include "protocol/command.h"
#include "protocol/reply_dispatcher.h"
#include "support/find.h"
#include "support/session_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// A table whose every byte tells where it stands.
QByteArray sampleTable()
{
    // kTableBytes is 11 frames of 128 bytes, 1408; the last test shows that 1407 and 1409 bytes
    // are both refused.
    QByteArray table(PacedTableTransfer::kTableBytes, Qt::Uninitialized);
    for (int i = 0; i < table.size(); ++i)
        table[i] = char((i * 7 + i / 128) & 0xFF);
    return table;
}

class PacedTableTransferTest : public SessionFixture {
protected:
    QList<Frame> frames() const { return requests(command::WriteTableFrame); }
    // The acknowledgement data is {13, 1} in every test, whatever table number started the write,
    // so only the reply code and the replying unit decide whether it counts.
    void acknowledge() { reply(command::WriteTableFrame, bytesOf({13, 1})); }
    // Acknowledges the frame on the line and waits for the next one to go.
    void acknowledgeAndWaitForFrame(qsizetype count)
    {
        acknowledge();
        // The long timeout only bounds a failure; the next frame normally follows after the 50 ms
        // pacing timer.
        QTRY_COMPARE_WITH_TIMEOUT(frames().size(), count, 10000);
    }

    PacedTableTransfer transfer{session.sender(), session.dispatcher(), prompter};
    QSignalSpy progress{&transfer, &PacedTableTransfer::progressed};
    QSignalSpy ends{&transfer, &PacedTableTransfer::ended};
};

TEST_F(PacedTableTransferTest, ElevenAcknowledgementsGiveElevenFramesInOrderAndOneEnd)
{
    const QByteArray table = sampleTable();
    ASSERT_TRUE(transfer.start(13, table));
    EXPECT_EQ(child<QTimer>(&transfer, "TimerSendNextCMD59")->interval(), 50);
    ASSERT_EQ(frames().size(), 1);
    // Frame 1 is already out, so acknowledgements 1 to 10 release frames 2 to 11 in turn.
    for (int acknowledged = 1; acknowledged < PacedTableTransfer::kFrames; ++acknowledged)
        acknowledgeAndWaitForFrame(acknowledged + 1);
    EXPECT_TRUE(prompter.prompts.isEmpty());
    // The eleventh acknowledgement finishes the transfer without waiting: the message and
    // ended(true) are checked at once below.
    acknowledge();

    const QList<Frame> sent = frames();
    ASSERT_EQ(sent.size(), 11);
    for (int n = 0; n < 11; ++n) {
        EXPECT_EQ(sent[n].address, kUnit);
        // Each frame carries the table number, the 1-based frame number and its slice: frame 3 is
        // {13, 3} followed by table bytes 256 to 383.
        EXPECT_EQ(sent[n].data, bytesOf({13, n + 1}) + table.mid(n * 128, 128)) << "frame " << n + 1;
        // 269 = 1 for ':' + 133 × 2 hex digits + 2 for CR LF.
        EXPECT_EQ(port.writes[n].size(), 269) << "':', 133 bytes as hex, CR LF";
    }
    ASSERT_EQ(progress.size(), 11);
    for (int n = 0; n < 11; ++n)
        EXPECT_EQ(progress[n].at(0).toInt(), n + 1);
    EXPECT_EQ(prompter.prompts, QList<Prompt>{(Prompt{kMessageCaption, QStringLiteral("Таблица отправлена в БО"),
                                                      PromptIcon::Information})});
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends[0].at(0).toBool());
    EXPECT_FALSE(transfer.isRunning());

    // A twelfth acknowledgement: nothing sent, nothing said.
    acknowledge();
    EXPECT_EQ(frames().size(), 11);
    EXPECT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(ends.size(), 1);
}

TEST_F(PacedTableTransferTest, OnlyTheAwaitedAcknowledgementMovesTheTransfer)
{
    ASSERT_TRUE(transfer.start(1, sampleTable()));
    acknowledge();
    acknowledge();  // a second one while the next frame waits its 50 ms
    QTRY_COMPARE_WITH_TIMEOUT(frames().size(), 2, 10000);
    // The extra reply neither raised the count nor queued a third frame.
    EXPECT_EQ(transfer.acknowledged(), 1);
    EXPECT_EQ(progress.size(), 1);
    EXPECT_EQ(frames().back().data.left(2), bytesOf({1, 2}));
}

TEST_F(PacedTableTransferTest, EveryFrameGoesToTheUnitTheWriteBeganWith)
{
    ASSERT_TRUE(transfer.start(1, sampleTable()));
    // Another unit on the line becomes the current one (address detection): its reply 59 is no
    // acknowledgement, and the rest of the table still goes to unit 5.
    reply(command::WriteTableFrame, {}, kUnit + 2);
    // The reply from another unit changed the sender's current address, yet the transfer keeps the
    // address it took at start.
    ASSERT_EQ(session.sender().unitAddressText(), QString::number(kUnit + 2));
    EXPECT_FALSE(child<QTimer>(&transfer, "TimerSendNextCMD59")->isActive());
    EXPECT_EQ(transfer.acknowledged(), 0);
    for (int count = 2; count <= PacedTableTransfer::kFrames; ++count)
        acknowledgeAndWaitForFrame(count);
    for (const Frame& frame : frames())
        EXPECT_EQ(frame.address, kUnit);
}

TEST_F(PacedTableTransferTest, UnitKeptInItsBootloaderEndsTheWriteWithAMessage)
{
    ASSERT_TRUE(transfer.start(11, sampleTable()));
    // The unit calls from its bootloader; the user keeps it there when the next frame would go.
    session.link().setBootloaderMode(true);
    acknowledge();
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 10000);
    // Keeping the unit in its bootloader means frame 2 is never sent, and the transfer reports
    // failure instead of waiting.
    EXPECT_FALSE(ends[0].at(0).toBool());
    EXPECT_EQ(frames().size(), 1);
    EXPECT_EQ(prompter.prompts,
              (QList<Prompt>{
                  Prompt{kMessageCaption, sender_text::LeaveBootloaderQuestion, PromptIcon::None, PromptButtons::YesNo},
                  Prompt{kMessageCaption, table_transfer_text::Stopped, PromptIcon::Error}}));
}

TEST_F(PacedTableTransferTest, UnitThatStopsAcknowledgingEndsTheTransferWithAMessage)
{
    // A 30 ms limit lets the missing acknowledgement after frame 2 end the test quickly.
    transfer.setAckTimeOutMs(30);
    ASSERT_TRUE(transfer.start(11, sampleTable()));
    acknowledgeAndWaitForFrame(2);
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 10000);
    EXPECT_FALSE(ends[0].at(0).toBool());
    EXPECT_FALSE(transfer.isRunning());
    EXPECT_EQ(prompter.prompts,
              QList<Prompt>{(Prompt{kMessageCaption, table_transfer_text::NoAnswer, PromptIcon::Error})});

    // A late acknowledgement finds nothing to move: no next frame is on its way.
    acknowledge();
    EXPECT_FALSE(child<QTimer>(&transfer, "TimerSendNextCMD59")->isActive());
    // progress still holds only the one signal from frame 1's acknowledgement.
    EXPECT_EQ(progress.size(), 1);
    EXPECT_EQ(frames().size(), 2);
    EXPECT_EQ(prompter.prompts.size(), 1);
}

TEST_F(PacedTableTransferTest, NothingStartsWithoutAWholeTableOrAnAddress)
{
    // One byte short and one byte over are refused alike; only exactly kTableBytes starts a write.
    EXPECT_FALSE(transfer.start(1, sampleTable().left(1407)));
    EXPECT_FALSE(transfer.start(1, sampleTable() + 'x'));
    // An address that is no number also refuses the start, before anything is written or any end
    // is signalled.
    session.sender().setUnitAddressText(QStringLiteral("five"));
    EXPECT_FALSE(transfer.start(1, sampleTable()));
    EXPECT_FALSE(transfer.isRunning());
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_TRUE(ends.isEmpty());
}

TEST_F(PacedTableTransferTest, NewStartBeginsAgainAtTheFirstFrame)
{
    ASSERT_TRUE(transfer.start(1, sampleTable()));
    acknowledgeAndWaitForFrame(2);
    // Restarting mid-transfer drops the old one: the count goes back to 0 and frame 1 of table 2
    // goes out at once, the third frame on the line.
    ASSERT_TRUE(transfer.start(2, sampleTable()));
    EXPECT_EQ(transfer.acknowledged(), 0);
    EXPECT_EQ(frames().back().data.left(2), bytesOf({2, 1}));
    // Frame 4 on the line is frame 2 of the new table, so nothing of the old transfer's progress
    // carries over.
    acknowledgeAndWaitForFrame(4);
    EXPECT_EQ(frames().back().data.left(2), bytesOf({2, 2}));
}

}  // namespace
