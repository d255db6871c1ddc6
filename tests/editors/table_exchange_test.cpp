/*
 * Drives a TableExchange through a fixture session whose port and prompter record every write and
 * message, while the test plays the unit by hand: it acknowledges written frames and answers read
 * parts. The fixture's constructor turns each exchange signal, and each message while it is open,
 * into one line of a shared log. A test can therefore compare a single ordered list of what
 * editors and user were told. The cases cover whole writes and reads, refusal of a second transfer
 * while one runs, transfers that fail before any request goes, a silent unit, and the table
 * signature check, which prompts but signals no editor.
 */
#include "editors/table_exchange.h"

#include "common/integer_text.h"
#include "common/prompter.h"
#include "protocol/command.h"
#include "protocol/paced_table_transfer.h"
#include "protocol/table_read.h"
#include "settings/signature_check.h"
#include "support/find.h"
#include "support/session_fixture.h"

#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

using namespace kv7m;
using namespace kv7m::test;

namespace {

using Transfer = TableExchange::Transfer;
using Log = std::vector<std::string>;

constexpr Transfer kWrite = Transfer::Write;
constexpr Transfer kRead = Transfer::Read;
constexpr int kWaitMs = 5000;

// Anything other than a write is named a read; the name goes into logged lines such as "A started
// Write".
std::string kindOf(Transfer transfer)
{
    return transfer == kWrite ? "Write" : "Read";
}

// A table whose bytes tell which table and where they stand.
QByteArray tableBytes(int tableNumber)
{
    // Each byte mixes table number and position, and the i / 128 term shifts the pattern every 128
    // bytes; for table 3, byte 0 is 111 and byte 128 is (111 + 640 + 1) & 0xFF = 240, so a part
    // taken from the wrong offset or table fails a comparison.
    QByteArray table(PacedTableTransfer::kTableBytes, Qt::Uninitialized);
    for (int i = 0; i < table.size(); ++i)
        table[i] = char((tableNumber * 37 + i * 5 + i / 128) & 0xFF);
    return table;
}

// The exchange between two editors, A and B, with every signal and message written down in order.
class TableExchangeTest : public SessionFixture {
protected:
    TableExchangeTest()
    {
        editorA.setObjectName(QStringLiteral("A"));
        editorB.setObjectName(QStringLiteral("B"));
        QObject::connect(&exchange, &TableExchange::started, &exchange, [this](QObject* client, Transfer transfer) {
            // The exchange must already belong to the client when started fires, so a handler may
            // query its owner.
            EXPECT_EQ(exchange.client(), client);
            note(client, "started " + kindOf(transfer));
        });
        QObject::connect(&exchange, &TableExchange::progressed, &exchange,
                         [this](QObject* client, int steps) { note(client, "progressed " + std::to_string(steps)); });
        QObject::connect(
            &exchange, &TableExchange::readCompleted, &exchange,
            [this](QObject* client, std::uint8_t address, std::uint8_t tableNumber, const QByteArray& table) {
                note(client, "read from " + std::to_string(address) + " table " + std::to_string(tableNumber));
                // Only the last table read is kept; cases that look at it clear it first.
                readTable = table;
            });
        QObject::connect(&exchange, &TableExchange::ended, &exchange, [this](QObject* client, bool complete) {
            // Whoever hears of the end finds the exchange idle.
            EXPECT_EQ(exchange.client(), nullptr);
            note(client, complete ? "ended complete" : "ended incomplete");
        });
        // Only the message text is logged; tests that need caption or icon look at
        // prompter.prompts instead.
        prompter.whileOpen = [this](const Prompt& prompt) { log.push_back("message " + prompt.text.toStdString()); };
    }

    void note(QObject* client, const std::string& what)
    {
        // A signal carrying no client is logged as "nobody", so it still shows up as a mismatch in
        // the log.
        log.push_back((client ? client->objectName().toStdString() : std::string("nobody")) + " " + what);
    }
    static std::string message(const QString& text) { return "message " + text.toStdString(); }

