#include "link/frame_codec.h"

#include "support/frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace kv7m;
using namespace kv7m::test;

namespace {

struct EncodeCase {
    const char* name;
    int address;
    int code;
    QByteArray data;
    const char* wire;  // without CR LF
};

void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, EncodesReferenceFrame)
{
    const EncodeCase& c = GetParam();
    const QByteArray wire = encodeFrame(std::uint8_t(c.address), std::uint8_t(c.code), c.data);
    EXPECT_EQ(wire.toStdString(), std::string(c.wire) + "\r\n");
    EXPECT_EQ(wire.size(), 2 * c.data.size() + 9);
}

INSTANTIATE_TEST_SUITE_P(ReferenceFrames, EncodeTest,
                         ::testing::Values(EncodeCase{"status", 1, 50, {}, ":0132CD"},
                                           EncodeCase{"startMeasurement", 1, 51, bytesOf({255}), ":0133FFCD"},
                                           EncodeCase{"address300", 0x2C, 50, {}, ":2C32A2"},
                                           EncodeCase{"lrcWrapsToZero", 0x80, 0x80, {}, ":808000"},
                                           // Zero bytes are data like any other, not an end of text.
                                           EncodeCase{"lowerNibbles", 0x0A, 0x56, bytesOf({0x00, 0xF1, 0x1F}),
                                                      ":0A5600F11F90"},
                                           EncodeCase{"broadcastAddress", 0, 81, {}, ":0051AF"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameCodec, LrcMakesFrameSumZero)
{
    const QByteArray body = bytesOf({0x07, 0x34, 0x12, 0xFE, 0x99});
    std::uint8_t sum = computeLrc(body);
    for (const char b : body)
        sum = std::uint8_t(sum + std::uint8_t(b));
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(computeLrc({}), 0);
}

TEST(FrameCodec, HexPairsReadAsTheUnitToolAlwaysReadThem)
{
    struct Case {
        char high;
        char low;
        int value;
    };
    // Only upper-case digits are hex; anything else gets a value of its own that the LRC catches.
    const Case cases[] = {{'0', '0', 0x00}, {'9', 'F', 0x9F}, {'A', '0', 0xA0}, {'F', 'F', 0xFF},
                          {'0', 'a', 0x2A}, {'c', 'd', 0xED}, {'Z', 'Z', 0x53}};
    for (const Case& c : cases)
        EXPECT_EQ(hexPairValue(std::uint8_t(c.high), std::uint8_t(c.low)), c.value) << c.high << c.low;
}

struct DecodeCase {
    const char* name;
    QByteArray received;  // ':' through CR LF as characters
    FrameCheck check;
    Frame frame;  // for a good frame
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, DecodesReferenceFrame)
{
    const DecodeCase& c = GetParam();
    const DecodedFrame decoded = decodeFrame(c.received);
    EXPECT_EQ(decoded.check, c.check);
    if (c.check == FrameCheck::Good) {
        EXPECT_EQ(decoded.frame, c.frame);
    }
}

TEST_P(DecodeTest, NeverTouchesMoreThanWasReceived)
{
    // A buffer of exactly the received characters: under AddressSanitizer any read past them
    // fails the test.
    const DecodeCase& c = GetParam();
    const qsizetype size = c.received.size();
    auto exact = std::make_unique<char[]>(std::size_t(size));
    std::copy(c.received.begin(), c.received.end(), exact.get());
    EXPECT_EQ(decodeFrame(QByteArrayView(exact.get(), size)).check, c.check);

    // Characters that would complete the frame lie right behind it: reading them would change
    // the verdict even without the sanitizer.
    for (const QByteArray& guard : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("CD\r\n")}) {
        const QByteArray buffer = c.received + guard;
        EXPECT_EQ(decodeFrame(QByteArrayView(buffer.constData(), size)).check, c.check)
            << "guard " << guard.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    ReferenceFrames, DecodeTest,
    ::testing::Values(DecodeCase{"statusReply", ":0132CD\r\n", FrameCheck::Good, frameOf(1, 50)},
                      DecodeCase{"wrongLrc", ":0132CE\r\n", FrameCheck::Failed, {}},
                      DecodeCase{"withData", ":0133FFCD\r\n", FrameCheck::Good, frameOf(1, 51, bytesOf({0xFF}))},
                      DecodeCase{"dataWithZeroBytes", ":0A5600F11F90\r\n", FrameCheck::Good,
                                 frameOf(10, 86, bytesOf({0x00, 0xF1, 0x1F}))},
                      // Lower-case letters are no hex digits: the value differs and the check fails.
                      DecodeCase{"lowerCaseHex", ":0132cd\r\n", FrameCheck::Failed, {}},
                      DecodeCase{"oddCharacterCount", ":0132C\r\n", FrameCheck::Failed, {}},
                      DecodeCase{"oddCountWithTrailingChar", ":01320\r\n", FrameCheck::Failed, {}},
                      DecodeCase{"noPairs", ":\r\n", FrameCheck::Failed, {}},
                      DecodeCase{"colonOnly", ":", FrameCheck::Failed, {}},
                      DecodeCase{"noTerminator", ":0132CD", FrameCheck::Failed, {}},
                      DecodeCase{"terminatorCutOff", ":0132CD\r", FrameCheck::Failed, {}},
                      DecodeCase{"onlyLf", ":0132CD\n\n", FrameCheck::Failed, {}},
                      DecodeCase{"oneByteWithBadSum", ":01\r\n", FrameCheck::Failed, {}},
                      // One or two bytes that sum to 0 pass the check but name no command.
                      DecodeCase{"oneZeroByte", ":00\r\n", FrameCheck::NoCommand, {}},
                      DecodeCase{"twoBytesSummingToZero", ":01FF\r\n", FrameCheck::NoCommand, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameCodec, LongestReplyRoundTrips)
{
    // A paced table frame: address, code, 130 data bytes, LRC = 269 characters on the wire.
    QByteArray data(130, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + 3);
    const QByteArray wire = encodeFrame(0x11, 59, data);
    ASSERT_EQ(wire.size(), 269);

    const DecodedFrame decoded = decodeFrame(wire);
    ASSERT_EQ(decoded.check, FrameCheck::Good);
    EXPECT_EQ(decoded.frame, frameOf(0x11, 59, data));
    EXPECT_EQ(decoded.frame.dataSize(), 130);
}

TEST(FrameCodec, FrameReadsNothingPastItsData)
{
    const Frame frame = frameOf(1, 98, bytesOf({0x02, 0x04, 0xD2}));
    EXPECT_TRUE(frame.hasData(3));
    EXPECT_FALSE(frame.hasData(4));
    EXPECT_EQ(frame.byte(0), 0x02);
    EXPECT_EQ(frame.byte(2), 0xD2);
    EXPECT_EQ(frame.byte(3), 0);
    EXPECT_EQ(frame.byte(-1), 0);
    // High byte first.
    EXPECT_EQ(frame.word(1), 0x04D2);
    EXPECT_EQ(frame.word(2), 0xD200);
    EXPECT_EQ(frame.word(3), 0);
}

}  // namespace
