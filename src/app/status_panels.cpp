#include "app/status_panels.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace kv7m {

namespace {

struct PanelSpec {
    int width;
    const char* fixedText;
};
constexpr PanelSpec kSpecs[StatusPanels::kPanelCount] = {{300, ""}, {65, "Терминал"},   {50, ""}, {60, "Адрес БО"},
                                                         {50, ""},  {20, "RX"},         {20, ""}, {20, "TX"},
                                                         {20, ""},  {75, "Ошибка CRC"}, {21, ""}, {50, ""}};

// One tick switches an indicator off again.
QTimer* indicatorTimer(const char* name, int interval, QProgressBar* indicator, QObject* owner)
{
    auto* timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, indicator, [indicator] { indicator->setValue(0); });
    return timer;
}

void flash(QProgressBar* indicator, QTimer* timer)
{
    indicator->setValue(10);
    timer->start();
}

}  // namespace

StatusPanels::StatusPanels(QStatusBar* bar, QObject* timerOwner) : QObject(timerOwner)
{
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    auto indicator = [bar](const char* name) {
        auto* progress = new QProgressBar(bar);
        progress->setObjectName(QString::fromLatin1(name));
        progress->setRange(0, 10);
        progress->setValue(0);
        progress->setTextVisible(false);
        return progress;
    };
    for (int i = 0; i < kPanelCount; ++i) {
        QWidget* panel = nullptr;
        // A value panel is named for assistive technology by the caption panel before it.
        const QString accessibleName =
            QString::fromUtf8(kSpecs[i].fixedText[0] || i == 0 ? kSpecs[i].fixedText : kSpecs[i - 1].fixedText);
        if (i == 6)
            panel = m_receive = indicator("RXBar");
        else if (i == 8)
            panel = m_transmit = indicator("TXBar");
        else if (i == 10)
            panel = m_checksum = indicator("CRCFailedInicator");
        else {
            auto* label = new QLabel(QString::fromUtf8(kSpecs[i].fixedText), bar);
            label->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
            label->setFrameShape(QFrame::StyledPanel);
            m_labels[std::size_t(i)] = label;
            panel = label;
        }
        if (m_labels[std::size_t(i)])
            fitToText(i);
        else
            panel->setFixedWidth(kSpecs[i].width);
        panel->setAccessibleName(accessibleName);
        bar->addWidget(panel, i == kPanelCount - 1 ? 1 : 0);
    }
    m_transmitTimer = indicatorTimer("TXBarTimer", 100, m_transmit, timerOwner);
    m_receiveTimer = indicatorTimer("RXBarTimer", 100, m_receive, timerOwner);
    m_checksumTimer = indicatorTimer("CRCFailedTimer", 500, m_checksum, timerOwner);
}

QString StatusPanels::text(int panel) const
{
    if (panel < 0 || panel >= kPanelCount || !m_labels[std::size_t(panel)])
        return {};
    return m_labels[std::size_t(panel)]->text();
}

void StatusPanels::setText(int panel, const QString& text)
{
    if (panel < 0 || panel >= kPanelCount || !m_labels[std::size_t(panel)])
        return;
    QLabel* label = m_labels[std::size_t(panel)];
    label->setText(text);
    label->setToolTip(text);
    // The port's name is always seen whole; a long message is cut, and whole in its tool tip.
    if (panel == PortPanel)
        fitToText(panel);
}

void StatusPanels::setToolTip(int panel, const QString& text)
{
    if (panel >= 0 && panel < kPanelCount && m_labels[std::size_t(panel)])
        m_labels[std::size_t(panel)]->setToolTip(text);
}

void StatusPanels::fitToText(int panel)
{
    // The design width is a minimum; a longer text (a device path) widens the panel, and a shorter
    // one gives the room back.
    QLabel* label = m_labels[std::size_t(panel)];
    // A label's size hint is never below its minimum width: that goes first.
    label->setMinimumWidth(0);
    label->setMinimumWidth(std::max(kSpecs[panel].width, label->sizeHint().width()));
}

void StatusPanels::flashReceive()
{
    flash(m_receive, m_receiveTimer);
}

void StatusPanels::flashTransmit()
{
    flash(m_transmit, m_transmitTimer);
}

void StatusPanels::flashChecksumError()
{
    flash(m_checksum, m_checksumTimer);
}

}  // namespace kv7m
