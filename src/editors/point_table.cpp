/*
 * Reads and writes the high-byte-first 16-bit words of a table block, and pads a list of points
 * read from a file to the full 352 rows.
 */
#include "editors/point_table.h"

namespace kv7m::point_table {

int wordAt(const QByteArray& block, qsizetype offset)
{
    const auto byteAt = [&block](qsizetype at) {
        return at < block.size() ? std::uint8_t(block[at]) : std::uint8_t(0);
    };
    // For example, the bytes 0x01 0x2C give 300.
    return (byteAt(offset) << 8) | byteAt(offset + 1);
}

void appendWord(QByteArray& block, std::uint16_t word)
{
    block.append(char(word >> 8));
    block.append(char(word & 0xFF));
}

void fillWithLast(TablePoints& points)
{
    if (points.isEmpty())
        return;
    const TablePoint last = points.back();
    while (points.size() < kRows)
        points.append(last);
}

}  // namespace kv7m::point_table
