#pragma once

#include "link/frame.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kv7m {

// What the unit's answers to the service commands say, as the user reads it.

// Reply 50: which measuring channels the unit polls (bit i = channel i + 1).
QString pollingMaskReport(std::uint8_t mask);
// Reply 51: the mask now in force; only "all" and "none" are reported.
std::optional<QString> startStopReport(std::uint8_t mask);
// The baud rate of a sensor's speed code; a code the table lacks shows as itself.
QString sensorSpeedText(std::uint8_t code);
// Reply 79 at 100 %: how many sensors answered, then each one's address, speed and power groups.
// Records the frame does not hold in full are left out.
QString sensorSearchReport(const Frame& frame);

namespace service_text {
inline const QString PollingChannels = QStringLiteral("В ТВМ разрешен опрос измерительного канала ");
inline const QString PollingNone = QStringLiteral("ТВМ не опрашивает измерительные каналы");
inline const QString PollingAll = QStringLiteral("В ТВМ разрешен опрос всех измерительных каналов");
inline const QString Started = QStringLiteral("Команда выполнена. Разрешен опрос всех каналов.");
inline const QString Stopped = QStringLiteral("Команда выполнена. Запрещен опрос всех каналов.");
inline const QString ControllerReset = QStringLiteral("Выполнен программный сброс контроллера");
inline const QString SensorSearchCaption = QStringLiteral("Поиск датчиков");
}  // namespace service_text

}  // namespace kv7m
