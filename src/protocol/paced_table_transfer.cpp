#include "protocol/paced_table_transfer.h"

#include "common/prompter.h"
#include "link/frame.h"
#include "link/frame_sender.h"
#include "protocol/command.h"
#include "protocol/reply_wait.h"

#include <QTimer>

namespace kv7m {

PacedTableTransfer::PacedTableTransfer(FrameSender& sender, ReplyDispatcher& dispatcher, Prompter& prompter,
                                       QObject* parent)
    : QObject(parent),
      m_sender(sender),
      m_prompter(prompter),
      m_wait(new ReplyWait(dispatcher, QStringLiteral("TableAckWaitTimer"), this)),
      m_gap(new QTimer(this))
{
    m_gap->setObjectName(QStringLiteral("TimerSendNextCMD59"));
    m_gap->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the unit is given its full 50 ms.
    m_gap->setTimerType(Qt::PreciseTimer);
    m_gap->setInterval(kGapMs);
    connect(m_gap, &QTimer::timeout, this, &PacedTableTransfer::sendNext);
    // Only the acknowledgement a frame waits for moves the transfer: a stray reply 59 (a second
    // one, or one after the end) sends nothing and reports nothing.
    connect(m_wait, &ReplyWait::matched, this, &PacedTableTransfer::acknowledge);
    connect(m_wait, &ReplyWait::timedOut, this, &PacedTableTransfer::silent);
}

bool PacedTableTransfer::start(std::uint8_t tableNumber, const QByteArray& table)
{
    if (table.size() != kTableBytes)
        return false;
    m_gap->stop();
    m_wait->cancel();
    m_table = table;
    m_tableNumber = tableNumber;
    m_acknowledged = 0;
    // Every frame goes to the unit the write began with, and only that unit acknowledges.
    const std::optional<int> address = m_sender.unitAddress();
    if (!address)
        return false;
    m_address = std::uint8_t(*address & 0xFF);
    m_running = true;
    if (!sendFrame(0)) {
        m_running = false;
        return false;
    }
    emit started();
    return true;
}

bool PacedTableTransfer::sendFrame(int index)
{
    QByteArray data;
    data.reserve(2 + kFrameBytes);
    data.append(char(m_tableNumber));
    data.append(char(index + 1));
    data.append(m_table.mid(qsizetype(index) * kFrameBytes, kFrameBytes));
    if (!m_sender.sendTo(m_address, command::WriteTableFrame, data))
        return false;
    const std::uint8_t address = m_address;
    m_wait->expect(
        command::WriteTableFrame, [address](const Frame& frame) { return frame.address == address; }, m_ackTimeOutMs);
    return true;
}

void PacedTableTransfer::acknowledge()
{
    ++m_acknowledged;
    emit progressed(m_acknowledged);
    if (m_acknowledged < kFrames) {
        m_gap->start();
        return;
    }
    m_running = false;
    m_prompter.inform(kMessageCaption, table_transfer_text::Sent, PromptIcon::Information);
    emit ended(true);
}

void PacedTableTransfer::sendNext()
{
    if (!m_running)
        return;
    if (!sendFrame(m_acknowledged)) {
        // The user kept the unit in its bootloader: the unit holds part of the table.
        m_running = false;
        m_prompter.inform(kMessageCaption, table_transfer_text::Stopped, PromptIcon::Error);
        emit ended(false);
    }
}

void PacedTableTransfer::silent()
{
    if (!m_running)
        return;
    m_running = false;
    m_prompter.inform(kMessageCaption, table_transfer_text::NoAnswer, PromptIcon::Error);
    emit ended(false);
}

}  // namespace kv7m
