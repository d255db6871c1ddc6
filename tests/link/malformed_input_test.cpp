// Damaged and unexpected input from the line, through the real receive side and the handlers that
// take the frames: the outcome must not depend on how the port cut the bytes up.
#include "editors/block_exchange.h"
#include "editors/channel_constants_block.h"
#include "link/com_port_link.h"
#include "link/frame_assembler.h"
#include "link/frame_sender.h"
#include "link/receive_pipeline.h"
#include "measurements/memory_grid.h"
#include "measurements/system_table.h"
#include "protocol/reply_dispatcher.h"
#include "protocol/service_commands.h"
#include "protocol/service_reports.h"
#include "protocol/table_read.h"
#include "session/unit_session.h"
#include "settings/progress_display.h"
#include "support/fixed_clock.h"
#include "support/frames.h"
#include "support/memory_serial_port.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <random>

using namespace kv7m;
using namespace kv7m::test;

namespace {

constexpr int kUnit = 5;
constexpr int kTable = 12;
constexpr qsizetype kLongestFrame = 1024;

class NoProgress : public ProgressDisplay {
public:
    void setBusy(bool) override {}

protected:
    void present(const QString&, int) override {}
    void moveTo(int) override {}
    void dismiss() override {}
};

// The channel-constants window as its block exchange sees it.
class RecordingView : public BlockView {
public:
    explicit RecordingView(QStringList& effects) : m_effects(effects) {}
    std::optional<QByteArray> shownBlock(QString*) const override
    {
        return QByteArray(channel_constants::kBlockSize, char(0));
    }
    void showBlock(const QByteArray& block) override { m_effects << QStringLiteral("block of %1").arg(block.size()); }
    void showChannel(int channel) override { m_effects << QStringLiteral("channel %1").arg(channel + 1); }

private:
    QStringList& m_effects;
};

// What came out of the receive side for one feeding of a stream.
struct Outcome {
    QList<Frame> frames;
    int checksumErrors = 0;
    // What the handlers did, in order: boxes, shown records and blocks, table parts, requests.
    QStringList effects;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& outcome)
{
    os << "frames:";
    for (const Frame& f : outcome.frames)
        os << ' ' << int(f.address) << '/' << int(f.code) << '/' << f.data.toHex().toStdString();
    os << "\nchecksum errors: " << outcome.checksumErrors << "\neffects:";
    for (const QString& effect : outcome.effects)
        os << "\n  " << effect.toStdString();
    return os;
}

// A session on a port in memory with the real handlers of a status reply, a start/stop reply, a
// measurement record, a channel-constants read reply and a table part; a table read of unit 5
// waits for its first part.
class Receiver {
public:
    explicit Receiver(AppSettings& settings) : session(port, settings, prompter, QLatin1Char(','))
    {
        port.open(QStringLiteral("COM1"), QStringLiteral("19200"));
        session.link().setReaderRunning(true);
        session.sender().setUnitAddressText(QString::number(kUnit));
        ReceivePipeline& pipeline = session.pipeline();
        QObject::connect(&pipeline, &ReceivePipeline::frameReceived, [this](const Frame& f) { outcome.frames << f; });
        QObject::connect(&pipeline, &ReceivePipeline::checksumFailed, [this] { ++outcome.checksumErrors; });
        QObject::connect(&pipeline, &ReceivePipeline::frameAssembled, [this](const QByteArray& chars) {
            longestAssembled = std::max(longestAssembled, chars.size());
        });
        session.dispatcher().setHandler(52, &table, [this](const Frame& f) { table.handleMeasurement(f); });
        QObject::connect(&table, &SystemTable::measurementShown, [this](int channel) {
            effects()
                << QStringLiteral("measurement of channel %1 at %2").arg(channel + 1).arg(grid.text(channel + 1, 1));
        });
        QObject::connect(&table, &SystemTable::recordAccepted, [this] { effects() << QStringLiteral("record taken"); });
        QObject::connect(&tableRead, &TableRead::progressed,
                         [this](int part) { effects() << QStringLiteral("table part %1").arg(part); });
        prompter.whileOpen = [this](const Prompt& prompt) { effects() << QStringLiteral("box: ") + prompt.text; };
        EXPECT_TRUE(tableRead.start(kTable));
        QObject::connect(&session.sender(), &FrameSender::frameSent, [this](const QByteArray& wire) {
            const Frame f = framesIn({wire}).value(0);
            effects() << QStringLiteral("request %1 to %2: %3")
                             .arg(f.code)
                             .arg(f.address)
                             .arg(QString::fromLatin1(f.data.toHex()));
        });
        QObject::connect(&session.sender(), &FrameSender::unitAddressChanged,
                         [this](const QString& text) { effects() << QStringLiteral("unit ") + text; });
    }

