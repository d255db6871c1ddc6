#pragma once

#include "common/tool_dialog.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace kv7m {

class AppSettings;
class ConnectionCheck;
class UnitSession;

// Window "Проверка связи": one line per finding of the connection check, a scan of the bus
// addresses when the unit was not heard, its progress and a button to stop it.
class ConnectionCheckDialog : public ToolDialog {
    Q_OBJECT
public:
    ConnectionCheckDialog(UnitSession& session, AppSettings& settings, QWidget* parent = nullptr);

    // Shows the window and checks the port and unit address the program is set to.
    void openAndCheck();

    ConnectionCheck& check() { return *m_check; }

    // Esc and "Закрыть" alike: the port goes back to the program with the window.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startCheck();
    void startScan();
    void updateButtons();

    UnitSession& m_session;
    AppSettings& m_settings;
    ConnectionCheck* m_check;
    QListWidget* m_findings;
    QLabel* m_state;
    QProgressBar* m_progress;
    QPushButton* m_again;
    QPushButton* m_scan;
    QPushButton* m_stop;
};

}  // namespace kv7m
