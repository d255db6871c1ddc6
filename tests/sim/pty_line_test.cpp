// Through a real pseudo-terminal and Qt Serial Port, as the program and kv7m-unit-sim meet.
#include "app/app_services.h"
#include "app/main_window.h"
#include "common/app_settings.h"
#include "link/qt_serial_port.h"
#include "session/unit_session.h"
#include "sim/pty_line_posix.h"
#include "sim/simulated_unit.h"
#include "support/fixed_clock.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kv7m;

// The unit and the line are joined by signals: what the program writes to the pseudo-terminal
// reaches the unit through `received`, and the unit's `transmit` goes back out through `write`.
// The program's port opens the symlink made by `makeLink` and not the device path itself.
TEST(PtyLine, ProgramPortTalksToTheUnitThroughAPseudoTerminal)
{
    sim::SimulatedUnit unit(sim::UnitOptions{});
    sim::PtyLine line;
    QString error;
    ASSERT_TRUE(line.open(&error)) << error.toStdString();
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("kv7m-unit"));
    ASSERT_TRUE(line.makeLink(link, &error)) << error.toStdString();
    QObject::connect(&line, &sim::PtyLine::received, &unit, &sim::SimulatedUnit::receiveFromLine);
    QObject::connect(&unit, &sim::SimulatedUnit::transmit, &line, &sim::PtyLine::write);

    QtSerialPort port;
    ASSERT_TRUE(port.open(link, QStringLiteral("19200")));
    EXPECT_FALSE(port.lowLatency()) << "a pseudo-terminal has no such mode; it opens all the same";
    port.write(":0132CD\r\n");
    QByteArray received;
    // `qWaitFor` runs the event loop, so the unit can answer while the test waits. Each pass
    // appends whatever `read(-1)` returns, so a reply that comes in several pieces is joined
    // before the CRLF check. The wait is capped at 5 s.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += port.read(-1);
            return received.endsWith("\r\n");
        },
        5000));
    EXPECT_EQ(received, QByteArray(":0132FFCE\r\n"));

    port.close();
    line.close();
    // `line.close()` must also remove the symlink, even though the link was made in a temporary
    // directory.
    EXPECT_FALSE(QFileInfo::exists(link)) << "the link goes with the line";
}

// The port stays open while the line closes under it. It must report `lost` exactly once and end
// up closed. The wait is twice that of the exchange test.
TEST(PtyLine, ProgramPortSaysItIsLostWhenTheFarEndCloses)
{
    sim::PtyLine line;
    QString error;
    ASSERT_TRUE(line.open(&error)) << error.toStdString();
    QtSerialPort port;
    ASSERT_TRUE(port.open(line.devicePath(), QStringLiteral("19200")));
    QSignalSpy lost(&port, &SerialPort::lost);
    line.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lost.isEmpty(); }, 10000));
    EXPECT_EQ(lost.size(), 1);
    EXPECT_FALSE(port.isOpen());
}

// The same port object is opened again at each rate with no close in between. After each open,
// `peerBaud` must read the rate the program set. Once both ends close it reads 0.
TEST(PtyLine, ReadsTheRateTheProgramSetOnItsPort)
{
    sim::PtyLine line;
    QString error;
    ASSERT_TRUE(line.open(&error)) << error.toStdString();
    QtSerialPort port;
    for (const int rate : {9600, 115200, 1200}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(port.open(line.devicePath(), QString::number(rate)));
        EXPECT_EQ(line.peerBaud(), rate);
    }
    port.close();
    line.close();
    EXPECT_EQ(line.peerBaud(), 0);
}

namespace {

// Record lines in every archive file under `folder`.
int archivedLines(const QString& folder)
{
    // Each `*.mes` file found in `folder` or its subdirectories adds its CRLF count less one. A
    // file ending four lines adds 3, a file of one line adds 0, and a file that cannot be opened
    // adds nothing.
    int lines = 0;
    QDirIterator files(folder, {QStringLiteral("*.mes")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            lines += int(file.readAll().count("\r\n")) - 1;
    }
    return lines;
}

}  // namespace

// The unit runs in active mode, so records arrive without being asked for. Both timers are
// stopped, so the port opens only through the direct `checkPortOnStart` call.
TEST(PtyLine, MessageBoxOfOneReplyDoesNotStopTheRecords)
{
    sim::UnitOptions options;
    options.activeMode = true;
    sim::SimulatedUnit unit(options);
    sim::PtyLine line;
    QString error;
    ASSERT_TRUE(line.open(&error)) << error.toStdString();
    QObject::connect(&line, &sim::PtyLine::received, &unit, &sim::SimulatedUnit::receiveFromLine);
    QObject::connect(&unit, &sim::SimulatedUnit::transmit, &line, &sim::PtyLine::write);

    test::TempSettings store;
    const QString archive = store.dir.filePath(QStringLiteral("archive"));
    // The settings point the program at the pseudo-terminal and unit address 1. The archive and
    // settings folders are placed inside the temporary store.
    store.settings->writeString(setting::CurrCOMM, line.devicePath());
    store.settings->writeString(setting::AdrBO, QStringLiteral("1"));
    store.settings->writeString(setting::DataPath, archive);
    store.settings->writeString(setting::SettingsPath, store.dir.filePath(QStringLiteral("settings")));
    test::ScriptedPrompter prompter;
    test::FixedClock clock;
    QtSerialPort port;
    AppServices services{*store.settings, prompter, port, clock, QLatin1Char(','), store.dir.path()};
    UnitSession session(port, *store.settings, prompter, QLatin1Char(','));
    MainWindow window(services, session);
    window.findChild<QTimer*>(QStringLiteral("CheckRSConnectOnStartProg"))->stop();
    window.findChild<QTimer*>(QStringLiteral("RestoreTimer"))->stop();
    window.checkPortOnStart();
    ASSERT_TRUE(port.isOpen());
    // At least one archived record shows the line is flowing before the message box is raised.
    ASSERT_TRUE(QTest::qWaitFor([&] { return archivedLines(archive) >= 1; }, 10000));

    // The port does not signal again while its own signal runs: a box inside it would stop the line.
    int archivedWhileOpen = -1;
    // Only the box for the command-done frame sent below counts. While it is open, the hook waits
    // for eight more archived records.
    prompter.whileOpen = [&](const Prompt& prompt) {
        if (prompt.text != QStringLiteral("Команда выполнена"))
            return;
        const int before = archivedLines(archive);
        EXPECT_TRUE(QTest::qWaitFor([&] { return archivedLines(archive) >= before + 8; }, 10000));
        archivedWhileOpen = archivedLines(archive) - before;
    };
    unit.sendFrame(unit.model().commandDoneFrame());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.prompts.isEmpty(); }, 10000));
    // If no box with that text appeared, the value stays -1 and the check fails.
    EXPECT_GE(archivedWhileOpen, 8);
    port.close();
    line.close();
}
