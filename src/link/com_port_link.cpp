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
    // The port's borrower sees the loss itself and gives the port back.
    if (m_lent)
        return;
    // Said once; the reader stops and whatever is sent meanwhile goes nowhere, so a running
    // exchange ends with its own time-out.
    if (m_openName.isEmpty() || m_reconnectTimer->isActive()) {
        m_readerRunning = false;
        return;
    }
    // Lost again before it was said to be back: the first word still stands.
    const bool announced = m_settleTimer->isActive();
    if (!announced)
        m_readerBeforeLoss = m_readerRunning;
    waitForLostPort(!announced);
}

void ComPortLink::waitForLostPort(bool announce)
{
    m_readerRunning = false;
    m_settleTimer->stop();
    m_reconnectTimer->start();
    if (announce)
        emit connectionLost(m_openName);
}

void ComPortLink::lendPort()
{
    if (m_lent)
        return;
    m_lent = true;
    m_lentReader = m_readerRunning;
    m_lentWaiting = m_reconnectTimer->isActive();
    m_lentSettling = m_settleTimer->isActive();
    m_reconnectTimer->stop();
    m_settleTimer->stop();
    m_readerRunning = false;
}

void ComPortLink::returnPort(bool reopen)
{
    if (!m_lent)
        return;
    m_lent = false;
    if (m_openName.isEmpty()) {
        m_port.close();
        m_readerRunning = false;
        return;
    }
    if (m_lentWaiting) {
        // Still the lost adapter that is waited for, found as any reconnect finds it: never
        // another one that holds its old name now.
        m_port.close();
        m_readerRunning = false;
        m_reconnectTimer->start();
        tryReconnect();
        return;
    }
    const bool reader = m_lentReader;
    bool open = m_port.isOpen();
    if (reopen || !open)
        open = m_port.open(m_openName, m_openBaud);
    if (!open) {
        m_readerBeforeLoss = reader;
        waitForLostPort(!m_lentSettling);
        return;
    }
    m_port.purge();
    m_readerRunning = reader;
    // Also drops whatever part of a frame the receive side held from before.
    emit portNameChanged(m_openName);
    if (m_lentSettling)
        m_settleTimer->start();
}

void ComPortLink::recallLoan()
{
    if (!m_lent)
        return;
    m_lent = false;
    emit loanRecalled();
}

namespace {

// The adapters (by their device names) that carry a serial number; stable names are the same
// adapters again.
QList<SystemPort> adaptersWithSerial(const QList<SystemPort>& ports, const QString& serialNumber)
{
    QList<SystemPort> found;
    for (const SystemPort& port : ports) {
        if (port.serialNumber == serialNumber && !isStablePortName(port.name))
            found.append(port);
    }
    return found;
}

}  // namespace

QString ComPortLink::serialNumberOf(const QString& portName) const
{
    // A stable name is already the adapter's own. A serial number that several adapters share
    // (cheap clones, the interfaces of one dual adapter) names none of them.
    if (!m_ports || isStablePortName(portName))
        return {};
    const QList<SystemPort> ports = m_ports();
    const QString device = devicePathForPortName(portName);
    for (const SystemPort& port : ports) {
        if ((port.name == portName || port.name == device) && !port.serialNumber.isEmpty())
            return adaptersWithSerial(ports, port.serialNumber).size() == 1 ? port.serialNumber : QString();
    }
    return {};
}

void ComPortLink::tryReconnect()
{
    QString name = m_openName;
    if (!m_openSerial.isEmpty() && m_ports) {
        // The same adapter, under its old name if it has it again, else wherever it is now; never
        // another adapter that took the old name meanwhile, nor a guess between two.
        const QList<SystemPort> same = adaptersWithSerial(m_ports(), m_openSerial);
        const QString device = devicePathForPortName(m_openName);
        const bool atOldName = std::any_of(
            same.cbegin(), same.cend(), [&](const SystemPort& p) { return p.name == m_openName || p.name == device; });
        if (!atOldName && same.size() != 1)
            return;
        name = atOldName ? m_openName : same.front().name;
    }
    if (!m_port.open(name, m_openBaud))
        return;
    m_reconnectTimer->stop();
    m_readerRunning = m_readerBeforeLoss;
    if (name != m_openName) {
        m_openName = name;
        m_requestedName = name;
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
    recallLoan();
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
    recallLoan();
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
