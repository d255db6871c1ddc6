/*
 * Closes the serial port, waits half a second on a single-shot timer, then passes the programmer's
 * name to the injected replace function. The name comes from the settings, trimmed, or the default
 * when that is blank. It is encoded as a file name before the call. A second message follows only
 * when the returned error number is one programmerErrorName knows; any other return passes
 * silently.
 */
#include "protocol/programmer_start.h"

#include "common/app_settings.h"
#include "common/prompter.h"
#include "link/com_port_link.h"

#include <QFile>
#include <QTimer>

#include <cerrno>

namespace kv7m {

QString programmerErrorName(int error)
{
    // Only five errno values get a name; any other number, 0 included, gives an empty string,
    // which launch takes as nothing to report.
    switch (error) {
    case ENOENT:
        return QStringLiteral("ENOENT");
    case EMFILE:
        return QStringLiteral("EMFILE");
    case EACCES:
        return QStringLiteral("EACCES");
    case ENOMEM:
        return QStringLiteral("ENOMEM");
    case ENOEXEC:
        return QStringLiteral("ENOEXEC");
    default:
        return {};
    }
}

ProgrammerStart::ProgrammerStart(ComPortLink& link, AppSettings& settings, Prompter& prompter, ReplaceProcess replace,
                                 QObject* parent)
    : QObject(parent),
      m_link(link),
      m_settings(settings),
      m_prompter(prompter),
      m_replace(std::move(replace)),
      m_releaseTimer(new QTimer(this))
{
    m_releaseTimer->setObjectName(QStringLiteral("ProgrammerStartTimer"));
    m_releaseTimer->setSingleShot(true);
    m_releaseTimer->setInterval(kPortReleaseMs);
    connect(m_releaseTimer, &QTimer::timeout, this, &ProgrammerStart::launch);
}

QString ProgrammerStart::programName() const
{
    const QString configured = m_settings.readString(programmer_text::ProgramSetting).trimmed();
    return configured.isEmpty() ? programmer_text::DefaultProgram : configured;
}

void ProgrammerStart::start()
{
    // The programmer opens the port itself.
    m_link.closePort();
    // isStarting stays true until the timer fires; a second start restarts the 500 ms wait.
    m_releaseTimer->start();
}

bool ProgrammerStart::isStarting() const
{
    return m_releaseTimer->isActive();
}

void ProgrammerStart::launch()
{
    m_prompter.inform(programmer_text::StartingCaption, programmer_text::Starting, PromptIcon::None);
    // QFile::encodeName turns the name into the local 8-bit bytes that file-system calls expect.
    const int error = m_replace(QFile::encodeName(programName()));
    const QString name = programmerErrorName(error);
    if (!name.isEmpty())
        m_prompter.inform(programmer_text::FailedCaption, name, PromptIcon::None);
}

}  // namespace kv7m
