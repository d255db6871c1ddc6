/*
 * Tests ComPortLink, which opens a serial port by name and baud, stores both in AppSettings,
 * announces the name through portNameChanged and reports failures through a Prompter. Each test
 * drives a MemorySerialPort: names in its missing set fail to open, and pull() makes the link see
 * the open port lost. The link's child timers ReconnectTimer and ReconnectSettleTimer are fired
 * directly through invokeMethod, so retries and the settle delay run at once. After a loss the
 * link retries the same adapter, using the serial number from an injected port list when it is
 * unique. It announces connectionRestored only after the settle timer and hands the port out
 * through lendPort and returnPort.
 */
#include "link/com_port_link.h"

#include "common/app_settings.h"
#include "support/memory_serial_port.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Members are built in declaration order. The settings store, port and prompter therefore exist
// before the link that takes them, and the spy is made after the link it watches.
class ComPortLinkTest : public ::testing::Test {
protected:
    ComPortLinkTest()
    {
        // portPanel keeps the last name the link announced. Its starting text "(untouched)" lets a
        // test tell that no announcement was made.
        QObject::connect(&link, &ComPortLink::portNameChanged, [this](const QString& name) { portPanel = name; });
    }

    AppSettings& settings() { return *store.settings; }

    TempSettings store;
    MemorySerialPort port;
    ScriptedPrompter prompter;
    ComPortLink link{port, *store.settings, prompter};
    QString portPanel = QStringLiteral("(untouched)");
    QSignalSpy dialogWanted{&link, &ComPortLink::portDialogWanted};
};

// The prompt expected after a failed open has an error icon and only an OK button. It is compared
// whole against what the prompter recorded.
const Prompt kPortBusy{QStringLiteral("КВ7М"), QStringLiteral("Порт занят"), PromptIcon::Error, PromptButtons::Ok};
// This is asked at startup when the remembered port is "n/a"; the answer decides whether
// portDialogWanted is emitted.
const Prompt kChoosePort{QStringLiteral("КВ7М"), QStringLiteral("СОМ порт не выбран. Выбрать?"),
                         PromptIcon::Information, PromptButtons::YesNo};

TEST_F(ComPortLinkTest, OpenRemembersPortAndBaud)
{
    ASSERT_TRUE(link.openPort(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("115200")));
    EXPECT_EQ(port.openedName, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(port.openedBaud, QStringLiteral("115200"));
    EXPECT_EQ(portPanel, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(settings().readString(setting::CurrCOMM), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(settings().readString(setting::BaudRate), QStringLiteral("115200"));
    EXPECT_TRUE(prompter.prompts.isEmpty());
}

TEST_F(ComPortLinkTest, FailedOpenSaysPortBusyAndRemembersNoPort)
{
    settings().writeString(setting::BaudRate, QStringLiteral("9600"));
    // A name in missing makes the memory port refuse it, which is how a busy or absent port is
    // produced here.
    port.missing.insert(QStringLiteral("COM9"));
    // The panel and the setting say so before the message, which may stay open for long.
    QObject::connect(&link, &ComPortLink::portNameChanged, [this] { EXPECT_TRUE(prompter.prompts.isEmpty()); });
    EXPECT_FALSE(link.openPort(QStringLiteral("COM9"), QStringLiteral("19200")));
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0], kPortBusy);
    EXPECT_EQ(portPanel, QStringLiteral("n/a"));
    // The failed name is not stored; "n/a" is written in its place. The baud from before the
    // attempt, 9600, is kept rather than 19200, because name and baud are stored only after a
    // successful open.
    EXPECT_EQ(settings().readString(setting::CurrCOMM), QStringLiteral("n/a"));
    EXPECT_EQ(settings().readString(setting::BaudRate), QStringLiteral("9600"));
    EXPECT_FALSE(port.isOpen());
}

TEST_F(ComPortLinkTest, ReopeningClosesTheOpenPortFirst)
{
    ASSERT_TRUE(link.openPort(QStringLiteral("COM1"), QStringLiteral("19200")));
    port.missing.insert(QStringLiteral("COM2"));
    // COM2 fails to open, yet the port ends closed rather than still holding COM1, so the open
    // COM1 was closed before COM2 was tried.
    EXPECT_FALSE(link.openPort(QStringLiteral("COM2"), QStringLiteral("19200")));
    EXPECT_FALSE(port.isOpen());
}

TEST_F(ComPortLinkTest, ClosingStopsTheReader)
{
    ASSERT_TRUE(link.openPort(QStringLiteral("COM1"), QStringLiteral("19200")));
    link.setReaderRunning(true);
    link.closePort();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(link.readerRunning());
}

TEST_F(ComPortLinkTest, StartupReopensRememberedPortAndRunsReader)
{
    settings().writeString(setting::CurrCOMM, QStringLiteral("COM4"));
    settings().writeString(setting::BaudRate, QStringLiteral("38400"));
    link.checkPortOnStart();
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.openedBaud, QStringLiteral("38400"));
    EXPECT_TRUE(link.readerRunning());
    EXPECT_EQ(portPanel, QStringLiteral("COM4"));
    EXPECT_EQ(dialogWanted.count(), 0);
    EXPECT_TRUE(prompter.prompts.isEmpty());
}

