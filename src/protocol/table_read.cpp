/*
 * Reads one table from the unit over kParts requests and keeps the state of the read in members
 * between replies. start records the table number and the unit's address, then sends part 1. Each
 * matched reply goes to partArrived, which appends that part's whole rows and asks for the next
 * part. The ReplyWait time-out goes to silent. Both paths check m_running, so a reply or time-out
 * that comes after the read has ended does nothing.
 */
#include "protocol/table_read.h"

#include "common/prompter.h"
#include "link/frame.h"
#include "link/frame_sender.h"
#include "protocol/command.h"
#include "protocol/reply_wait.h"

namespace kv7m {

TableRead::TableRead(FrameSender& sender, ReplyDispatcher& dispatcher, Prompter& prompter, QObject* parent)
    : QObject(parent),
      m_sender(sender),
      m_prompter(prompter),
      m_wait(new ReplyWait(dispatcher, QStringLiteral("TablePartWaitTimer"), this))
{
    connect(m_wait, &ReplyWait::matched, this, [this](const Frame& frame) { partArrived(frame.data, frame.address); });
    connect(m_wait, &ReplyWait::timedOut, this, &TableRead::silent);
}

bool TableRead::start(std::uint8_t tableNumber)
{
    // Drops any wait left from an earlier read, so its late reply cannot feed this table.
    m_wait->cancel();
    m_tableNumber = tableNumber;
    m_table.clear();
    // Every request goes to the unit the read began with, and only that unit answers.
    const std::optional<int> address = m_sender.unitAddress();
    if (!address)
        return false;
    // Only the low byte is used as the unit address on the line.
    m_address = std::uint8_t(*address & 0xFF);
    m_running = true;
    // A request that could not go leaves the read not running, so nothing waits for a reply.
    if (!request(1)) {
        m_running = false;
        return false;
    }
    return true;
}

bool TableRead::request(int part)
{
    m_part = part;
    const char data[] = {char(m_tableNumber), char(part)};
    if (!m_sender.sendTo(m_address, command::ReadTablePart, QByteArrayView(data, 2)))
        return false;
    // These are copied by value, so the predicate tests this request's unit, table and part even
    // after a later start changes the members.
    const std::uint8_t address = m_address;
    const std::uint8_t table = m_tableNumber;
    m_wait->expect(
        command::ReadTablePart,
        [address, table, part](const Frame& frame) {
            return frame.address == address && frame.hasData(2) && frame.byte(0) == table && frame.byte(1) == part;
        },
        m_replyTimeOutMs);
    return true;
}

void TableRead::partArrived(const QByteArray& data, std::uint8_t address)
{
    if (!m_running)
        return;
    // At most one part's rows, whole rows only; a part with fewer rows is followed on by the next.
    const QByteArray rows = data.mid(2, kPartBytes);
    // Example: a reply with 2+70 data bytes gives 70 row bytes, and 70/4*4 keeps 68 of them, which
    // is 17 rows. A reply with 2+200 bytes is cut to 128 bytes by mid.
    m_table += rows.left(rows.size() / 4 * 4);
    emit progressed(m_part);
    if (m_part < kParts) {
        if (!request(m_part + 1)) {
            // The user kept the unit in its bootloader.
            m_running = false;
            m_prompter.inform(kMessageCaption, table_read_text::Stopped, PromptIcon::Error);
            emit failed();
        }
        return;
    }
    m_running = false;
    emit completed(address, m_tableNumber, m_table);
}

void TableRead::silent()
{
    // A time-out that arrives after completion or failure is ignored.
    if (!m_running)
        return;
    m_running = false;
    m_prompter.inform(kMessageCaption, table_read_text::NoAnswer, PromptIcon::Error);
    emit failed();
}

}  // namespace kv7m
