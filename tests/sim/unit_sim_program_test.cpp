// kv7m-unit-sim as a user runs it: prints its device, answers on it, leaves cleanly.
#include "link/frame_codec.h"
#include "link/qt_serial_port.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kv7m;

namespace {

// The request is written, then reads are gathered until the reply ends in CRLF or 30 s pass. On
// timeout the partial bytes come back behind a "(no reply) " prefix, so the equality check fails
// and shows what did arrive.
QByteArray exchange(SerialPort& port, const QByteArray& request)
{
    port.write(request);
    QByteArray received;
    const bool complete = QTest::qWaitFor(
        [&] {
            received += port.read(-1);
            return received.endsWith("\r\n");
        },
        30000);
    return complete ? received : QByteArray("(no reply) ") + received;
}

// Starts kv7m-unit-sim and gives the device path it prints first (empty if it does not).
QString startSim(QProcess& sim, const QStringList& arguments)
{
    // The path comes from a compile-time macro. An empty string means the process did not start or
    // printed no line within 30 s, and callers assert it is not empty.
    sim.start(QStringLiteral(KV7M_UNIT_SIM_PATH), arguments);
    if (!sim.waitForStarted() || !QTest::qWaitFor([&] { return sim.canReadLine(); }, 30000))
        return {};
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

// The status request, code 50 to address 1 with no data, is shared by the tests below.
const QByteArray kStatusRequest = encodeFrame(1, 50, {});

TEST(UnitSimProgram, ServesItsAddressOnTheLinkAndStopsCleanly)
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("unit"));
    QProcess sim;
    sim.start(QStringLiteral(KV7M_UNIT_SIM_PATH),
              {QStringLiteral("--address"), QStringLiteral("7"), QStringLiteral("--link"), link});
    ASSERT_TRUE(sim.waitForStarted());
    // Reading starts only once both the printed device line and the symlink exist.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.canReadLine() && QFileInfo::exists(link); }, 30000));
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    EXPECT_TRUE(device.startsWith(QStringLiteral("/dev/"))) << device.toStdString();

    QtSerialPort port;
    ASSERT_TRUE(port.open(link, QStringLiteral("19200")));
    // Unit 7 answers its status request with all channels polled.
    EXPECT_EQ(exchange(port, ":0732C7\r\n"), QByteArray(":0732FFC8\r\n"));
    port.close();

    // `terminate` asks the process to stop. It must then finish normally with code 0 and remove
    // its link.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(link)) << "the link is removed on exit";
}

TEST(UnitSimProgram, PulledDeviceComesBackUnderTheSameLinkWithTheUnitAsItWas)
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("unit"));
    QProcess sim;
    // The first printed line is the device and the next is the link path.
    ASSERT_FALSE(startSim(sim, {QStringLiteral("--link"), link}).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.canReadLine(); }, 30000));
    EXPECT_EQ(QString::fromLocal8Bit(sim.readLine()).trimmed(), link);

    QtSerialPort port;
    ASSERT_TRUE(port.open(link, QStringLiteral("19200")));
    // Channels 1 and 3 only: state the unit still has when it is back.
    const QByteArray mask(1, char(0x05));
    EXPECT_EQ(exchange(port, encodeFrame(1, 51, mask)), encodeFrame(1, 51, mask));

    QSignalSpy lost(&port, &SerialPort::lost);
    // A second pull finds nothing to pull.
    sim.write("pull\npull\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lost.isEmpty(); }, 10000));
    EXPECT_EQ(lost.size(), 1);
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the link goes with the device";
    EXPECT_FALSE(port.open(link, QStringLiteral("19200")));

    // A second plug leaves the new device be.
    sim.write("plug\nplug\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.canReadLine(); }, 30000));
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    EXPECT_TRUE(device.startsWith(QStringLiteral("/dev/"))) << device.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), device);
    ASSERT_TRUE(port.open(link, QStringLiteral("19200")));
    // The status reply carries the mask set before the pull, so the unit's state outlived the
    // device.
    EXPECT_EQ(exchange(port, kStatusRequest), encodeFrame(1, 50, mask));
    // The second plug printed nothing more.
    EXPECT_FALSE(sim.canReadLine()) << "one device, one line";
    port.close();

    sim.write("quit\n");
    ASSERT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(UnitSimProgram, AnswersOnlyAPortSetToItsOwnSpeed)
{
    QProcess sim;
    const QString device = startSim(sim, {QStringLiteral("--speed"), QStringLiteral("9600"), QStringLiteral("--echo")});
    ASSERT_FALSE(device.isEmpty());
    QtSerialPort port;
    QByteArray received;
    // `heard` keeps appending to the shared `received` until it holds at least `size` bytes. It
    // returns false on timeout.
    const auto heard = [&](qsizetype size, int timeoutMs) {
        return QTest::qWaitFor(
            [&] {
                received += port.read(-1);
                return received.size() >= size;
            },
            timeoutMs);
    };
    const QByteArray reply = encodeFrame(1, 50, QByteArray(1, char(0xFF)));

    ASSERT_TRUE(port.open(device, QStringLiteral("19200")));
    port.write(kStatusRequest);
    // The adapter's echo says the unit has taken the request; an answer would be right behind it.
    ASSERT_TRUE(heard(kStatusRequest.size(), 30000));
    // At 19200 against a unit set to 9600, only the echo comes back. Nothing more may arrive
    // within 300 ms.
    EXPECT_FALSE(heard(kStatusRequest.size() + 1, 300)) << received.toHex().toStdString();
    EXPECT_EQ(received, kStatusRequest);

    received.clear();
    // The same port is reopened at the unit's own 9600 with no close, and now the reply follows
    // the echo.
    ASSERT_TRUE(port.open(device, QStringLiteral("9600")));
    port.write(kStatusRequest);
    ASSERT_TRUE(heard(kStatusRequest.size() + reply.size(), 30000)) << received.toHex().toStdString();
    EXPECT_EQ(received, kStatusRequest + reply);
    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(30000));
}

TEST(UnitSimProgram, RecordsReachAPortAtAnotherSpeedAsJunk)
{
    QProcess sim;
    const QString device =
        startSim(sim, {QStringLiteral("--speed"), QStringLiteral("9600"), QStringLiteral("--active")});
    ASSERT_FALSE(device.isEmpty());
    QtSerialPort port;
    // The port never writes: the unit learns its rate from the line alone.
    ASSERT_TRUE(port.open(device, QStringLiteral("19200")));
    QByteArray received;
    // More than a whole record.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += port.read(-1);
            return received.size() > 140;
        },
        30000));
    const auto frameOrText = [](char c) { return c == ':' || c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F); };
    // Not one of the more than 140 bytes may be ':', CR, LF or printable ASCII.
    EXPECT_TRUE(std::none_of(received.begin(), received.end(), frameOrText)) << received.toHex().toStdString();
    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(30000));
}

TEST(UnitSimProgram, RefusesBadOptions)
{
    QProcess sim;
    // The value given to `--channel` is refused. The program exits with code 2, and its standard
    // error names the option.
    sim.start(QStringLiteral(KV7M_UNIT_SIM_PATH), {QStringLiteral("--channel"), QStringLiteral("9=silent")});
    ASSERT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitCode(), 2);
    EXPECT_TRUE(sim.readAllStandardError().contains("--channel"));
}

}  // namespace
