#pragma once

#include "settings/settings_layout.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace kv7m::test::crash_writer {

// What kv7m-crash-writer stores, shared with the tests that check what a kill leaves behind.

inline constexpr int kUnitAddress = 1;
// The archive day file it appends to: channel index 0 on 5 March 2026.
inline constexpr int kChannelIndex = 0;
inline constexpr int kDay = 5;
inline constexpr int kMonth = 3;
inline constexpr int kYearByte = 26;

// Settings image of a generation: every 32-bit word holds the generation, so a file mixing two
// saves, or cut short, never passes for one of them.
inline QByteArray settingsGeneration(std::uint32_t generation)
{
    QByteArray image(qsizetype(layout::kImageSize), '\0');
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char((generation >> (8 * (i % 4))) & 0xFF);
    return image;
}

inline QStringList archiveHeadings()
{
    return {
        QStringLiteral("Имя канала"), QStringLiteral("Номер"), QStringLiteral("Ш3"),  QStringLiteral("Ш4"),
        QStringLiteral("Ш5"),         QStringLiteral("Ш6"),    QStringLiteral("Ш7"),  QStringLiteral("Ш8"),
        QStringLiteral("Ш9"),         QStringLiteral("Ш10"),   QStringLiteral("Ш11"),
    };
}

// Record `number` as appended. Its last cell is up to 1500 characters long, so that lines often
// cross page boundaries, where a kill can cut a write short.
inline QStringList archiveRecord(int number)
{
    QStringList cells{QStringLiteral("Канал 1"), QString::number(number)};
    for (int i = 2; i < 10; ++i)
        cells.append(QStringLiteral("%1,%2").arg(number % (i * 7)).arg(i));
    cells.append(QString(1 + number * 997 % 1500, QChar(u'ж')));
    return cells;
}

// The same record as the archive reader gives it back: cells are cut at 511 characters.
inline QStringList archiveRecordAsRead(int number)
{
    QStringList cells = archiveRecord(number);
    for (QString& cell : cells)
        cell.truncate(511);
    return cells;
}

}  // namespace kv7m::test::crash_writer
