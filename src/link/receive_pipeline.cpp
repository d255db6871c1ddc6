#include "link/receive_pipeline.h"

#include "common/prompter.h"
#include "link/com_port_link.h"
#include "link/frame_codec.h"
#include "link/serial_port.h"

namespace kv7m {

namespace {

constexpr std::uint8_t kBootloaderCall = 'Y';
constexpr char kBootloaderAnswer = 0x40;

}  // namespace

ReceivePipeline::ReceivePipeline(ComPortLink& link, Prompter& prompter, QObject* parent)
    : QObject(parent), m_link(link), m_prompter(prompter)
{
    // The start of a frame read before the port was closed or changed would join the first
    // characters of the next line's frame.
    connect(&m_link, &ComPortLink::portNameChanged, this, [this] { m_assembler.reset(); });
}

void ReceivePipeline::onBytesArrived()
{
    // The port may hold more than one signal's worth; take all of it.
    while (!m_inHandshake && m_link.readerRunning() && m_link.port().bytesAvailable() > 0)
        receive(m_link.port().read(-1));
}

void ReceivePipeline::receive(const QByteArray& bytes)
{
    assemble(bytes);
    handOn();
}

void ReceivePipeline::assemble(const QByteArray& bytes)
{
    qsizetype taken = bytes.size();
    bool bootloaderCall = false;
    if (m_link.bootloaderMode()) {
        const qsizetype call = bytes.indexOf(char(kBootloaderCall));
        if (call >= 0) {
            // What followed the call in the same read is dropped, like what the purge removes.
            taken = call + 1;
            bootloaderCall = true;
        }
    }
    const QByteArray line = bytes.left(taken);
    if (!line.isEmpty())
        emit bytesReceived(line);
    for (const char c : line) {
        switch (m_assembler.feed(std::uint8_t(c))) {
        case FrameAssembler::Result::Complete:
            frameComplete(m_assembler.frame());
            break;
        case FrameAssembler::Result::Overflow:
            emit checksumFailed();
            break;
        case FrameAssembler::Result::Pending:
            break;
        }
    }
    if (bootloaderCall)
        answerBootloaderCall();
}

void ReceivePipeline::answerBootloaderCall()
{
    SerialPort& port = m_link.port();
    port.purge();
    port.write(QByteArray(1, kBootloaderAnswer));
    m_inHandshake = true;
    const bool start = m_prompter.askYesNo(kMessageCaption, receive_text::StartProgrammerQuestion, PromptIcon::None);
    m_inHandshake = false;
    if (start)
        emit programmerRequested();
}

void ReceivePipeline::frameComplete(QByteArrayView chars)
{
    // Decoded before anyone hears of it: `chars` lives in the assembler's buffer.
    DecodedFrame decoded = decodeFrame(chars);
    // The monitor and the indicators learn of a frame as it completes; only its handling waits.
    emit frameAssembled(chars.toByteArray());
    if (decoded.check == FrameCheck::Good)
        m_checked.push_back(std::move(decoded.frame));
    else if (decoded.check == FrameCheck::Failed)
        emit checksumFailed();
}

void ReceivePipeline::handOn()
{
    while (!m_checked.empty()) {
        const Frame frame = std::move(m_checked.front());
        m_checked.pop_front();
        emit frameReceived(frame);
    }
}

}  // namespace kv7m