    bool start(QObject* client, Transfer transfer, int tableNumber)
    {
        // A write always sends the table built by tableBytes for that number, so a read of the
        // same number can be compared byte for byte; the number is cast to one byte.
        return transfer == kWrite ? exchange.write(client, std::uint8_t(tableNumber), tableBytes(tableNumber))
                                  : exchange.read(client, std::uint8_t(tableNumber));
    }

    // The requests of a table so far: frames of command 59 or 60 naming it first.
    qsizetype requestsOf(Transfer transfer, int tableNumber) const
    {
        qsizetype count = 0;
        // A frame counts once when its first data byte is the table number; frames of other tables
        // or the other command add nothing, and counts run only from the last port.writes.clear().
        for (const Frame& frame : requests(transfer == kWrite ? command::WriteTableFrame : command::ReadTablePart))
            count += frame.byte(0) == tableNumber;
        return count;
    }
    qsizetype tableRequests() const
    {
        // Counts requests of both kinds for every table at once.
        return requests(command::WriteTableFrame).size() + requests(command::ReadTablePart).size();
    }

    // The acknowledgement echoes table and frame number, e.g. bytes {3, 1} for frame 1 of table 3.
    void acknowledge(int tableNumber, int frame) { reply(command::WriteTableFrame, bytesOf({tableNumber, frame})); }
    void answerRead(int tableNumber, int part)
    {
        // Part p carries, after the table and part numbers, the slice starting at (p - 1) *
        // kPartBytes of the bytes a write of that table would send; part 1 of table 12 is bytes 0
        // to kPartBytes - 1.
        reply(command::ReadTablePart,
              bytesOf({tableNumber, part}) +
                  tableBytes(tableNumber).mid((part - 1) * TableRead::kPartBytes, TableRead::kPartBytes));
    }

    // The unit answers the step under way; a write's next frame is awaited on the line.
    void answerStep(Transfer transfer, int tableNumber, int step)
    {
        // A read needs no wait: the busy test checks the next part's request right after the
        // answer, so it goes out before reply returns.
        if (transfer == kRead) {
            answerRead(tableNumber, step);
            return;
        }
        acknowledge(tableNumber, step);
        // A write's next frame comes later, by the exchange's pacing, so it is awaited with
        // qWaitFor; after the last frame nothing more is sent and nothing is awaited.
        if (step < PacedTableTransfer::kFrames) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return requestsOf(kWrite, tableNumber) == step + 1; }, kWaitMs))
                << "frame " << step + 1 << " goes";
        }
    }
    void answerAll(Transfer transfer, int tableNumber)
    {
        // Reads and writes both take kFrames steps here, one reply per step.
        for (int step = 1; step <= PacedTableTransfer::kFrames; ++step)
            answerStep(transfer, tableNumber, step);
    }
    // What a whole transfer of `client` leaves in the log once it has started.
    static Log wholeTransfer(const std::string& client, Transfer transfer, int tableNumber)
    {
        // The started line is left out, since callers add it or have it already; progress runs 1
        // to kFrames, then a read reports its table from kUnit while a write shows the sent
        // message, and the end comes last.
        Log expected;
        for (int step = 1; step <= PacedTableTransfer::kFrames; ++step)
            expected.push_back(client + " progressed " + std::to_string(step));
        if (transfer == kRead)
            expected.push_back(client + " read from " + std::to_string(kUnit) + " table " +
                               std::to_string(tableNumber));
        else
            expected.push_back(message(table_transfer_text::Sent));
        expected.push_back(client + " ended complete");
        return expected;
    }
    // Copies the entries from index from onward; from must not exceed log.size().
    Log logSince(std::size_t from) const { return Log(log.begin() + qsizetype(from), log.end()); }

    QObject editorA;
    QObject editorB;
    // Built on the fixture's session sender and dispatcher, so its requests reach port.writes and
    // replies given with reply() reach it.
    TableExchange exchange{session.sender(), session.dispatcher(), prompter};
    Log log;
    QByteArray readTable;
};

