#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kv7m {

// The fixed port names the port box always offers.
QStringList standardPortNames();

// Device that a port name stands for on this system. "COMn" is the n-th serial device where COM
// names do not exist (/dev/ttyS(n-1) on Linux); any other text is used as a device path as it is.
QString devicePathForPortName(const QString& portName);

struct SystemPort {
    QString name;
    // Description, maker and serial number as the system reports them, in one line.
    QString description;
    // The adapter's own serial number, empty where it has none: it names the adapter whatever
    // device name it gets.
    QString serialNumber;

    bool operator==(const SystemPort&) const = default;
};

// A name that stays with its adapter whatever device number it gets (Linux's by-id links).
bool isStablePortName(const QString& portName);

// The serial ports the system reports, in the form the port box shows them. On Linux each
// adapter with a stable name (/dev/serial/by-id/...) is listed under that name too: it stays the
// same whichever device number the adapter gets next time.
QList<SystemPort> systemSerialPorts();
// The serial ports present now: the system's, or a test's.
using SerialPortList = std::function<QList<SystemPort>()>;

// One line for the port box from what the system reports of a port.
QString portDescription(const QString& description, const QString& manufacturer, const QString& serialNumber);

}  // namespace kv7m
