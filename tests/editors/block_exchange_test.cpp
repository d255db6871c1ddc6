/*
 * Runs one suite of BlockExchange tests per block, with each row of kBlocks giving that block's
 * frame codes, settings-file offset, sizes and prompt texts. A fixture builds a UnitSession over
 * an in-memory serial port, a temporary settings folder and a scripted prompter. It joins the
 * session to a BlockExchange and a fake view that holds the shown bytes. Tests call write, read
 * and checkSignature, inject reply frames through the session, then compare the frames sent to the
 * port, the prompts shown, the view's bytes and the unit's settings file. The exchange sits in a
 * unique_ptr so one test can destroy it.
 */
#include "editors/block_exchange.h"

#include "common/prompter.h"
#include "editors/common_constants_block.h"
#include "editors/relay_block.h"
#include "link/com_port_link.h"
#include "link/frame_sender.h"
#include "protocol/reply_dispatcher.h"
#include "session/unit_session.h"
#include "settings/settings_file.h"
#include "settings/settings_layout.h"
#include "settings/signature.h"
#include "settings/signature_check.h"
#include "support/frames.h"
#include "support/memory_serial_port.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Every block occupies a 128-byte slot in the settings file; bytes past the block are padded with
// 0xFF. Unit 5 is the current unit and unit 7 answers in the reply tests.
constexpr int kSlotSize = 128;
constexpr int kCurrentUnit = 5;
constexpr int kOtherUnit = 7;

// What each block must do on the wire and in the file, written out rather than taken from its
// description, so that a wrong code, offset or text in a description shows up here.
struct BlockCase {
    const char* name;
    BlockDescription (*describe)();
    // Frame codes for the write, the read request and the signature request.
    int writeCode;
    int readCode;
    int signatureCode;
    // Byte offset of the block's slot in a unit's settings file.
    qsizetype fileOffset;
    int blockSize;
    // Shortest read reply that is accepted; any bytes it lacks are shown and stored as 0.
    int readReplyMinimum;
    // When true, the frame is still sent after storing the file has failed.
    bool writesWithoutFile;
    // With %1 for the unit address; empty when a failed store does not stop the write.
    const char* storeFailedText;
    const char* writeQuestion;
    const char* readQuestion;
    const char* writtenText;
    const char* readText;
    // Two different blocks of `blockSize` bytes; the exchange does not care what they mean.
    QByteArray shown;
    QByteArray other;
};

// The two slots are 11392 − 11264 = 128 bytes apart, exactly one slot. The texts are compared
// verbatim with what the exchange shows.
const BlockCase kBlocks[] = {
    {"CommonConstants", commonConstantsDescription, 65, 66, 67, 11392, 20, 1, false,
     "Неудается сохранить общие настройки ТВМ (%1) в файл", "Записать настройки в БО?",
     "Прочитать основные константы из БО?", "Общие настройки записаны в БО", "Общие настройки прочитаны из БО",
     QByteArray::fromHex("3102030405060708090A0B0C0D0E0F1011121314"),
     QByteArray::fromHex("2400000000000000000000000000000000000000")},
    {"RelayOutputs", relayOutputsDescription, 68, 69, 70, 11264, 8, 8, true, "", "Записать настройки РЕЛЕ в БО?",
     "Прочитать настройки РЕЛЕ из БО?", "Настройки выходов РЕЛЕ записаны в БО",
     "Настройки выходов РЕЛЕ прочитаны из БО", QByteArray::fromHex("11A23340D0E06070"),
     QByteArray::fromHex("A3B4C00040506070")},
};

// Failures name the block, not the bytes of its row.
void PrintTo(const BlockCase& block, std::ostream* out)
{
    *out << block.name;
}

// Asked after a read reply has been shown, before it is stored.
const QString kSaveQuestion = QStringLiteral("Сохранить настройки в файле?");

// Questions are Yes/No, and messages have only Ok. Both use the shared caption, so prompts compare
// whole.
Prompt question(const QString& text)
{
    return {kMessageCaption, text, PromptIcon::Information, PromptButtons::YesNo};
}
Prompt message(const QString& text, PromptIcon icon = PromptIcon::Information)
{
    return {kMessageCaption, text, icon, PromptButtons::Ok};
}

// Bytes are compared as spaced hex text, so a mismatch prints readable bytes.
std::string hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

// A window reduced to the bytes it shows.
class FakeBlockView : public BlockView {
public:
    // Reports failure_ and no bytes when it is set; otherwise returns the bytes last shown or set.
    std::optional<QByteArray> shownBlock(QString* failure) const override
    {
        if (!failure_.isEmpty()) {
            *failure = failure_;
            return std::nullopt;
        }
        return block;
    }
    // shows counts redraws, so a test can tell a reply was shown and then replaced.
    void showBlock(const QByteArray& shown) override
    {
        block = shown;
        ++shows;
    }