TEST_F(ComPortLinkTest, StartupWithNeverSetPortSaysBusy)
{
    // Fresh settings hold no CurrCOMM at all. That case takes the open-and-fail path: it shows the
    // busy prompt and stores "n/a" without asking, unlike an explicit "n/a".
    link.checkPortOnStart();
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0], kPortBusy);
    EXPECT_EQ(settings().readString(setting::CurrCOMM), QStringLiteral("n/a"));
    EXPECT_FALSE(link.readerRunning());
    EXPECT_EQ(dialogWanted.count(), 0);
}

TEST_F(ComPortLinkTest, StartupWithNoPortAsksAndNoShowsNa)
{
    settings().writeString(setting::CurrCOMM, QStringLiteral("n/a"));
    prompter.answer(PromptAnswer::No);
    // On No, openCount stays 0, so no open was even attempted; the panel is told "n/a".
    link.checkPortOnStart();
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0], kChoosePort);
    EXPECT_EQ(dialogWanted.count(), 0);
    EXPECT_EQ(portPanel, QStringLiteral("n/a"));
    EXPECT_EQ(port.openCount, 0);

    // Yes: the dialog names the port; until then the panel is left alone.
    prompter.answer(PromptAnswer::Yes);
    // The panel is cleared so any announcement on the Yes path would show. Yes only emits
    // portDialogWanted and opens nothing itself.
    portPanel.clear();
    link.checkPortOnStart();
    EXPECT_EQ(prompter.prompts.size(), 2);
    EXPECT_EQ(dialogWanted.count(), 1);
    EXPECT_TRUE(portPanel.isEmpty());
    EXPECT_EQ(port.openCount, 0);
    EXPECT_FALSE(link.readerRunning());
}

TEST_F(ComPortLinkTest, LostPortIsSaidOnceAndOpenedAgainSilentlyWhenItComesBack)
{
    const QString name = QStringLiteral("/dev/ttyUSB0");
    ASSERT_TRUE(link.openPort(name, QStringLiteral("57600")));
    link.setReaderRunning(true);
    QSignalSpy lost(&link, &ComPortLink::connectionLost);
    QSignalSpy restored(&link, &ComPortLink::connectionRestored);
    // The retry timer is found by its object name, so renaming it in the link breaks these tests.
    // Its interval must equal kReconnectMs.
    auto* retry = link.findChild<QTimer*>(QStringLiteral("ReconnectTimer"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->interval(), ComPortLink::kReconnectMs);

    // After pull, connectionLost carries the lost name once, the reader stops and reconnecting
    // turns on.
    port.pull();
    EXPECT_EQ(lost.size(), 1);
    EXPECT_EQ(lost.at(0).at(0).toString(), name);
    EXPECT_FALSE(link.readerRunning());
    EXPECT_TRUE(link.reconnecting());
    // Tries while it is away say nothing.
    const int opens = port.openCount;
    // Each direct timeout runs one retry, and each retry tries an open, so openCount rises by 3.
    // All of them fail while the name is still missing, with no prompt and no second
    // connectionLost.
    for (int tick = 0; tick < 3; ++tick)
        QMetaObject::invokeMethod(retry, "timeout");
    EXPECT_EQ(port.openCount, opens + 3);
    EXPECT_TRUE(prompter.prompts.isEmpty());
    EXPECT_EQ(lost.size(), 1);
    EXPECT_TRUE(restored.isEmpty());

    // Clearing missing lets the next retry succeed with the old name and baud. The panel hears the
    // name again and the reader restarts.
    port.missing.clear();
    portPanel.clear();
    QMetaObject::invokeMethod(retry, "timeout");
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.openedName, name);
    EXPECT_EQ(port.openedBaud, QStringLiteral("57600"));
    EXPECT_EQ(portPanel, name);
    EXPECT_TRUE(link.readerRunning());
    EXPECT_FALSE(link.reconnecting());
    // Said to be back once it stayed open a while.
    EXPECT_TRUE(restored.isEmpty());
    auto* settle = link.findChild<QTimer*>(QStringLiteral("ReconnectSettleTimer"));
    ASSERT_NE(settle, nullptr);
    EXPECT_EQ(settle->interval(), ComPortLink::kSettleMs);
    // connectionRestored waits for the settle timer, so a port that drops again within kSettleMs
    // is never announced as back.
    QMetaObject::invokeMethod(settle, "timeout");
    EXPECT_EQ(restored.size(), 1);
    EXPECT_EQ(restored.at(0).at(0).toString(), name);
    EXPECT_TRUE(prompter.prompts.isEmpty());
}

