/*
 * Checks the helpers that name serial ports: the fixed list offered in the port box, the mapping
 * from a COM name to the device the system opens, and the text that describes a port from what the
 * system reports about it. The mapping expectations differ by platform and are chosen at compile
 * time.
 */
#include "link/port_names.h"

#include <gtest/gtest.h>

using namespace kv7m;

TEST(PortNames, PortBoxOffersCom1ToCom15)
{
    // The list holds exactly fifteen names, from COM1 through COM15.
    const QStringList names = standardPortNames();
    ASSERT_EQ(names.size(), 15);
    EXPECT_EQ(names.first(), QStringLiteral("COM1"));
    EXPECT_EQ(names.last(), QStringLiteral("COM15"));
}

TEST(PortNames, ComNamesMapToSystemDevices)
{
    struct Case {
        const char* name;
        const char* device;
    };
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    const Case cases[] = {{"COM1", "COM1"}, {"COM15", "COM15"}};
#else
    // Elsewhere COMn maps to /dev/ttyS(n-1), case-insensitively, so "com15" gives /dev/ttyS14.
    // COM0, names with trailing characters and ready-made paths pass through unchanged.
    const Case cases[] = {
        {"COM1", "/dev/ttyS0"}, {"COM3", "/dev/ttyS2"},           {"com15", "/dev/ttyS14"},
        {"COM0", "COM0"},       {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"/tmp/kv7m-unit", "/tmp/kv7m-unit"},
        {"COM3x", "COM3x"}};
#endif
    for (const Case& c : cases)
        EXPECT_EQ(devicePathForPortName(QString::fromLatin1(c.name)), QString::fromLatin1(c.device)) << c.name;
}

TEST(PortNames, DescriptionJoinsWhatTheSystemReports)
{
    const struct {
        const char* description;
        const char* manufacturer;
        const char* serialNumber;
        const char* shown;
    } cases[] = {
        {"FT232R USB UART", "FTDI", "A50285BI", "FT232R USB UART (FTDI), S/N A50285BI"},
        {"USB-Serial Controller", "Prolific", "", "USB-Serial Controller (Prolific)"},
        {"Prolific USB-Serial", "Prolific", "", "Prolific USB-Serial"},
        {"", "FTDI", "A1", "FTDI, S/N A1"},
        {"", "", "A1", "S/N A1"},
        {"ttyS0", "", "", "ttyS0"},
        {"", "", "", ""},
    };
    // Parts are joined as "description (manufacturer), S/N serial", and empty parts are left out.
    // The manufacturer is dropped when the description already includes it, as in the third case.
    // Without a description, the manufacturer stands bare.
    for (const auto& c : cases) {
        EXPECT_EQ(portDescription(QString::fromUtf8(c.description), QString::fromUtf8(c.manufacturer),
                                  QString::fromUtf8(c.serialNumber)),
                  QString::fromUtf8(c.shown))
            << c.shown;
    }
}
