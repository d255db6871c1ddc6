// The connection check on real devices: a path that names nothing, and a pseudo-terminal another
// program holds.
#include "common/app_settings.h"
#include "link/com_port_link.h"
#include "link/qt_serial_port.h"
#include "protocol/connection_check.h"
#include "sim/pty_line_posix.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;
using Kind = ConnectionFinding::Kind;

namespace {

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
    const QString path = QStringLiteral("/dev/kv7m-no-such-adapter");
    program.check.start(path, QStringLiteral("19200"), QStringLiteral("1"));
    ASSERT_EQ(program.check.findings().size(), 1);
    EXPECT_EQ(program.check.findings()[0].kind, Kind::PortMissing);
    EXPECT_EQ(program.check.findings()[0].text, check_text::portMissing(path));
    EXPECT_FALSE(program.check.running());
    EXPECT_FALSE(program.port.isOpen());
}

TEST(ConnectionCheckOnDevices, APortAnotherProgramHoldsIsBusyAndTheHolderIsNamed)
{
    sim::PtyLine line;
    QString error;
    ASSERT_TRUE(line.open(&error)) << error.toStdString();
    QtSerialPort other;
    ASSERT_TRUE(other.open(line.devicePath(), QStringLiteral("19200")));

    RealPortLink program;
    program.check.start(line.devicePath(), QStringLiteral("19200"), QStringLiteral("1"));
    ASSERT_EQ(program.check.findings().size(), 1);
    const ConnectionFinding& finding = program.check.findings()[0];
    EXPECT_EQ(finding.kind, Kind::PortBusy) << finding.text.toStdString();
#ifdef Q_OS_LINUX
    const QString holder = QStringLiteral("(PID %1)").arg(QCoreApplication::applicationPid());
    EXPECT_TRUE(finding.text.contains(holder)) << finding.text.toStdString();
#endif
    EXPECT_FALSE(program.port.isOpen());
}

}  // namespace