    QByteArray block;
    int shows = 0;
    // When set, the shown block does not convert.
    QString failure_;
};

class BlockExchangeTest : public ::testing::TestWithParam<BlockCase> {
protected:
    // Points the session at a folder in the temporary store, sets the current unit to 5 and opens
    // the port. The view then starts out showing the row's first block.
    BlockExchangeTest()
    {
        session.setSettingsPath(store.dir.filePath(QStringLiteral("settings")));
        session.sender().setUnitAddressText(QString::number(kCurrentUnit));
        session.link().openPort(QStringLiteral("COM1"), QStringLiteral("19200"));
        view.block = block().shown;
    }

    static const BlockCase& block() { return GetParam(); }

    QString filePath(int unit) { return session.settingsFile().filePath(unit); }
    // The whole settings file of a unit; empty when it has none.
    QByteArray fileOf(int unit)
    {
        QFile file(filePath(unit));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray slotOf(int unit) { return fileOf(unit).mid(block().fileOffset, kSlotSize); }
    static QByteArray padded(const QByteArray& bytes)
    {
        // Example: a 20-byte block gets 108 bytes of 0xFF, and an 8-byte block gets 120.
        return bytes + QByteArray(kSlotSize - bytes.size(), char(0xFF));
    }
    void storeSlot(int unit, const QByteArray& bytes)
    {
        // Writes the slot through the session's own settings file, as a stored block would be.
        const QByteArray slot = padded(bytes);
        ASSERT_TRUE(session.settingsFile().writeBlock(unit, std::size_t(block().fileOffset),
                                                      reinterpret_cast<const std::uint8_t*>(slot.constData()),
                                                      std::size_t(slot.size())));
    }

    // Exactly one frame went out, to `unit`, with `code` and `data`.
    void expectSentOnly(int unit, int code, const QByteArray& data)
    {
        // One write call on the port and one frame decoded from it, so nothing else was sent
        // alongside.
        ASSERT_EQ(port.writes.size(), 1);
        const QList<Frame> frames = framesIn(port.writes);
        ASSERT_EQ(frames.size(), 1);
        EXPECT_EQ(int(frames[0].address), unit);
        EXPECT_EQ(int(frames[0].code), code);
        EXPECT_EQ(hex(frames[0].data), hex(data));
    }

    TempSettings store;
    MemorySerialPort port;
    ScriptedPrompter prompter;
    UnitSession session{port, *store.settings, prompter, QLatin1Char(',')};
    FakeBlockView view;
    // Members are built in declaration order, so the session and view already exist when the
    // exchange takes them.
    std::unique_ptr<BlockExchange> exchange = std::make_unique<BlockExchange>(session, block().describe(), view);
};

TEST_P(BlockExchangeTest, WriteAsksThenStoresThePaddedBlockAndSendsExactlyIt)
{
    exchange->write();  // answered No
    EXPECT_EQ(prompter.prompts, QList<Prompt>{question(QString::fromUtf8(block().writeQuestion))});
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_FALSE(QFile::exists(filePath(kCurrentUnit)));

    prompter.prompts.clear();
    prompter.answer(PromptAnswer::Yes);
    exchange->write();
    EXPECT_EQ(prompter.prompts, QList<Prompt>{question(QString::fromUtf8(block().writeQuestion))});
    // Sent to the current unit with exactly the shown bytes and no padding.
    expectSentOnly(kCurrentUnit, block().writeCode, block().shown);

    // The slot takes the block and its padding; every other byte of the new file is the default.
    const QByteArray file = fileOf(kCurrentUnit);
    const SettingsImage defaults = defaultSettingsImage();
    // The expected file is the default image with only this block's slot replaced. Sizes are
    // compared first so a length error reads clearly.
    QByteArray expected(reinterpret_cast<const char*>(defaults.data()), qsizetype(defaults.size()));
    expected.replace(block().fileOffset, kSlotSize, padded(block().shown));
    EXPECT_EQ(hex(slotOf(kCurrentUnit)), hex(padded(block().shown)));
    EXPECT_EQ(file.size(), expected.size());
    EXPECT_TRUE(file == expected);

    prompter.prompts.clear();
    // A write reply carries no data; it only brings up the "written" message.
    injectReply(session, frameOf(kCurrentUnit, block().writeCode));
    EXPECT_EQ(prompter.prompts, QList<Prompt>{message(QString::fromUtf8(block().writtenText))});
}

TEST_P(BlockExchangeTest, WriteSendsWhatItStoresWhenAReadReplyRedrawsTheWindowDuringItsQuestion)
{
    // The read reply arrives while "write?" is open, is shown and saved; the write then takes the
    // window as it is after its question, for the file and the unit alike.
    prompter.answer(PromptAnswer::Yes);  // write?
    prompter.answer(PromptAnswer::Yes);  // save what was read?
    // duringNextBox runs while the next prompt, the write question, is open. The read reply
    // therefore redraws the window before write reads it.
    prompter.duringNextBox = [this] { injectReply(session, frameOf(kCurrentUnit, block().readCode, block().other)); };
    exchange->write();
    const QList<Frame> sent = framesIn(port.writes, block().writeCode);
    ASSERT_EQ(sent.size(), 1);
    ASSERT_EQ(hex(view.block), hex(block().other));
    EXPECT_EQ(hex(sent[0].data), hex(block().other));
    EXPECT_EQ(hex(slotOf(kCurrentUnit)), hex(padded(block().other)));
}

TEST_P(BlockExchangeTest, ReadAsksThenRequestsWithoutData)
{
    exchange->read();  // answered No
    EXPECT_EQ(prompter.prompts, QList<Prompt>{question(QString::fromUtf8(block().readQuestion))});
    EXPECT_TRUE(port.writes.isEmpty());

    prompter.answer(PromptAnswer::Yes);
    exchange->read();
    // The first read's question was not cleared, so two identical questions are expected.
    EXPECT_EQ(prompter.prompts, QList<Prompt>(2, question(QString::fromUtf8(block().readQuestion))));
    expectSentOnly(kCurrentUnit, block().readCode, {});
    // A read request alone creates no file; storing happens only on the reply.
    EXPECT_FALSE(QFile::exists(filePath(kCurrentUnit)));
    EXPECT_EQ(hex(view.block), hex(block().shown));
}

TEST_P(BlockExchangeTest, ReadReplyIsShownThenStoredInTheReplyingUnitsFileOnYes)
{
    // The current unit stays 5 while unit 7 answers: the reply names the file.
    session.setAddressDetection(false);
    // Answers the "save?" question that follows the reply.
    prompter.answer(PromptAnswer::Yes);
    injectReply(session, frameOf(kOtherUnit, block().readCode, block().other));

    EXPECT_EQ(hex(view.block), hex(block().other));
    EXPECT_EQ(prompter.prompts, (QList<Prompt>{message(QString::fromUtf8(block().readText)), question(kSaveQuestion)}));
    EXPECT_EQ(hex(slotOf(kOtherUnit)), hex(padded(block().other)));
    EXPECT_FALSE(QFile::exists(filePath(kCurrentUnit)));
    EXPECT_TRUE(port.writes.isEmpty());
}

TEST_P(BlockExchangeTest, ReadReplyOnNoShowsTheFilesBlockAgain)
{
    // The file of unit 7 holds the other block, which No must bring back.
    storeSlot(kOtherUnit, block().other);
    view.shows = 0;
    injectReply(session, frameOf(kOtherUnit, block().readCode, block().shown));  // answered No

    EXPECT_EQ(prompter.prompts, (QList<Prompt>{message(QString::fromUtf8(block().readText)), question(kSaveQuestion)}));
    // Shown first, then replaced by the file's block, which stays as it was.
    EXPECT_EQ(view.shows, 2);
    EXPECT_EQ(hex(view.block), hex(block().other));
    EXPECT_EQ(hex(slotOf(kOtherUnit)), hex(padded(block().other)));
}

TEST_P(BlockExchangeTest, ReadReplyLengths)
{
    // 0x5A fills the view so a rejected reply can be seen to leave it untouched.
    const QByteArray untouched(block().blockSize, char(0x5A));
    // The reply's bytes: the block, then bytes beyond it.
    const QByteArray source = block().other + QByteArray::fromHex("EEEEEE");
    struct Length {
        const char* what;
        int size;
        bool taken;
    };
    // For CommonConstants the minimum is 1, so "one byte short" is an empty reply. For
    // RelayOutputs it is 7 bytes.
    const Length lengths[] = {
        {"one byte short of the minimum", block().readReplyMinimum - 1, false},
        {"the minimum, missing bytes read as 0", block().readReplyMinimum, true},
        {"the block", block().blockSize, true},
        {"longer than the block", block().blockSize + 3, true},
    };
    for (const Length& length : lengths) {
        SCOPED_TRACE(length.what);
        view.block = untouched;
        view.shows = 0;
        prompter.prompts.clear();
        const QByteArray data = source.left(length.size);
        prompter.answer(PromptAnswer::Yes);
        injectReply(session, frameOf(kOtherUnit, block().readCode, data));
        if (!length.taken) {
            // No prompt used the scripted Yes, so it is dropped before it can answer the next
            // length's question.
            prompter.answers.clear();
            EXPECT_TRUE(prompter.prompts.isEmpty());
            EXPECT_EQ(view.shows, 0);
            EXPECT_EQ(hex(view.block), hex(untouched));
            EXPECT_FALSE(QFile::exists(filePath(kOtherUnit)));
            continue;
        }
        QByteArray expected = data.left(block().blockSize);
        // Example: a 1-byte reply for the 20-byte block becomes that byte followed by 19 zeros, in
        // the view and in the slot.
        expected.append(QByteArray(block().blockSize - expected.size(), char(0)));
        EXPECT_EQ(prompter.prompts.size(), 2);
        EXPECT_EQ(hex(view.block), hex(expected));
        EXPECT_EQ(hex(slotOf(kOtherUnit)), hex(padded(expected)));
    }
}

TEST_P(BlockExchangeTest, SignatureOfTheShownBlockAtTheRequestAgainstTheReply)
{
    // The expected value comes from the block shown when the request is made.
    const std::uint16_t expected = computeSignature(reinterpret_cast<const std::uint8_t*>(block().shown.constData()),
                                                    std::size_t(block().shown.size()));
    // If both bytes were equal, the swapped reply would equal the right one and the case would
    // prove nothing.
    ASSERT_NE(expected >> 8, expected & 0xFF) << "the swapped case needs two different bytes";

    // The request sends no data and shows nothing. Only a reply brings a message.
    exchange->checkSignature();
    EXPECT_EQ(exchange->expectedSignature(), expected);
    expectSentOnly(kCurrentUnit, block().signatureCode, {});
    EXPECT_TRUE(prompter.prompts.isEmpty());
    // What the window shows after the request does not count.
    view.block = block().other;

    // Two bytes, high byte first.
    const auto word = [](int value) { return bytesOf({value >> 8, value}); };
    const struct {
        const char* what;
        QByteArray data;
        bool matches;
    } replies[] = {
        {"same", word(expected), true},
        {"same, then more bytes", word(expected) + bytesOf({0x00}), true},
        {"off by one", word(expected ^ 1), false},
        {"bytes swapped", word((expected & 0xFF) << 8 | expected >> 8), false},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.what);
        prompter.prompts.clear();
        injectReply(session, frameOf(kCurrentUnit, block().signatureCode, reply.data));
        EXPECT_EQ(prompter.prompts,
                  QList<Prompt>{reply.matches ? message(signature_text::Matches, PromptIcon::Information)
                                              : message(signature_text::Differs, PromptIcon::Error)});
    }
}

