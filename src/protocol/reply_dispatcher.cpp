#include "protocol/reply_dispatcher.h"

#include "common/prompter.h"
#include "protocol/command.h"

namespace kv7m {

ReplyDispatcher::ReplyDispatcher(Prompter& prompter, QObject* parent) : QObject(parent), m_prompter(prompter) {}

void ReplyDispatcher::setHandler(std::uint8_t code, QObject* owner, Handler handler)
{
    // Every handler has an owner; one without would be dropped at its first frame.
    Q_ASSERT(owner);
    m_handlers[code] = Entry{owner, handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr};
}

void ReplyDispatcher::clearHandler(std::uint8_t code)
{
    m_handlers[code] = Entry{};
}

bool ReplyDispatcher::hasHandler(std::uint8_t code) const
{
    const Entry& entry = m_handlers[code];
    return entry.handler && entry.owner;
}

void ReplyDispatcher::claimCodes(QObject* owner, const QList<std::uint8_t>& codes)
{
    m_claimOwner = owner;
    m_claimed.reset();
    for (const std::uint8_t code : codes)
        m_claimed.set(code);
}

void ReplyDispatcher::releaseCodes(QObject* owner)
{
    if (m_claimOwner != owner)
        return;
    m_claimOwner = nullptr;
    m_claimed.reset();
}

void ReplyDispatcher::dispatch(const Frame& frame)
{
    if (m_depth == 0) {
        handle(frame);
        handleWaiting();
        return;
    }
    // Records keep the tables and the archive going; one at a time, so that a record's own
    // message cannot stack up boxes.
    if (frame.code == command::Measurement && !m_inLiveRecord) {
        handle(frame);
        return;
    }
    const qsizetype cost = frame.data.size() + kCostPerFrame;
    if (m_waitingBytes + cost > kMaxWaitingBytes) {
        ++m_dropped;
        return;
    }
    m_waitingBytes += cost;
    m_waiting.push_back(frame);
}

void ReplyDispatcher::handle(const Frame& frame)
{
    // A record's handler, wherever it runs, holds the next record back until it returns.
    const bool outerRecord = m_inLiveRecord;
    if (frame.code == command::Measurement)
        m_inLiveRecord = true;
    ++m_depth;
    // Decided before the waits see the frame: the wait that takes the last claimed reply may end
    // the claim, and that reply still belongs to it.
    const bool claimed = m_claimOwner && m_claimed.test(frame.code);
    emit frameTaken(frame);
    Entry& entry = m_handlers[frame.code];
    if (entry.handler && !entry.owner)
        entry = Entry{};
    if (const std::shared_ptr<const Handler> handler = entry.handler; handler && !claimed)
        (*handler)(frame);
    --m_depth;
    m_inLiveRecord = outerRecord;
}

void ReplyDispatcher::handleWaiting()
{
    for (;;) {
        while (!m_waiting.empty()) {
            const Frame frame = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_waitingBytes -= frame.data.size() + kCostPerFrame;
            handle(frame);
        }
        if (m_dropped == 0)
            return;
        const int dropped = m_dropped;
        m_dropped = 0;
        // Counts as handling: what arrives while this message is open waits as well.
        ++m_depth;
        m_prompter.inform(kMessageCaption, dispatch_text::FramesDropped.arg(dropped), PromptIcon::Warning);
        --m_depth;
    }
}

}  // namespace kv7m
