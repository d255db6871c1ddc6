/*
 * Runs the port dialog: the constructor builds the fields and their captions, and each
 * non-spontaneous show fills them from the settings. While the dialog is visible, a timer asks the
 * port source once a second and rebuilds the port box only when the list it returns differs from
 * the one kept in m_listed; hiding the dialog stops the timer. OK gathers the four texts and hands
 * them to applyPortSettings, first re-emits whichever time-outs were taken, and then closes, marks
 * the port as unavailable, or moves focus to the refused field, depending on the outcome.
 */
#include "link/port_dialog.h"

#include "common/app_settings.h"
#include "common/integer_text.h"
#include "common/prompter.h"
#include "common/window_placement.h"
#include "link/com_port_link.h"
#include "link/port_names.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace kv7m {

namespace {

// Makes the caption the field's buddy, so its shortcut moves focus to the field, and gives the
// field the caption as its accessible name.
QLabel* captionLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

}  // namespace

PortDialog::PortDialog(ComPortLink& link, AppSettings& settings, Prompter& prompter, SerialPortList ports,
                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_link(link),
      m_settings(settings),
      m_prompter(prompter),
      m_ports(std::move(ports)),
      m_refreshTimer(new QTimer(this))
{
    m_refreshTimer->setObjectName(QStringLiteral("PortListTimer"));
    // The timer is only configured here; showEvent starts it and hideEvent stops it, so the port
    // list is polled only while the dialog can be seen.
    m_refreshTimer->setInterval(kPortListRefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &PortDialog::refreshPortList);

    setObjectName(QStringLiteral("COMMPortForm"));
    setWindowTitle(QStringLiteral("Терминал"));

    m_portBox = new QComboBox(this);
    m_portBox->setObjectName(QStringLiteral("COMMText"));
    m_portBox->setEditable(true);
    m_portBox->setMinimumContentsLength(16);
    fillPortList();
    // This text is only a placeholder until the first non-spontaneous show replaces it with the
    // saved port.
    m_portBox->setEditText(QStringLiteral("COM3"));

    m_baudBox = new QComboBox(this);
    m_baudBox->setObjectName(QStringLiteral("cbBaudRate"));
    m_baudBox->addItems({QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                         QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
                         QStringLiteral("115200")});
    // showEvent never sets the baud box, so it keeps this default or the user's last choice from
    // one opening to the next.
    m_baudBox->setCurrentText(QStringLiteral("19200"));

    m_staleRowTimeOutBox = new QLineEdit(QStringLiteral("60"), this);
    m_staleRowTimeOutBox->setObjectName(QStringLiteral("TimeOutMesData"));
    m_replyTimeOutBox = new QLineEdit(QStringLiteral("60"), this);
    m_replyTimeOutBox->setObjectName(QStringLiteral("txtWaitAnsewer"));

    m_portDescription = new QLabel(this);
    m_portDescription->setObjectName(QStringLiteral("lblPortDescription"));
    m_portDescription->setWordWrap(true);

    auto* grid = new QGridLayout;
    grid->addWidget(captionLabel(QStringLiteral("СОМ порт"), m_portBox, this), 0, 0);
    grid->addWidget(m_portBox, 0, 1, 1, 2);
    grid->addWidget(m_portDescription, 1, 1, 1, 2);
    grid->addWidget(captionLabel(QStringLiteral("Скорость"), m_baudBox, this), 2, 0);
    grid->addWidget(m_baudBox, 2, 1, 1, 2);
    grid->addWidget(captionLabel(QStringLiteral("Таймаут ожидания данных по каналам"), m_staleRowTimeOutBox, this), 3,
                    0);
    grid->addWidget(m_staleRowTimeOutBox, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("сек"), this), 3, 2);
    grid->addWidget(captionLabel(QStringLiteral("Таймаут ожидания ответа на CMD"), m_replyTimeOutBox, this), 4, 0);
    grid->addWidget(m_replyTimeOutBox, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("сек"), this), 4, 2);

    m_okButton = new QPushButton(QStringLiteral("ОК"), this);
    m_okButton->setObjectName(QStringLiteral("BtnOk"));
    m_okButton->setAccessibleName(m_okButton->text());
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("BtnCancel"));
    m_cancelButton->setAccessibleName(m_cancelButton->text());
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // The fixed size constraint resizes the dialog to its contents when the description label
    // appears or disappears.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // OK closes the dialog only when every setting was taken.
    connect(m_okButton, &QPushButton::clicked, this, &PortDialog::acceptSettings);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_portBox, &QComboBox::editTextChanged, this, &PortDialog::showPortDescription);
}

