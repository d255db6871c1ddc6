#pragma once

#include <QChar>
#include <QString>

#include <optional>

namespace kv7m {

// One press of "Рассчитать" in a calibration assistant, from the texts it reads to the texts it
// puts into the channel constants, with every check and message on the way; no widgets.

enum class Assistant { Minimum, Maximum };

// What an assistant reads: the channel's last measurement and the constants' texts as the
// channel-constants window shows them, and the laboratory moisture as typed.
struct CalibrationSource {
    double cs1 = 0;
    double t2 = 0;
    QString cs100;
    QString cm;
    QString k;
    QString tsd2;
    // Read by the maximum assistant only.
    QString cs0;
    QString csMin;
    QString wMin;
    QString moisture;
};

// The new constants' texts (those an assistant does not compute stay empty) and the message that
// announces them before they are written.
struct CalibrationResult {
    QString cm;
    QString cs0;
    QString k;
    QString csMin;
    QString wMin;
    QString message;
};

struct CalibrationFailure {
    QString caption;
    QString text;
};

std::optional<CalibrationResult> calibrate(Assistant assistant, const CalibrationSource& source, bool correctMinimum,
                                           QChar separator, CalibrationFailure* failure);

namespace calibration_text {
inline const QString NoMeasurement = QStringLiteral("Нет данных измерений для настройки.");
inline const QString NoMoisture = QStringLiteral("Задайте значение влажности");
inline const QString MoistureAbove100 = QStringLiteral("Значение влажности не должно превышать 100%");
inline const QString MoistureNotANumber = QStringLiteral("Значение влажности \"%1\" не является числом");
inline const QString MoistureBelowZero = QStringLiteral("Значение влажности не может быть отрицательным");
inline const QString NotComputable = QStringLiteral(
    "При заданных константах расчёт невозможен: модель влажности не вычисляется. Запись не производится.");
inline const QString NoConvergence = QStringLiteral("Расчёт не сошёлся за %1 шагов. Запись не производится.");
// A result its field cannot hold: the field, the value, the largest value.
inline const QString OutOfRange =
    QStringLiteral("Рассчитанное значение %1 = %2 выходит за пределы от 0 до %3. Запись не производится.");
inline const QString Computed = QStringLiteral("Рассчитаны новые значения\nCM = ");
inline const QString ComputedCs0 = QStringLiteral("\nCS0 = ");
inline const QString ComputedK = QStringLiteral("\nK = ");
inline const QString WillWrite = QStringLiteral("\nСейчас будет произведена запись новых настроек в ТВМ");
}  // namespace calibration_text

}  // namespace kv7m
