/*
 * Builds one QApplication and main window over in-memory doubles and resets them around each fuzz
 * input. The constructor sets the environment before the QApplication exists, writes the port,
 * unit and folder settings before the window is made, and keeps the default settings image.
 * beginInput closes stray windows, wipes the settings and archive folders, rewrites unit 1's file,
 * reopens the port and clears the doubles' records; finishInput settles and clears those records
 * again. Timers never run on their own time: expireTimers and firePacingTimers emit timeout
 * directly and settle between rounds.
 */
#include "window_harness.h"

#include "app/live_data.h"
#include "common/app_settings.h"
#include "link/com_port_link.h"
#include "link/frame_sender.h"
#include "link/line_monitor_window.h"
#include "measurements/measurement_pages.h"
#include "protocol/query_mode.h"
#include "settings/settings_file.h"
#include "settings/settings_layout.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <cerrno>

// Font look-ups of the offscreen platform keep what they found where LeakSanitizer does not look.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace kv7m::fuzz {

namespace {

const QString kPortName = QStringLiteral("FUZZ");
const QString kBaudRate = QStringLiteral("19200");
// Text values written into the settings; kUnit.toInt() also names the settings file beginInput
// rewrites.
const QString kUnit = QStringLiteral("1");
// Timers the window starts once; the harness keeps them off.
const QStringList kStartTimers = {QStringLiteral("CheckRSConnectOnStartProg"), QStringLiteral("RestoreTimer")};
// Looked up by name and fired once by firePacingTimers.
const QStringList kPacingTimers = {QStringLiteral("TimerSendNextCMD59"), QStringLiteral("TimerSendCMD52")};
// Each round may start the next wait (a paced write: the gap, then the acknowledgement); query
// mode starts one for ever.
constexpr int kMostExpiryRounds = 8;

// Only active timers with an object name count, minus the start timers; QPointer lets a timer
// deleted while another fires read as null rather than dangle.
QList<QPointer<QTimer>> runningTimers(const QWidget& window)
{
    QList<QPointer<QTimer>> timers;
    for (QTimer* timer : window.findChildren<QTimer*>()) {
        if (timer->isActive() && !timer->objectName().isEmpty() && !kStartTimers.contains(timer->objectName()))
            timers.append(timer);
    }
    return timers;
}

// A single-shot timer is stopped first so it reads inactive afterwards, as after a real expiry; a
// repeating one keeps running. The timeout is emitted synchronously through the meta-object.
void fire(QTimer* timer)
{
    if (!timer)
        return;
    if (timer->isSingleShot())
        timer->stop();
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

}  // namespace

// TMPDIR is only set when unset and /dev/shm is a writable folder; inMemory is the first member,
// so this runs before store makes its temporary folder.
WindowHarness::InMemoryTemporaryFolder::InMemoryTemporaryFolder()
{
    const QString memory = QStringLiteral("/dev/shm");
    if (qEnvironmentVariableIsEmpty("TMPDIR") && QFileInfo(memory).isDir() && QFileInfo(memory).isWritable())
        qputenv("TMPDIR", QFile::encodeName(memory));
}

WindowHarness::WindowHarness()
    : services{*store.settings,
               prompter,
               port,
               clock,
               QLatin1Char(','),
               store.dir.filePath(QStringLiteral("userdata")),
               [](const QByteArray&) { return ENOENT; },
               files},
      session(port, *store.settings, prompter, QLatin1Char(','))
{
    // The platform must be chosen before the QApplication is made; one already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(argc, argv);
    // Lets beginInput close every other window without the application quitting.
    QApplication::setQuitOnLastWindowClosed(false);

    // Each Yes/No question flips the answer queued for the next one, then the input's own hook
    // runs with the box still open.
    prompter.whileOpen = [this](const Prompt& prompt) {
        if (prompt.buttons == PromptButtons::YesNo) {
            prompter.answer(m_nextYes ? PromptAnswer::Yes : PromptAnswer::No);
            m_nextYes = !m_nextYes;
        }
        if (whileBoxOpen)
            whileBoxOpen(prompt);
    };

    AppSettings& settings = *store.settings;
    settings.writeString(setting::CurrCOMM, kPortName);
    settings.writeString(setting::BaudRate, kBaudRate);
    settings.writeString(setting::AdrBO, kUnit);
    settings.writeString(setting::SettingsPath, settingsPath());
    settings.writeString(setting::DataPath, dataPath());
    window = std::make_unique<MainWindow>(services, session);
    // Stopped once here and also skipped by runningTimers, so expireTimers never fires them.
    for (const QString& name : kStartTimers)
        window->findChild<QTimer*>(name)->stop();
    window->checkPortOnStart();
    const SettingsImage image = defaultSettingsImage();
    m_defaultFile = QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
    settle();
}

void WindowHarness::beginInput()
{
    whileBoxOpen = nullptr;
    // Dialogs an earlier input left visible are closed; the main window stays.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != window.get() && widget->isVisible())
            widget->close();
    }
    window->liveData().queryMode().enterActiveMode();
    // Recording stopped and contents cleared so the monitor carries nothing into the next input.
    if (auto* monitor = find<LineMonitorWindow>()) {
        if (monitor->isRecording())
            monitor->toggleRecording();
        monitor->clearAll();
    }
    settle();

