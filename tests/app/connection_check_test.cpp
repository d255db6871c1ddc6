// The connection check against a simulated unit on lines with the faults it must tell apart, and
// its window with the address scan.
#include "app/connection_check_dialog.h"
#include "link/com_port_link.h"
#include "link/frame_codec.h"
#include "link/frame_sender.h"
#include "link/port_access.h"
#include "protocol/connection_check.h"
#include "session/unit_session.h"
#include "sim/simulated_serial_port.h"
#include "sim/simulated_unit.h"
#include "support/connection_check_run.h"
#include "support/find.h"
#include "support/memory_serial_port.h"
#include "support/scripted_prompter.h"
#include "support/simulated_unit_window.h"
#include "support/temp_settings.h"

#include "app/live_data.h"
#include "protocol/query_mode.h"

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;
using Kind = ConnectionFinding::Kind;

namespace {

// The program's link to an in-process unit, open at 19200 with its reader running.
struct SimLine {
    // The port is built from the unit, so the unit must exist first, and the member order below
    // ensures this. Opening the port and starting the reader in the body, after every member is
    // built, starts each case in the program's usual state.
    SimLine(const sim::UnitOptions& options, const sim::LineFaults& faults) : unit(options, faults), port(unit)
    {
        session.link().openPort(QStringLiteral("SIM"), QStringLiteral("19200"));
        session.link().setReaderRunning(true);
    }

    TempSettings store;
    ScriptedPrompter prompter;
    sim::SimulatedUnit unit;
    sim::SimulatedSerialPort port;
    // The session is declared last, so the port, settings and prompter it refers to already exist.
    UnitSession session{port, *store.settings, prompter, QLatin1Char(',')};
};

// One line scenario and its expectations. Each brace list in the cases fills these members in
// order, and the trailing members keep their defaults when left out.
struct LineCase {
    const char* name;
    int unitAddress;
    // In the cases, 0 appears where the unit is expected to be found at 19200, the rate the check
    // starts from.
    int unitBaud;
    bool echo;
    // Whether the unit sends records by itself, one every recordIntervalMs.
    bool active;
    QList<Kind> expected;
    // Where the unit was found, when it was.
    int foundBaud;
    int foundAddress = 1;
    // The line's own speed (0: no wire time) and how often an active unit sends its records.
    int pacing = 0;
    int recordIntervalMs = 20;
};

TEST(ConnectionCheck, TellsWhatIsWrongWithTheLine)
{
    const LineCase cases[] = {
        {"all well", 1, 0, false, false, {Kind::Answers}, 19200},
        {"half-duplex adapter", 1, 0, true, false, {Kind::Echo, Kind::Answers}, 19200},
        {"unit at 9600, silent", 1, 9600, false, false, {Kind::NoAnswer, Kind::AnswersAtBaud}, 9600},
        {"unit at 9600, sending by itself", 1, 9600, false, true, {Kind::Garbled, Kind::AnswersAtBaud}, 9600},
        {"unit at 115200 and echo", 1, 115200, true, false, {Kind::Echo, Kind::NoAnswer, Kind::AnswersAtBaud}, 115200},
        {"another address", 9, 0, false, false, {Kind::NoAnswer, Kind::NoBaudAnswers}, 0},
        {"all well, sending by itself", 1, 0, false, true, {Kind::Answers}, 19200},
        {"another address, heard by its records", 9, 0, false, true, {Kind::AnswersAtAddress}, 19200, 9},
        // The reply queues behind the records on the wire, beyond a quiet line's wait.
        {"all well, busy line at 9600", 1, 0, false, true, {Kind::Answers}, 19200, 1, 9600, 300},
        // No rate of the eight is the unit's: what garbles at every rate is the wiring.
        {"garbled at every rate", 1, 14400, false, true, {Kind::Garbled, Kind::GarbledEverywhere}, 0},
    };
    // Each case builds its own line and check, so nothing carries over from one case to the next.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::UnitOptions options;
        options.address = std::uint8_t(c.unitAddress);
        options.activeMode = c.active;
        options.recordIntervalMs = c.recordIntervalMs;
        sim::LineFaults faults;
        // Line speed; with 0, bytes take no time on the wire.
        faults.baud = c.pacing;
        faults.unitBaud = c.unitBaud;
        faults.echo = c.echo;
        SimLine line(options, faults);
        ConnectionCheck check(line.session.link());
        check.start(QStringLiteral("SIM"), QStringLiteral("19200"), QStringLiteral("1"));
        // The whole search, rate changes included, must end before the findings are compared.
        ASSERT_TRUE(runToEnd(check));
        EXPECT_EQ(kindsOf(check.findings()), c.expected);
        const ConnectionFinding& last = check.findings().constLast();
        // When the unit is expected to be found, the last finding must name the rate and address
        // where it was.
        if (c.foundBaud != 0) {
            EXPECT_EQ(last.baud, c.foundBaud);
            EXPECT_EQ(last.address, c.foundAddress);
        }
        // An address scan is offered only when the last finding is that no rate brought an answer.
        EXPECT_EQ(check.scanOffered(), c.expected.constLast() == Kind::NoBaudAnswers);
        // The port is the program's again, at its own rate, and its receive side reads on.
        EXPECT_TRUE(line.port.isOpen());
        EXPECT_TRUE(line.session.link().readerRunning());
        // After any baud search, the unit's side of the line is back at 19200.
        EXPECT_EQ(line.unit.peerBaud(), 19200);
    }
}

