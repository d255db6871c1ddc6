#pragma once

#include "link/port_names.h"

#include <QObject>
#include <QString>

class QTimer;

namespace kv7m {

class AppSettings;
class Prompter;
class SerialPort;

// Opens, closes and remembers the program's serial port, and knows what the line is doing: whether
// the reader takes bytes from it, and whether the unit on it runs its bootloader.
class ComPortLink : public QObject {
    Q_OBJECT
public:
    ComPortLink(SerialPort& port, AppSettings& settings, Prompter& prompter, QObject* parent = nullptr);

    // True when the port is open. Either way portNameChanged and CurrCOMM describe the outcome;
    // a port that cannot be opened is reported as "Порт занят".
    bool openPort(const QString& portName, const QString& baudText);
    // Closes the port; the port panel shows "n/a" until it is opened again.
    void closePort();

    // Start-up check: reopens the remembered port, or asks for one when none was chosen (Yes
    // emits portDialogWanted).
    void checkPortOnStart();

    // The receive side takes bytes from the port only while the reader runs.
    bool readerRunning() const { return m_readerRunning; }
    void setReaderRunning(bool running) { m_readerRunning = running; }

    // In bootloader mode the unit answers single bytes, not frames.
    bool bootloaderMode() const { return m_bootloaderMode; }
    void setBootloaderMode(bool on);

    SerialPort& port() { return m_port; }
    // The port and rate as the user last opened them; empty once closed by the user. The port
    // itself may be closed meanwhile, while it is waited for after it was lost.
    QString openPortName() const { return m_openName; }
    QString openBaudText() const { return m_openBaud; }
    // The port and rate last asked for, whether they opened or not (the remembered port reads
    // "n/a" after a failure): what the connection check looks at.
    QString requestedPortName() const { return m_requestedName; }
    QString requestedBaudText() const { return m_requestedBaud; }

    // After the open port was lost, the same adapter is tried again this often until it opens.
    static constexpr int kReconnectMs = 1000;
    // A port opened again is said to be back once it stayed open this long: an adapter that fails
    // right after opening is not announced lost and back every second.
    static constexpr int kSettleMs = 3000;
    bool reconnecting() const;

    // Where the adapter's serial number is looked up, to find it again under another name.
    void setPortList(SerialPortList ports) { m_ports = std::move(ports); }

    // The connection check uses the port raw: while it is lent the reader and any wait for a lost
    // port pause. Opening or closing a port meanwhile recalls the loan (loanRecalled).
    void lendPort();
    // Back as the user left it: the user's port open at its rate (opened again when `reopen` or
    // when closed), the reader as it was; when it cannot open, the wait for it goes on. No port
    // stays open when none was.
    void returnPort(bool reopen);
    bool portLent() const { return m_lent; }

signals:
    void portNameChanged(const QString& name);
    void portDialogWanted();
    void bootloaderModeChanged(bool on);
    void loanRecalled();
    // The open port went away; it is tried again without a word until it comes back and stays.
    void connectionLost(const QString& portName);
    void connectionRestored(const QString& portName);

private:
    void onPortLost();
    void tryReconnect();
    void stopWaiting();
    void recallLoan();
    void waitForLostPort(bool announce);
    QString serialNumberOf(const QString& portName) const;

    SerialPort& m_port;
    AppSettings& m_settings;
    Prompter& m_prompter;
    bool m_readerRunning = false;
    bool m_bootloaderMode = false;
    // The port as last opened, to open again after it was lost.
    QString m_openName;
    QString m_openBaud;
    QString m_requestedName;
    QString m_requestedBaud;
    // The opened adapter's serial number, empty where it has none (then its name is all there is).
    QString m_openSerial;
    // The reader as it was when the port was lost, to run again once it is back.
    bool m_readerBeforeLoss = true;
    bool m_lent = false;
    bool m_lentReader = false;
    bool m_lentWaiting = false;
    bool m_lentSettling = false;
    QTimer* m_reconnectTimer;
    QTimer* m_settleTimer;
    SerialPortList m_ports = &systemSerialPorts;
};

// Texts of the port's messages.
namespace port_text {
inline const QString NoPort = QStringLiteral("n/a");
inline const QString PortBusy = QStringLiteral("Порт занят");
inline const QString ChoosePortQuestion = QStringLiteral("СОМ порт не выбран. Выбрать?");
// Status-bar lines of a port that went away and came back.
inline QString lost(const QString& portName)
{
    return QStringLiteral("Порт %1 пропал (адаптер отключён?). Он будет открыт снова, как только появится.")
        .arg(portName);
}
inline QString restored(const QString& portName)
{
    return QStringLiteral("Порт %1 снова открыт.").arg(portName);
}
}  // namespace port_text

}  // namespace kv7m
