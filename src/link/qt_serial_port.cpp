#include "link/qt_serial_port.h"

#include "link/low_latency.h"
#include "link/port_names.h"

#include <QSerialPort>

namespace kv7m {

namespace {
// What the port may hold while nobody reads it (the reader pauses for its bootloader question).
constexpr qint64 kReadBufferBytes = 1 << 20;
}  // namespace

QtSerialPort::QtSerialPort(QObject* parent) : SerialPort(parent), m_port(new QSerialPort(this))
{
    m_port->setReadBufferSize(kReadBufferBytes);
    // Queued: a reply handler's message box must not sit inside the port's own signal, which the
    // port does not raise again until it returns; the line would stop for as long as the box is open.
    connect(m_port, &QSerialPort::readyRead, this, &SerialPort::bytesArrived, Qt::QueuedConnection);
    // Queued: the port is closed outside its own error handling.
    connect(
        m_port, &QSerialPort::errorOccurred, this,
        [this](QSerialPort::SerialPortError error) {
            // A read that fails is the device gone too: after a USB adapter is pulled, reads end
            // at once with no bytes, which the port reports as a read error. An error from
            // before the port was opened again is over (opening clears it).
            const auto gone = [](QSerialPort::SerialPortError e) {
                return e == QSerialPort::ResourceError || e == QSerialPort::ReadError;
            };
            if (!gone(error) || !m_port->isOpen() || !gone(m_port->error()))
                return;
            m_port->close();
            emit lost();
        },
        Qt::QueuedConnection);
}

QtSerialPort::~QtSerialPort() = default;

bool QtSerialPort::open(const QString& portName, const QString& baudText)
{
    if (m_port->isOpen())
        m_port->close();
    m_openFailure = OpenFailure::None;
    if (portName.trimmed().isEmpty()) {
        m_openFailure = OpenFailure::NotFound;
        return false;
    }
    m_port->setPortName(devicePathForPortName(portName));
    if (!m_port->open(QIODevice::ReadWrite)) {
        switch (m_port->error()) {
        case QSerialPort::DeviceNotFoundError:
            m_openFailure = OpenFailure::NotFound;
            break;
        // Qt reports a device another program has locked as a permission error too.
        case QSerialPort::PermissionError:
        case QSerialPort::OpenError:
            m_openFailure = OpenFailure::Refused;
            break;
        default:
            m_openFailure = OpenFailure::Other;
            break;
        }
        return false;
    }
    // Settings failures are not reported: the line stays as the system left it.
    bool ok = false;
    const int baud = baudText.trimmed().toInt(&ok);
    if (ok && baud > 0)
        m_port->setBaudRate(baud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_lowLatency = requestLowLatency(*m_port);
    m_port->clear();
    return true;
}

bool QtSerialPort::setBaudRate(const QString& baudText)
{
    bool ok = false;
    const int baud = baudText.trimmed().toInt(&ok);
    return m_port->isOpen() && ok && baud > 0 && m_port->setBaudRate(baud);
}

void QtSerialPort::close()
{
    if (m_port->isOpen())
        m_port->close();
}

bool QtSerialPort::isOpen() const
{
    return m_port->isOpen();
}

qint64 QtSerialPort::write(const QByteArray& bytes)
{
    if (!m_port->isOpen())
        return -1;
    return m_port->write(bytes);
}

QByteArray QtSerialPort::read(qint64 maxBytes)
{
    if (!m_port->isOpen())
        return {};
    return maxBytes < 0 ? m_port->readAll() : m_port->read(maxBytes);
}

qint64 QtSerialPort::bytesAvailable() const
{
    return m_port->isOpen() ? m_port->bytesAvailable() : 0;
}

void QtSerialPort::purge()
{
    if (m_port->isOpen())
        m_port->clear();
}

}  // namespace kv7m