TEST_F(TableExchangeTest, WholeTransfersTellTheirClientEveryStepAndTheEnd)
{
    EXPECT_EQ(exchange.client(), nullptr);

    ASSERT_TRUE(exchange.write(&editorA, 13, tableBytes(13)));
    EXPECT_EQ(exchange.client(), &editorA);
    answerAll(kWrite, 13);
    Log expected{"A started Write"};
    const Log written = wholeTransfer("A", kWrite, 13);
    expected.insert(expected.end(), written.begin(), written.end());
    EXPECT_EQ(log, expected);
    // answerAll already waited for each next frame, so a repeated frame would raise this count.
    EXPECT_EQ(requestsOf(kWrite, 13), 11);
    EXPECT_EQ(exchange.client(), nullptr);

    log.clear();
    ASSERT_TRUE(exchange.read(&editorB, 12));
    EXPECT_EQ(exchange.client(), &editorB);
    answerAll(kRead, 12);
    expected = {"B started Read"};
    const Log read = wholeTransfer("B", kRead, 12);
    expected.insert(expected.end(), read.begin(), read.end());
    EXPECT_EQ(log, expected);
    // The read table must equal tableBytes(12), so every part landed at its offset.
    EXPECT_EQ(readTable, tableBytes(12));
    EXPECT_EQ(exchange.client(), nullptr);
}

