/*
 * Moves one block of a unit's settings between the editor view, the settings file and the unit, as
 * a BlockDescription lays out. The constructor registers handlers for the write, read and
 * signature reply codes on the session's dispatcher. write, read and checkSignature send requests,
 * and the replies come back in written, readReplied and signatureReplied. m_expectedSignature is
 * the shared state: it is set when a block is loaded, written or checked, and a later signature
 * reply is compared against it.
 */
#include "editors/block_exchange.h"

#include "common/prompter.h"
#include "link/frame.h"
#include "link/frame_sender.h"
#include "protocol/reply_dispatcher.h"
#include "session/unit_session.h"
#include "settings/settings_file.h"
#include "settings/signature.h"
#include "settings/signature_check.h"

#include <optional>

namespace kv7m {

BlockExchange::BlockExchange(UnitSession& session, BlockDescription description, BlockView& view, QObject* parent)
    : QObject(parent), m_session(session), m_description(std::move(description)), m_view(view)
{
    ReplyDispatcher& dispatcher = session.dispatcher();
    dispatcher.setHandler(m_description.writeCode, this, [this](const Frame& frame) { written(frame); });
    dispatcher.setHandler(m_description.readCode, this, [this](const Frame& frame) { readReplied(frame); });
    dispatcher.setHandler(m_description.signatureCode, this, [this](const Frame& frame) { signatureReplied(frame); });
}

std::size_t BlockExchange::slotOffset(int channelIndex) const
{
    // Channel slots lie channelStride bytes apart, starting at fileOffset. For example, an offset
    // of 64 and a stride of 32 put channel 2 at 128.
    return m_description.fileOffset + m_description.channelStride * std::size_t(channelIndex);
}

QByteArray BlockExchange::requestPrefix() const
{
    // Per-channel requests start with one byte holding the channel index; other requests start
    // with nothing.
    return m_description.perChannel ? QByteArray(1, char(m_view.channelIndex())) : QByteArray();
}

std::optional<QByteArray> BlockExchange::packShown()
{
    QString failure;
    std::optional<QByteArray> block = m_view.shownBlock(&failure);
    // When the shown values do not convert, the user is told why, and callers just stop.
    if (!block)
        m_session.prompter().inform(kCellErrorCaption, failure, PromptIcon::Error);
    return block;
}

bool BlockExchange::loadFromFile(int unitAddress, int channelIndex)
{
    // The whole slot is read, but only its first blockSize bytes are shown.
    QByteArray slot(qsizetype(m_description.slotSize), char(0));
    if (!m_session.settingsFile().readBlock(unitAddress, slotOffset(channelIndex),
                                            reinterpret_cast<std::uint8_t*>(slot.data()), std::size_t(slot.size())))
        return false;
    m_view.showBlock(slot.left(m_description.blockSize));
    if (m_description.signatureOfLoadedAndWritten) {
        QString failure;
        // The signature is taken from the block as packed back from the view, which is exactly
        // what a write would send.
        if (const std::optional<QByteArray> shown = m_view.shownBlock(&failure))
            expectSignatureOf(*shown);
    }
    return true;
}

void BlockExchange::expectSignatureOf(const QByteArray& block)
{
    m_expectedSignature =
        computeSignature(reinterpret_cast<const std::uint8_t*>(block.constData()), std::size_t(block.size()));
}

bool BlockExchange::storeInFile(int unitAddress, int channelIndex)
{
    const std::optional<QByteArray> block = packShown();
    return block && storeBlock(unitAddress, channelIndex, *block);
}

bool BlockExchange::storeBlock(int unitAddress, int channelIndex, const QByteArray& block)
{
    QByteArray slot = block.left(m_description.blockSize);
    // Fills the rest of the slot with 0xFF bytes. For example, a 20-byte block in a 32-byte slot
    // gets 12 of them.
    slot.append(QByteArray(qsizetype(m_description.slotSize) - slot.size(), char(0xFF)));
    return m_session.settingsFile().writeBlock(unitAddress, slotOffset(channelIndex),
                                               reinterpret_cast<const std::uint8_t*>(slot.constData()),
                                               std::size_t(slot.size()));
}

bool BlockExchange::loadForCurrentUnit()
{
    const std::optional<int> address = m_session.unitAddress();
    if (!address)
        return false;
    // A failed file read is not reported here: the result is true whenever a unit address is
    // known.
    loadFromFile(*address, m_view.channelIndex());
    return true;
}

void BlockExchange::write()
{
    // Nothing is asked for a block that cannot be written.
    const std::optional<QByteArray> asShown = packShown();
    if (!asShown)
        return;
    // The expected signature is updated here, before the user answers the question, so it changes
    // even if the write is refused.
    if (m_description.signatureOfLoadedAndWritten)
        expectSignatureOf(*asShown);
    Prompter& prompter = m_session.prompter();
    if (!prompter.askYesNo(kMessageCaption, m_description.writeQuestion, PromptIcon::Information))
        return;
    const std::optional<int> address = m_session.unitAddress();
    if (!address)
        return;
    // Taken once more, after the question: a reply handled while it was open may have redrawn the
    // window, and the file and the unit must get the same bytes.
    const int channel = m_view.channelIndex();
    const std::optional<QByteArray> block = packShown();
    if (!block)
        return;
    // With writeWithoutFile set, a failed file store does not stop the write to the unit.
    if (!storeBlock(*address, channel, *block) && !m_description.writeWithoutFile) {
        // The file is the user's copy of what the unit holds: no write to the unit without it.
        prompter.inform(kMessageCaption, m_description.storeFailedText.arg(*address), PromptIcon::Error);
        return;
    }
    m_session.sender().send(m_description.writeCode, requestPrefix() + *block);
}

void BlockExchange::read()
{
    // An empty readQuestion means the read is sent without asking.
    if (!m_description.readQuestion.isEmpty() &&
        !m_session.prompter().askYesNo(kMessageCaption, m_description.readQuestion, PromptIcon::Information))
        return;
    m_session.sender().send(m_description.readCode, requestPrefix());
}

void BlockExchange::checkSignature()
{
    const std::optional<QByteArray> block = packShown();
    if (!block)
        return;
    expectSignatureOf(*block);
    m_session.sender().send(m_description.signatureCode, requestPrefix());
}

void BlockExchange::written(const Frame&)
{
    m_session.prompter().inform(kMessageCaption, m_description.writtenText, PromptIcon::Information);
}

void BlockExchange::readReplied(const Frame& frame)
{
    Prompter& prompter = m_session.prompter();
    // A readReplyExactSize of zero turns off the exact-size check. A reply shorter than
    // readReplyMinimum is dropped without a message.
    if (m_description.readReplyExactSize > 0 && frame.dataSize() != m_description.readReplyExactSize) {
        prompter.inform(kMessageCaption, m_description.wrongReplyText, PromptIcon::Error);
        return;
    }
    if (!frame.hasData(m_description.readReplyMinimum))
        return;
    // A channel the unit does not have has no slot: its block must not land on another one.
    const int channel = m_description.perChannel ? frame.byte(0) : 0;
    if (channel >= kChannels)
        return;
    // The bytes that replyPrefix counts are skipped. A fixed-size block is padded with zeros up to
    // blockSize, so a short reply still fills every field, while a variable-size block keeps only
    // what arrived.
    QByteArray block = frame.data.mid(replyPrefix(), m_description.blockSize);
    if (!m_description.variableSize)
        block.append(QByteArray(m_description.blockSize - block.size(), char(0)));
    // Shown under another channel's name, the block would be written back to that channel.
    if (m_description.perChannel && channel != m_view.channelIndex())
        m_view.showChannel(channel);
    m_view.showBlock(block);
    prompter.inform(kMessageCaption, m_description.readText, PromptIcon::Information);
    // The file to store in or reload from is the replying unit's, whatever the status bar says now.
    if (prompter.askYesNo(kMessageCaption, m_description.saveQuestion, PromptIcon::Information))
        storeInFile(frame.address, channel);
    else
        loadFromFile(frame.address, channel);
}

void BlockExchange::signatureReplied(const Frame& frame)
{
    const int at = replyPrefix();
    // The reply must hold the two-byte signature word after the prefix; a shorter reply is
    // ignored.
    if (!frame.hasData(at + 2))
        return;
    // The comparison is against whatever block last set the expected signature, which may come
    // from a load rather than the last check.
    reportSignatureCheck(m_session.prompter(), frame.word(at), m_expectedSignature);
}

}  // namespace kv7m
