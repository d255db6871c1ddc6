#include "link/com_port_link.h"

#include "common/app_settings.h"
#include "common/prompter.h"
#include "link/serial_port.h"

#include <QTimer>

namespace kv7m {

ComPortLink::ComPortLink(SerialPort& port, AppSettings& settings, Prompter& prompter, QObject* parent)
    : QObject(parent), m_port(port), m_settings(settings), m_prompter(prompter), m_reconnectTimer(new QTimer(this))
{
    m_reconnectTimer->setObjectName(QStringLiteral("ReconnectTimer"));
    m_reconnectTimer->setInterval(kReconnectMs);
    connect(m_reconnectTimer, &QTimer::timeout, this, &ComPortLink::tryReconnect);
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
    m_reconnectTimer->start();
    emit connectionLost(m_openName);
}

void ComPortLink::tryReconnect()
{
    if (!m_port.open(m_openName, m_openBaud))
        return;
    m_reconnectTimer->stop();
    m_readerRunning = true;
    emit portNameChanged(m_openName);
    emit connectionRestored(m_openName);
}

bool ComPortLink::openPort(const QString& portName, const QString& baudText)
{
    // The user's choice ends any wait for a lost port.
    m_reconnectTimer->stop();
    m_openName.clear();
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
    emit portNameChanged(portName);
    return true;
}

void ComPortLink::closePort()
{
    m_reconnectTimer->stop();
    m_openName.clear();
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
