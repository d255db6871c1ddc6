#pragma once

#include "link/port_settings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv7m {

class AppSettings;
class ComPortLink;
class Prompter;

// Port dialog "Терминал": port, baud rate and the program's two time-outs.
class PortDialog : public QDialog {
    Q_OBJECT
public:
    PortDialog(ComPortLink& link, AppSettings& settings, Prompter& prompter, QWidget* parent = nullptr);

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

private:
    void fillPortList();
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
};

}  // namespace kv7m
