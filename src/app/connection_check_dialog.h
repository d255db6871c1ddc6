#pragma once

#include "common/tool_dialog.h"

#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace kv7m {

class AppSettings;
class ConnectionCheck;
class UnitSession;

// Window "Проверка связи": one line per finding of the connection check, a scan of the bus
// addresses when the unit was not heard, its progress and a button to stop it. Modal: the check
// has the port while the window is open, so nothing else may start an exchange.
class ConnectionCheckDialog : public ToolDialog {
    Q_OBJECT
public:
    // Why a check may not start now (an exchange with the unit runs), or empty.
    using Refusal = std::function<QString()>;

    ConnectionCheckDialog(UnitSession& session, AppSettings& settings, Refusal refusal, QWidget* parent = nullptr);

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
    // True, after telling the user why, when an exchange runs.
    bool refused();
    void updateButtons();

    UnitSession& m_session;
    AppSettings& m_settings;
    Refusal m_refusal;
    ConnectionCheck* m_check;
    QListWidget* m_findings;
    QLabel* m_state;
    QProgressBar* m_progress;
    QPushButton* m_again;
    QPushButton* m_scan;
    QPushButton* m_stop;
};

}  // namespace kv7m