TEST_F(ComPortLinkTest, AnAdapterThatFailsRightAfterOpeningIsNotAnnouncedOverAndOver)
{
    ASSERT_TRUE(link.openPort(QStringLiteral("COM1"), QStringLiteral("19200")));
    QSignalSpy lost(&link, &ComPortLink::connectionLost);
    QSignalSpy restored(&link, &ComPortLink::connectionRestored);
    auto* retry = link.findChild<QTimer*>(QStringLiteral("ReconnectTimer"));
    // Each round loses the port and reopens it before the settle timer fires. Because no return
    // was announced in between, the later losses stay silent, and lost remains 1 after three
    // rounds.
    for (int round = 0; round < 3; ++round) {
        port.pull();
        port.missing.clear();
        QMetaObject::invokeMethod(retry, "timeout");
        ASSERT_TRUE(port.isOpen());
    }
    EXPECT_EQ(lost.size(), 1);
    EXPECT_TRUE(restored.isEmpty());
    QMetaObject::invokeMethod(link.findChild<QTimer*>(QStringLiteral("ReconnectSettleTimer")), "timeout");
    EXPECT_EQ(restored.size(), 1);
    // Once said to be back, a new loss is news again.
    port.pull();
    EXPECT_EQ(lost.size(), 2);
}

