/*
 * Copies the whole settings image between the unit and its file one chunk at a time, and checks it
 * by signature. A read asks for chunk 0. Each reply is stored in m_image, and the next chunk is
 * asked for until the closing index kLastIndex; then the old file is copied aside and the image is
 * written. A write sends chunk 0, and each acknowledgement of chunk n sends n+1. The single
 * ReplyWait serves every operation, and m_operation decides what a matched reply means. The
 * progress window and busy cursor stay up while m_operation is not None.
 */
#include "settings/whole_unit_transfer.h"

#include "common/clock.h"
#include "common/prompter.h"
#include "link/frame.h"
#include "link/frame_sender.h"
#include "protocol/command.h"
#include "protocol/reply_dispatcher.h"
#include "protocol/reply_wait.h"
#include "settings/settings_file.h"
#include "settings/signature.h"
#include "settings/signature_check.h"

#include <QDir>
#include <QFile>

namespace kv7m {

namespace {

// Index 220 closes the exchange; it names no chunk of the image.
constexpr int kLastIndex = int(layout::kChunkCount);
constexpr int kChunkBytes = int(layout::kChunkSize);

}  // namespace

WholeUnitTransfer::WholeUnitTransfer(FrameSender& sender, ReplyDispatcher& dispatcher, Prompter& prompter,
                                     SettingsFile& settingsFile, ProgressDisplay& progress, const Clock& clock,
                                     QObject* parent)
    : QObject(parent),
      m_sender(sender),
      m_prompter(prompter),
      m_settingsFile(settingsFile),
      m_progress(progress),
      m_clock(clock),
      m_wait(new ReplyWait(dispatcher, QStringLiteral("WholeUnitReplyTimer"), this))
{
    // One wait object serves reading, writing and verifying, so this switch routes each matched
    // reply by the current operation.
    connect(m_wait, &ReplyWait::matched, this, [this](const Frame& frame) {
        if (m_operation == Operation::Reading)
            chunkArrived(frame);
        else if (m_operation == Operation::Writing)
            chunkWritten(frame);
        else if (m_operation == Operation::Verifying)
            finish();
    });
    connect(m_wait, &ReplyWait::timedOut, this, &WholeUnitTransfer::timedOut);
    // During a chunk transfer the check goes out too; its answer is compared whenever it comes.
    dispatcher.setHandler(command::ImageSignature, this, [this](const Frame& frame) { compareSignature(frame); });
}

void WholeUnitTransfer::readAll()
{
    // Nothing is sent unless the user agrees.
    if (!m_prompter.askYesNo(kMessageCaption, transfer_text::ReadQuestion, PromptIcon::Information))
        return;
    // The request goes out first, so a send that fails leaves no progress window and no operation
    // set.
    if (!m_sender.send(command::ReadImageChunk, std::uint8_t(0)))
        return;
    m_chunkIndex = 0;
    start(Operation::Reading, transfer_text::ReadCaption);
}

void WholeUnitTransfer::writeAll()
{
    if (!m_prompter.askYesNo(kMessageCaption, transfer_text::WriteQuestion, PromptIcon::Information))
        return;
    const std::optional<int> unit = m_sender.unitAddress();
    if (!unit)
        return;
    // Read aside: a write that cannot start leaves a running transfer as it is.
    SettingsImage image;
    // readBlock creates the default file first when the unit has none, so a new unit is written
    // with default settings.
    if (!m_settingsFile.readBlock(*unit, 0, image.data(), image.size())) {
        m_prompter.inform(kMessageCaption, transfer_text::CannotReadFile, PromptIcon::Error);
        return;
    }
    startWriting(image);
}

void WholeUnitTransfer::writeCopy(const QString& path)
{
    const std::optional<int> unit = m_sender.unitAddress();
    if (!unit)
        return;
    const QString shownPath = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_prompter.inform(kMessageCaption, file.errorString(), PromptIcon::Error);
        return;
    }
    // At most kImageSize bytes are read, so any longer tail is ignored. A shorter file is
    // rejected, which means contents holds exactly kImageSize bytes below.
    const QByteArray contents = file.read(qint64(layout::kImageSize));
    if (contents.size() < qsizetype(layout::kImageSize)) {
        m_prompter.inform(kMessageCaption, transfer_text::notASettingsFile(shownPath), PromptIcon::Error);
        return;
    }
    if (!m_prompter.askYesNo(kMessageCaption, transfer_text::writeCopyQuestion(shownPath, *unit),
                             PromptIcon::Information))
        return;
    // The current file is copied aside before it is overwritten. If the user declines to go on
    // without a copy, nothing changes.
    if (!keepCopyBeforeReplacing(*unit, contents))
        return;
    SettingsImage image;
    std::copy(contents.begin(), contents.end(), image.begin());
    // The file is replaced before the unit is written, so afterwards the file holds what the unit
    // was sent.
    if (!m_settingsFile.writeBlock(*unit, 0, image.data(), image.size()))
        return;
    startWriting(image);
}

