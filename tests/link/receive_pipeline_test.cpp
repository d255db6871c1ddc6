#include "link/receive_pipeline.h"

#include "common/app_settings.h"
#include "link/com_port_link.h"
#include "link/frame_sender.h"
#include "protocol/reply_dispatcher.h"
#include "session/unit_session.h"
#include "support/frames.h"
#include "support/memory_serial_port.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace kv7m;
using namespace kv7m::test;

namespace {

QList<int> codesOf(const QList<Frame>& frames)
{
    QList<int> codes;
    for (const Frame& frame : frames)
        codes.append(frame.code);
    return codes;
}

class ReceivePipelineTest : public ::testing::Test {
protected:
    ReceivePipelineTest()
    {
        port.open(QStringLiteral("COM1"), QStringLiteral("19200"));
        link.setReaderRunning(true);
        QObject::connect(&port, &SerialPort::bytesArrived, &pipeline, &ReceivePipeline::onBytesArrived);
        QObject::connect(&pipeline, &ReceivePipeline::frameReceived, [this](const Frame& f) { frames.append(f); });
        QObject::connect(&pipeline, &ReceivePipeline::frameAssembled,
                         [this](const QByteArray& chars) { assembled.append(chars); });
        QObject::connect(&pipeline, &ReceivePipeline::bytesReceived, [this](const QByteArray& b) { line += b; });
        QObject::connect(&pipeline, &ReceivePipeline::checksumFailed, [this] { ++checksumErrors; });
    }

    // The bytes arrive on the port and the port says so.
    void arrive(const QByteArray& bytes) { port.inject(bytes); }

    void forget()
    {
        frames = {};
        assembled = {};
        line = {};
        checksumErrors = 0;
    }

