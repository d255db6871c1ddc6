/*
 * Tests FrameSender, which reads the unit address from text and encodes a code and data into a
 * ':'-framed hex line with LRC and CR LF. It writes the line through ComPortLink in one write and
 * emits transmitting and frameSent. Address text that is not an integer raises an error prompt and
 * sends nothing. In bootloader mode the sender first asks; on Yes it writes "E" and clears the
 * mode before the frame, and on No it drops the request.
 */
#include "link/frame_sender.h"

#include "link/com_port_link.h"
#include "support/frames.h"
#include "support/memory_serial_port.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

namespace {

class FrameSenderTest : public ::testing::Test {
protected:
    FrameSenderTest()
    {
        // COM1 is opened on the memory port itself rather than through link.openPort.
        port.open(QStringLiteral("COM1"), QStringLiteral("19200"));
        sender.setUnitAddressText(QStringLiteral("1"));
    }

    TempSettings store;
    MemorySerialPort port;
    ScriptedPrompter prompter;
    ComPortLink link{port, *store.settings, prompter};
    FrameSender sender{link, prompter};
    QSignalSpy transmitting{&sender, &FrameSender::transmitting};
    QSignalSpy sent{&sender, &FrameSender::frameSent};
};

struct AddressCase {
    const char* addressText;
    const char* wire;
};

void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << '"' << c.addressText << '"';
}

class SenderAddressTest : public FrameSenderTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(SenderAddressTest, StatusRequestGoesToLow8BitsOfTheUnitAddress)
{
    sender.setUnitAddressText(QString::fromLatin1(GetParam().addressText));
    ASSERT_TRUE(sender.send(50));
    EXPECT_EQ(port.written, QByteArray(GetParam().wire) + "\r\n");
    EXPECT_EQ(port.writes.size(), 1) << "a frame leaves in one write";
    EXPECT_TRUE(prompter.prompts.isEmpty());
}

// Only the low 8 bits of the address go on the wire. "300" gives 300 - 256 = 44 = 0x2C, with LRC
// 0x100 - (0x2C + 0x32) = 0xA2. "-1" gives 0xFF, a leading space is accepted, and "$1F" reads as
// hex 0x1F.
INSTANTIATE_TEST_SUITE_P(UnitAddress, SenderAddressTest,
                         ::testing::Values(AddressCase{"1", ":0132CD"}, AddressCase{"300", ":2C32A2"},
                                           AddressCase{"5", ":0532C9"}, AddressCase{"255", ":FF32CF"},
                                           AddressCase{"-1", ":FF32CF"}, AddressCase{" 16", ":1032BE"},
                                           AddressCase{"$1F", ":1F32AF"}),
                         [](const auto& info) { return "address" + std::to_string(info.index); });

