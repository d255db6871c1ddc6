/*
 * Pairs the unit protocol's command codes with the Russian names the traffic log shows, as one
 * list built from the enum in command.h. The entries follow the enum's order, which ascends by
 * code, and the last three are error replies rather than requests.
 */
#include "protocol/command_names.h"

#include "protocol/command.h"

namespace kv7m {

// Builds a new list on each call from a brace initialiser of CommandName pairs, so callers may
// keep or change their copy freely.
QList<CommandName> commandCatalogue()
{
    using namespace command;
    // The error entries carry their request's code plus 128, as command.h describes:
    // ChannelConstantsError is 53 + 128 = 181, ErrorTableWriteError is 62 + 128 = 190, and
    // Cd2Error is 98 + 128 = 226. Other error replies have no entry of their own here.
    return {
        {Status, QStringLiteral("Состояние БО")},
        {StartStop, QStringLiteral("Пуск/останов измерений")},
        {Measurement, QStringLiteral("Данные измерений")},
        {WriteChannelConstants, QStringLiteral("Запись констант канала")},
        {ReadChannelConstants, QStringLiteral("Чтение констант канала")},
        {ChannelConstantsSignature, QStringLiteral("Сигнатура констант канала")},
        {WriteTableFrame, QStringLiteral("Запись кадра таблицы")},
        {ReadTablePart, QStringLiteral("Чтение части таблицы")},
        {TableSignature, QStringLiteral("Сигнатура таблицы")},
        {WriteErrorTable, QStringLiteral("Запись таблицы погрешностей")},
        {ReadErrorTable, QStringLiteral("Чтение таблицы погрешностей")},
        {ErrorTableSignature, QStringLiteral("Сигнатура таблицы погрешностей")},
        {WriteCommonConstants, QStringLiteral("Запись констант БО")},
        {ReadCommonConstants, QStringLiteral("Чтение констант БО")},
        {CommonConstantsSignature, QStringLiteral("Сигнатура констант БО")},
        {WriteRelays, QStringLiteral("Запись выходов реле")},
        {ReadRelays, QStringLiteral("Чтение выходов реле")},
        {RelaySignature, QStringLiteral("Сигнатура выходов реле")},
        {EnterBootloader, QStringLiteral("Переход в загрузчик")},
        {ResetController, QStringLiteral("Сброс контроллера")},
        {CommandDone, QStringLiteral("Команда выполнена")},
        {SetClock, QStringLiteral("Установка часов")},
        {ReadClock, QStringLiteral("Чтение часов")},
        {SensorSearch, QStringLiteral("Поиск датчиков")},
        {UnitInformation, QStringLiteral("Информация о блоке")},
        {ChangeAddress, QStringLiteral("Смена адреса")},
        {WriteImageChunk, QStringLiteral("Запись части всех настроек")},
        {ReadImageChunk, QStringLiteral("Чтение части всех настроек")},
        {ImageSignature, QStringLiteral("Сигнатура всех настроек")},
        {NewCd2, QStringLiteral("Новый параметр CD2")},
        {ChannelConstantsError, QStringLiteral("Ошибка записи констант канала")},
        {ErrorTableWriteError, QStringLiteral("Ошибка записи таблицы погрешностей")},
        {Cd2Error, QStringLiteral("Ошибка вычисления CD2")},
    };
}

}  // namespace kv7m
