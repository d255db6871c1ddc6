#include "session/unit_session.h"

#include "common/app_settings.h"
#include "common/prompter.h"
#include "link/com_port_link.h"
#include "link/frame.h"
#include "link/frame_sender.h"
#include "link/receive_pipeline.h"
#include "link/serial_port.h"
#include "protocol/reply_dispatcher.h"
#include "protocol/unit_messages.h"
#include "settings/settings_file.h"

namespace kv7m {

namespace {
// Codes below this are no replies of a unit (the unit's own requests never reach the PC).
constexpr std::uint8_t kFirstReplyCode = 50;
}  // namespace

UnitSession::UnitSession(SerialPort& port, AppSettings& settings, Prompter& prompter, QChar decimalSeparator,
                         QObject* parent)
    : QObject(parent),
      m_prompter(prompter),
      m_settings(settings),
      m_decimalSeparator(decimalSeparator),
      m_link(std::make_unique<ComPortLink>(port, settings, prompter)),
      m_sender(std::make_unique<FrameSender>(*m_link, prompter)),
      m_dispatcher(std::make_unique<ReplyDispatcher>(prompter)),
      m_pipeline(std::make_unique<ReceivePipeline>(*m_link, prompter)),
      m_settingsFile(std::make_unique<SettingsFile>([this] { return m_settingsPath; }, prompter))
{
    connect(&port, &SerialPort::bytesArrived, m_pipeline.get(), &ReceivePipeline::onBytesArrived);
    connect(m_pipeline.get(), &ReceivePipeline::frameReceived, this, &UnitSession::receiveFrame);
    connect(m_pipeline.get(), &ReceivePipeline::programmerRequested, this, &UnitSession::programmerRequested);
    connect(m_pipeline.get(), &ReceivePipeline::bytesReceived, this, &UnitSession::bytesReceived);
    connect(m_pipeline.get(), &ReceivePipeline::frameAssembled, this, &UnitSession::frameAssembled);
    connect(m_pipeline.get(), &ReceivePipeline::checksumFailed, this, &UnitSession::checksumFailed);
    connect(m_sender.get(), &FrameSender::transmitting, this, &UnitSession::transmitting);
    connect(m_sender.get(), &FrameSender::frameSent, this, &UnitSession::frameSent);
    // Learnt as a frame is handled, not as it arrives: a frame waiting behind a message box must
    // not redirect the requests of the frames handled before it.
    connect(m_dispatcher.get(), &ReplyDispatcher::frameTaken, this, &UnitSession::learnAddress);
    registerUnitMessages(*m_dispatcher, this, prompter, *m_sender, decimalSeparator);
}

UnitSession::~UnitSession() = default;

std::optional<int> UnitSession::unitAddress()
{
    return m_sender->unitAddress();
}

void UnitSession::receiveFrame(const Frame& frame)
{
    m_dispatcher->dispatch(frame);
}

void UnitSession::learnAddress(const Frame& frame)
{
    // Only checked frames get here: line noise must not rename the unit. A record handled while
    // another frame's handler waits on the user names its unit only when its turn would have
    // come: the waiting handler's next request still goes to the unit it is dealing with.
    if (!m_addressDetection || frame.code < kFirstReplyCode || m_dispatcher->handlingDepth() > 1)
        return;
    if (frame.address != m_learntAddress) {
        m_learntAddress = frame.address;
        m_learntText = QString::number(frame.address);
    }
    // Every frame names its unit; the setting is written only when the unit changes.
    if (m_sender->unitAddressText() != m_learntText)
        setUnitAddressText(m_learntText);
}

void UnitSession::setUnitAddressText(const QString& text)
{
    m_sender->setUnitAddressText(text);
    m_settings.writeString(setting::AdrBO, text);
}

}  // namespace kv7m