    // The archive is emptied and unit 1's file rewritten from the kept default, so each input
    // starts from a unit new to the program.
    QDir(settingsPath()).removeRecursively();
    QDir(dataPath()).removeRecursively();
    QDir().mkpath(settingsPath());
    writeFile(session.settingsFile().filePath(kUnit.toInt()), m_defaultFile);
    ComPortLink& link = session.link();
    link.setBootloaderMode(false);
    // Opened again for every input: a frame the last input left unfinished goes with the old line.
    link.openPort(kPortName, kBaudRate);
    link.setReaderRunning(true);
    // Cleared after reopening, so bytes from the last input neither arrive nor show as written.
    port.purge();
    port.written.clear();
    port.writes.clear();
    if (session.sender().unitAddressText() != kUnit)
        session.setUnitAddressText(kUnit);
    // The channel page starts again from the (now empty) archive.
    auto* pages = find<MeasurementPages>();
    emit pages->channelSelected(pages->selectedChannel());

    prompter.prompts.clear();
    prompter.answers.clear();
    // One Yes is queued and the alternation restarts from No.
    prompter.answer(PromptAnswer::Yes);
    m_nextYes = false;
    files->names.clear();
    files->filters.clear();
    files->suggestedNames.clear();
}

void WindowHarness::finishInput()
{
    whileBoxOpen = nullptr;
    settle();
    prompter.prompts.clear();
    prompter.answers.clear();
    port.written.clear();
    port.writes.clear();
    files->names.clear();
    files->filters.clear();
    files->suggestedNames.clear();
}

// Deferred deletions are sent explicitly, since processEvents called outside an event loop leaves
// them pending.
void WindowHarness::settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Repeating timers fire once; then single-shot timers are collected afresh each round, because
// firing one may start the next. A paced write: round one fires the gap, which starts the
// acknowledgement wait, round two fires that, round three finds none and returns. Query mode's
// endless wait ends at the eighth round.
void WindowHarness::expireTimers()
{
    for (const QPointer<QTimer>& timer : runningTimers(*window)) {
        if (timer && !timer->isSingleShot())
            fire(timer);
    }
    settle();
    for (int round = 0; round < kMostExpiryRounds; ++round) {
        bool fired = false;
        for (const QPointer<QTimer>& timer : runningTimers(*window)) {
            if (timer && timer->isSingleShot() && timer->isActive()) {
                fire(timer);
                fired = true;
            }
        }
        settle();
        if (!fired)
            return;
    }
}

void WindowHarness::firePacingTimers()
{
    for (const QString& name : kPacingTimers) {
        auto* timer = window->findChild<QTimer*>(name);
        if (timer && timer->isActive())
            fire(timer);
    }
}

// A missing action or button stops the run through KV7M_FUZZ_CHECK.
void WindowHarness::trigger(const char* menuItem)
{
    auto* action = find<QAction>(menuItem);
    KV7M_FUZZ_CHECK(action);
    action->trigger();
}

void WindowHarness::click(const char* form, const char* button)
{
    auto* owner = find<QWidget>(form);
    KV7M_FUZZ_CHECK(owner);
    auto* control = owner->findChild<QAbstractButton*>(QLatin1String(button));
    KV7M_FUZZ_CHECK(control);
    control->click();
}

// True only when the file opened and every byte was written; an existing file is truncated first.
bool WindowHarness::writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, like an empty file.
QByteArray WindowHarness::readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace kv7m::fuzz