TEST_F(ComPortLinkTest, ALostAdapterIsFoundAgainByItsSerialNumber)
{
    // Adapter A (serial "A1") was opened; while it is away the names move around.
    QList<SystemPort> present = {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R"), QStringLiteral("A1")}};
    // The injected function supplies the port list the link consults; each entry is name,
    // description and serial number. The lambda captures present by reference, so each
    // reassignment below changes what the next retry sees.
    link.setPortList([&present] { return present; });
    ASSERT_TRUE(link.openPort(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("19200")));
    auto* retry = link.findChild<QTimer*>(QStringLiteral("ReconnectTimer"));
    port.pull();

    // Another adapter took the old name: it is not taken for ours.
    present = {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("CH340"), QStringLiteral("B2")}};
    port.missing.clear();
    // The old name now carries serial B2, so the retry does not open it even though the memory
    // port would allow it.
    QMetaObject::invokeMethod(retry, "timeout");
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(link.reconnecting());

    // Ours is back under the next name.
    present.append({QStringLiteral("/dev/ttyUSB1"), QStringLiteral("FT232R"), QStringLiteral("A1")});
    // With A1 listed once, under /dev/ttyUSB1, the retry opens that name and stores it as
    // CurrCOMM, the value the startup check reads.
    QMetaObject::invokeMethod(retry, "timeout");
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.openedName, QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(portPanel, QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(settings().readString(QStringLiteral("CurrCOMM")), QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(link.openPortName(), QStringLiteral("/dev/ttyUSB1"));

    // A serial number that two adapters share names neither: with ours away and two others
    // carrying it, the program waits rather than guess.
    present = {{QStringLiteral("/dev/ttyUSB1"), QStringLiteral("FT232R"), QStringLiteral("A1")}};
    port.pull();
    present = {{QStringLiteral("/dev/ttyUSB2"), QStringLiteral("FT232R"), QStringLiteral("A1")},
               {QStringLiteral("/dev/ttyUSB3"), QStringLiteral("FT232R"), QStringLiteral("A1")}};
    port.missing.clear();
    // Two entries carry A1 and neither is the lost name, so the serial number cannot pick one and
    // the port stays closed.
    QMetaObject::invokeMethod(retry, "timeout");
    EXPECT_FALSE(port.isOpen());

    // A stable by-id name is the adapter's own and is waited for as it is, even while the
    // kernel's name is back before udev made the link again.
    const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
    present = {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R"), QStringLiteral("A1")},
               {byId, QStringLiteral("FT232R"), QStringLiteral("A1")}};
    // The port is opened under its by-id path. After the loss, the kernel name with serial A1
    // appears first, but the link waits for the by-id path itself and opens it only once that path
    // is listed again.
    ASSERT_TRUE(link.openPort(byId, QStringLiteral("19200")));
    port.pull();
    present = {{QStringLiteral("/dev/ttyUSB1"), QStringLiteral("FT232R"), QStringLiteral("A1")}};
    QMetaObject::invokeMethod(retry, "timeout");
    EXPECT_FALSE(port.isOpen());
    present.append({byId, QStringLiteral("FT232R"), QStringLiteral("A1")});
    port.missing.clear();
    QMetaObject::invokeMethod(retry, "timeout");
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.openedName, byId);
    EXPECT_EQ(settings().readString(QStringLiteral("CurrCOMM")), byId);

    // An adapter without a serial number has only its name to go by.
    present = {{QStringLiteral("COM4"), QStringLiteral("USB Serial"), QString()}};
    // An empty serial number gives nothing to match, so the retry opens the remembered name COM4
    // as soon as it will open.
    ASSERT_TRUE(link.openPort(QStringLiteral("COM4"), QStringLiteral("19200")));
    port.pull();
    port.missing.clear();
    QMetaObject::invokeMethod(retry, "timeout");
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.openedName, QStringLiteral("COM4"));
}

TEST_F(ComPortLinkTest, UsersOwnChoiceEndsTheWaitForALostPort)
{
    const struct {
        const char* name;
        std::function<void(ComPortLink&)> choose;
    } choices[] = {
        {"another port", [](ComPortLink& l) { l.openPort(QStringLiteral("COM2"), QStringLiteral("19200")); }},
        {"closing", [](ComPortLink& l) { l.closePort(); }},
    };
    for (const auto& choice : choices) {
        port.missing.clear();
        // missing is cleared each round because the previous round's pull left COM1 refusing to
        // open. The new pull then starts the wait that this round ends.
        ASSERT_TRUE(link.openPort(QStringLiteral("COM1"), QStringLiteral("19200")));
        port.pull();
        ASSERT_TRUE(link.reconnecting()) << choice.name;
        choice.choose(link);
        EXPECT_FALSE(link.reconnecting()) << choice.name;
    }
    // A port closed by the user is not waited for, even when word that it was lost comes late.
    port.missing.clear();
    ASSERT_TRUE(link.openPort(QStringLiteral("COM1"), QStringLiteral("19200")));
    link.closePort();
    // lost is emitted by hand after closePort, as a late notice of loss. The link does not start
    // waiting, because the user closed the port.
    emit port.lost();
    EXPECT_FALSE(link.reconnecting());
}

TEST_F(ComPortLinkTest, BootloaderModeAnnouncesOnlyChanges)
{
    QSignalSpy changed(&link, &ComPortLink::bootloaderModeChanged);
    EXPECT_FALSE(link.bootloaderMode());
    // Setting the value the link already has emits nothing. Only the two real changes are
    // recorded: true, then false.
    link.setBootloaderMode(false);
    link.setBootloaderMode(true);
    link.setBootloaderMode(true);
    EXPECT_TRUE(link.bootloaderMode());
    link.setBootloaderMode(false);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_TRUE(changed[0].at(0).toBool());
    EXPECT_FALSE(changed[1].at(0).toBool());
}

}  // namespace

