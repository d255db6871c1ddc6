// The connection check on real devices: a path that names nothing, and a pseudo-terminal another
// program holds.
#include "common/app_settings.h"
#include "link/com_port_link.h"
#include "link/qt_serial_port.h"
#include "protocol/connection_check.h"
#include "sim/pty_line_posix.h"
#include "support/connection_check_run.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;
using Kind = ConnectionFinding::Kind;

namespace {

// The program's objects on a real serial port. Members are built in declaration order, so store,
// prompter and port exist before link refers to them, and link exists before check; destruction
// runs in reverse, with check first.
struct RealPortLink {
    TempSettings store;
    ScriptedPrompter prompter;
    QtSerialPort port;
    ComPortLink link{port, *store.settings, prompter};
    ConnectionCheck check{link};
};

TEST(ConnectionCheckOnDevices, APortThatIsNotThereIsSaidToBeMissing)
{
    RealPortLink program;
    // A path that names no device; the check must report it without opening anything.
    const QString path = QStringLiteral("/dev/kv7m-no-such-adapter");
    program.check.start(path, QStringLiteral("19200"), QStringLiteral("1"));
    // The finding is read as soon as start returns, with no wait.
    ASSERT_EQ(program.check.findings().size(), 1);
    EXPECT_EQ(program.check.findings()[0].kind, Kind::PortMissing);
    EXPECT_EQ(program.check.findings()[0].text, check_text::portMissing(path));
    EXPECT_FALSE(program.check.running());
    // The failed check leaves the port closed.
    EXPECT_FALSE(program.port.isOpen());
}

TEST(ConnectionCheckOnDevices, APortAnotherProgramHoldsIsBusyAndTheHolderIsNamed)
{
    // A pseudo-terminal whose device path stands in for an adapter.
    sim::PtyLine line;
    QString error;
    ASSERT_TRUE(line.open(&error)) << error.toStdString();
    QtSerialPort other;
    // This same process takes the device first, so the holder the check finds must be this
    // process.
    ASSERT_TRUE(other.open(line.devicePath(), QStringLiteral("19200")));

    RealPortLink program;
    program.check.start(line.devicePath(), QStringLiteral("19200"), QStringLiteral("1"));
    // A single finding is present right after start, with no wait.
    ASSERT_EQ(program.check.findings().size(), 1);
    const ConnectionFinding& finding = program.check.findings()[0];
    EXPECT_EQ(finding.kind, Kind::PortBusy) << finding.text.toStdString();
#ifdef Q_OS_LINUX
    // The holder's name and PID are only checked on Linux. The PID expected is this test's own,
    // because `other` holds the port here.
    const QString holder = QStringLiteral("(PID %1)").arg(QCoreApplication::applicationPid());
    EXPECT_TRUE(finding.text.contains(holder)) << finding.text.toStdString();
#endif
    // The check does not leave the busy port open.
    EXPECT_FALSE(program.port.isOpen());
}

}  // namespace

namespace {

// kv7m-unit-sim as an engineer would meet it: behind its link path, at another address or rate,
// or through an echoing adapter.
TEST(ConnectionCheckOnDevices, FindsWhatTheSimulatedUnitWasStartedWith)
{
    // Each case holds a label, the simulator's command-line options, and the findings expected, in
    // order.
    const struct {
        const char* name;
        QStringList options;
        QList<Kind> expected;
    } cases[] = {
        {"well", {}, {Kind::Answers}},
        {"echo", {QStringLiteral("--echo")}, {Kind::Echo, Kind::Answers}},
        {"unit at 9600", {QStringLiteral("--speed"), QStringLiteral("9600")}, {Kind::NoAnswer, Kind::AnswersAtBaud}},
        {"unit at address 7",
         {QStringLiteral("--address"), QStringLiteral("7")},
         {Kind::NoAnswer, Kind::NoBaudAnswers}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case gives each run its own link path.
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("unit"));
        QProcess sim;
        // KV7M_UNIT_SIM_PATH gives the simulator program's path; --link tells it the path at which
        // to offer its line.
        sim.start(QStringLiteral(KV7M_UNIT_SIM_PATH), c.options + QStringList{QStringLiteral("--link"), link});
        ASSERT_TRUE(sim.waitForStarted());
        // The test waits up to 30 s for the link path to appear.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(link); }, 30000));

        RealPortLink program;
        // Unlike the first two tests, the program holds the port open with its reader running
        // before the check, as in normal use.
        ASSERT_TRUE(program.link.openPort(link, QStringLiteral("19200")));
        program.link.setReaderRunning(true);
        program.check.start(link, QStringLiteral("19200"), QStringLiteral("1"));
        ASSERT_TRUE(runToEnd(program.check));
        const QList<Kind> kinds = kindsOf(program.check.findings());
        EXPECT_EQ(kinds, c.expected);
        // When the unit is found at another rate, that rate must be the 9600 passed with --speed.
        if (kinds.constLast() == Kind::AnswersAtBaud) {
            EXPECT_EQ(program.check.findings().constLast().baud, 9600);
        }
        EXPECT_TRUE(program.port.isOpen());
        EXPECT_TRUE(program.link.readerRunning());
        // The port is closed before the simulator ends, and waitForFinished keeps each case from
        // overlapping the next.
        program.port.close();
        sim.terminate();
        EXPECT_TRUE(sim.waitForFinished(30000));
    }
}

}  // namespace
