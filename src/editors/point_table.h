#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace kv7m {

// A table of 352 points of two values each (moisture and corrected moisture, or level and
// volume), as its grid shows them: 1408 bytes in the unit and in the settings file.
namespace point_table {
inline constexpr int kRows = 352;
inline constexpr int kBlockSize = 4 * kRows;
}  // namespace point_table

struct TablePoint {
    QString first;
    QString second;
    bool operator==(const TablePoint&) const = default;
};
using TablePoints = QList<TablePoint>;

// The grid's contents. `largeVolume` only means something for a graduation table: its volumes are
// in tens of litres rather than litres.
struct PointTable {
    TablePoints points;
    bool largeVolume = false;
    bool operator==(const PointTable&) const = default;
};

// A table's text file read back. `badLine` (1-based) names a line that does not hold what it
// should; the table has no point then, nor when the file has no data line.
struct PointTableImport {
    PointTable table;
    int badLine = 0;
};

namespace point_table {
// The unsigned 16-bit word at `offset`, high byte first; bytes beyond the block read as 0.
int wordAt(const QByteArray& block, qsizetype offset);
void appendWord(QByteArray& block, std::uint16_t word);
// Rows after the last point repeat it up to kRows: that is how a table ends.
void fillWithLast(TablePoints& points);
}  // namespace point_table

}  // namespace kv7m
