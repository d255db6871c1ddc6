#pragma once

#include "link/frame.h"

#include <QObject>

#include <cstdint>
#include <functional>

class QTimer;

namespace kv7m {

class ReplyDispatcher;

// One step of a multi-step exchange: expect a reply with this code that meets this condition
// within this time, then say matched or timed out. The wait watches frames as the dispatcher
// takes them for their handlers, just before the handler runs; it takes nothing away from them.
// While a handler waits on the user, the replies are held back with the rest of the line, so the
// time-out waits too.
class ReplyWait : public QObject {
    Q_OBJECT
public:
    using Condition = std::function<bool(const Frame&)>;

    // `timerName` names the wait's timer, for whoever looks it up.
    ReplyWait(ReplyDispatcher& dispatcher, const QString& timerName, QObject* parent = nullptr);

    // Starts (or restarts) waiting; an earlier wait of this object ends unanswered and unreported.
    void expect(std::uint8_t code, Condition condition, int timeOutMs);
    // The same, and the unit's error reply to the request (code + 128) answers it too, when it
    // meets the condition.
    void expectReplyOrError(std::uint8_t code, Condition condition, int timeOutMs);
    void cancel();
    bool isWaiting() const { return m_waiting; }

signals:
    void matched(const kv7m::Frame& frame);
    void timedOut();

private:
    void offer(const Frame& frame);
    void expire();

    ReplyDispatcher& m_dispatcher;
    QTimer* m_timer;
    bool m_waiting = false;
    std::uint8_t m_code = 0;
    bool m_errorAnswers = false;
    Condition m_condition;
};

}  // namespace kv7m