    QStringList& effects() { return outcome.effects; }

    Outcome outcome;
    qsizetype longestAssembled = 0;
    ScriptedPrompter prompter;
    MemorySerialPort port;
    UnitSession session;
    NoProgress progress;
    ServiceCommands commands{session, progress};
    FixedClock clock;
    MemoryGrid grid{9, 11};
    SystemTable table{grid, clock, QLatin1Char(',')};
    RecordingView view{outcome.effects};
    BlockExchange channelConstants{session, channelConstantsDescription(), view};
    TableRead tableRead{session.sender(), session.dispatcher(), prompter};
};

// The wire text with the last digit of its LRC changed.
QByteArray spoiltLrc(QByteArray wire)
{
    const qsizetype i = wire.size() - 3;
    wire[i] = wire[i] == '0' ? '1' : '0';
    return wire;
}

// A measurement record of channel index 2 with `size` data bytes; from 66 on it carries the unit's
// stamp 13:45:30 of 5.3.26.
QByteArray record(int size)
{
    // Sensor 3, a measurement (type 0), channel index 2, then zeros.
    QByteArray data = bytesOf({3, 0, 2}).left(size);
    data.append(QByteArray(size - data.size(), char(0)));
    if (size >= SystemTable::kRecordBytes) {
        const QByteArray stamp = bytesOf({30, 45, 13, 5, 3, 26});
        data.replace(60, 6, stamp);
    }
    return data;
}

QByteArray tablePart(int part)
{
    QByteArray data = bytesOf({kTable, part});
    for (int i = 0; i < TableRead::kPartBytes; ++i)
        data.append(char(i * 3 + part));
    return data;
}

QString requestOfPart(int part)
{
    return QStringLiteral("request 60 to 5: 0c%1").arg(part, 2, 16, QLatin1Char('0'));
}

QString box(const QString& text)
{
    return QStringLiteral("box: ") + text;
}

// Every stream is followed by this status reply: the line goes on after whatever came before.
const QByteArray kGood = wireOf(kUnit, 50, bytesOf({0x05}));
const QString kGoodEffect = box(service_text::PollingChannels + QStringLiteral("1 3 "));

struct MalformedCase {
    const char* name;
    QByteArray stream;
    QList<Frame> frames;
    int checksumErrors;
    QStringList effects;
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

const QByteArray kStatusAll = wireOf(kUnit, 50, bytesOf({0xFF}));  // ":0532FFCA\r\n"
const QByteArray kLongRecord = record(SystemTable::kRecordBytes + 1);

const MalformedCase kCases[] = {
    {"wrongLrc", spoiltLrc(kStatusAll), {}, 1, {}},
    {"oddNumberOfHexDigits", ":0532FFC\r\n", {}, 1, {}},
    {"nonHexDigit", ":0532FXCA\r\n", {}, 1, {}},
    // Characters past '9' count at their distance from 'A' - 10, as the tool has always read them:
    // '?' reads as 8, and with an LRC to match the frame passes.
    {"nonHexDigitReadAsTheToolReadsIt",
     ":0532F?D1\r\n",
     {frameOf(kUnit, 50, bytesOf({0xF8}))},
     0,
     {box(service_text::PollingChannels + QStringLiteral("4 5 6 7 8 "))}},
    // A lower-case low digit counts 32 too many, which the LRC catches.
    {"lowerCaseDigitsFailTheCheck", ":0532ffca\r\n", {}, 1, {}},
    // A lower-case high digit counts 512 too many, which a byte does not hold: it reads as upper case.
    {"lowerCaseHighDigitReadsAsUpperCase",
     ":0532aF1A\r\n",
     {frameOf(kUnit, 50, bytesOf({0xAF}))},
     0,
     {box(service_text::PollingChannels + QStringLiteral("1 2 3 4 6 8 "))}},
    {"crWithoutLf", ":0532FFCA\r", {}, 0, {}},
    {"crWithoutLfThenJunk", ":0532FFCA\rx\n\r", {}, 0, {}},
    {"noiseBeforeTheColon", QByteArray("\x00\x01\xFFjunk\r\n0532FFCA\r\n", 19), {}, 0, {}},
    {"colonInsideAFrameStartsItAgain",
     ":0532F" + kStatusAll,
     {frameOf(kUnit, 50, bytesOf({0xFF}))},
     0,
     {box(service_text::PollingAll)}},
    // "Команда выполнена" one character too long to be a frame at all.
    {"overlongFrame", wireOf(kUnit, 76, QByteArray(508, 'Z')), {}, 1, {}},
    {"overlongNoise", ':' + QByteArray(1100, 'A') + "\r\n", {}, 1, {}},
    // Replies whose data do not fit their code: nothing is made of bytes that did not come.
    {"statusWithoutItsMask", wireOf(kUnit, 50), {frameOf(kUnit, 50)}, 0, {}},
    {"startStopWithoutItsMask", wireOf(kUnit, 51), {frameOf(kUnit, 51)}, 0, {}},
    {"statusWithAByteTooMany",
     wireOf(kUnit, 50, bytesOf({0xFF, 0x00})),
     {frameOf(kUnit, 50, bytesOf({0xFF, 0x00}))},
     0,
     {box(service_text::PollingAll)}},
    {"sensorSearchStepWithoutItsPercentage", wireOf(kUnit, 79), {frameOf(kUnit, 79)}, 0, {}},
    {"sensorSearchEndWithoutItsCount", wireOf(kUnit, 79, bytesOf({100})), {frameOf(kUnit, 79, bytesOf({100}))}, 0, {}},
    {"recordOneByteShort", wireOf(kUnit, 52, record(59)), {frameOf(kUnit, 52, record(59))}, 0, {}},
    {"recordOfTwoBytes", wireOf(kUnit, 52, record(2)), {frameOf(kUnit, 52, record(2))}, 0, {}},
    // Its own 66 bytes are shown; the extra one is not looked at.
    {"stampedRecordWithAByteTooMany",
     wireOf(kUnit, 52, kLongRecord),
     {frameOf(kUnit, 52, kLongRecord)},
     0,
     {QStringLiteral("measurement of channel 3 at 13:45:30"), QStringLiteral("record taken")}},
    {"channelConstantsOneByteShort",
     wireOf(kUnit, 54, QByteArray(channel_constants::kBlockSize, char(1))),
     {frameOf(kUnit, 54, QByteArray(channel_constants::kBlockSize, char(1)))},
     0,
     {box(constants_text::WrongReply)}},
    {"channelConstantsOneByteTooMany",
     wireOf(kUnit, 54, QByteArray(channel_constants::kBlockSize + 2, char(1))),
     {frameOf(kUnit, 54, QByteArray(channel_constants::kBlockSize + 2, char(1)))},
     0,
     {box(constants_text::WrongReply)}},
    {"tablePartWithoutItsPartNumber",
     wireOf(kUnit, 60, bytesOf({kTable})),
     {frameOf(kUnit, 60, bytesOf({kTable}))},
     0,
     {}},
    // Unit 9's part is handed on and names its unit, but the read of unit 5 takes only unit 5's.
    {"tablePartFromAnotherUnit",
     wireOf(9, 60, tablePart(1)) + wireOf(kUnit, 60, tablePart(1)),
     {frameOf(9, 60, tablePart(1)), frameOf(kUnit, 60, tablePart(1))},
     0,
     {QStringLiteral("unit 9"), QStringLiteral("unit 5"), QStringLiteral("table part 1"), requestOfPart(2)}},
    // Frames the unit sends by itself between the request and its reply: each is handled, and the
    // read still takes its part.
    {"unsolicitedFramesBeforeTheReply",
     wireOf(kUnit, 76) + wireOf(kUnit, 52, record(60)) + wireOf(kUnit, 60, tablePart(1)),
     {frameOf(kUnit, 76), frameOf(kUnit, 52, record(60)), frameOf(kUnit, 60, tablePart(1))},
     0,
     {box(QStringLiteral("Команда выполнена")), QStringLiteral("measurement of channel 3 at 14:07:09"),
      QStringLiteral("record taken"), QStringLiteral("table part 1"), requestOfPart(2)}},
};

class MalformedInput : public ::testing::TestWithParam<MalformedCase> {
protected:
    // Feeds the pieces to a fresh receiver, each as one arrival at the port.
    Outcome feed(const QList<QByteArray>& pieces)
    {
        Receiver receiver(*store.settings);
        receiver.effects().clear();
        for (const QByteArray& piece : pieces)
            receiver.port.inject(piece);
        EXPECT_EQ(receiver.port.bytesAvailable(), 0);
        EXPECT_LE(receiver.longestAssembled, kLongestFrame);
        return receiver.outcome;
    }

