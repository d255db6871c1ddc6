#pragma once

#include "link/port_names.h"
#include "link/port_settings.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kv7m {

class AppSettings;
class ComPortLink;
class Prompter;

// Port dialog "Терминал": port, baud rate and the program's two time-outs. While it is open, the
// port list follows adapters plugged in and pulled out.
class PortDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPortListRefreshMs = 1000;

    PortDialog(ComPortLink& link, AppSettings& settings, Prompter& prompter, SerialPortList ports = &systemSerialPorts,
               QWidget* parent = nullptr);

public slots:
    void acceptSettings();

signals:
    // OK took a time-out (seconds): the system table's stale-row time-out, query mode's reply time-out.
    void staleRowTimeOutChosen(int seconds);
    void replyTimeOutChosen(int seconds);
    // OK took every setting.
    void settingsApplied();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillPortList();
    void fillPortList(const QList<SystemPort>& ports);
    void refreshPortList();
    void showPortDescription();

    ComPortLink& m_link;
    AppSettings& m_settings;
    Prompter& m_prompter;
    QComboBox* m_portBox;
    QComboBox* m_baudBox;
    QLineEdit* m_staleRowTimeOutBox;
    QLineEdit* m_replyTimeOutBox;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    QLabel* m_portDescription;
    SerialPortList m_ports;
    QList<SystemPort> m_listed;
    QTimer* m_refreshTimer;
};

}  // namespace kv7m