TEST_F(TableExchangeTest, TransferUnderWayRefusesAnotherAndGoesOnToItsEnd)
{
    const struct {
        const char* name;
        Transfer first;
        QObject* second;
        Transfer then;
    } cases[] = {
        {"another editor reads during a write", kWrite, &editorB, kRead},
        {"another editor writes during a read", kRead, &editorB, kWrite},
        {"an editor writes again", kWrite, &editorA, kWrite},
        {"an editor reads again", kRead, &editorA, kRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Clearing the port writes restarts requestsOf from zero, which the check of two requests
        // of table 3 below depends on.
        port.writes.clear();
        readTable.clear();

        // A's transfer of table 3 is one step in and waits for the unit's next reply.
        ASSERT_TRUE(start(&editorA, c.first, 3));
        answerStep(c.first, 3, 1);
        // Step 1 is answered and the second request has gone, so the transfer is mid-way when the
        // other start comes.
        ASSERT_EQ(requestsOf(c.first, 3), 2);

        // The refusal returns false, fires no started signal for the second client and shows only
        // the Busy message; table 4 lets any leaked request be told from table 3's.
        EXPECT_FALSE(start(c.second, c.then, 4));
        EXPECT_EQ(log, (Log{"A started " + kindOf(c.first), "A progressed 1", message(table_exchange_text::Busy)}));
        EXPECT_EQ(exchange.client(), &editorA);
        EXPECT_EQ(requestsOf(c.then, 4), 0) << "nothing of table 4 went";

        // A's transfer carries on as if nothing had happened.
        const std::size_t before = log.size();
        for (int step = 2; step <= PacedTableTransfer::kFrames; ++step)
            answerStep(c.first, 3, step);
        Log rest = wholeTransfer("A", c.first, 3);
        // The first progressed line was logged before the index was taken, so it is dropped from
        // the expected rest.
        rest.erase(rest.begin());
        EXPECT_EQ(logSince(before), rest);
        // Only a read fills readTable; a write leaves it as cleared at the top of the case.
        EXPECT_EQ(readTable, c.first == kRead ? tableBytes(3) : QByteArray());
        EXPECT_EQ(exchange.client(), nullptr);

        // Once it ended, the other transfer may start.
        EXPECT_TRUE(start(c.second, c.then, 4));
        // The second transfer runs to its end so the next case finds the exchange idle.
        answerAll(c.then, 4);
        EXPECT_EQ(exchange.client(), nullptr);
    }
}

TEST_F(TableExchangeTest, TransferThatCannotBeginStartsAndEndsAtOnceLeavingNothingRunning)
{
    const struct {
        const char* name;
        Transfer transfer;
        const char* address;
        qsizetype tableBytes;
    } cases[] = {
        {"write to an address that is no number", kWrite, "x", PacedTableTransfer::kTableBytes},
        {"read from an address that is no number", kRead, "x", PacedTableTransfer::kTableBytes},
        {"write of a table one byte short", kWrite, "5", PacedTableTransfer::kTableBytes - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        prompter.prompts.clear();
        // The sender converts this address text for every request; "x" makes that conversion fail.
        session.setUnitAddressText(QString::fromLatin1(c.address));

        // The short case passes one byte less than kTableBytes, with address "5".
        const bool begun = c.transfer == kWrite ? exchange.write(&editorA, 3, tableBytes(3).left(c.tableBytes))
                                                : exchange.read(&editorA, 3);
        EXPECT_FALSE(begun);
        Log expected{"A started " + kindOf(c.transfer)};
        // With a convertible address, as in the short-table case, nothing is shown between started
        // and ended incomplete; otherwise the sender's conversion error comes between them.
        if (QString::fromLatin1(c.address) != QString::number(kUnit)) {
            // The sender has said why nothing went.
            expected.push_back(message(integerConversionErrorText(QString::fromLatin1(c.address))));
            EXPECT_EQ(prompter.prompts.value(0).icon, PromptIcon::Error);
        }
        expected.push_back("A ended incomplete");
        EXPECT_EQ(log, expected);
        EXPECT_EQ(exchange.client(), nullptr);
        // Nothing is left running: neither the writer nor the reader.
        EXPECT_FALSE(exchange.writer().isRunning());
        EXPECT_FALSE(exchange.reader().isRunning());
        EXPECT_EQ(tableRequests(), 0);

        // Replies with the address back in place find nothing to move.
        session.setUnitAddressText(QString::number(kUnit));
        const std::size_t logged = log.size();
        // A stray acknowledgement and read answer for table 3 must neither log, send, nor start
        // the writer's timer that paces frames.
        acknowledge(3, 1);
        answerRead(3, 1);
        EXPECT_EQ(logSince(logged), Log{});
        EXPECT_EQ(tableRequests(), 0);
        EXPECT_FALSE(child<QTimer>(&exchange.writer(), "TimerSendNextCMD59")->isActive());
    }
}

TEST_F(TableExchangeTest, SilentUnitEndsTheTransferOfItsEditorWithAMessage)
{
    // A 50 ms reply timeout lets the silent unit end each transfer quickly; kWaitMs only bounds
    // the wait.
    exchange.setReplyTimeOutMs(50);
    const struct {
        Transfer transfer;
        QString text;
    } cases[] = {{kWrite, table_transfer_text::NoAnswer}, {kRead, table_read_text::NoAnswer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(kindOf(c.transfer));
        log.clear();
        ASSERT_TRUE(start(&editorA, c.transfer, 3));
        // The exchange is idle again once the timeout has ended the transfer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return exchange.client() == nullptr; }, kWaitMs));
        // The no-answer message comes before ended fires, each kind with its own text.
        EXPECT_EQ(log, (Log{"A started " + kindOf(c.transfer), message(c.text), "A ended incomplete"}));
    }
}

class TableExchangeSignatureTest : public TableExchangeTest {
protected:
    // Replies with the TableSignature command as if from the unit.
    void answerSignature(const QByteArray& data) { reply(command::TableSignature, data); }
};

TEST_F(TableExchangeSignatureTest, UnitsSignatureAfterTheTableNumberIsComparedWithTheExpectedOne)
{
    const Prompt matches{kMessageCaption, signature_text::Matches, PromptIcon::Information};
    const Prompt differs{kMessageCaption, signature_text::Differs, PromptIcon::Error};
    const struct {
        const char* name;
        int tableNumber;
        std::uint16_t expected;
        QByteArray reply;
        Prompt outcome;
    } cases[] = {
        {"equal", 7, 0x1234, bytesOf({7, 0x12, 0x34}), matches},
        {"low byte differs", 7, 0x1234, bytesOf({7, 0x12, 0x35}), differs},
        {"high byte differs", 7, 0x1234, bytesOf({7, 0x13, 0x34}), differs},
        {"the table number does not count", 0x12, 0x3456, bytesOf({0x12, 0x34, 0x56}), matches},
    };
    // A reply holds the table number, then the signature high byte first: 0x1234 matches {7, 0x12,
    // 0x34}. In the last case, reading bytes 0 and 1 would give 0x1234 against 0x3456, so the
    // match shows the first byte is skipped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.prompts.clear();
        port.writes.clear();

        // The request goes out at once to kUnit carrying only the table number; the verdict waits
        // for the reply.
        exchange.checkSignature(std::uint8_t(c.tableNumber), c.expected);
        const QList<Frame> asked = framesIn(port.writes);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0], frameOf(kUnit, command::TableSignature, bytesOf({c.tableNumber})));
        EXPECT_TRUE(prompter.prompts.isEmpty());

        answerSignature(c.reply);
        // One prompt: Information on a match, Error on a difference.
        EXPECT_EQ(prompter.prompts, QList<Prompt>{c.outcome});
        // A second reply finds nothing waiting for it.
        answerSignature(c.reply);
        EXPECT_EQ(prompter.prompts.size(), 1);
    }
    // The log holds the four verdicts in case order and nothing else.
    EXPECT_EQ(log, Log({message(signature_text::Matches), message(signature_text::Differs),
                        message(signature_text::Differs), message(signature_text::Matches)}))
        << "a signature check is no transfer: no editor hears of it";
}

