#pragma once

class QAction;
class QMenuBar;

namespace kv7m {

// The main window's menu items that do something. Every item carries its established object name;
// items of operations not built yet are there, disabled.
struct MainMenu {
    // "Система"
    QAction* lineMonitor;       // MMRSMonitor
    QAction* trendPlot;         // MMTrendPlot
    QAction* activeMode;        // MMBOActive
    QAction* queryMode;         // MMQerryReg
    QAction* addressDetection;  // MMAutoDefineAdrBO
    QAction* exit;              // MMExit
    // "Настройка"
    QAction* portSettings;      // MMTerminal
    QAction* unitAddress;       // MMAdrBO
    QAction* changeAddress;     // MMChangeAdrBO
    QAction* unitInformation;   // MMBOInfo
    QAction* connectionCheck;   // MMCheckLink
    QAction* graduationTables;  // MMTarTab, hidden
    QAction* commonConstants;   // MMConnstBO
    QAction* channelConstants;  // MMConstSens
    QAction* relayOutputs;      // MMRelaySettings
    QAction* dateTime;          // MMDateTime
    QAction* readAll;           // mmReadAllSettings
    QAction* writeAll;          // mmWriteAllSettings
    QAction* writeCopy;         // mmWriteSettingsCopy
    QAction* verifyAll;         // mmSignaturesAllSettings
    QAction* serviceReport;     // mmServiceReport
    // "Команды"
    QAction* status;           // mmCMD50GetStatusBO
    QAction* startMeasuring;   // MMStartMes
    QAction* stopMeasuring;    // MMStopMes
    QAction* sensorSearch;     // MMSensorSearch
    QAction* exitBootloader;   // MMExitBootLoader
    QAction* bootloader;       // MMBootLoader
    QAction* resetController;  // N721
};

MainMenu buildMainMenu(QMenuBar* bar);

}  // namespace kv7m
