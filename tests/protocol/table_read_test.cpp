/*
 * Tests reading one table from the current unit in parts. start asks for part 1, each accepted
 * reply asks for the next part, and after part 11 the collected rows are emitted with the unit
 * address and the table number. A reply is taken only when its unit, table and part match the
 * request in flight. A silent unit or bootloader mode ends the read with an error box and the
 * failed signal, and an unparsable address stops start before anything is sent.
 */
#include "protocol/table_read.h"

#include "common/prompter.h"
#include "link/com_port_link.h"
#include "protocol/command.h"
#include "support/session_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// The 128 bytes of a part, each telling where it stands.
QByteArray partBytes(int part)
{
    // Each byte is (part × 31 + i) mod 256, so a byte that lands in the wrong place shows: part 2
    // starts 62, 63, 64.
    QByteArray bytes(TableRead::kPartBytes, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((part * 31 + i) & 0xFF);
    return bytes;
}

class TableReadTest : public SessionFixture {
protected:
    QList<Frame> asked() const { return requests(command::ReadTablePart); }
    void answer(int table, int part, const QByteArray& rows)
    {
        reply(command::ReadTablePart, bytesOf({table, part}) + rows);
    }

    TableRead read{session.sender(), session.dispatcher(), prompter};
    QSignalSpy progress{&read, &TableRead::progressed};
    QSignalSpy completed{&read, &TableRead::completed};
    QSignalSpy failed{&read, &TableRead::failed};
};

TEST_F(TableReadTest, ElevenPartsAskedOneAfterAnotherMakeTheWholeTable)
{
    ASSERT_TRUE(read.start(12));
    QByteArray expected;
    for (int part = 1; part <= 11; ++part) {
        ASSERT_EQ(asked().size(), part);
        EXPECT_EQ(asked().back().data, bytesOf({12, part}));
        QByteArray rows = partBytes(part);
        if (part == 4)
            rows = rows.left(10 * 4 + 3);  // ten whole rows and a stray byte: part 5 follows on
        if (part == 5)
            rows += QByteArray(8, char(0x77));  // beyond 32 rows: not this part's
        answer(12, part, rows);
        // Only whole four-byte rows count: part 4 adds its first 40 bytes and part 5 exactly its
        // 128, so the extra bytes in either never reach the result.
        expected += part == 4 ? rows.left(40) : partBytes(part);
    }
    EXPECT_EQ(asked().size(), 11);
    EXPECT_EQ(progress.size(), 11);
    ASSERT_EQ(completed.size(), 1);
    // The completed signal carries the unit, the table number and the joined rows, in that order.
    EXPECT_EQ(completed[0].at(0).value<std::uint8_t>(), kUnit);
    EXPECT_EQ(completed[0].at(1).value<std::uint8_t>(), 12);
    EXPECT_EQ(completed[0].at(2).toByteArray(), expected);
    EXPECT_FALSE(read.isRunning());
    EXPECT_TRUE(prompter.prompts.isEmpty());
}

TEST_F(TableReadTest, RepliesForAnotherTableOrPartAreNotTaken)
{
    ASSERT_TRUE(read.start(3));
    answer(13, 1, partBytes(1));
    answer(3, 2, partBytes(2));
    // A reply holding only the table byte has no part number and is ignored.
    reply(command::ReadTablePart, bytesOf({3}));
    // Another unit's part, though it names the table and part asked for.
    reply(command::ReadTablePart, bytesOf({3, 1}) + partBytes(1), kUnit + 1);
    // None of these replies was taken, so only the first request has gone out.
    EXPECT_EQ(asked().size(), 1);
    EXPECT_TRUE(progress.isEmpty());
    answer(3, 1, partBytes(1));
    EXPECT_EQ(asked().size(), 2);
    EXPECT_EQ(progress.size(), 1);
}

TEST_F(TableReadTest, SilentUnitEndsTheReadWithAMessageAndNothingRead)
{
    read.setReplyTimeOutMs(30);
    ASSERT_TRUE(read.start(1));
    answer(1, 1, partBytes(1));
    // Part 2 was asked for and never answered; QTRY keeps the event loop running until the 30 ms
    // time-out reports the failure.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
    EXPECT_EQ(prompter.prompts, QList<Prompt>{(Prompt{kMessageCaption, table_read_text::NoAnswer, PromptIcon::Error})});
    // A late part 2 neither resumes the read nor asks for part 3.
    answer(1, 2, partBytes(2));
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_EQ(asked().size(), 2);
}

TEST_F(TableReadTest, UnitKeptInItsBootloaderEndsTheReadWithAMessage)
{
    ASSERT_TRUE(read.start(2));
    // Bootloader mode is set after part 1 went out, so the reply to it ends the read instead of
    // asking for part 2.
    session.link().setBootloaderMode(true);
    answer(2, 1, partBytes(1));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_FALSE(read.isRunning());
    EXPECT_EQ(asked().size(), 1);
    ASSERT_FALSE(prompter.prompts.isEmpty());
    EXPECT_EQ(prompter.prompts.back(), (Prompt{kMessageCaption, table_read_text::Stopped, PromptIcon::Error}));
}

TEST_F(TableReadTest, NothingStartsWithoutAnAddress)
{
    // An address that cannot be parsed makes start return false before any write.
    session.sender().setUnitAddressText(QStringLiteral("x"));
    EXPECT_FALSE(read.start(1));
    EXPECT_FALSE(read.isRunning());
    EXPECT_TRUE(port.writes.isEmpty());
}

}  // namespace