namespace {

TEST_F(ComPortLinkTest, ALentPortComesBackAsTheUserLeftIt)
{
    QSignalSpy lost(&link, &ComPortLink::connectionLost);
    QSignalSpy recalled(&link, &ComPortLink::loanRecalled);
    auto* retry = link.findChild<QTimer*>(QStringLiteral("ReconnectTimer"));

    // Open with its reader: back untouched, not even reopened.
    ASSERT_TRUE(link.openPort(QStringLiteral("COM1"), QStringLiteral("19200")));
    link.setReaderRunning(true);
    // opens is taken before the loan so that returnPort(false) can be shown not to reopen. The
    // reader, stopped by lendPort, runs again afterwards.
    int opens = port.openCount;
    link.lendPort();
    EXPECT_FALSE(link.readerRunning());
    link.returnPort(false);
    EXPECT_EQ(port.openCount, opens);
    EXPECT_TRUE(link.readerRunning());

    // Gone while lent: the wait for it starts, said once.
    link.lendPort();
    // The port is lost during the loan, and the link does not wait for it then. The following
    // returnPort starts the wait, with one connectionLost.
    port.pull();
    EXPECT_FALSE(link.reconnecting()) << "the borrower handles its own loss";
    link.returnPort(true);
    EXPECT_TRUE(link.reconnecting());
    EXPECT_EQ(lost.size(), 1);

    // Lent while waiting: the wait goes on after, silently, for the same adapter only.
    QList<SystemPort> present = {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R"), QStringLiteral("A1")}};
    link.setPortList([&present] { return present; });
    port.missing.clear();
    ASSERT_TRUE(link.openPort(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("19200")));
    port.pull();
    // A1 was already lost before this loan, and its old name now carries B2. The borrower opens
    // that name itself at 9600.
    present = {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("CH340"), QStringLiteral("B2")}};
    port.missing.clear();
    link.lendPort();
    EXPECT_FALSE(link.reconnecting());
    ASSERT_TRUE(port.open(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("9600"))) << "the borrower's own use";
    // On return, the port the borrower opened on the foreign adapter is closed and the wait
    // resumes. lost stays at 2 because the loss before the loan was already announced and the
    // return adds none.
    link.returnPort(true);
    EXPECT_FALSE(port.isOpen()) << "another adapter holds the old name";
    EXPECT_TRUE(link.reconnecting());
    EXPECT_EQ(lost.size(), 2);
    present.append({QStringLiteral("/dev/ttyUSB1"), QStringLiteral("FT232R"), QStringLiteral("A1")});
    QMetaObject::invokeMethod(retry, "timeout");
    EXPECT_EQ(port.openedName, QStringLiteral("/dev/ttyUSB1"));

    // The user's own choice meanwhile ends the loan.
    link.lendPort();
    // Opening COM2 by the user during a loan recalls it: loanRecalled fires once and portLent
    // turns false, so the later returnPort(true) opens nothing.
    ASSERT_TRUE(link.openPort(QStringLiteral("COM2"), QStringLiteral("19200")));
    EXPECT_EQ(recalled.size(), 1);
    EXPECT_FALSE(link.portLent());
    opens = port.openCount;
    link.returnPort(true);
    EXPECT_EQ(port.openCount, opens) << "a recalled loan gives nothing back";
}

TEST_F(ComPortLinkTest, ASerialNumberTwoAdaptersShareNamesNeither)
{
    // Two adapters with one serial number: the lost one is found by its name only.
    QList<SystemPort> present = {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("CP2102"), QStringLiteral("0001")},
                                 {QStringLiteral("/dev/ttyUSB1"), QStringLiteral("CP2102"), QStringLiteral("0001")}};
    link.setPortList([&present] { return present; });
    // Both adapters share serial 0001, so after /dev/ttyUSB0 is lost the remaining /dev/ttyUSB1 is
    // not opened. Only the lost name, once it opens again, is reopened.
    ASSERT_TRUE(link.openPort(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("19200")));
    port.pull();
    present = {{QStringLiteral("/dev/ttyUSB1"), QStringLiteral("CP2102"), QStringLiteral("0001")}};
    QMetaObject::invokeMethod(link.findChild<QTimer*>(QStringLiteral("ReconnectTimer")), "timeout");
    EXPECT_FALSE(port.isOpen()) << "the other adapter is not taken for it";
    port.missing.clear();
    QMetaObject::invokeMethod(link.findChild<QTimer*>(QStringLiteral("ReconnectTimer")), "timeout");
    EXPECT_EQ(port.openedName, QStringLiteral("/dev/ttyUSB0"));
}

}  // namespace