bool WholeUnitTransfer::keepCopyBeforeReplacing(int unitAddress, const QByteArray& replacement)
{
    QString failure;
    // The question is asked only when no copy could be made. Answering yes lets the replacement go
    // ahead without one.
    return m_settingsFile.keepDatedCopy(unitAddress, m_clock.now(), replacement, &failure) ||
           m_prompter.askYesNo(
               kMessageCaption,
               settings_text::copyNotKept(QDir::toNativeSeparators(m_settingsFile.copiesFolder()), failure),
               PromptIcon::Warning);
}

void WholeUnitTransfer::startWriting(const SettingsImage& image)
{
    // The state changes only once chunk 0 has gone, so a failed send leaves a running transfer
    // untouched.
    if (!sendChunk(image, 0))
        return;
    m_image = image;
    m_chunkIndex = 0;
    start(Operation::Writing, transfer_text::WriteCaption);
}

void WholeUnitTransfer::verifyAll()
{
    // During a chunk transfer the check goes out too; its answer is compared whenever it comes.
    const bool idle = m_operation == Operation::None;
    // A running transfer has already set the busy cursor, so only an idle verify sets it and
    // clears it on failure.
    if (idle)
        m_progress.setBusy(true);
    if (!m_sender.send(command::ImageSignature)) {
        if (idle)
            m_progress.setBusy(false);
        return;
    }
    if (idle) {
        m_operation = Operation::Verifying;
        // A reply without its signature is no answer: the verify ends with its time-out message.
        m_wait->expect(
            command::ImageSignature, [](const Frame& frame) { return frame.hasData(2); }, m_replyTimeOutMs);
    }
}

void WholeUnitTransfer::start(Operation operation, const QString& caption)
{
    m_operation = operation;
    // The maximum is the closing index, so the bar is full when the final exchange arrives.
    m_progress.showProgress(this, caption, kLastIndex);
    m_progress.setBusy(true);
    expectChunk(0);
}

void WholeUnitTransfer::expectChunk(int index)
{
    if (m_operation == Operation::Reading) {
        // Only the chunk just asked for: a stray reply must not skip chunks of the image. The
        // closing index carries no chunk, so its index byte alone will do.
        m_wait->expect(
            command::ReadImageChunk,
            [index](const Frame& frame) {
                // A chunk reply must carry its index byte plus kChunkBytes of data. The reply to
                // the closing index needs only the index byte.
                return frame.byte(0) == index && frame.hasData(index < kLastIndex ? 1 + kChunkBytes : 1);
            },
            m_replyTimeOutMs);
    } else {
        m_wait->expect(
            command::WriteImageChunk,
            [index](const Frame& frame) { return frame.hasData(1) && frame.byte(0) == index; }, m_replyTimeOutMs);
    }
}

