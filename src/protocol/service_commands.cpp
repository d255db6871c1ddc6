#include "protocol/service_commands.h"

#include "common/prompter.h"
#include "link/com_port_link.h"
#include "link/frame.h"
#include "link/frame_sender.h"
#include "link/serial_port.h"
#include "protocol/command.h"
#include "protocol/reply_dispatcher.h"
#include "protocol/reply_wait.h"
#include "protocol/service_reports.h"
#include "session/unit_session.h"
#include "settings/progress_display.h"

#include <utility>

namespace kv7m {

namespace {
constexpr std::uint8_t kAllChannels = 0xFF;
constexpr std::uint8_t kNoChannels = 0;
constexpr int kSearchDone = 100;
constexpr char kLeaveBootloader = 'E';
// A step without its percentage, or the end without its count, says nothing: the search goes on
// waiting for a whole one and ends with its time-out if none comes.
bool isSearchStep(const Frame& frame)
{
    return frame.hasData(1) && (frame.byte(0) != kSearchDone || frame.hasData(2));
}

}  // namespace

ServiceCommands::ServiceCommands(UnitSession& session, ProgressDisplay& progress, QObject* parent)
    : QObject(parent),
      m_link(session.link()),
      m_sender(session.sender()),
      m_prompter(session.prompter()),
      m_progress(progress),
      m_searchWait(new ReplyWait(session.dispatcher(), QStringLiteral("TimerWaitAnsewerCMD79"), this))
{
    ReplyDispatcher& dispatcher = session.dispatcher();
    // A reply without its mask says nothing: reading it as 0 would report every channel stopped.
    dispatcher.setHandler(command::Status, this, [this](const Frame& frame) {
        if (frame.hasData(1))
            m_prompter.inform(kMessageCaption, pollingMaskReport(frame.byte(0)), PromptIcon::Information);
    });
    dispatcher.setHandler(command::StartStop, this, [this](const Frame& frame) {
        if (!frame.hasData(1))
            return;
        if (const std::optional<QString> text = startStopReport(frame.byte(0)))
            m_prompter.inform(kMessageCaption, *text, PromptIcon::Information);
    });
    dispatcher.setHandler(command::EnterBootloader, this, [this](const Frame&) { m_link.setBootloaderMode(true); });
    dispatcher.setHandler(command::ResetController, this, [this](const Frame&) {
        m_prompter.inform(kMessageCaption, service_text::ControllerReset, PromptIcon::Information);
    });
    dispatcher.setHandler(command::SensorSearch, this, [this](const Frame& frame) { sensorSearchProgress(frame); });
    connect(m_searchWait, &ReplyWait::timedOut, this, &ServiceCommands::sensorSearchSilent);
}

void ServiceCommands::requestStatus()
{
    m_sender.send(command::Status);
}

void ServiceCommands::startMeasuring()
{
    m_sender.send(command::StartStop, kAllChannels);
}

void ServiceCommands::stopMeasuring()
{
    m_sender.send(command::StartStop, kNoChannels);
}

void ServiceCommands::searchSensors()
{
    if (!m_sender.send(command::SensorSearch))
        return;
    m_searching = true;
    m_progress.showProgress(this, service_text::SensorSearchCaption, kSearchDone);
    m_searchWait->expect(command::SensorSearch, isSearchStep, m_searchWaitMs);
}

void ServiceCommands::resetController()
{
    m_sender.send(command::ResetController);
}

void ServiceCommands::enterBootloader()
{
    m_sender.send(command::EnterBootloader);
}

void ServiceCommands::exitBootloader()
{
    m_link.port().write(QByteArray(1, kLeaveBootloader));
    m_link.setBootloaderMode(false);
}

void ServiceCommands::sensorSearchProgress(const Frame& frame)
{
    // A step of a search given up (or never started here) leaves the progress window alone, as does
    // any step once another operation took the window over. The result is always worth reading.
    if (!isSearchStep(frame))
        return;
    const int percent = frame.byte(0);
    if (percent != kSearchDone) {
        if (m_searching) {
            m_progress.setProgress(this, percent);
            // The wait starts again with every step, so a search that falls silent midway ends
            // like one that never answered.
            m_searchWait->expect(command::SensorSearch, isSearchStep, m_searchWaitMs);
        }
        return;
    }
    const bool searching = std::exchange(m_searching, false);
    m_searchWait->cancel();
    if (searching)
        m_progress.setProgress(this, percent);
    m_prompter.inform(kMessageCaption, sensorSearchReport(frame), PromptIcon::Information);
    if (searching)
        m_progress.closeProgress(this);
}

void ServiceCommands::sensorSearchSilent()
{
    m_searching = false;
    m_progress.closeProgress(this);
}

}  // namespace kv7m
