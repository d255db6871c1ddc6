/*
 * Runs one table transfer at a time for whichever editor asks, over a shared paced writer and
 * part-wise reader, and checks a table's signature against an expected value. write and read
 * record the client, mark the exchange busy and emit started before starting the inner transfer.
 * The inner transfer's progress and end come back tagged with that client, and finish clears the
 * client and the busy flag before emitting ended. The signature check only sends a request and
 * arms a wait whose reply or time-out is told to the user.
 */
#include "editors/table_exchange.h"

#include "common/prompter.h"
#include "link/frame.h"
#include "link/frame_sender.h"
#include "protocol/command.h"
#include "protocol/paced_table_transfer.h"
#include "protocol/reply_wait.h"
#include "protocol/table_read.h"
#include "settings/signature_check.h"

namespace kv7m {

TableExchange::TableExchange(FrameSender& sender, ReplyDispatcher& dispatcher, Prompter& prompter, QObject* parent)
    : QObject(parent),
      m_prompter(prompter),
      m_sender(sender),
      m_writer(new PacedTableTransfer(sender, dispatcher, prompter, this)),
      m_reader(new TableRead(sender, dispatcher, prompter, this)),
      m_signatureWait(new ReplyWait(dispatcher, QStringLiteral("TableSignatureWaitTimer"), this)),
      m_replyTimeOutMs(PacedTableTransfer::kDefaultAckTimeOutMs)
{
    // The inner transfers know no client; each relay adds the one recorded when the transfer
    // started.
    connect(m_writer, &PacedTableTransfer::progressed, this,
            [this](int acknowledged) { emit progressed(m_client, acknowledged); });
    connect(m_writer, &PacedTableTransfer::ended, this, &TableExchange::finish);
    connect(m_reader, &TableRead::progressed, this, [this](int parts) { emit progressed(m_client, parts); });
    // readCompleted goes out before finish, so m_client still names the reading editor; ended
    // follows.
    connect(m_reader, &TableRead::completed, this,
            [this](std::uint8_t address, std::uint8_t tableNumber, const QByteArray& table) {
                emit readCompleted(m_client, address, tableNumber, table);
                finish(true);
            });
    connect(m_reader, &TableRead::failed, this, [this] { finish(false); });

    connect(m_signatureWait, &ReplyWait::matched, this, [this](const Frame& frame) {
        // The unit names the table first; only the signature after it counts.
        reportSignatureCheck(m_prompter, frame.word(1), m_expectedSignature);
    });
    connect(m_signatureWait, &ReplyWait::timedOut, this,
            [this] { m_prompter.inform(kMessageCaption, table_signature_text::NoAnswer, PromptIcon::Error); });
}

void TableExchange::setReplyTimeOutMs(int ms)
{
    // One time-out for all three: the signature wait takes it from m_replyTimeOutMs at each check.
    m_replyTimeOutMs = ms;
    m_writer->setAckTimeOutMs(ms);
    m_reader->setReplyTimeOutMs(ms);
}

bool TableExchange::refuseWhileBusy()
{
    if (!m_busy)
        return false;
    m_prompter.inform(kMessageCaption, table_exchange_text::Busy, PromptIcon::Warning);
    return true;
}

void TableExchange::finish(bool complete)
{
    // The client is taken before clearing, and busy is cleared before ended, so a handler of ended
    // may start the next transfer; being a QPointer, it is null here if the editor was destroyed
    // meanwhile.
    QObject* client = m_client;
    m_client = nullptr;
    m_busy = false;
    emit ended(client, complete);
}

bool TableExchange::write(QObject* client, std::uint8_t tableNumber, const QByteArray& block)
{
    if (refuseWhileBusy())
        return false;
    m_client = client;
    m_busy = true;
    emit started(client, Transfer::Write);
    // A failed start still emits ended after started, so a client always sees the pair.
    if (!m_writer->start(tableNumber, block)) {
        finish(false);
        return false;
    }
    return true;
}

bool TableExchange::read(QObject* client, std::uint8_t tableNumber)
{
    if (refuseWhileBusy())
        return false;
    m_client = client;
    m_busy = true;
    emit started(client, Transfer::Read);
    if (!m_reader->start(tableNumber)) {
        finish(false);
        return false;
    }
    return true;
}

void TableExchange::checkSignature(std::uint8_t tableNumber, std::uint16_t expected)
{
    if (refuseWhileBusy())
        return;
    // Without a current unit, or when the request cannot go, the check ends silently with no wait
    // armed.
    const std::optional<int> current = m_sender.unitAddress();
    if (!current)
        return;
    const std::uint8_t address = std::uint8_t(*current & 0xFF);
    m_expectedSignature = expected;
    const char data[] = {char(tableNumber)};
    if (!m_sender.sendTo(address, command::TableSignature, QByteArrayView(data, 1)))
        return;
    // Armed after the send; the filter takes only the asked unit's reply that carries the table
    // number and the 2-byte signature.
    m_signatureWait->expect(
        command::TableSignature, [address](const Frame& frame) { return frame.address == address && frame.hasData(3); },
        m_replyTimeOutMs);
}

}  // namespace kv7m
