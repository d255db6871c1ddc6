#pragma once

#include <QByteArrayView>
#include <QList>
#include <QPointF>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace kv7m {

// The plotted quantities of a measurement record, in the order of their archive columns.
enum class Quantity { Moisture, Density, T1, T2 };
inline constexpr int kQuantityCount = 4;

inline constexpr int kSecondsPerDay = 86400;

// One measurement of a day file; a value the unit did not give ("-") is NaN.
struct ArchiveRecord {
    int second = 0;  // of the day, 0..86399
    std::array<double, kQuantityCount> values{};

    double value(Quantity quantity) const { return values[std::size_t(quantity)]; }
};

// The records of one channel's day file, in time order.
struct ArchiveDay {
    std::vector<ArchiveRecord> records;
    // Lines that are no record: wrong cells, a bad time or number, junk, a line cut short.
    int damagedLines = 0;
    // Lines of a channel without signal: dashes instead of a time and values.
    int noSignalLines = 0;

    int recordCount() const { return int(records.size()); }
};

// The bytes of a day file (code page 1251, TAB after every cell, CR LF after every line, the
// heading line first). Both '.' and ',' are taken as the decimal separator.
ArchiveDay parseArchiveDay(QByteArrayView bytes);

// A day file is a few megabytes; anything this large is not one.
inline constexpr qint64 kMaxArchiveDayBytes = 64 * 1024 * 1024;

enum class ArchiveDayStatus { Read, CannotOpen, TooLarge };

struct ArchiveDayFile {
    ArchiveDayStatus status = ArchiveDayStatus::CannotOpen;
    ArchiveDay day;
};

// Reads and parses a day file; a missing or unreadable file is CannotOpen, an empty one is Read
// with no records.
ArchiveDayFile readArchiveDay(const QString& path, qint64 maxBytes = kMaxArchiveDayBytes);

// The record nearest in time to `secondOfDay`, the earlier one on a tie; nothing on an empty day.
std::optional<ArchiveRecord> nearestRecord(const ArchiveDay& day, int secondOfDay);

// The points (x in seconds of the day) of one quantity to draw between `fromSecond` and `toSecond`
// on a plot `columns` pixels wide. Missing values are left out. Where there are more than two
// records a column, each column keeps only its lowest and highest value, in time order, and the
// first and last point of the range stay; otherwise every point is kept. The nearest points just
// outside the range are added so that the line runs on to the plot's edges.
QList<QPointF> decimatedPoints(const ArchiveDay& day, Quantity quantity, double fromSecond, double toSecond,
                               int columns);

// "HH:MM:SS" of a second of the day.
QString timeOfDayText(int secondOfDay);

}  // namespace kv7m
