/*
 * Switches between active mode and query mode, and in query mode polls channels 0..7 in turn with
 * measurement requests. Two one-second timers share the work. The request timer sends the next
 * request a second after an accepted record. The query timer counts seconds without a record; at
 * the reply time-out it marks the polled channel's row as not answering and asks the next one.
 * recordAccepted must be called for each accepted record, since it resets that count and advances
 * the channel.
 */
#include "protocol/query_mode.h"

#include "link/frame_sender.h"
#include "measurements/cell_grid.h"
#include "protocol/command.h"

#include <QTimer>

namespace kv7m {

QueryMode::QueryMode(FrameSender& sender, CellGrid& systemTable, QObject* parent)
    : QObject(parent),
      m_sender(sender),
      m_grid(systemTable),
      m_queryTimer(new QTimer(this)),
      m_requestTimer(new QTimer(this))
{
    m_queryTimer->setObjectName(QStringLiteral("QerryTimer"));
    m_queryTimer->setInterval(1000);
    connect(m_queryTimer, &QTimer::timeout, this, &QueryMode::queryTick);
    m_requestTimer->setObjectName(QStringLiteral("TimerSendCMD52"));
    m_requestTimer->setInterval(1000);
    connect(m_requestTimer, &QTimer::timeout, this, &QueryMode::sendNextRequest);
}

void QueryMode::enterQueryMode()
{
    // A second entry is ignored, and without a unit address nothing is sent.
    if (m_queryMode || !m_sender.unitAddress())
        return;
    m_queryMode = true;
    emit modeChanged(true);
    m_noAnswerTicks = 0;
    m_sender.send(command::Measurement, std::uint8_t(m_polledChannel));
    m_queryTimer->start();
}

void QueryMode::enterActiveMode()
{
    if (!m_queryMode)
        return;
    m_queryMode = false;
    emit modeChanged(false);
    // A request already scheduled still goes out; nothing follows it.
    m_queryTimer->stop();
}

void QueryMode::advanceChannel()
{
    // Wraps 7 back to 0, so the channels cycle 0, 1, …, 7, 0.
    m_polledChannel = m_polledChannel >= 7 ? 0 : m_polledChannel + 1;
}

void QueryMode::recordAccepted()
{
    if (m_queryMode) {
        m_noAnswerTicks = 0;
        advanceChannel();
        m_requestTimer->start();
    } else {
        // In active mode a pending request is cancelled, so records the unit sends by itself start
        // no polling.
        m_requestTimer->stop();
    }
}

void QueryMode::sendNextRequest()
{
    m_requestTimer->stop();
    m_sender.send(command::Measurement, std::uint8_t(m_polledChannel));
}

void QueryMode::queryTick()
{
    if (!m_queryMode)
        return;
    // A limit lowered below the count already reached ends the wait at this tick.
    if (m_noAnswerTicks < m_replyTimeOut) {
        ++m_noAnswerTicks;
        return;
    }
    // Channel 3 is row 4. Column 9 gets the not-answering text and columns 1..8 a dash.
    const int row = m_polledChannel + 1;
    // A channel that keeps failing is restyled only the first time.
    if (m_grid.text(row, 9) != query_text::NotAnswering) {
        m_grid.setText(row, 9, query_text::NotAnswering);
        m_grid.setFontStyle(row, 9, CellStyle::Normal);
        m_grid.setFontColor(row, 9, color::Red);
        for (int column = 1; column <= 8; ++column)
            m_grid.setText(row, column, QStringLiteral("-"));
    }
    m_noAnswerTicks = 0;
    advanceChannel();
    // The next channel is asked at once, not through the request timer.
    m_sender.send(command::Measurement, std::uint8_t(m_polledChannel));
}

}  // namespace kv7m