TEST_F(FrameSenderTest, EncodesCodeAndDataAndReportsEachFrame)
{
    struct Case {
        int code;
        QByteArray data;
        QByteArray wire;
    };
    // Each byte becomes two upper-case hex digits. For code 51 with data 0xFF: 0x01 + 0x33 + 0xFF
    // = 307, which is 51 mod 256, so the LRC is 256 - 51 = 0xCD.
    const Case cases[] = {
        {51, bytesOf({0xFF}), ":0133FFCD\r\n"},
        {60, bytesOf({0x02, 0x10, 0xAB}), ":013C0210AB06\r\n"},
        // A zero byte is data, not the end of it.
        {51, bytesOf({0x00}), ":013300CC\r\n"},
        {53, bytesOf({0x00, 0x00}), ":01350000CA\r\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(sender.send(std::uint8_t(c.code), c.data)) << c.wire.constData();
        EXPECT_EQ(port.writes.constLast(), c.wire);
        EXPECT_EQ(sent.constLast().at(0).toByteArray(), c.wire);
    }
    // The single-byte form sends the same as one byte of data.
    ASSERT_TRUE(sender.send(51, std::uint8_t(0xFF)));
    ASSERT_TRUE(sender.send(51, std::uint8_t(0)));
    // There are six writes in all, four from the cases and two from the single-byte form, and
    // transmitting and frameSent count each one.
    EXPECT_EQ(port.writes.size(), 6);
    EXPECT_EQ(port.writes[4], QByteArray(":0133FFCD\r\n"));
    EXPECT_EQ(port.writes[5], QByteArray(":013300CC\r\n"));
    EXPECT_EQ(transmitting.count(), 6);
    EXPECT_EQ(sent.count(), 6);
}

TEST_F(FrameSenderTest, AFrameAClosedPortRefusedIsNotReportedAsSent)
{
    port.close();
    // send reports the request as made even with the port closed. transmitting fires, but
    // frameSent does not, since nothing reached the line.
    EXPECT_TRUE(sender.send(50)) << "the request was made; the line was not there";
    EXPECT_EQ(transmitting.count(), 1);
    EXPECT_EQ(sent.count(), 0);
    port.open(QStringLiteral("COM1"), QStringLiteral("19200"));
    ASSERT_TRUE(sender.send(50));
    EXPECT_EQ(sent.count(), 1);
}

TEST_F(FrameSenderTest, LargestFrameFitsAndLargerIsRefused)
{
    QByteArray data(FrameSender::kMaxDataBytes, '\x11');
    ASSERT_TRUE(sender.send(86, data));
    // The length is 2 × data + 9: ':' (1), address and code (4), the data in hex, LRC (2) and CR
    // LF (2).
    EXPECT_EQ(port.written.size(), 2 * data.size() + 9);

    port.written.clear();
    data.append('\x11');
    // One byte past kMaxDataBytes is refused before anything is written or transmitting is
    // emitted. The count of 1 below belongs to the accepted frame above.
    EXPECT_FALSE(sender.send(86, data));
    EXPECT_TRUE(port.written.isEmpty());
    EXPECT_EQ(transmitting.count(), 1) << "a refused frame does not light the indicator";
    EXPECT_TRUE(prompter.prompts.isEmpty());
}

TEST_F(FrameSenderTest, TableFrameSendsAll130DataBytes)
{
    // A table part as the table editor sends it: two header bytes, then 128 table bytes.
    QByteArray data = bytesOf({11, 4});
    for (int i = 0; i < 128; ++i)
        data.append(char(i));
    ASSERT_TRUE(sender.send(59, data));
    // 2 × 130 + 9 = 269 characters. The line starts with address 01, code 3B (59), header 0B 04,
    // then table bytes 00 01 02 03.
    ASSERT_EQ(port.written.size(), 269);
    EXPECT_TRUE(port.written.startsWith(":013B0B0400010203"));
    // computeLrc(data) covers the data alone. Subtracting address 1 and code 59 extends it to the
    // whole body, because the LRC is the value that brings the byte sum to zero.
    const std::uint8_t lrc = std::uint8_t(computeLrc(data) - 1 - 59);
    EXPECT_TRUE(port.written.endsWith("7E7F" + QByteArray::number(lrc, 16).toUpper().rightJustified(2, '0') + "\r\n"));
}

TEST_F(FrameSenderTest, NonNumericAddressReportsConversionErrorAndSendsNothing)
{
    // An empty text, letters, a trailing letter and a decimal point are each rejected. prompts is
    // cleared per text, so each must raise exactly one error prompt that quotes it.
    for (const char* text : {"", "abc", "12a", "1.5"}) {
        prompter.prompts.clear();
        sender.setUnitAddressText(QString::fromLatin1(text));
        EXPECT_FALSE(sender.send(50)) << text;
        ASSERT_EQ(prompter.prompts.size(), 1) << text;
        EXPECT_EQ(prompter.prompts[0].caption, QStringLiteral("Конфигуратор КВ7М::Влагомеры"));
        EXPECT_EQ(prompter.prompts[0].icon, PromptIcon::Error);
        EXPECT_EQ(prompter.prompts[0].buttons, PromptButtons::Ok);
        EXPECT_TRUE(prompter.prompts[0].text.contains(QString::fromLatin1(text)));
    }
    EXPECT_TRUE(port.written.isEmpty());
    EXPECT_EQ(transmitting.count(), 0) << "nothing was composed";
    EXPECT_EQ(sent.count(), 0);
}

TEST_F(FrameSenderTest, UnitAddressIsTheNumberOrReportsWhyNot)
{
    QSignalSpy changed(&sender, &FrameSender::unitAddressChanged);
    sender.setUnitAddressText(QStringLiteral("300"));
    sender.setUnitAddressText(QStringLiteral("300"));
    ASSERT_EQ(changed.count(), 1) << "only a change is announced";
    EXPECT_EQ(changed[0].at(0).toString(), QStringLiteral("300"));
    EXPECT_EQ(sender.unitAddressText(), QStringLiteral("300"));
    // The whole number names the settings file; only the wire keeps the low 8 bits.
    EXPECT_EQ(sender.unitAddress(), 300);
    EXPECT_TRUE(prompter.prompts.isEmpty());

    // Bad text prompts as soon as it is set, not only at send time, and unitAddress becomes empty.
    sender.setUnitAddressText(QStringLiteral("x1"));
    EXPECT_EQ(sender.unitAddress(), std::nullopt);
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0],
              (Prompt{QStringLiteral("Конфигуратор КВ7М::Влагомеры"), QStringLiteral("'x1' не является целым числом"),
                      PromptIcon::Error, PromptButtons::Ok}));
}