TEST_F(TableExchangeSignatureTest, ReplyShorterThanTableNumberAndSignatureIsNotTaken)
{
    exchange.checkSignature(7, 0x1234);
    // Replies of 0, 1 and 2 bytes are dropped without a prompt and the check keeps waiting, since
    // the full reply after them still gets its verdict.
    answerSignature({});
    answerSignature(bytesOf({7}));
    answerSignature(bytesOf({7, 0x12}));
    EXPECT_TRUE(prompter.prompts.isEmpty());
    answerSignature(bytesOf({7, 0x12, 0x34}));
    EXPECT_EQ(prompter.prompts,
              QList<Prompt>{(Prompt{kMessageCaption, signature_text::Matches, PromptIcon::Information})});
}

TEST_F(TableExchangeSignatureTest, SilentUnitIsReportedOnceAndALateReplyTellsNothing)
{
    exchange.setReplyTimeOutMs(50);
    exchange.checkSignature(7, 0x1234);
    // The silence is reported as one Error prompt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.prompts.isEmpty(); }, kWaitMs));
    EXPECT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts.value(0), (Prompt{kMessageCaption, table_signature_text::NoAnswer, PromptIcon::Error}));
    answerSignature(bytesOf({7, 0x12, 0x34}));
    EXPECT_EQ(prompter.prompts.size(), 1);
}

TEST_F(TableExchangeSignatureTest, CheckThatCannotBeAskedWaitsForNothing)
{
    exchange.setReplyTimeOutMs(50);
    session.setUnitAddressText(QStringLiteral("x"));
    exchange.checkSignature(7, 0x1234);
    EXPECT_TRUE(port.writes.isEmpty());
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0].text, integerConversionErrorText(QStringLiteral("x")));
    // A check that sent nothing starts no wait, so no no-answer prompt follows the conversion
    // error.
    EXPECT_FALSE(child<QTimer>(&exchange, "TableSignatureWaitTimer")->isActive());
    answerSignature(bytesOf({7, 0x12, 0x34}));
    EXPECT_EQ(prompter.prompts.size(), 1);
}

}  // namespace
