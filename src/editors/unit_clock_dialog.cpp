#include "editors/unit_clock_dialog.h"

#include "common/clock.h"
#include "common/form_controls.h"
#include "common/prompter.h"
#include "editors/unit_clock.h"
#include "link/frame_sender.h"
#include "protocol/command.h"
#include "protocol/reply_dispatcher.h"
#include "session/unit_session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace kv7m {

UnitClockDialog::UnitClockDialog(UnitSession& session, const Clock& clock, QWidget* parent)
    : ToolDialog(parent), m_session(session), m_clock(clock), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("SetDateTimeForm"));
    setWindowTitle(QStringLiteral("Настройка даты и времени"));

    auto* pcHeading = newLabel("Label1", QStringLiteral("Текущие дата и время (ПЭВМ)"), this);
    m_pcTime = newLabel("lblPCTime", clock_text::Unknown, this);
    m_liveRead = newCheckBox("CheckTimeBO", QStringLiteral("Текущие дата и время в БО"), this);
    m_unitTime = newLabel("TimeBO", clock_text::Unknown, this);
    auto* read = newButton("GetTimeBO", QStringLiteral("Прочитать настройки"), this);
    auto* set = newButton("SetDateTime", QStringLiteral("Синхронизировать"), this);
    auto* close = newButton("CloseBtn", QStringLiteral("Закрыть"), this);
    pcHeading->setBuddy(m_pcTime);
    m_pcTime->setAccessibleName(pcHeading->text());
    m_unitTime->setAccessibleName(m_liveRead->text());

    auto* clocks = new QGridLayout;
    clocks->addWidget(pcHeading, 0, 0);
    clocks->addWidget(m_pcTime, 0, 1);
    clocks->addWidget(m_liveRead, 1, 0);
    clocks->addWidget(m_unitTime, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(read);
    buttons->addWidget(set);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(clocks);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_timer->setObjectName(QStringLiteral("DateTimeTimer"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &UnitClockDialog::tick);
    connect(read, &QPushButton::clicked, this, &UnitClockDialog::readUnitClock);
    connect(set, &QPushButton::clicked, this, &UnitClockDialog::setUnitClock);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    ReplyDispatcher& dispatcher = session.dispatcher();
    dispatcher.setHandler(command::ReadClock, this, [this](const Frame& frame) {
        // A reply short of its six bytes would show a clock the unit never had.
        if (frame.hasData(6))
            m_unitTime->setText(unitClockText(frame));
    });
    dispatcher.setHandler(command::SetClock, this, [this](const Frame&) {
        m_session.prompter().inform(kMessageCaption, clock_text::Synchronised, PromptIcon::Information);
    });
    m_timer->start();
}

void UnitClockDialog::openWindow()
{
    m_liveRead->setChecked(true);
    ToolDialog::openWindow();
}

void UnitClockDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        m_pcTime->setText(pcClockText(m_clock.now(), locale()));
    ToolDialog::showEvent(event);
}

void UnitClockDialog::hideEvent(QHideEvent* event)
{
    // However the window went (its button, the title bar, Escape, the main window closing), the
    // unit is no longer asked. A minimised window is only out of sight.
    if (!event->spontaneous())
        m_liveRead->setChecked(false);
    QDialog::hideEvent(event);
}

void UnitClockDialog::tick()
{
    // A read of the tick never lands on a box that waits for the user (its question would stack on
    // top); the next tick asks again.
    if (m_liveRead->isChecked() && !m_session.prompter().isAsking())
        readUnitClock();
    m_pcTime->setText(pcClockText(m_clock.now(), locale()));
}

void UnitClockDialog::readUnitClock()
{
    const bool sent = m_session.sender().send(command::ReadClock);
    // A request that could not go (no valid address, the unit kept in its bootloader) is not
    // asked again every second.
    if (!sent)
        m_liveRead->setChecked(false);
}

void UnitClockDialog::setUnitClock()
{
    m_session.sender().send(command::SetClock, setClockData(m_clock.now()));
}

}  // namespace kv7m
