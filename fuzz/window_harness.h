#pragma once

#include "app/app_services.h"
#include "app/main_window.h"
#include "session/unit_session.h"
#include "support/fixed_clock.h"
#include "support/memory_serial_port.h"
#include "support/scripted_file_chooser.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

// A broken promise of the code under test: reported, then the run stops as on a crash.
#define KV7M_FUZZ_CHECK(condition)                                                                                     \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

namespace kv7m::fuzz {

// The program's main window over the tests' doubles, made once for a whole fuzzing run: every
// reply handler of the program is registered. Questions are answered Yes and No in turn, files
// come from a scripted chooser, the port is in memory (open, read, unit 1 current), and the
// settings, settings files and archive live in a temporary folder.
class WindowHarness {
public:
    WindowHarness();

    // Forgets what the last input left behind, so that an input means the same whenever it runs:
    // windows closed, settings files and archive removed, the port open and empty, unit 1 current,
    // answers starting again with Yes.
    void beginInput();
    // Lets what the input started settle and drops the doubles' records of it, so that an input
    // keeps no memory of its own beyond what the program keeps.
    void finishInput();
    // Runs what was posted meanwhile, deferred deletions too.
    static void settle();
    // Fires every named timer that is running, as if its time had passed; single-shot timers
    // (the reply waits among them) are fired until none is left running.
    void expireTimers();
    // Fires the timers that pace a table write, once.
    void firePacingTimers();

    // The window's child of that object name, or nullptr.
    template <typename T> T* find(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name), Qt::FindChildrenRecursively);
    }
    template <typename T> T* find() const { return window->findChild<T*>(); }
    void trigger(const char* menuItem);
    void click(const char* form, const char* button);

    QString settingsPath() const { return store.dir.filePath(QStringLiteral("settings")); }
    QString dataPath() const { return store.dir.filePath(QStringLiteral("archive")); }
    QString scratchPath(const QString& name) const { return store.dir.filePath(name); }

    // The settings file of a unit new to the program.
    const QByteArray& defaultFile() const { return m_defaultFile; }

    // Writes a whole file; false when it could not be written.
    static bool writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);

    // Runs while each message box is open, after its answer was chosen.
    std::function<void(const Prompt&)> whileBoxOpen;

    // Files are written, and synced, for every input: on a disk the fuzzer would mostly wait.
    struct InMemoryTemporaryFolder {
        InMemoryTemporaryFolder();
    } inMemory;
    char programName[16] = "kv7m-fuzz";
    int argc = 1;
    char* argv[2] = {programName, nullptr};
    std::unique_ptr<QApplication> app;
    test::TempSettings store;
    test::ScriptedPrompter prompter;
    std::shared_ptr<test::ScriptedFileChooser> files = std::make_shared<test::ScriptedFileChooser>();
    test::MemorySerialPort port;
    test::FixedClock clock;
    AppServices services;
    UnitSession session;
    std::unique_ptr<MainWindow> window;

private:
    // Unit 1's settings file as a new one is made, kept rather than made again for every input.
    QByteArray m_defaultFile;
    bool m_nextYes = false;
};

}  // namespace kv7m::fuzz
