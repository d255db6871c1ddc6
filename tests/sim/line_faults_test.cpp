/*
 * Exercises the simulated line's faults against the unit fixture: dropped replies, a spoilt LRC, a
 * reply delay, splitting into timed pieces, junk between frames, baud pacing, a rate mismatch
 * between port and unit, and an adapter echo. Faulty turns a function returning sim::LineFaults
 * into a fixture type, so each fault set gets a named fixture. LineRate runs one test over a table
 * of RateCase rows. Timing checks read the unit's clock around a send and compare it with each
 * delivery's due time in microseconds.
 */
#include "sim/unit_fixture.h"

#include <algorithm>
#include <ostream>
#include <string>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Each fixture that is built calls the function for a fresh fault set and keeps the default unit
// options.
template <sim::LineFaults (*Faults)()> class Faulty : public UnitFixture {
protected:
    Faulty() : UnitFixture({}, Faults()) {}
};

sim::LineFaults dropSecond()
{
    sim::LineFaults faults;
    faults.dropReplies = {2};
    return faults;
}

using DroppingLine = Faulty<dropSecond>;

TEST_F(DroppingLine, DropsTheNthReplyOnly)
{
    EXPECT_EQ(ask(51, bytesOf({255})).code, 51);
    sender.send(81);  // reply 2: dropped
    // Reply 1 answered 51, and reply 2, the answer to 81, was dropped. So this ask gets the reply
    // to 50, and no stray frame is left.
    EXPECT_EQ(ask(50).code, 50);
    EXPECT_TRUE(frames.empty());
}

sim::LineFaults corruptFirst()
{
    sim::LineFaults faults;
    faults.corruptLrcReplies = {1};
    return faults;
}

using CorruptingLine = Faulty<corruptFirst>;

TEST_F(CorruptingLine, SpoilsTheLrcOfTheNthReply)
{
    // Reply 1 has a corrupted LRC, so its code still decodes but good is false; reply 2 is clean.
    const UnitFrame spoilt = ask(50);
    EXPECT_FALSE(spoilt.good);
    EXPECT_EQ(spoilt.code, 50) << "only the LRC is wrong";
    EXPECT_TRUE(ask(50).good);
}

sim::LineFaults late()
{
    sim::LineFaults faults;
    faults.replyDelayMs = 150;
    return faults;
}

using LateLine = Faulty<late>;

TEST_F(LateLine, AnswersLate)
{
    // The request reaches the unit between these two readings of its clock.
    const qint64 fromUs = unit.nowMs() * 1000;
    sender.send(50);
    // Adding 1 ms rounds the later reading up, since nowMs holds only whole milliseconds.
    const qint64 byUs = (unit.nowMs() + 1) * 1000;
    const UnitFrame reply = next();
    EXPECT_EQ(reply.code, 50);
    EXPECT_GE(reply.dueUs - fromUs, 150'000);
    EXPECT_LE(reply.dueUs - byUs, 150'000);
}

sim::LineFaults pieces()
{
    sim::LineFaults faults;
    faults.splitBytes = 3;
    faults.splitPauseMs = 2;
    return faults;
}

using SplittingLine = Faulty<pieces>;

TEST_F(SplittingLine, SplitsFramesIntoPieces)
{
    const UnitFrame reply = ask(81);
    EXPECT_TRUE(reply.good);
    // ':' + 2 x 30 hex digits + CR LF = 63 characters in pieces of 3, with their pauses between.
    EXPECT_EQ(received.size(), 63);
    ASSERT_EQ(deliveries.size(), 21);
    // Piece i is due i pauses after the first: an unpaced line adds no wire time.
    for (qsizetype i = 0; i < deliveries.size(); ++i) {
        EXPECT_LE(deliveries[i].size, 3) << "piece " << i;
        // i x 2000 us is i pauses of 2 ms each.
        EXPECT_EQ(deliveries[i].dueUs - deliveries[0].dueUs, i * 2000) << "piece " << i;
    }
}

sim::LineFaults noisy()
{
    sim::LineFaults faults;
    faults.noise = true;
    return faults;
}

using NoisyLine = Faulty<noisy>;

TEST_F(NoisyLine, PutsJunkBetweenFramesThatStillDecode)
{
    for (int i = 0; i < 5; ++i) {
        const UnitFrame reply = ask(50);
        EXPECT_TRUE(reply.good);
        EXPECT_EQ(reply.code, 50);
    }
    // Five replies of 11 characters make 55, so anything more means junk arrived, and here junk
    // comes ahead of the first ':'.
    EXPECT_GT(received.size(), 5 * 11) << "junk came along";
    EXPECT_FALSE(received.startsWith(':'));
}

sim::LineFaults paced()
{
    sim::LineFaults faults;
    faults.baud = 9600;
    return faults;
}

using PacedLine = Faulty<paced>;

TEST_F(PacedLine, PacedLineTakesAtLeastItsWireTime)
{
    // 87: 11 characters out, 267 back: 278 characters of 10 bits at 9600 baud = 289.6 ms.
    const qint64 wireUs = 278 * 10 * 1'000'000LL / 9600;
    // The request starts onto the line between these two readings of the unit's clock.
    const qint64 fromUs = unit.nowMs() * 1000;
    // Chunk index 0 brings back 129 data bytes: the index and one 128-byte chunk.
    sender.send(87, std::uint8_t(0));
    const qint64 byUs = (unit.nowMs() + 1) * 1000;
    const UnitFrame reply = next();
    EXPECT_EQ(reply.data.size(), 129);
    EXPECT_GE(reply.dueUs - fromUs, wireUs);
    EXPECT_LE(reply.dueUs - byUs, wireUs);
    // Its timer fires early to be exact; the bytes still never leave before their time.
    ASSERT_FALSE(deliveries.isEmpty());
    for (const Delivery& delivery : deliveries)
        EXPECT_GE(delivery.arrivedUs, delivery.dueUs);
}

// Address-1 frames for code 50: the request carries no data, and the reply carries one 0xFF byte.
const QByteArray kStatusRequest = encodeFrame(1, 50, {});
const QByteArray kStatusReply = encodeFrame(1, 50, QByteArray(1, char(0xFF)));

// A port set to some rate against a unit with its own, with or without an echoing adapter.
struct RateCase {
    const char* name;
    // In the table, a unitBaud of 0 and an empty portBaud both let the reply through.
    int unitBaud;
    const char* portBaud;
    bool echo;
    // What the port hears after it sends the status request.
    QByteArray heard;
};

// Lets gtest name a case by its name field in failure output instead of dumping its bytes.
void PrintTo(const RateCase& c, std::ostream* out)
{
    *out << c.name;
}

class LineRate : public UnitFixture, public ::testing::WithParamInterface<RateCase> {
protected:
    LineRate() : UnitFixture({}, faultsOf(GetParam())) {}

    static sim::LineFaults faultsOf(const RateCase& c)
    {
        sim::LineFaults faults;
        faults.unitBaud = c.unitBaud;
        faults.echo = c.echo;
        return faults;
    }
};

// Once the expected count has arrived, 100 ms more of unit time lets any extra characters in,
// where they would fail the exact comparison. For OtherRate the wait ends at once, and the extra
// time alone must bring nothing.
TEST_P(LineRate, PortHearsExactlyWhatTheLineLetsThrough)
{
    const RateCase& c = GetParam();
    ASSERT_TRUE(port.open(QStringLiteral("SIM"), QLatin1String(c.portBaud)));
    port.write(kStatusRequest);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= c.heard.size(); }, 3000));
    letUnitTimePass(100);
    EXPECT_EQ(received, c.heard);
}