    TempSettings store;
    MemorySerialPort port;
    ScriptedPrompter prompter;
    ComPortLink link{port, *store.settings, prompter};
    ReceivePipeline pipeline{link, prompter};
    QSignalSpy programmer{&pipeline, &ReceivePipeline::programmerRequested};
    QList<Frame> frames;
    QList<QByteArray> assembled;
    QByteArray line;
    int checksumErrors = 0;
};

struct StreamCase {
    const char* name;
    QByteArray stream;
    QList<int> codes;  // codes of the checked frames, in order
    int checksumErrors;
    int assembled;  // complete frames, whatever their check
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReceiveStream : public ReceivePipelineTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(ReceiveStream, AssemblesFramesFromTheStream)
{
    const StreamCase& c = GetParam();
    // Byte by byte and all at once give the same frames.
    for (const bool whole : {false, true}) {
        forget();
        if (whole) {
            arrive(c.stream);
        } else {
            for (const char b : c.stream)
                arrive(QByteArray(1, b));
        }
        const char* how = whole ? "whole" : "byte by byte";
        EXPECT_EQ(codesOf(frames), c.codes) << how;
        EXPECT_EQ(checksumErrors, c.checksumErrors) << how;
        EXPECT_EQ(assembled.size(), c.assembled) << how;
        EXPECT_EQ(line, c.stream) << how;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ReceiveStream,
    ::testing::Values(StreamCase{"strayCharactersBefore", "xy:0132CD\r\n", {50}, 0, 1},
                      StreamCase{"restartAtSecondColon", ":01:0133FFCD\r\n", {51}, 0, 1},
                      StreamCase{"backToBack", ":0132CD\r\n:0133FFCD\r\n", {50, 51}, 0, 2},
                      // After a frame the assembler waits for ':' again: a stray CR LF is no frame.
                      StreamCase{"strayLineEndAfterFrame", ":0132CD\r\nzz\r\n", {50}, 0, 1},
                      StreamCase{"wrongLrc", ":0132CE\r\n", {}, 1, 1},
                      StreamCase{"zeroBytesDropped",
                                 QByteArray(":01\0"
                                            "32CD\r\n",
                                            10),
                                 {50},
                                 0,
                                 1},
                      StreamCase{"anyCodeIsHandedOn", ":0149B6\r\n:0132CD\r\n", {73, 50}, 0, 2},
                      StreamCase{"oddLengthRejected", ":0132C\r\n:0132CD\r\n", {50}, 1, 2},
                      StreamCase{"oneByteWithBadSumRejected", ":01\r\n", {}, 1, 1},
                      // A frame that names no command is neither handed on nor counted as damaged.
                      StreamCase{"oneByteWithGoodSumIgnored", ":00\r\n:0132CD\r\n", {50}, 0, 2},
                      StreamCase{"twoBytesWithGoodSumIgnored", ":01FF\r\n", {}, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceivePipelineTest, FrameFromAnotherUnitIsHandedOnToo)
{
    arrive(":0934FF00C4\r\n");  // unit 9, code 52
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0], frameOf(9, 52, bytesOf({0xFF, 0x00})));
}

TEST_F(ReceivePipelineTest, FrameBegunBeforeThePortChangedIsDropped)
{
    const struct {
        const char* name;
        std::function<void(ComPortLink&)> change;
    } ways[] = {
        {"opened again", [](ComPortLink& l) { l.openPort(QStringLiteral("COM2"), QStringLiteral("19200")); }},
        {"closed, then opened",
         [](ComPortLink& l) {
             l.closePort();
             l.openPort(QStringLiteral("COM1"), QStringLiteral("19200"));
         }},
    };
    for (const auto& way : ways) {
        forget();
        arrive(":0532FF");
        way.change(link);
        link.setReaderRunning(true);
        // Its end alone is no frame; the next whole one is taken.
        arrive("CA\r\n:0532FFCA\r\n");
        EXPECT_EQ(frames, QList<Frame>{frameOf(5, 50, bytesOf({0xFF}))}) << way.name;
        EXPECT_EQ(checksumErrors, 0) << way.name;
    }
}

TEST_F(ReceivePipelineTest, EveryByteAndEveryCompleteFrameGoToTheMonitor)
{
    arrive("ab:0132CD\r\n");
    arrive("\x01:1032BE\r\n:0132CE\r\n");
    EXPECT_EQ(line, QByteArray("ab:0132CD\r\n\x01:1032BE\r\n:0132CE\r\n"));
    // Damaged frames too: the receive indicator and the monitor show what came, not what passed.
    EXPECT_EQ(assembled,
              (QList<QByteArray>{QByteArray(":0132CD\r\n"), QByteArray(":1032BE\r\n"), QByteArray(":0132CE\r\n")}));
    EXPECT_EQ(codesOf(frames), (QList<int>{50, 50}));
    EXPECT_EQ(checksumErrors, 1);
}

TEST_F(ReceivePipelineTest, OverlongFrameIsDroppedLikeAFailedCheck)
{
    arrive(':' + QByteArray(1024 + 40, 'A'));
    EXPECT_EQ(checksumErrors, 1);
    EXPECT_TRUE(assembled.isEmpty());
    arrive(":0132CD\r\n");
    EXPECT_EQ(codesOf(frames), QList<int>{50});
    EXPECT_EQ(checksumErrors, 1);
}

TEST_F(ReceivePipelineTest, LongestFrameIs1024Characters)
{
    // 507 data bytes make 1023 characters, which fit; one more byte makes 1025, which do not.
    const QByteArray longest = wireOf(1, 86, QByteArray(507, '\x5A'));
    ASSERT_EQ(longest.size(), 1023);
    arrive(longest);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].dataSize(), 507);
    EXPECT_EQ(checksumErrors, 0);

