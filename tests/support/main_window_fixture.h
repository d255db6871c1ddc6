#pragma once

#include "app/app_services.h"
#include "app/main_window.h"
#include "session/unit_session.h"
#include "support/find.h"
#include "support/fixed_clock.h"
#include "support/memory_serial_port.h"
#include "support/scripted_file_chooser.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace kv7m::test {

// A main window over doubles: settings in a temporary INI file, scripted prompts, a port in
// memory and a fixed clock.
class MainWindowFixture : public ::testing::Test {
protected:
    AppSettings& settings() { return *store.settings; }

    // Creates the window; unless `keepStartTimers`, the start-up timers are stopped so the test
    // decides when the port check runs.
    MainWindow& createWindow(bool keepStartTimers = false)
    {
        window = std::make_unique<MainWindow>(services, session);
        if (!keepStartTimers) {
            child<QTimer>(window.get(), "CheckRSConnectOnStartProg")->stop();
            child<QTimer>(window.get(), "RestoreTimer")->stop();
        }
        return *window;
    }

    TempSettings store;
    ScriptedPrompter prompter;
    std::shared_ptr<ScriptedFileChooser> files = std::make_shared<ScriptedFileChooser>();
    MemorySerialPort port;
    FixedClock clock;
    AppServices services{*store.settings,
                         prompter,
                         port,
                         clock,
                         QLatin1Char(','),
                         store.dir.filePath(QStringLiteral("userdata")),
                         [this](const QByteArray& program) { return fakeReplaceProcess(program); },
                         files};
    UnitSession session{port, *store.settings, prompter, QLatin1Char(',')};
    std::unique_ptr<MainWindow> window;
    // Programs the window tried to start in its place; none ever replaces the test.
    QList<QByteArray> replacedBy;

private:
    int fakeReplaceProcess(const QByteArray& program)
    {
        replacedBy.append(program);
        return ENOENT;
    }
};

}  // namespace kv7m::test
