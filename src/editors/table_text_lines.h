#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kv7m {

// A line of a table's text file that holds something, with commas turned into decimal points.
struct TableTextLine {
    int number;  // 1-based, counting every line of the file
    QString text;
};

// The lines of a table's text file that are not blank, read in code page 1251 as the files are
// written: a UTF-8 byte-order mark and line ends (LF or CR LF) dropped. At most `limit` lines.
QList<TableTextLine> tableTextLines(const QByteArray& content, qsizetype limit);

// The line "-" that closes a table's text file.
bool isTableEnd(const TableTextLine& line);

// A decimal number as the text files write it (after commas became points): optional sign,
// digits with an optional point, optional exponent.
inline const QString kTextNumberPattern = QStringLiteral("[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?");

}  // namespace kv7m