    arrive(wireOf(1, 86, QByteArray(508, '\x5A')));
    EXPECT_EQ(frames.size(), 1);
    EXPECT_EQ(checksumErrors, 1);
}

TEST_F(ReceivePipelineTest, FramesAreHandedOnInLineOrderEvenFromInsideAHandler)
{
    // The handler of the first frame waits on the user; meanwhile a third frame arrives. The
    // second frame came first and goes first.
    QObject::connect(&pipeline, &ReceivePipeline::frameReceived, [this](const Frame& f) {
        if (f.code == 50)
            arrive(wireOf(1, 53));
    });
    arrive(wireOf(1, 50) + wireOf(1, 51));
    EXPECT_EQ(codesOf(frames), (QList<int>{50, 51, 53}));
    EXPECT_EQ(assembled, (QList<QByteArray>{wireOf(1, 50), wireOf(1, 51), wireOf(1, 53)}));
}

TEST_F(ReceivePipelineTest, BytesThatCameDuringAHandlerAreFetchedAfterIt)
{
    // The port does not signal again while its signal is being handled: the next reply waits in
    // the port, and nothing else would fetch it on a quiet line.
    QObject::connect(&pipeline, &ReceivePipeline::frameReceived, [this](const Frame& f) {
        if (f.code == 50)
            port.deliverQuietly(":0133FFCD\r\n");
    });
    arrive(":0132CD\r\n");
    EXPECT_EQ(codesOf(frames), (QList<int>{50, 51}));
    EXPECT_EQ(port.bytesAvailable(), 0);
}

TEST_F(ReceivePipelineTest, StoppedReaderLeavesBytesInThePort)
{
    link.setReaderRunning(false);
    arrive(":0132CD\r\n");
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_TRUE(line.isEmpty());
    link.setReaderRunning(true);
    arrive(QByteArray());
    EXPECT_EQ(codesOf(frames), QList<int>{50});
}

const Prompt kStartProgrammer{QStringLiteral("КВ7М"), QStringLiteral("Запустить загрузчик?"), PromptIcon::None,
                              PromptButtons::YesNo};

TEST_F(ReceivePipelineTest, BootloaderCallIsAnsweredAndAsks)
{
    link.setBootloaderMode(true);
    prompter.answer(PromptAnswer::Yes);
    arrive("Y:0132CD\r\n");
    EXPECT_EQ(port.written, QByteArray(1, char(0x40)));
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0], kStartProgrammer);
    EXPECT_EQ(programmer.count(), 1);
    EXPECT_TRUE(frames.isEmpty()) << "what followed the call in the same read is dropped";
    EXPECT_EQ(line, QByteArray("Y"));
    EXPECT_TRUE(link.bootloaderMode());

    // Answered No: no programmer.
    prompter.answer(PromptAnswer::No);
    arrive("Y");
    EXPECT_EQ(prompter.prompts.size(), 2);
    EXPECT_EQ(port.written, QByteArray(2, char(0x40)));
    EXPECT_EQ(programmer.count(), 1);

    // Outside bootloader mode a 'Y' is an ordinary character.
    link.setBootloaderMode(false);
    port.written.clear();
    arrive("Y:0132CD\r\n");
    EXPECT_TRUE(port.written.isEmpty());
    EXPECT_EQ(codesOf(frames), QList<int>{50});
    EXPECT_EQ(prompter.prompts.size(), 2);
}

TEST_F(ReceivePipelineTest, ReaderPausesWhileItsOwnQuestionIsOpen)
{
    link.setBootloaderMode(true);
    prompter.answer(PromptAnswer::No);
    prompter.duringNextBox = [this] {
        arrive(":0132CD\r\n");
        EXPECT_TRUE(frames.isEmpty());
        EXPECT_EQ(line, QByteArray("Y"));
        EXPECT_EQ(port.bytesAvailable(), 9) << "left in the port";
    };
    arrive("Y");
    EXPECT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(codesOf(frames), QList<int>{50}) << "taken once the question is answered";
}

// The unit address as the session learns it from the line.
class AddressDetectionTest : public ::testing::Test {
protected:
    AddressDetectionTest()
    {
        port.open(QStringLiteral("COM1"), QStringLiteral("19200"));
        session.link().setReaderRunning(true);
        store.settings->writeString(setting::AdrBO, QStringLiteral("1"));
        session.sender().setUnitAddressText(QStringLiteral("1"));
    }

