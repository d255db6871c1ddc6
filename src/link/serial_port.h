#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace kv7m {

// The one serial line of the program: 8 data bits, no parity, 1 stop bit at a chosen baud rate.
// The real line and the test doubles both sit behind this.
class SerialPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Why the last open() failed, as far as the system tells.
    enum class OpenFailure {
        None,
        // No such device.
        NotFound,
        // The system refused: no permission for this user, or another program holds the device.
        Refused,
        // Anything else.
        Other,
    };

    // Opens the named device exclusively (closing any open one first); false when it cannot.
    // A baud text the system does not accept leaves the device at its current rate.
    virtual bool open(const QString& portName, const QString& baudText) = 0;
    virtual void close() = 0;
    virtual OpenFailure lastOpenFailure() const { return OpenFailure::Other; }
    virtual bool isOpen() const = 0;
    // Changes the rate of the open port without closing it (closing drops the modem lines, which
    // some RS-485 converters take their power or direction from); false where it cannot.
    virtual bool setBaudRate(const QString& baudText)
    {
        Q_UNUSED(baudText);
        return false;
    }
    // Bytes accepted for sending, or -1 (nothing is written while the port is closed).
    virtual qint64 write(const QByteArray& bytes) = 0;
    // Takes up to `maxBytes` of what has arrived (all of it when negative).
    virtual QByteArray read(qint64 maxBytes = -1) = 0;
    virtual qint64 bytesAvailable() const = 0;
    // Drops whatever waits to be sent or to be read.
    virtual void purge() = 0;

signals:
    void bytesArrived();
    // The open device went away (a USB adapter pulled out, the far end of a pseudo-terminal
    // closed); the port is closed.
    void lost();
};

}  // namespace kv7m
