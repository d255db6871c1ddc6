#pragma once

#include "link/frame.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace kv7m {

class Prompter;

// Every checked frame from the line is handled here by the handler of its command code. Replies
// are paired with nothing: a late reply, a reply from another unit and a frame the unit sent by
// itself are all handled alike.
//
// A handler may wait on the user (a message box). Meanwhile measurement records are still handled
// as they come, so the tables and the archive miss nothing; every other frame waits its turn, in
// arrival order, and is handled once the box is closed. What waits is bounded: frames beyond the
// bound are dropped, counted and reported when the waiting ends.
class ReplyDispatcher : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const Frame&)>;

    // Data bytes (plus a fixed cost per frame) that may wait behind a message box.
    static constexpr qsizetype kMaxWaitingBytes = 1 << 20;
    static constexpr qsizetype kCostPerFrame = 64;

    explicit ReplyDispatcher(Prompter& prompter, QObject* parent = nullptr);

    // The handler of a command code, replacing any other. It goes away with its owner, as a Qt
    // connection goes with its context object.
    void setHandler(std::uint8_t code, QObject* owner, Handler handler);
    void clearHandler(std::uint8_t code);
    bool hasHandler(std::uint8_t code) const;

    // While `owner` lives and until released, frames of these codes reach the reply waits only,
    // not their handlers: an exchange that reads the unit for itself keeps the windows' boxes shut.
    void claimCodes(QObject* owner, const QList<std::uint8_t>& codes);
    void releaseCodes(QObject* owner);

    // Handles the frame now, or keeps it until the handler that waits on the user is done.
    void dispatch(const Frame& frame);

    // A handler is running: it may be waiting on the user, holding other frames back.
    bool isHandling() const { return m_depth > 0; }
    // Handlers running one inside another: 1 for a frame handled in its turn, more for a record
    // handled while another handler waits on the user.
    int handlingDepth() const { return m_depth; }
    qsizetype waitingFrames() const { return qsizetype(m_waiting.size()); }
    int droppedFrames() const { return m_dropped; }

signals:
    // A frame is about to go to its handler, in the order frames are handled; reply waits watch this.
    void frameTaken(const kv7m::Frame& frame);

private:
    struct Entry {
        QPointer<QObject> owner;
        // Shared, so that a handler may replace its own code's handler while it runs.
        std::shared_ptr<const Handler> handler;
    };

    void handle(const Frame& frame);
    // Handles what waited, then reports what had to be dropped.
    void handleWaiting();

    Prompter& m_prompter;
    std::array<Entry, 256> m_handlers;
    QPointer<QObject> m_claimOwner;
    std::bitset<256> m_claimed;
    std::deque<Frame> m_waiting;
    qsizetype m_waitingBytes = 0;
    int m_dropped = 0;
    int m_depth = 0;
    // A measurement record's handler is running.
    bool m_inLiveRecord = false;
};

namespace dispatch_text {
inline const QString FramesDropped =
    QStringLiteral("Пока было открыто сообщение, принятых посылок накопилось больше, чем помещается в очередь. "
                   "Не обработано посылок: %1");
}

}  // namespace kv7m