bool WholeUnitTransfer::sendChunk(const SettingsImage& image, int index)
{
    // Filled with 0xFF, so the closing frame is the index followed only by filler.
    QByteArray data(1 + kChunkBytes, char(0xFF));
    data[0] = char(index);
    if (index < kLastIndex) {
        const auto* chunk = reinterpret_cast<const char*>(image.data()) + qsizetype(index) * kChunkBytes;
        std::copy(chunk, chunk + kChunkBytes, data.begin() + 1);
    }
    return m_sender.send(command::WriteImageChunk, data);
}

void WholeUnitTransfer::chunkArrived(const Frame& frame)
{
    // The predicate matched, so n is the index just asked for.
    const int n = frame.byte(0);
    if (n < kLastIndex)
        std::copy(frame.data.begin() + 1, frame.data.begin() + 1 + kChunkBytes,
                  m_image.begin() + qsizetype(n) * kChunkBytes);
    m_progress.setProgress(this, n);
    if (n < kLastIndex) {
        m_chunkIndex = n + 1;
        m_sender.send(command::ReadImageChunk, std::uint8_t(m_chunkIndex));
        expectChunk(m_chunkIndex);
        return;
    }
    // The closing index has arrived, so every chunk is now in m_image.
    m_operation = Operation::None;
    m_progress.closeProgress(this);
    // The file is written only now, whole: an interrupted read leaves it as it was. What it held
    // is kept aside first, so that those settings can still be written back to the unit.
    m_progress.setBusy(false);
    const QByteArray replacement(reinterpret_cast<const char*>(m_image.data()), qsizetype(m_image.size()));
    // The frame's address names the file to write. An untouched file is not copied aside, because
    // keepDatedCopy skips an image that is unchanged.
    if (!keepCopyBeforeReplacing(frame.address, replacement))
        return;
    if (m_settingsFile.writeBlock(frame.address, 0, m_image.data(), m_image.size()))
        m_prompter.inform(kMessageCaption, transfer_text::ReadDone, PromptIcon::Information);
}

void WholeUnitTransfer::chunkWritten(const Frame& frame)
{
    // This is the index acknowledged, as checked by the predicate in expectChunk.
    const int n = frame.byte(0);
    m_progress.setBusy(false);
    m_progress.setProgress(this, n);
    if (n < kLastIndex) {
        m_chunkIndex = n + 1;
        sendChunk(m_image, m_chunkIndex);
        expectChunk(m_chunkIndex);
        return;
    }
    // The acknowledgement of the closing index ends the write: the wait is cancelled, and the
    // window and busy cursor are cleared.
    finish();
    m_prompter.inform(kMessageCaption, transfer_text::WriteDone, PromptIcon::Information);
}

void WholeUnitTransfer::compareSignature(const Frame& frame)
{
    // A reply without its two signature bytes is ignored here.
    if (!frame.hasData(2))
        return;
    SettingsImage image;
    if (!m_settingsFile.readBlock(frame.address, 0, image.data(), image.size())) {
        m_prompter.inform(kMessageCaption, transfer_text::CannotReadFile, PromptIcon::Error);
        return;
    }
    // The signature is compared with the CRC of the file as it is now, not with m_image.
    reportSignatureCheck(m_prompter, frame.word(0), computeSignature(image.data(), image.size()));
}

void WholeUnitTransfer::finish()
{
    m_operation = Operation::None;
    m_wait->cancel();
    m_progress.closeProgress(this);
    m_progress.setBusy(false);
}

void WholeUnitTransfer::timedOut()
{
    // Read before finish, because finish resets m_operation to None.
    const bool verifying = m_operation == Operation::Verifying;
    finish();
    m_prompter.inform(kMessageCaption, verifying ? transfer_text::NoSignature : transfer_text::NoAnswer,
                      PromptIcon::Error);
}

}  // namespace kv7m
