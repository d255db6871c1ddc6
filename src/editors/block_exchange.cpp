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

bool BlockExchange::loadFromFile(int unitAddress)
{
    QByteArray slot(qsizetype(m_description.slotSize), char(0));
    if (!m_session.settingsFile().readBlock(unitAddress, m_description.fileOffset,
                                            reinterpret_cast<std::uint8_t*>(slot.data()), std::size_t(slot.size())))
        return false;
    m_view.showBlock(slot.left(m_description.blockSize));
    return true;
}

bool BlockExchange::storeInFile(int unitAddress)
{
    return storeBlock(unitAddress, m_view.shownBlock());
}

bool BlockExchange::storeBlock(int unitAddress, const QByteArray& block)
{
    QByteArray slot = block.left(m_description.blockSize);
    slot.append(QByteArray(qsizetype(m_description.slotSize) - slot.size(), char(0xFF)));
    return m_session.settingsFile().writeBlock(unitAddress, m_description.fileOffset,
                                               reinterpret_cast<const std::uint8_t*>(slot.constData()),
                                               std::size_t(slot.size()));
}

bool BlockExchange::loadForCurrentUnit()
{
    const std::optional<int> address = m_session.unitAddress();
    if (!address)
        return false;
    loadFromFile(*address);
    return true;
}

void BlockExchange::write()
{
    Prompter& prompter = m_session.prompter();
    if (!prompter.askYesNo(kMessageCaption, m_description.writeQuestion, PromptIcon::Information))
        return;
    const std::optional<int> address = m_session.unitAddress();
    if (!address)
        return;
    // Taken once, after the question: a reply handled while it was open may have redrawn the
    // window, and the file and the unit must get the same bytes.
    const QByteArray block = m_view.shownBlock();
    if (!storeBlock(*address, block) && !m_description.writeWithoutFile) {
        // The file is the user's copy of what the unit holds: no write to the unit without it.
        prompter.inform(kMessageCaption, m_description.storeFailedText.arg(*address), PromptIcon::Error);
        return;
    }
    m_session.sender().send(m_description.writeCode, block);
}

void BlockExchange::read()
{
    if (!m_session.prompter().askYesNo(kMessageCaption, m_description.readQuestion, PromptIcon::Information))
        return;
    m_session.sender().send(m_description.readCode);
}

void BlockExchange::checkSignature()
{
    const QByteArray block = m_view.shownBlock();
    m_expectedSignature =
        computeSignature(reinterpret_cast<const std::uint8_t*>(block.constData()), std::size_t(block.size()));
    m_session.sender().send(m_description.signatureCode);
}

void BlockExchange::written(const Frame&)
{
    m_session.prompter().inform(kMessageCaption, m_description.writtenText, PromptIcon::Information);
}

void BlockExchange::readReplied(const Frame& frame)
{
    if (!frame.hasData(m_description.readReplyMinimum))
        return;
    QByteArray block = frame.data.left(m_description.blockSize);
    block.append(QByteArray(m_description.blockSize - block.size(), char(0)));
    m_view.showBlock(block);
    Prompter& prompter = m_session.prompter();
    prompter.inform(kMessageCaption, m_description.readText, PromptIcon::Information);
    // The file to store in or reload from is the replying unit's, whatever the status bar says now.
    if (prompter.askYesNo(kMessageCaption, m_description.saveQuestion, PromptIcon::Information))
        storeInFile(frame.address);
    else
        loadFromFile(frame.address);
}

void BlockExchange::signatureReplied(const Frame& frame)
{
    if (!frame.hasData(2))
        return;
    reportSignatureCheck(m_session.prompter(), frame.word(0), m_expectedSignature);
}

}  // namespace kv7m