TEST(ConnectionCheck, ReadsTheRawBytesThatAnswerTheRequest)
{
    // Each case injects bytes as the line's answer to the first probe. Two frames differ from the
    // status reply only in address or in their last character. Two near-silent inputs mark where
    // noise ends: a single 0xFF byte counts as no answer, while six zero bytes count as garbled.
    const struct {
        const char* name;
        QByteArray received;
        QList<Kind> expected;
    } cases[] = {
        {"silence", {}, {Kind::NoAnswer}},
        {"status reply", ":0132FFCE\r\n", {Kind::Answers}},
        {"the end of a record cut by the purge", "3C4D5E\r\n", {Kind::NoAnswer}},
        {"junk of another rate", "\xB3\xC4\x8D\xF0", {Kind::Garbled}},
        {"spoilt frame", ":0132FFCF\r\n", {Kind::Garbled}},
        {"echo only", ":0132CD\r\n", {Kind::Echo, Kind::NoAnswer}},
        {"echo and reply", ":0132CD\r\n:0132FFCE\r\n", {Kind::Echo, Kind::Answers}},
        {"another unit's reply", ":0732FFC8\r\n", {Kind::AnswersAtAddress}},
        {"one stray byte of the line's turnaround", "\xFF", {Kind::NoAnswer}},
        {"zero bytes of a far slower unit", QByteArray(6, '\0'), {Kind::Garbled}},
        {"the unit's error reply to it", encodeFrame(1, 50 + 128, QByteArray(1, '\x05')), {Kind::Answers}},
        {"the unit's record but no reply", encodeFrame(1, 52, QByteArray(60, '\x01')), {Kind::HeardNotAnswering}},
        {"another master's request", encodeFrame(1, 54, QByteArray(1, '\x02')), {Kind::NoAnswer}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempSettings store;
        ScriptedPrompter prompter;
        MemorySerialPort port;
        ComPortLink link(port, *store.settings, prompter);
        // The port records what is written and how often it is opened, and lets the test inject
        // the bytes it receives.
        ASSERT_TRUE(link.openPort(QStringLiteral("COM1"), QStringLiteral("19200")));
        ConnectionCheck check(link);
        check.start(QStringLiteral("COM1"), QStringLiteral("19200"), QStringLiteral("1"));
        // start sends exactly one request before returning: a status request, code 50, to address
        // 1 with no data.
        ASSERT_EQ(port.writes.size(), 1);
        EXPECT_EQ(port.writes[0], encodeFrame(1, 50, {}));
        // Opens so far, kept to show that the baud search never reopens the port.
        const int opens = port.openCount;
        port.inject(c.received);
        // Only the first probe's findings matter here; the baud search after it is not waited for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return check.findings().size() >= c.expected.size(); }, kCheckMs));
        // Stopping here cuts off any baud search that the injected bytes started.
        check.stop();
        // Only as many findings as the case expects are compared.
        EXPECT_EQ(kindsOf(check.findings().mid(0, c.expected.size())), c.expected);
        EXPECT_TRUE(port.isOpen());
        // Rates change on the open port, and go back on it.
        EXPECT_EQ(port.openCount, opens);
        // After stop, the port is back at the program's rate.
        EXPECT_EQ(port.openedBaud, QStringLiteral("19200"));
    }
}

TEST(ConnectionCheck, SaysWhatToTypeWhenThePortIsRefused)
{
    PortAccess access;
    // PortAccess is filled step by step, and each step shows which text the facts known so far
    // produce.
    access.permitted = false;
    EXPECT_EQ(check_text::noPermission(QStringLiteral("/dev/ttyUSB0"), access),
              QStringLiteral("Нет прав на порт /dev/ttyUSB0. Попросите администратора дать вам доступ к нему."));
    access.deviceGroup = QStringLiteral("dialout");
    access.userName = QStringLiteral("engineer");
    // With a default PortAccess, and so no facts at all, the text only asks for the administrator.
    const QString askAdministrator = check_text::noPermission(QStringLiteral("/dev/ttyUSB0"), {});
    // A group that is known but does not grant access gives no command to type.
    EXPECT_EQ(check_text::noPermission(QStringLiteral("/dev/ttyUSB0"), access), askAdministrator)
        << "joining a group that may not use the device is no remedy";
    access.groupGrantsAccess = true;
    // The usermod command is offered when the group grants access and neither the user nor the
    // session is in it.
    EXPECT_EQ(check_text::noPermission(QStringLiteral("/dev/ttyUSB0"), access),
              QStringLiteral("Нет прав на порт /dev/ttyUSB0: им владеет группа dialout, а пользователь engineer в неё "
                             "не входит. Выполните команду «sudo usermod -aG dialout engineer», затем выйдите из "
                             "системы и войдите снова."));
    access.sessionInGroup = true;
    EXPECT_EQ(check_text::noPermission(QStringLiteral("/dev/ttyUSB0"), access), askAdministrator)
        << "the group is there already: something else denies the device";
    access.sessionInGroup = false;
    access.userInGroup = true;
    // A user who is in the group when the session is not is told to log in again.
    EXPECT_EQ(check_text::noPermission(QStringLiteral("/dev/ttyUSB0"), access),
              QStringLiteral("Нет прав на порт /dev/ttyUSB0: пользователь engineer уже в группе dialout, но это "
                             "действует только после нового входа. Выйдите из системы и войдите снова."));
    // The busy text lists every holder with its PID, in the order given.
    access.holders = {{4242, QStringLiteral("minicom")}, {4343, QStringLiteral("screen")}};
    EXPECT_EQ(check_text::portBusy(QStringLiteral("COM3"), access),
              QStringLiteral("Порт COM3 занят другой программой: minicom (PID 4242), screen (PID 4343). Закройте её "
                             "или выберите другой порт."));
}

TEST(ConnectionCheck, NoPortOrNoAddressIsSaidWithoutTouchingTheLine)
{
    SimLine line({}, {});
    ConnectionCheck check(line.session.link());
    // "n/a" as the port name counts as no port chosen.
    check.start(QStringLiteral("n/a"), QStringLiteral("19200"), QStringLiteral("1"));
    EXPECT_EQ(kindsOf(check.findings()), QList<Kind>{Kind::NoPortChosen});
    // An address that is not a number is refused.
    check.start(QStringLiteral("SIM"), QStringLiteral("19200"), QStringLiteral("x1"));
    EXPECT_EQ(kindsOf(check.findings()), QList<Kind>{Kind::BadAddress});
    EXPECT_FALSE(check.running());
    // Neither start sent anything: the unit produced no replies, and the reader was not stopped.
    EXPECT_EQ(line.unit.repliesProduced(), 0);
    EXPECT_TRUE(line.session.link().readerRunning());
}

TEST(ConnectionCheck, LeavesTheLinkWaitingForALostPortAndNeverTakesItsPlace)
{
    SimLine line({}, {});
    ComPortLink& link = line.session.link();
    QSignalSpy lost(&link, &ComPortLink::connectionLost);
    QSignalSpy restored(&link, &ComPortLink::connectionRestored);
    // pull() unplugs the simulated port, and the link starts waiting for it.
    line.port.pull();
    ASSERT_TRUE(link.reconnecting());
    ConnectionCheck check(link);
    check.start(QStringLiteral("SIM"), QStringLiteral("19200"), QStringLiteral("1"));
    ASSERT_TRUE(runToEnd(check));
    // The check reports the missing port and leaves the link's wait running.
    EXPECT_EQ(kindsOf(check.findings()), QList<Kind>{Kind::PortMissing});
    EXPECT_TRUE(link.reconnecting()) << "the wait for the port goes on";
    // The check's failure is not counted as a second loss.
    EXPECT_EQ(lost.size(), 1);

    // Back while the check has it: the check's own rates never reach the program, and the
    // program's reader and its word that the port is back come with the port.
    line.port.plugBack();
    // Moving the unit to 9600 makes the check change rates while it holds the port.
    line.unit.faults().unitBaud = 9600;
    check.start(QStringLiteral("SIM"), QStringLiteral("19200"), QStringLiteral("1"));
    // While the check holds the port, the link is not reconnecting.
    EXPECT_FALSE(link.reconnecting()) << "the check has the port";
    ASSERT_TRUE(runToEnd(check));
    EXPECT_EQ(check.findings().constLast().kind, Kind::AnswersAtBaud);
    EXPECT_TRUE(line.port.isOpen());
    // The program's own rate is back on the line, not the 9600 the check found.
    EXPECT_EQ(line.unit.peerBaud(), 19200);
    EXPECT_TRUE(link.readerRunning());
    EXPECT_FALSE(link.reconnecting());
    // connectionRestored comes after the check gives the port back; wait() runs the event loop for
    // up to kCheckMs.
    EXPECT_TRUE(restored.wait(kCheckMs));
    EXPECT_EQ(lost.size(), 1);
}

TEST(ConnectionCheck, EndsWhenThePortGoesAwayOrTheUserTakesAnother)
{
    {
        SCOPED_TRACE("port lost during the baud search");
        sim::UnitOptions options;
        // Address 9 leaves the first probe unanswered, so the check moves on to the baud search.
        options.address = 9;
        SimLine line(options, {});
        ComPortLink& link = line.session.link();
        ConnectionCheck check(link);
        QSignalSpy lost(&link, &ComPortLink::connectionLost);
        // The zero-delay timer makes the pull happen from the event loop while the baud search
        // runs, rather than inside the emission of found.
        QObject::connect(&check, &ConnectionCheck::found, [&](const ConnectionFinding& f) {
            if (f.kind == Kind::NoAnswer)
                QTimer::singleShot(0, &line.port, &sim::SimulatedSerialPort::pull);
        });
        check.start(QStringLiteral("SIM"), QStringLiteral("19200"), QStringLiteral("1"));
        ASSERT_TRUE(runToEnd(check));
        // The check ends on the lost port instead of trying the remaining rates.
        EXPECT_EQ(kindsOf(check.findings()), (QList<Kind>{Kind::NoAnswer, Kind::PortLost}));
        EXPECT_FALSE(check.scanOffered());
        EXPECT_TRUE(link.reconnecting()) << "the program waits for its port as after any loss";
        EXPECT_EQ(lost.size(), 1);
        // With the port gone, the reader stays stopped while the link waits.
        EXPECT_FALSE(link.readerRunning());
    }
    {
        SCOPED_TRACE("the user opens a port meanwhile");
        SimLine line({}, {});
        ComPortLink& link = line.session.link();
        ConnectionCheck check(link);
        // A unit at 9600 keeps the check searching after its first probe, so it is still running
        // when the user acts.
        line.unit.faults().unitBaud = 9600;
        check.start(QStringLiteral("SIM"), QStringLiteral("19200"), QStringLiteral("1"));
        ASSERT_TRUE(check.running());
        // A port opened by the user ends the check at once, before openPort returns.
        ASSERT_TRUE(link.openPort(QStringLiteral("SIM"), QStringLiteral("38400")));
        EXPECT_FALSE(check.running());
        EXPECT_EQ(check.findings().constLast().kind, Kind::Interrupted);
        EXPECT_EQ(line.unit.peerBaud(), 38400) << "the user's port stays as the user opened it";
        // The port is no longer lent to the check.
        EXPECT_FALSE(link.portLent());
    }
}

// The main window with a unit at address 3, where only a scan can find it.
class ConnectionCheckWindow : public SimulatedUnitWindow {
protected:
    ConnectionCheckWindow() : SimulatedUnitWindow(options()) {}
    static sim::UnitOptions options()
    {
        sim::UnitOptions unitOptions;
        unitOptions.address = 3;
        return unitOptions;
    }
};

TEST_F(ConnectionCheckWindow, ScanFindsTheUnitAndStopsOnRequest)
{
    // The program is set to address 1; the unit is at 3.
    session.sender().setUnitAddressText(QStringLiteral("1"));
    ASSERT_TRUE(session.link().openPort(QStringLiteral("SIM"), QStringLiteral("19200")));
    session.link().setReaderRunning(true);
    // Triggering the menu item opens the window and starts the check on its own.
    menuItem("MMCheckLink")->trigger();
    auto* dialog = child<ConnectionCheckDialog>(window.get(), "ConnectionCheckDialog");
    auto* findings = child<QListWidget>(dialog, "FindingList");
    auto* scan = child<QPushButton>(dialog, "ScanButton");
    auto* stop = child<QPushButton>(dialog, "StopButton");
    EXPECT_TRUE(dialog->isVisible());
    // The scan button stays disabled until the check has finished.
    EXPECT_FALSE(scan->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan->isEnabled(); }, kCheckMs));
    // The first entry is the missing answer at address 1 and 19200.
    ASSERT_EQ(findings->count(), 2);
    EXPECT_EQ(findings->item(0)->text(), check_text::noAnswer(1, 19200));

    QTest::mouseClick(scan, Qt::LeftButton);
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(child<QProgressBar>(dialog, "ScanProgress")->isVisible());
    // The scan's find at address 3 is the third entry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return findings->count() == 3; }, kCheckMs));
    EXPECT_EQ(findings->item(2)->text(), check_text::answersAtAddress(3, 19200));
    // Stop takes effect during the click: the check is already stopped, and a fourth entry names
    // the address the search had reached.
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_FALSE(dialog->check().running());
    ASSERT_EQ(findings->count(), 4);
    EXPECT_TRUE(findings->item(3)->text().startsWith(QStringLiteral("Поиск остановлен на адресе ")));
    EXPECT_TRUE(scan->isEnabled());
    EXPECT_FALSE(child<QProgressBar>(dialog, "ScanProgress")->isVisible());
    EXPECT_TRUE(session.link().readerRunning()) << "the port is the program's again";

    // Esc ends a scan as the window goes.
    QTest::mouseClick(scan, Qt::LeftButton);
    ASSERT_TRUE(dialog->check().running());
    // Escape closes the window and ends the scan with it, which gives the port back to the reader.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->check().running());
    EXPECT_TRUE(session.link().readerRunning());
}

