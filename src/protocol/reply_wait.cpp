/*
 * Each wait watches the dispatcher's frameTaken signal and runs a single-shot timer. expect arms
 * both. offer checks each taken frame against the code (or the code with the top bit set, when
 * error replies count) and the condition; the first match stops the timer and emits matched.
 * expire emits timedOut unless the dispatcher is still inside a handler.
 */
#include "protocol/reply_wait.h"

#include "protocol/reply_dispatcher.h"

#include <QTimer>

namespace kv7m {

namespace {

constexpr std::uint8_t kErrorReplyBit = 0x80;

}  // namespace

ReplyWait::ReplyWait(ReplyDispatcher& dispatcher, const QString& timerName, QObject* parent)
    : QObject(parent), m_dispatcher(dispatcher), m_timer(new QTimer(this))
{
    m_timer->setObjectName(timerName);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ReplyWait::expire);
    connect(&dispatcher, &ReplyDispatcher::frameTaken, this, &ReplyWait::offer);
}

void ReplyWait::expect(std::uint8_t code, Condition condition, int timeOutMs)
{
    m_errorAnswers = false;
    m_code = code;
    m_condition = std::move(condition);
    m_waiting = true;
    m_timer->start(timeOutMs);
}

void ReplyWait::expectReplyOrError(std::uint8_t code, Condition condition, int timeOutMs)
{
    expect(code, std::move(condition), timeOutMs);
    // Set after expect, which clears the flag.
    m_errorAnswers = true;
}

void ReplyWait::cancel()
{
    m_waiting = false;
    m_condition = {};
    m_timer->stop();
}

void ReplyWait::offer(const Frame& frame)
{
    // With code 0x10, 0x90 is accepted as the error reply; an empty condition accepts any frame of
    // the code.
    const bool ours = frame.code == m_code || (m_errorAnswers && frame.code == (m_code | kErrorReplyBit));
    if (!m_waiting || !ours || (m_condition && !m_condition(frame)))
        return;
    m_waiting = false;
    m_timer->stop();
    emit matched(frame);
}

void ReplyWait::expire()
{
    if (!m_waiting)
        return;
    // A message box of another reply holds the line's frames back; the unit may well have answered.
    if (m_dispatcher.isHandling()) {
        // With no argument the last interval is reused, so the full time-out starts again each
        // time the dispatcher is busy at expiry.
        m_timer->start();
        return;
    }
    m_waiting = false;
    m_condition = {};
    emit timedOut();
}

}  // namespace kv7m
