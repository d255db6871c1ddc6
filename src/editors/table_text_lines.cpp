/*
 * Splits a table's text file into numbered lines that are not blank, decoded from code page 1251
 * with commas turned into points, and recognises the "-" line that closes a table.
 */
#include "editors/table_text_lines.h"

#include "measurements/cp1251.h"

namespace kv7m {

QList<TableTextLine> tableTextLines(const QByteArray& content, qsizetype limit)
{
    // Editors that save UTF-8 may put a byte-order mark first.
    const QByteArray bom("\xEF\xBB\xBF");
    const QList<QByteArray> lines = (content.startsWith(bom) ? content.mid(bom.size()) : content).split('\n');
    QList<TableTextLine> out;
    // Collection stops once `limit` lines are kept, so a limit of zero or below gives an empty
    // list.
    for (qsizetype i = 0; i < lines.size() && out.size() < limit; ++i) {
        QString line = fromCp1251(lines[i]);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        line.replace(QLatin1Char(','), QLatin1Char('.'));
        out.append({int(i + 1), line});
    }
    return out;
}

bool isTableEnd(const TableTextLine& line)
{
    return line.text.trimmed() == QLatin1String("-");
}

}  // namespace kv7m