    TempSettings store;
};

TEST_P(MalformedInput, SameOutcomeWholeSplitAndByteByByte)
{
    const MalformedCase& c = GetParam();
    const QByteArray stream = c.stream + kGood;
    Outcome expected{c.frames, c.checksumErrors, c.effects};
    expected.frames << frameOf(kUnit, 50, bytesOf({0x05}));
    expected.effects << kGoodEffect;

    EXPECT_EQ(feed({stream}), expected) << "whole";
    QList<QByteArray> bytes;
    for (const char b : stream)
        bytes << QByteArray(1, b);
    EXPECT_EQ(feed(bytes), expected) << "byte by byte";
    for (qsizetype at = 1; at < stream.size(); ++at) {
        const Outcome split = feed({stream.left(at), stream.mid(at)});
        ASSERT_EQ(split, expected) << "split after " << at << " characters";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MalformedInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MalformedInputNoise, MegabyteOfNoiseLeavesNothingBehindAndTheNextFrameIsHandled)
{
    std::mt19937 random(20260305);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray noise(1 << 20, Qt::Uninitialized);
    for (char& c : noise)
        c = char(byte(random));

    // The assembler alone: whatever comes, its frame never outgrows its bound.
    FrameAssembler assembler;
    qsizetype longest = 0;
    for (const char c : noise) {
        assembler.feed(std::uint8_t(c));
        longest = std::max(longest, assembler.frame().size());
    }
    EXPECT_LE(longest, kLongestFrame);

    TempSettings store;
    Receiver receiver(*store.settings);
    std::uniform_int_distribution<qsizetype> pieceSize(1, 4096);
    for (qsizetype at = 0; at < noise.size();) {
        const qsizetype n = pieceSize(random);
        receiver.port.inject(noise.mid(at, n));
        at += n;
    }
    EXPECT_GT(receiver.outcome.checksumErrors, 0) << "the noise held frame-like pieces";
    EXPECT_LE(receiver.longestAssembled, kLongestFrame);
    EXPECT_EQ(receiver.port.bytesAvailable(), 0);
    EXPECT_EQ(receiver.session.dispatcher().waitingFrames(), 0);

    receiver.port.inject(kGood);
    ASSERT_FALSE(receiver.outcome.frames.isEmpty());
    EXPECT_EQ(receiver.outcome.frames.last(), frameOf(kUnit, 50, bytesOf({0x05})));
    EXPECT_EQ(receiver.effects().last(), kGoodEffect);
}

}  // namespace
