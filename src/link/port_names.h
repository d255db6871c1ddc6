#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

    bool operator==(const SystemPort&) const = default;
};

// The serial ports the system reports, in the form the port box shows them. On Linux each
// adapter with a stable name (/dev/serial/by-id/...) is listed under that name too: it stays the
// same whichever device number the adapter gets next time.
QList<SystemPort> systemSerialPorts();

// One line for the port box from what the system reports of a port.
QString portDescription(const QString& description, const QString& manufacturer, const QString& serialNumber);

}  // namespace kv7m
