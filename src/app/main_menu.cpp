#include "app/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace kv7m {

namespace {

QAction* addItem(QMenu* menu, const char* name, const QString& caption, bool enabled)
{
    QAction* action = menu->addAction(caption);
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
    MainMenu items{};

    QMenu* system = addMenu(bar, "mnuSystem", QStringLiteral("Система"));
    items.lineMonitor = addItem(system, "MMRSMonitor", QStringLiteral("Мониторинг линии связи"), true);
    system->addSeparator();
    items.activeMode = addItem(system, "MMBOActive", QStringLiteral("БО активен"), true);
    items.activeMode->setCheckable(true);
    items.activeMode->setChecked(true);
    items.queryMode = addItem(system, "MMQerryReg", QStringLiteral("Режим запроса информации"), true);
    items.queryMode->setCheckable(true);
    system->addSeparator();
    items.addressDetection =
        addItem(system, "MMAutoDefineAdrBO", QStringLiteral("Автоматическое определение адреса БО"), true);
    items.addressDetection->setCheckable(true);
    items.addressDetection->setChecked(true);
    system->addSeparator();
    items.exit = addItem(system, "MMExit", QStringLiteral("Выход"), true);

    QMenu* setup = addMenu(bar, "mnuSetup", QStringLiteral("Настройка"));
    items.portSettings = addItem(setup, "MMTerminal", QStringLiteral("Терминал"), true);
    addItem(setup, "MMAdrBO", QStringLiteral("Адрес БО (для ПЭВМ)"), false);
    addItem(setup, "MMChangeAdrBO", QStringLiteral("Смена адреса БО "), false);
    addItem(setup, "MMBOInfo", QStringLiteral("Информация о блоке ТВМ"), false);
    setup->addSeparator();
    addItem(setup, "MMTarTab", QStringLiteral("Градуировочные таблицы"), false)->setVisible(false);
    items.commonConstants = addItem(setup, "MMConnstBO", QStringLiteral("Константы БО"), true);
    addItem(setup, "MMConstSens", QStringLiteral("Константы датчиков"), false);
    items.relayOutputs = addItem(setup, "MMRelaySettings", QStringLiteral("Натройка выходов РЕЛЕ"), true);
    addItem(setup, "MMDateTime", QStringLiteral("Дата и время"), false);
    setup->addSeparator();
    items.readAll = addItem(setup, "mmReadAllSettings", QStringLiteral("Прочитать все настройки"), true);
    items.writeAll = addItem(setup, "mmWriteAllSettings", QStringLiteral("Записать все настройки"), true);
    items.verifyAll = addItem(setup, "mmSignaturesAllSettings", QStringLiteral("Сигнатура всех настроек ТВМ"), true);

    QMenu* commands = addMenu(bar, "mnuCommands", QStringLiteral("Команды"));
    addItem(commands, "mmCMD50GetStatusBO", QStringLiteral("Запрос состояния БО"), false);
    addItem(commands, "MMStartMes", QStringLiteral("Начать измерения"), false);
    addItem(commands, "MMStopMes", QStringLiteral("Прекратить измерения"), false);
    addItem(commands, "MMSensorSearch", QStringLiteral("Поиск датчиков"), false);
    commands->addSeparator();
    items.exitBootloader = addItem(commands, "MMExitBootLoader", QStringLiteral("Выход из загрузчика"), false);
    items.exitBootloader->setVisible(false);
    items.bootloader = addItem(commands, "MMBootLoader", QStringLiteral("Загрузчик"), false);
    commands->addSeparator();
    addItem(commands, "N721", QStringLiteral("Сброс контроллера"), false);
    return items;
}

}  // namespace kv7m
