#include "link/com_port_link.h"

#include "common/app_settings.h"
#include "common/prompter.h"
#include "link/serial_port.h"

#include <QTimer>

#include <algorithm>

namespace kv7m {

ComPortLink::ComPortLink(SerialPort& port, AppSettings& settings, Prompter& prompter, QObject* parent)
    : QObject(parent),
      m_port(port),
      m_settings(settings),
      m_prompter(prompter),
      m_reconnectTimer(new QTimer(this)),
      m_settleTimer(new QTimer(this))
{
    m_reconnectTimer->setObjectName(QStringLiteral("ReconnectTimer"));
    m_reconnectTimer->setInterval(kReconnectMs);
    connect(m_reconnectTimer, &QTimer::timeout, this, &ComPortLink::tryReconnect);
    m_settleTimer->setObjectName(QStringLiteral("ReconnectSettleTimer"));
    m_settleTimer->setInterval(kSettleMs);
    m_settleTimer->setSingleShot(true);
    connect(m_settleTimer, &QTimer::timeout, this, [this] {
        m_settleTimer->stop();
        emit connectionRestored(m_openName);
    });
    connect(&m_port, &SerialPort::lost, this, &ComPortLink::onPortLost);
}

bool ComPortLink::reconnecting() const
{
    return m_reconnectTimer->isActive();
}

void ComPortLink::onPortLost()
{
    // Said once; the reader stops and whatever is sent meanwhile goes nowhere, so a running
    // exchange ends with its own time-out.
    m_readerRunning = false;
    if (m_openName.isEmpty() || m_reconnectTimer->isActive())
        return;
    // Lost again before it was said to be back: the first word still stands.
    const bool announced = m_settleTimer->isActive();
    m_settleTimer->stop();
    m_reconnectTimer->start();
    if (!announced)
        emit connectionLost(m_openName);
}

QString ComPortLink::serialNumberOf(const QString& portName) const
{
    if (!m_ports)
        return {};
    const QList<SystemPort> ports = m_ports();
    const QString device = devicePathForPortName(portName);
    for (const SystemPort& port : ports) {
        if (port.name == portName || port.name == device)
            return port.serialNumber;
    }
    return {};
}

void ComPortLink::tryReconnect()
{
    QString name = m_openName;
    if (!m_openSerial.isEmpty() && m_ports) {
        // The same adapter, under its old name if it has it again, else wherever it is now; never
        // another adapter that took the old name meanwhile.
        const QList<SystemPort> ports = m_ports();
        const auto same = [this](const SystemPort& p) { return p.serialNumber == m_openSerial; };
        const auto atOldName = std::find_if(ports.cbegin(), ports.cend(), [&](const SystemPort& p) {
            return same(p) && (p.name == m_openName || p.name == devicePathForPortName(m_openName));
        });
        const auto anywhere = std::find_if(ports.cbegin(), ports.cend(), same);
        if (anywhere == ports.cend())
            return;
        name = atOldName != ports.cend() ? m_openName : anywhere->name;
    }
    if (!m_port.open(name, m_openBaud))
        return;
    m_reconnectTimer->stop();
    m_readerRunning = true;
    if (name != m_openName) {
        m_openName = name;
        m_settings.writeString(setting::CurrCOMM, name);
    }
    emit portNameChanged(m_openName);
    m_settleTimer->start();
}

void ComPortLink::stopWaiting()
{
    m_reconnectTimer->stop();
    m_settleTimer->stop();
    m_openName.clear();
    m_openSerial.clear();
}

bool ComPortLink::openPort(const QString& portName, const QString& baudText)
{
    m_requestedName = portName;
    m_requestedBaud = baudText;
    // The user's choice ends any wait for a lost port.
    stopWaiting();
    m_port.close();
    if (!m_port.open(portName, baudText)) {
        // Recorded before the message, which may stay open for a long time.
        emit portNameChanged(port_text::NoPort);
        m_settings.writeString(setting::CurrCOMM, port_text::NoPort);
        m_prompter.inform(kMessageCaption, port_text::PortBusy, PromptIcon::Error);
        return false;
    }
    m_settings.writeString(setting::CurrCOMM, portName);
    m_settings.writeString(setting::BaudRate, baudText);
    m_openName = portName;
    m_openBaud = baudText;
    m_openSerial = serialNumberOf(portName);
    emit portNameChanged(portName);
    return true;
}

void ComPortLink::closePort()
{
    stopWaiting();
    m_port.close();
    m_readerRunning = false;
    // The remembered port stays: the next start opens it again.
    emit portNameChanged(port_text::NoPort);
}

void ComPortLink::checkPortOnStart()
{
    const QString portName = m_settings.readString(setting::CurrCOMM);
    const QString baudText = m_settings.readString(setting::BaudRate);
    if (portName != port_text::NoPort) {
        m_readerRunning = openPort(portName, baudText);
        return;
    }
    if (m_prompter.askYesNo(kMessageCaption, port_text::ChoosePortQuestion, PromptIcon::Information))
        emit portDialogWanted();
    else
        emit portNameChanged(portName);
}

void ComPortLink::setBootloaderMode(bool on)
{
    if (on == m_bootloaderMode)
        return;
    m_bootloaderMode = on;
    emit bootloaderModeChanged(on);
}

}  // namespace kv7m
