#pragma once

#include "link/frame.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace kv7m {

// The unit's calendar clock on the wire: second, minute, hour, day, month, year − 2000, one
// unsigned byte each.

// Reply 78 as shown: "dd.MM.yyyy  hh:mm:ss"; a field above 99 keeps all its digits.
QString unitClockText(const Frame& frame);
// Data of request 77: the clock record of `time`, then two zero bytes.
QByteArray setClockData(const QDateTime& time);
// The PC's clock as the user's locale writes a date and a time with seconds.
QString pcClockText(const QDateTime& time, const QLocale& locale);

namespace clock_text {
inline const QString Synchronised = QStringLiteral("Синхронизация завершена");
inline const QString Unknown = QStringLiteral("________        __:__:__");
}  // namespace clock_text

}  // namespace kv7m