TEST_P(BlockExchangeTest, SignatureRepliesShorterThanAWordAreIgnored)
{
    exchange->checkSignature();
    // Replies of zero and one byte bring no message.
    for (const QByteArray& data : {QByteArray(), bytesOf({0x00})}) {
        injectReply(session, frameOf(kCurrentUnit, block().signatureCode, data));
        EXPECT_TRUE(prompter.prompts.isEmpty()) << data.size();
    }
}

TEST_P(BlockExchangeTest, WriteWhenTheFileCannotBeStored)
{
    // The settings folder would have to be made under a regular file; this fails even for root.
    QFile blocker(store.dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The settings folder would have to be made under a regular file, so creating it fails.
    session.setSettingsPath(store.dir.filePath(QStringLiteral("blocker/settings")));
    session.sender().setUnitAddressText(QStringLiteral("12"));

    prompter.answer(PromptAnswer::Yes);
    exchange->write();

    QList<Prompt> expected{question(QString::fromUtf8(block().writeQuestion)),
                           message(settings_text::CannotCreateFolder, PromptIcon::Error)};
    // Both rows expect the folder error. Only a block that stops the write adds its own error and
    // sends nothing.
    if (block().writesWithoutFile) {
        expectSentOnly(12, block().writeCode, block().shown);
    } else {
        expected.append(message(QString::fromUtf8(block().storeFailedText).arg(12), PromptIcon::Error));
        EXPECT_TRUE(port.writes.isEmpty());
    }
    EXPECT_EQ(prompter.prompts, expected);
}

TEST_P(BlockExchangeTest, RepliesGoUnhandledOnceTheExchangeIsGone)
{
    // Destroying the exchange must remove its handlers for all three codes.
    exchange.reset();
    for (const int code : {block().writeCode, block().readCode, block().signatureCode})
        EXPECT_FALSE(session.dispatcher().hasHandler(std::uint8_t(code))) << code;

    prompter.answer(PromptAnswer::Yes);
    injectReply(session, frameOf(kCurrentUnit, block().readCode, block().other));
    injectReply(session, frameOf(kCurrentUnit, block().writeCode));
    EXPECT_TRUE(prompter.prompts.isEmpty());
    // The read reply no longer reaches the view, which keeps the block it started with.
    EXPECT_EQ(hex(view.block), hex(block().shown));
}

// Each instance is named after its block, so failures name the block, not a parameter index.
INSTANTIATE_TEST_SUITE_P(Blocks, BlockExchangeTest, ::testing::ValuesIn(kBlocks),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

}  // namespace