void PortDialog::fillPortList()
{
    // With no port source, only the standard COM names are listed.
    fillPortList(m_ports ? m_ports() : QList<SystemPort>{});
}

void PortDialog::fillPortList(const QList<SystemPort>& ports)
{
    // clear() empties the editable text, so the typed text and cursor position are saved here and
    // restored after the rebuild.
    const QString text = m_portBox->currentText();
    const int cursor = m_portBox->lineEdit()->cursorPosition();
    m_listed = ports;
    m_portBox->clear();
    m_portBox->addItems(standardPortNames());
    for (const SystemPort& port : m_listed) {
        // MatchFixedString compares without regard to case, so a reported "COM3" or "com3" joins
        // the standard "COM3" entry and only adds its tooltip. A name outside COM1–COM15, such as
        // "COM16" or a device path, is appended as a new item.
        int index = m_portBox->findText(port.name, Qt::MatchFixedString);
        if (index < 0) {
            m_portBox->addItem(port.name);
            index = m_portBox->count() - 1;
        }
        // The description is kept as the item's tooltip; showPortDescription reads it back from
        // there.
        m_portBox->setItemData(index, port.description, Qt::ToolTipRole);
    }
    m_portBox->setEditText(text);
    m_portBox->lineEdit()->setCursorPosition(cursor);
}

void PortDialog::refreshPortList()
{
    // The list is rebuilt only when an adapter came or went, never under an open drop-down; what
    // the user typed stays, the cursor where it was.
    if (!m_ports || m_portBox->view()->isVisible())
        return;
    const QList<SystemPort> ports = m_ports();
    // SystemPort equality covers the name, description and serial number in list order, so an
    // unchanged system keeps the user's open edit intact.
    if (ports == m_listed)
        return;
    fillPortList(ports);
    showPortDescription();
}

void PortDialog::hideEvent(QHideEvent* event)
{
    m_refreshTimer->stop();
    QDialog::hideEvent(event);
}

void PortDialog::showPortDescription()
{
    // Typed text that matches no listed name yields an empty description, and the label is then
    // hidden.
    const int index = m_portBox->findText(m_portBox->currentText(), Qt::MatchFixedString);
    const QString description = index >= 0 ? m_portBox->itemData(index, Qt::ToolTipRole).toString() : QString();
    m_portDescription->setText(description);
    m_portDescription->setVisible(!description.isEmpty());
}

void PortDialog::showEvent(QShowEvent* event)
{
    // The timer starts again on every show, including restoring a minimized dialog, because
    // hideEvent stopped it.
    m_refreshTimer->start();
    // Restoring a minimized dialog keeps what the user has typed.
    if (event->spontaneous()) {
        QDialog::showEvent(event);
        return;
    }
    fillPortList();
    // The saved values replace anything typed during an earlier opening.
    m_portBox->setEditText(m_settings.readString(setting::CurrCOMM));
    m_replyTimeOutBox->setText(m_settings.readString(setting::WaitAnsewer));
    m_staleRowTimeOutBox->setText(m_settings.readString(setting::MainTableClearTimeOut));
    showPortDescription();
    centreOnOwner(this);
    QDialog::showEvent(event);
}

void PortDialog::acceptSettings()
{
    const PortDialogInput input{m_portBox->currentText(), m_baudBox->currentText(), m_staleRowTimeOutBox->text(),
                                m_replyTimeOutBox->text()};
    const PortDialogResult result = applyPortSettings(m_link, m_settings, m_prompter, input);
    // These signals fire before the outcome is examined. For example, when the stale-row time-out
    // parses but the reply time-out does not, staleRowTimeOutChosen is still emitted while the
    // dialog stays open.
    if (result.staleRowTimeOut)
        emit staleRowTimeOutChosen(*result.staleRowTimeOut);
    if (result.replyTimeOut)
        emit replyTimeOutChosen(*result.replyTimeOut);
    switch (result.outcome) {
    case PortDialogOutcome::Applied:
        emit settingsApplied();
        accept();
        break;
    case PortDialogOutcome::PortNotOpened:
        // The port box shows the no-port text, so a second OK without a new choice does not retry
        // the same port.
        m_portBox->setEditText(port_text::NoPort);
        break;
    case PortDialogOutcome::TimeOutNotInteger:
        (parseInteger(m_staleRowTimeOutBox->text()) ? m_replyTimeOutBox : m_staleRowTimeOutBox)->setFocus();
        break;
    }
}

}  // namespace kv7m
