/*
 * Runs the connection check window by building the findings list, state line, scan progress bar
 * and buttons, and passing button presses to a ConnectionCheck the dialog owns as a child. The
 * check reports back through its found, scanProgress and finished signals, which fill the list,
 * move the bar and refresh the buttons through updateButtons. Every start path first calls
 * refused(), which asks the caller's Refusal function and warns the user when it names a reason.
 * Closing the window by Esc or by close stops the check.
 */
#include "app/connection_check_dialog.h"

#include "common/app_settings.h"
#include "common/prompter.h"
#include "link/com_port_link.h"
#include "link/frame_sender.h"
#include "protocol/connection_check.h"
#include "session/unit_session.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv7m {

// The ConnectionCheck is built on the session's link and parented to the dialog, so it lives and
// dies with the window; all widgets are children too and are freed by Qt.
ConnectionCheckDialog::ConnectionCheckDialog(UnitSession& session, AppSettings& settings, Refusal refusal,
                                             QWidget* parent)
    : ToolDialog(parent),
      m_session(session),
      m_settings(settings),
      m_refusal(std::move(refusal)),
      m_check(new ConnectionCheck(session.link(), this)),
      m_findings(new QListWidget(this)),
      m_state(new QLabel(this)),
      m_progress(new QProgressBar(this)),
      m_again(new QPushButton(QStringLiteral("Проверить снова"), this)),
      m_scan(new QPushButton(QStringLiteral("Искать по адресам 1..247"), this)),
      m_stop(new QPushButton(QStringLiteral("Стоп"), this))
{
    setObjectName(QStringLiteral("ConnectionCheckDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Проверка связи"));
    m_findings->setObjectName(QStringLiteral("FindingList"));
    m_findings->setWordWrap(true);
    m_findings->setMinimumSize(520, 180);
    m_state->setObjectName(QStringLiteral("CheckState"));
    m_progress->setObjectName(QStringLiteral("ScanProgress"));
    // The bar spans the scanned address range, so its value can be the address itself, as
    // scanProgress sets it; %v and %m show the current address and the last one.
    m_progress->setRange(ConnectionCheck::kFirstAddress, ConnectionCheck::kLastAddress);
    m_progress->setFormat(QStringLiteral("Адрес %v из %m"));
    // Hidden until a scan starts, and hidden again by the finished handler.
    m_progress->hide();
    m_again->setObjectName(QStringLiteral("CheckAgainButton"));
    m_scan->setObjectName(QStringLiteral("ScanButton"));
    m_stop->setObjectName(QStringLiteral("StopButton"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("CloseButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_again);
    buttons->addWidget(m_scan);
    buttons->addWidget(m_stop);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_findings);
    layout->addWidget(m_state);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(m_again, &QPushButton::clicked, this, &ConnectionCheckDialog::startCheck);
    connect(m_scan, &QPushButton::clicked, this, &ConnectionCheckDialog::startScan);
    // Stop goes straight to the check, not through a dialog method.
    connect(m_stop, &QPushButton::clicked, m_check, &ConnectionCheck::stop);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_check, &ConnectionCheck::found, this,
            [this](const ConnectionFinding& finding) { m_findings->addItem(finding.text); });
    connect(m_check, &ConnectionCheck::scanProgress, this, [this](int address) {
        m_progress->setValue(address);
        m_state->setText(QStringLiteral("Опрос адреса %1...").arg(address));
    });
    // One handler serves the end of both a check and a scan, so the bar hides even when only a
    // check ran.
    connect(m_check, &ConnectionCheck::finished, this, [this] {
        m_progress->hide();
        m_state->setText(QStringLiteral("Проверка закончена."));
        updateButtons();
    });
    // Sets the first enabled states before anything runs: Stop is disabled, and Scan is enabled
    // only if the check already offers it.
    updateButtons();
}

bool ConnectionCheckDialog::refused()
{
    // A missing Refusal function counts as no reason, and so does an empty string returned by it.
    const QString reason = m_refusal ? m_refusal() : QString();
    if (reason.isEmpty())
        return false;
    m_session.prompter().inform(kMessageCaption, reason, PromptIcon::Warning);
    return true;
}

// Refusal is asked before the window opens, so a refused check never shows an empty modal window;
// startCheck then asks a second time.
void ConnectionCheckDialog::openAndCheck()
{
    if (refused())
        return;
    openWindow();
    startCheck();
}

void ConnectionCheckDialog::startCheck()
{
    // A click while a check runs is ignored, and refused() is asked only when idle, so no warning
    // pops up over a running check.
    if (m_check->running() || refused())
        return;
    m_findings->clear();
    // The port last asked for, also when it did not open (then the remembered one reads "n/a").
    const ComPortLink& link = m_session.link();
    // Name and baud come from the same source, so a requested port is never paired with a stored
    // baud rate.
    const bool asked = !link.requestedPortName().isEmpty();
    const QString portName = asked ? link.requestedPortName() : m_settings.readString(setting::CurrCOMM);
    const QString baudText = asked ? link.requestedBaudText() : m_settings.readString(setting::BaudRate);
    m_state->setText(QStringLiteral("Проверка порта %1...").arg(portName));
    // The unit address is passed as the sender's text, exactly as the sender holds it now.
    m_check->start(portName, baudText, m_session.sender().unitAddressText());
    updateButtons();
}

void ConnectionCheckDialog::startScan()
{
    if (m_check->running() || refused())
        return;
    // The bar is reset to the first address before it is shown, so a previous scan's value never
    // appears.
    m_progress->setValue(ConnectionCheck::kFirstAddress);
    m_progress->show();
    m_check->scanAddresses();
    updateButtons();
}

void ConnectionCheckDialog::updateButtons()
{
    const bool running = m_check->running();
    m_again->setEnabled(!running);
    // Scan is enabled only when the check offers it, and never while anything runs.
    m_scan->setEnabled(!running && m_check->scanOffered());
    m_stop->setEnabled(running);
}

void ConnectionCheckDialog::reject()
{
    // Esc goes through reject and the title-bar close goes through closeEvent; both stop the check
    // before the base class handles them, whether or not it runs.
    m_check->stop();
    ToolDialog::reject();
}

void ConnectionCheckDialog::closeEvent(QCloseEvent* event)
{
    m_check->stop();
    ToolDialog::closeEvent(event);
}

}  // namespace kv7m
