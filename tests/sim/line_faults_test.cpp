#include "sim/unit_fixture.h"

using namespace kv7m;
using namespace kv7m::test;

namespace {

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

}  // namespace