TEST_F(ConnectionCheckWindow, IsRefusedWhileAnExchangeHasThePort)
{
    // Query mode, turned on from the menu, keeps its own exchange on the port.
    menuItem("MMQerryReg")->trigger();
    ASSERT_TRUE(window->liveData().queryMode().isQueryMode());
    menuItem("MMCheckLink")->trigger();
    // The check is refused with a single prompt, and its window never appears.
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0].text, check_text::queryModeOn());
    auto* dialog = child<ConnectionCheckDialog>(window.get(), "ConnectionCheckDialog");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->check().running());
    // Another menu item ends query mode, which allows the check.
    menuItem("MMBOActive")->trigger();
    ASSERT_FALSE(window->liveData().queryMode().isQueryMode());

    // While the check has the port, nothing else reaches the line.
    QList<QByteArray> written;
    // Counts the chunks sent to the unit from this point on.
    QObject::connect(&port, &sim::SimulatedSerialPort::sentToUnit, [&](const QByteArray& b) { written.append(b); });
    menuItem("MMCheckLink")->trigger();
    ASSERT_TRUE(dialog->check().running());
    // The window is modal while the check runs.
    EXPECT_TRUE(dialog->isModal());
    // The sender refuses a status request while the check holds the port.
    EXPECT_FALSE(session.sender().send(50));
    EXPECT_EQ(written.size(), 1) << "the check's own request only";
    // Closing the window ends the check, and the sender works again.
    dialog->reject();
    EXPECT_TRUE(session.sender().send(50));
}

}  // namespace