    void arrive(const QByteArray& bytes) { port.inject(bytes); }
    QString unitAddress() { return session.sender().unitAddressText(); }
    QString storedAddress() const { return store.settings->readString(setting::AdrBO); }

    TempSettings store;
    MemorySerialPort port;
    ScriptedPrompter prompter;
    UnitSession session{port, *store.settings, prompter, QLatin1Char(',')};
    QObject owner;
};

struct DetectionCase {
    const char* name;
    bool detection;
    QByteArray stream;
    const char* address;  // the unit address afterwards
};

void PrintTo(const DetectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddressDetection : public AddressDetectionTest, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(AddressDetection, OnlyACheckedReplyNamesTheUnit)
{
    const DetectionCase& c = GetParam();
    session.setAddressDetection(c.detection);
    arrive(c.stream);
    EXPECT_EQ(unitAddress(), QString::fromLatin1(c.address));
    EXPECT_EQ(storedAddress(), QString::fromLatin1(c.address));
}

INSTANTIATE_TEST_SUITE_P(Frames, AddressDetection,
                         ::testing::Values(DetectionCase{"measurementOfUnit7", true, wireOf(7, 52, bytesOf({0, 1})),
                                                         "7"},
                                           DetectionCase{"statusOfUnit7", true, wireOf(7, 50), "7"},
                                           DetectionCase{"highestAddress", true, wireOf(255, 88), "255"},
                                           DetectionCase{"detectionOff", false, wireOf(7, 52, bytesOf({0, 1})), "1"},
                                           // Codes below 50 are requests, not replies of a unit.
                                           DetectionCase{"code49", true, wireOf(7, 49), "1"},
                                           DetectionCase{"code16", true, wireOf(7, 16), "1"},
                                           // Its first pairs read unit 83, code 52, but the LRC does not match.
                                           DetectionCase{"badLrcNamingUnit83", true, ":5334FF7B\r\n", "1"},
                                           // "ZZ" reads as 83 too; the sum is wrong.
                                           DetectionCase{"noiseReadingAsUnit83", true, ":ZZ34FF00\r\n", "1"},
                                           DetectionCase{"frameNeverCompleted", true, ":5334FF", "1"},
                                           DetectionCase{"overlongFrame", true, ":5334" + QByteArray(1100, 'F'), "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressDetectionTest, NoiseNeverRenamesTheUnit)
{
    // Frame-shaped noise between good replies: the unit stays the one the good replies name.
    session.sender().setUnitAddressText(QStringLiteral("7"));
    store.settings->writeString(setting::AdrBO, QStringLiteral("7"));
    QSignalSpy renamed(&session.sender(), &FrameSender::unitAddressChanged);
    for (const QByteArray& noise : {QByteArray(":5334FF7B\r\n"), QByteArray(":ZZ34FF00\r\n"), QByteArray(":ZZ34\r\n"),
                                    QByteArray(":53"), QByteArray(":5334FF7A")}) {
        arrive(wireOf(7, 52, bytesOf({0, 1})));
        arrive(noise);
        EXPECT_EQ(unitAddress(), QStringLiteral("7")) << noise.toStdString();
    }
    EXPECT_EQ(storedAddress(), QStringLiteral("7"));
    EXPECT_EQ(renamed.count(), 0);
}

TEST_F(AddressDetectionTest, AddressIsStoredOnlyWhenTheUnitChanges)
{
    QStringList addressSeenByHandler;
    session.dispatcher().setHandler(52, &owner, [&](const Frame&) { addressSeenByHandler << unitAddress(); });
    QSignalSpy renamed(&session.sender(), &FrameSender::unitAddressChanged);

    // Stored elsewhere meanwhile: a reply of the current unit writes nothing.
    store.settings->writeString(setting::AdrBO, QStringLiteral("elsewhere"));
    arrive(wireOf(1, 52, bytesOf({0, 1})));
    EXPECT_EQ(storedAddress(), QStringLiteral("elsewhere"));
    EXPECT_EQ(renamed.count(), 0);

    arrive(wireOf(9, 52, bytesOf({0, 1})));
    EXPECT_EQ(unitAddress(), QStringLiteral("9"));
    EXPECT_EQ(storedAddress(), QStringLiteral("9"));
    EXPECT_EQ(renamed.count(), 1);
    // The handler of the frame already knows the unit it came from.
    EXPECT_EQ(addressSeenByHandler, (QStringList{QStringLiteral("1"), QStringLiteral("9")}));
}

TEST_F(AddressDetectionTest, FrameWaitingBehindABoxDoesNotRedirectEarlierRequests)
{
    // Unit 1 reports a new CD2; while that message is open, unit 9 says "Команда выполнена". The
    // read-back the first message sends after it closes still goes to unit 1.
    prompter.duringNextBox = [this] { arrive(wireOf(9, 76)); };
    arrive(wireOf(1, 98, bytesOf({2, 0, 100})));
    const QList<Frame> readBack = framesIn(port.writes, 54);
    ASSERT_EQ(readBack.size(), 1);
    EXPECT_EQ(readBack[0].address, 1);
    EXPECT_EQ(readBack[0].data, bytesOf({2}));
    EXPECT_EQ(unitAddress(), QStringLiteral("9")) << "the waiting frame names its unit once handled";
    EXPECT_EQ(prompter.prompts.size(), 2);
}

TEST_F(AddressDetectionTest, RecordHandledDuringABoxDoesNotRedirectTheWaitingHandler)
{
    // A record from unit 9 is shown at once while unit 1's message is open; unit 1's read-back
    // still goes to unit 1.
    QObject records;
    int shown = 0;
    session.dispatcher().setHandler(52, &records, [&](const Frame&) { ++shown; });
    prompter.duringNextBox = [this] { arrive(wireOf(9, 52, bytesOf({0, 0, 1}))); };
    arrive(wireOf(1, 98, bytesOf({2, 0, 100})));
    EXPECT_EQ(shown, 1);
    const QList<Frame> readBack = framesIn(port.writes, 54);
    ASSERT_EQ(readBack.size(), 1);
    EXPECT_EQ(readBack[0].address, 1);
    EXPECT_EQ(unitAddress(), QStringLiteral("1"));
    // In its turn, a frame of unit 9 names it.
    arrive(wireOf(9, 52, bytesOf({0, 0, 1})));
    EXPECT_EQ(unitAddress(), QStringLiteral("9"));
}

TEST_F(AddressDetectionTest, AddressSetElsewhereIsLearntAgainFromTheNextFrame)
{
    arrive(wireOf(9, 52, bytesOf({0, 0, 1})));
    ASSERT_EQ(unitAddress(), QStringLiteral("9"));
    // The address dialog (or the start-up value) names another unit; the line then says 9 again.
    session.sender().setUnitAddressText(QStringLiteral("5"));
    arrive(wireOf(9, 52, bytesOf({0, 0, 1})));
    EXPECT_EQ(unitAddress(), QStringLiteral("9"));
    EXPECT_EQ(storedAddress(), QStringLiteral("9"));
}

TEST_F(AddressDetectionTest, OneFrameIsHandledCompletelyBeforeTheNext)
{
    // A handler's message box runs the event loop, and the next frame arrives meanwhile.
    QStringList order;
    session.dispatcher().setHandler(50, &owner, [&](const Frame&) {
        order << QStringLiteral("50 begins");
        arrive(":0133FFCD\r\n");
        order << QStringLiteral("50 ends");
    });
    session.dispatcher().setHandler(51, &owner, [&](const Frame&) { order << QStringLiteral("51"); });
    arrive(":0132CD\r\n");
    EXPECT_EQ(order, (QStringList{QStringLiteral("50 begins"), QStringLiteral("50 ends"), QStringLiteral("51")}));
}

}  // namespace