TEST_F(FrameSenderTest, ClosedPortLosesRequestSilentlyButIndicatorFlashes)
{
    port.close();
    EXPECT_TRUE(sender.send(50));
    EXPECT_TRUE(port.written.isEmpty());
    EXPECT_TRUE(prompter.prompts.isEmpty());
    EXPECT_EQ(transmitting.count(), 1);
}

class BootloaderGuardTest : public FrameSenderTest {
protected:
    BootloaderGuardTest()
    {
        // The spy is built before this body runs and records the switch into bootloader mode, so
        // it is cleared to count only the sender's changes.
        link.setBootloaderMode(true);
        modeChanged.clear();
        // The indicator shows the request before the question holds it up.
        QObject::connect(&sender, &FrameSender::transmitting,
                         [this] { promptsAtTransmit.append(int(prompter.prompts.size())); });
    }

    QSignalSpy modeChanged{&link, &ComPortLink::bootloaderModeChanged};
    QList<int> promptsAtTransmit;
};

// The question has no icon and Yes/No buttons; its text is compared as written, line break
// included.
const Prompt kLeaveBootloader{
    QStringLiteral("КВ7М"),
    QStringLiteral("Блок ТВМ находится в режиме загрузчика программ.\nПерейте в рабочий режим?"), PromptIcon::None,
    PromptButtons::YesNo};

TEST_F(BootloaderGuardTest, YesSendsEBeforeTheFrame)
{
    prompter.answer(PromptAnswer::Yes);
    ASSERT_TRUE(sender.send(50));
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0], kLeaveBootloader);
    EXPECT_EQ(promptsAtTransmit, QList<int>{0});
    // On Yes, "E" goes out as its own write before the frame, and the mode is cleared with one
    // change to false.
    ASSERT_EQ(port.writes.size(), 2);
    EXPECT_EQ(port.writes[0], QByteArray("E"));
    EXPECT_EQ(port.writes[1], QByteArray(":0132CD\r\n"));
    EXPECT_FALSE(link.bootloaderMode());
    ASSERT_EQ(modeChanged.count(), 1);
    EXPECT_FALSE(modeChanged[0].at(0).toBool());
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent[0].at(0).toByteArray(), QByteArray(":0132CD\r\n")) << "the E is no frame";

    // Out of the bootloader the next request goes straight out.
    ASSERT_TRUE(sender.send(50));
    EXPECT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(port.writes.size(), 3);
}

TEST_F(BootloaderGuardTest, NoDropsTheRequest)
{
    prompter.answer(PromptAnswer::No);
    // On No nothing is written, the mode stays on and send returns false, though transmitting had
    // already fired once.
    EXPECT_FALSE(sender.send(59, bytesOf({0, 4, 1, 2})));
    EXPECT_TRUE(port.written.isEmpty());
    EXPECT_TRUE(link.bootloaderMode());
    EXPECT_EQ(modeChanged.count(), 0);
    EXPECT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(promptsAtTransmit, QList<int>{0});
    EXPECT_EQ(sent.count(), 0);
}

}  // namespace
