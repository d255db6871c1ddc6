#pragma once

#include "app/app_services.h"
#include "app/main_window.h"
#include "session/unit_session.h"
#include "sim/simulated_serial_port.h"
#include "sim/simulated_unit.h"
#include "support/find.h"
#include "support/fixed_clock.h"
#include "support/scripted_file_chooser.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QAction>
#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace kv7m::test {

// The main window on a simulated unit in the same process, with its settings and files in a
// temporary folder, the port open and the prompts scripted.
class SimulatedUnitWindow : public ::testing::Test {
protected:
    explicit SimulatedUnitWindow(sim::UnitOptions options = {}, sim::LineFaults faults = {})
        : unit(options, faults),
          port(unit),
          services{*store.settings,
                   prompter,
                   port,
                   clock,
                   QLatin1Char(','),
                   store.dir.filePath(QStringLiteral("u")),
                   [this](const QByteArray& program) {
                       replacedBy.append(program);
                       return ENOENT;
                   },
                   files},
          session(port, *store.settings, prompter, QLatin1Char(','))
    {
        store.settings->writeString(QStringLiteral("CurrCOMM"), QStringLiteral("SIM"));
        store.settings->writeString(QStringLiteral("AdrBO"), QString::number(options.address));
        store.settings->writeString(QStringLiteral("SettingsPath"), settingsPath());
        store.settings->writeString(QStringLiteral("DataPath"), dataPath());
        window = std::make_unique<MainWindow>(services, session);
        child<QTimer>(window.get(), "CheckRSConnectOnStartProg")->stop();
        child<QTimer>(window.get(), "RestoreTimer")->stop();
        window->checkPortOnStart();
    }

    QString settingsPath() const { return store.dir.filePath(QStringLiteral("Настройки")); }
    QString dataPath() const { return store.dir.filePath(QStringLiteral("Архив")); }

    // A menu item of the main window.
    QAction* menuItem(const char* name) { return child<QAction>(window.get(), name); }

    TempSettings store;
    ScriptedPrompter prompter;
    std::shared_ptr<ScriptedFileChooser> files = std::make_shared<ScriptedFileChooser>();
    FixedClock clock;
    sim::SimulatedUnit unit;
    sim::SimulatedSerialPort port;
    AppServices services;
    UnitSession session;
    std::unique_ptr<MainWindow> window;
    // Programs the window tried to start in its place; none ever replaces the test.
    QList<QByteArray> replacedBy;
};

}  // namespace kv7m::test