// OtherRate hears nothing because the unit at 9600 makes no request out of characters sent at
// 19200.
INSTANTIATE_TEST_SUITE_P(Cases, LineRate,
                         ::testing::Values(RateCase{"UnitAtAnyRate", 0, "19200", false, kStatusReply},
                                           RateCase{"SameRate", 9600, "9600", false, kStatusReply},
                                           RateCase{"PortRateUnknown", 9600, "", false, kStatusReply},
                                           RateCase{"OtherRate", 9600, "19200", false, {}},
                                           RateCase{"EchoAheadOfTheReply", 0, "19200", true,
                                                    kStatusRequest + kStatusReply},
                                           // The adapter echoes at the port's own rate; only the unit hears junk.
                                           RateCase{"EchoAtOtherRate", 9600, "19200", true, kStatusRequest}),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

sim::LineFaults pacedEcho()
{
    sim::LineFaults faults;
    faults.baud = 9600;
    faults.echo = true;
    faults.splitBytes = 4;
    return faults;
}

using PacedEchoingLine = Faulty<pacedEcho>;

TEST_F(PacedEchoingLine, EchoIsBackAfterItsWireTimeAheadOfTheReply)
{
    // The 9-character request (':', 6 hex digits, CR LF) takes 9 x 10 x 1,000,000 / 9600 = 9375 us
    // on the wire.
    const qint64 wireUs = kStatusRequest.size() * 10 * 1'000'000LL / 9600;
    const qint64 fromUs = unit.nowMs() * 1000;
    port.write(kStatusRequest);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= kStatusRequest.size() + kStatusReply.size(); }, 3000));
    EXPECT_EQ(received, kStatusRequest + kStatusReply);
    ASSERT_FALSE(deliveries.isEmpty());
    // Splitting into 4-byte pieces applies to the unit's output, so the first delivery is the
    // whole echoed request.
    EXPECT_EQ(deliveries[0].size, kStatusRequest.size()) << "the adapter's echo is not the unit's output";
    EXPECT_GE(deliveries[0].dueUs - fromUs, wireUs);
}

sim::UnitOptions activeUnit()
{
    sim::UnitOptions options;
    options.activeMode = true;
    return options;
}

class ActiveUnitAt9600 : public UnitFixture {
protected:
    ActiveUnitAt9600() : UnitFixture(activeUnit(), faults()) {}

    static sim::LineFaults faults()
    {
        sim::LineFaults faults;
        faults.unitBaud = 9600;
        return faults;
    }
};

// An active unit sends code 52 records on its own. At a 19200 port they arrive as bytes outside
// ':', CR, LF and printable ASCII, and once the port reopens at 9600 the next record decodes as a
// good frame.
TEST_F(ActiveUnitAt9600, RecordsAreJunkToAPortAtAnotherRateUntilItMatches)
{
    ASSERT_TRUE(port.open(QStringLiteral("SIM"), QStringLiteral("19200")));
    // At least a whole record's worth of characters.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 2 * 137; }, 30000));
    EXPECT_TRUE(frames.empty());
    // none_of requires every received byte to fall outside this set, and the hex dump shows the
    // bytes on failure.
    const auto frameOrText = [](char c) { return c == ':' || c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F); };
    EXPECT_TRUE(std::none_of(received.begin(), received.end(), frameOrText)) << received.toHex().toStdString();

    received.clear();
    ASSERT_TRUE(port.open(QStringLiteral("SIM"), QStringLiteral("9600")));
    const UnitFrame record = next(3000);
    EXPECT_TRUE(record.good);
    EXPECT_EQ(record.code, 52);
}

}  // namespace
