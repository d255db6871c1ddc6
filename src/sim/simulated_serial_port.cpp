/*
 * Wires the program's port to a simulated unit in the same process: writes go straight into the
 * unit's receiveFromLine, and the unit's transmit signal fills an incoming buffer that read
 * drains. A pull marks the device absent and closes an open port with lost().
 */
#include "sim/simulated_serial_port.h"

#include "sim/simulated_unit.h"

#include <utility>

namespace kv7m::sim {

SimulatedSerialPort::SimulatedSerialPort(SimulatedUnit& unit, QObject* parent) : SerialPort(parent), m_unit(unit)
{
    connect(&m_unit, &SimulatedUnit::transmit, this, [this](const QByteArray& bytes) {
        // Output arriving while closed is dropped, not kept for the next open.
        if (!m_open)
            return;
        m_incoming += bytes;
        emit bytesArrived();
    });
    connect(&m_unit, &SimulatedUnit::linePulled, this, &SimulatedSerialPort::pull);
}

bool SimulatedSerialPort::open(const QString& portName, const QString& baudText)
{
    // Fails on a pulled device or a blank port name.
    m_open = m_present && !portName.trimmed().isEmpty();
    m_incoming.clear();
    if (m_open)
        setBaudRate(baudText);
    return m_open;
}

bool SimulatedSerialPort::setBaudRate(const QString& baudText)
{
    if (!m_open)
        return false;
    bool ok = false;
    const int baud = baudText.trimmed().toInt(&ok);
    // Unparsable or non-positive text gives 0, which the unit takes as matching.
    m_unit.setPeerBaud(ok && baud > 0 ? baud : 0);
    return true;
}

void SimulatedSerialPort::close()
{
    m_open = false;
    m_incoming.clear();
}

qint64 SimulatedSerialPort::write(const QByteArray& bytes)
{
    if (!m_open)
        return -1;
    emit sentToUnit(bytes);
    m_unit.receiveFromLine(bytes);
    return bytes.size();
}

QByteArray SimulatedSerialPort::read(qint64 maxBytes)
{
    // Negative maxBytes takes everything; with 10 bytes buffered, read(4) returns 4 and leaves 6.
    const qsizetype n = maxBytes < 0 ? m_incoming.size() : std::min<qsizetype>(maxBytes, m_incoming.size());
    QByteArray out = m_incoming.left(n);
    m_incoming.remove(0, n);
    return out;
}

void SimulatedSerialPort::pull()
{
    m_present = false;
    m_incoming.clear();
    // lost() fires only if the port was open.
    if (std::exchange(m_open, false))
        emit lost();
}

}  // namespace kv7m::sim
