/*
 * Builds the three top menus on the given menu bar and returns their actions in a MainMenu; all
 * connections are made by the caller. Each menu and action gets a fixed object name, so it can be
 * found with findChild. Checkable items get their start state here: active mode and address
 * detection start checked, and query mode unchecked. Two items start hidden: the graduation
 * tables, and the bootloader exit, which takes the bootloader item's place when bootloader mode is
 * reported.
 */
#include "app/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace kv7m {

namespace {

// Every call in this file passes true for enabled, so all items start enabled.
QAction* addItem(QMenu* menu, const char* name, const QString& caption, bool enabled)
{
    QAction* action = menu->addAction(caption);
    // Object names are plain ASCII, so Latin-1 conversion is enough.
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    return action;
}

QMenu* addMenu(QMenuBar* bar, const char* name, const QString& caption)
{
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

}  // namespace

MainMenu buildMainMenu(QMenuBar* bar)
{
    // Value-initialised, so any field left unset stays a null pointer.
    MainMenu items{};

    QMenu* system = addMenu(bar, "mnuSystem", QStringLiteral("Система"));
    items.lineMonitor = addItem(system, "MMRSMonitor", QStringLiteral("Мониторинг линии связи"), true);
    items.trendPlot = addItem(system, "MMTrendPlot", QStringLiteral("График за день"), true);
    system->addSeparator();
    // Active mode and query mode are both checkable but are not in an action group; the main
    // window keeps them opposite itself.
    items.activeMode = addItem(system, "MMBOActive", QStringLiteral("БО активен"), true);
    items.activeMode->setCheckable(true);
    items.activeMode->setChecked(true);
    items.queryMode = addItem(system, "MMQerryReg", QStringLiteral("Режим запроса информации"), true);
    items.queryMode->setCheckable(true);
    system->addSeparator();
    // Checked at start; no connection exists yet, so this initial setChecked reaches no toggled
    // handler.
    items.addressDetection =
        addItem(system, "MMAutoDefineAdrBO", QStringLiteral("Автоматическое определение адреса БО"), true);
    items.addressDetection->setCheckable(true);
    items.addressDetection->setChecked(true);
    system->addSeparator();
    items.exit = addItem(system, "MMExit", QStringLiteral("Выход"), true);

    QMenu* setup = addMenu(bar, "mnuSetup", QStringLiteral("Настройка"));
    items.portSettings = addItem(setup, "MMTerminal", QStringLiteral("Терминал"), true);
    items.unitAddress = addItem(setup, "MMAdrBO", QStringLiteral("Адрес БО (для ПЭВМ)"), true);
    items.changeAddress = addItem(setup, "MMChangeAdrBO", QStringLiteral("Смена адреса БО "), true);
    items.unitInformation = addItem(setup, "MMBOInfo", QStringLiteral("Информация о блоке ТВМ"), true);
    items.connectionCheck = addItem(setup, "MMCheckLink", QStringLiteral("Проверка связи"), true);
    setup->addSeparator();
    // The graduation-table window is complete, but the menu has never offered it.
    items.graduationTables = addItem(setup, "MMTarTab", QStringLiteral("Градуировочные таблицы"), true);
    // Created with its object name but hidden, so the user cannot reach it from the menu.
    items.graduationTables->setVisible(false);
    items.commonConstants = addItem(setup, "MMConnstBO", QStringLiteral("Константы БО"), true);
    items.channelConstants = addItem(setup, "MMConstSens", QStringLiteral("Константы датчиков"), true);
    items.relayOutputs = addItem(setup, "MMRelaySettings", QStringLiteral("Натройка выходов РЕЛЕ"), true);
    items.dateTime = addItem(setup, "MMDateTime", QStringLiteral("Дата и время"), true);
    setup->addSeparator();
    items.readAll = addItem(setup, "mmReadAllSettings", QStringLiteral("Прочитать все настройки"), true);
    items.writeAll = addItem(setup, "mmWriteAllSettings", QStringLiteral("Записать все настройки"), true);
    items.writeCopy = addItem(setup, "mmWriteSettingsCopy", QStringLiteral("Записать настройки из копии..."), true);
    items.verifyAll = addItem(setup, "mmSignaturesAllSettings", QStringLiteral("Сигнатура всех настроек ТВМ"), true);
    items.serviceReport = addItem(setup, "mmServiceReport", QStringLiteral("Сервисный отчёт..."), true);

    QMenu* commands = addMenu(bar, "mnuCommands", QStringLiteral("Команды"));
    items.status = addItem(commands, "mmCMD50GetStatusBO", QStringLiteral("Запрос состояния БО"), true);
    items.startMeasuring = addItem(commands, "MMStartMes", QStringLiteral("Начать измерения"), true);
    items.stopMeasuring = addItem(commands, "MMStopMes", QStringLiteral("Прекратить измерения"), true);
    items.sensorSearch = addItem(commands, "MMSensorSearch", QStringLiteral("Поиск датчиков"), true);
    commands->addSeparator();
    items.exitBootloader = addItem(commands, "MMExitBootLoader", QStringLiteral("Выход из загрузчика"), true);
    // Hidden at start; this item and the bootloader item are shown one at a time, depending on
    // bootloader mode.
    items.exitBootloader->setVisible(false);
    items.bootloader = addItem(commands, "MMBootLoader", QStringLiteral("Загрузчик"), true);
    commands->addSeparator();
    items.resetController = addItem(commands, "N721", QStringLiteral("Сброс контроллера"), true);
    return items;
}

}  // namespace kv7m
