/*
 * Converts the instrumental-error table between the grid's text rows, the count-prefixed block
 * sent to the unit, and tab-separated text files. packErrorTable checks and encodes each row.
 * showErrorTable decodes a block back into text and tolerates counts that are too large or blocks
 * that are too short. errorTableDescription sets up a per-channel, variable-size exchange. The
 * file functions write and parse the text form, with the same 42-row cap.
 */
#include "editors/error_table_block.h"

#include "common/integer_text.h"
#include "editors/block_exchange.h"
#include "editors/table_text_file.h"
#include "editors/table_text_lines.h"
#include "editors/value_conversion.h"
#include "measurements/cp1251.h"
#include "measurements/number_format.h"
#include "protocol/command.h"
#include "settings/settings_layout.h"

#include <QRegularExpression>

#include <cmath>

#include <algorithm>

namespace kv7m {

namespace {
// Errors are stored in hundredths of a picofarad.
constexpr double kErrorFactor = 100.0;
// This is the inverse of kErrorFactor, used when showing stored hundredths as picofarads.
constexpr double kErrorScale = 0.01;
// Errors are shown with three significant digits.
constexpr int kErrorDigits = 3;
}  // namespace

std::optional<QByteArray> packErrorTable(const ErrorTableRows& rows, QChar separator, QString* failure)
{
    // The grid never holds more; the count byte could not say more either.
    const int n = int(std::min<qsizetype>(rows.size(), error_table::kMaxRows));
    // Stores the message with a 1-based row number, if a failure string was given, and returns
    // nothing.
    const auto fail = [failure](int row, const QString& text) -> std::optional<QByteArray> {
        if (failure)
            *failure = error_table_text::RowPrefix.arg(row) + text;
        return std::nullopt;
    };

    QByteArray block;
    // One count byte plus three bytes per row; for example, two rows make 7 bytes.
    block.reserve(1 + 3 * n);
    block.append(char(n));
    for (int r = 0; r < n; ++r) {
        const std::optional<int> temperature = parseInteger(rows[r].temperature);
        if (!temperature)
            return fail(r + 1, error_table_text::TemperatureNotInteger);
        const std::optional<std::int64_t> error = readScaledCell(rows[r].error, kErrorFactor, separator);
        if (!error)
            return fail(r + 1, error_table_text::ErrorNotNumber);
        // For example, an error of 1.5 scaled by 100 gives 150, the word 0x0096, which is appended
        // as 0x00 and then 0x96.
        const std::uint16_t word = lowWord(*error);
        block.append(char(lowByte(*temperature)));
        block.append(char(word >> 8));
        block.append(char(word & 0xFF));
    }
    return block;
}

ErrorTableRows showErrorTable(const QByteArray& block, QChar separator)
{
    ErrorTableRows rows;
    if (block.isEmpty())
        return rows;
    int n = std::uint8_t(block[0]);
    // A count above 42 yields an empty table instead of an error.
    if (n > error_table::kMaxRows)
        n = 0;
    // Only complete 3-byte rows are shown. For example, a count of 5 in a 10-byte block gives (10
    // - 1) / 3 = 3 rows.
    n = std::min(n, int((block.size() - 1) / 3));
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        const qsizetype at = 1 + 3 * qsizetype(r);
        const int word = (std::uint8_t(block[at + 1]) << 8) | std::uint8_t(block[at + 2]);
        // The temperature byte is read as signed, so 0xFB shows as -5. The error word is unsigned
        // and scaled by 0.01, so 150 shows as 1.5.
        rows.append({QString::number(std::int8_t(block[at])), showScaled(word, kErrorScale, kErrorDigits, separator)});
    }
    return rows;
}

BlockDescription errorTableDescription()
{
    BlockDescription block;
    block.writeCode = command::WriteErrorTable;
    block.readCode = command::ReadErrorTable;
    block.signatureCode = command::ErrorTableSignature;
    block.fileOffset = layout::errorTableOffset(0);
    block.slotSize = layout::kSlotSize;
    block.blockSize = error_table::kMaxBlockSize;
    block.variableSize = true;
    block.perChannel = true;
    block.channelStride = layout::kSlotSize;
    // The channel index and the count byte; the rows may be fewer than the count says.
    block.readReplyMinimum = 2;
    block.readReplyExactSize = 0;
    block.writeWithoutFile = true;
    block.writeQuestion = error_table_text::WriteQuestion;
    block.writtenText = error_table_text::Written;
    block.readText = error_table_text::Read;
    block.saveQuestion = table_file_text::SaveQuestion;
    return block;
}

QByteArray errorTableFileText(const ErrorTableRows& rows)
{
    QByteArray text;
    for (const ErrorTableRow& row : rows)
        text += toCp1251(row.temperature + QLatin1Char('\t') + row.error + QStringLiteral("\r\n"));
    return text;
}

QString errorTableFileName(int unitAddress, int channelIndex)
{
    // The channel number in the name is 1-based, so index 0 gives "channel_1".
    return QStringLiteral("instrumental_error_table_tvm_%1_channel_%2.txt").arg(unitAddress).arg(channelIndex + 1);
}

ErrorTableImport parseErrorTableFile(const QByteArray& content, QChar separator)
{
    // A line must hold optional blanks, a signed integer, blanks, a number matching
    // kTextNumberPattern, and optional trailing blanks.
    static const QRegularExpression dataLine(QStringLiteral("^[ \\t]*([+-]?[0-9]+)[ \\t]+(") + kTextNumberPattern +
                                             QStringLiteral(")[ \\t]*$"));

    ErrorTableImport import;
    // Lines are limited to the first 42 that tableTextLines returns, each carrying its file line
    // number for reporting.
    for (const TableTextLine& line : tableTextLines(content, error_table::kMaxRows)) {
        const QRegularExpressionMatch match = dataLine.match(line.text);
        bool isInteger = false;
        const int temperature = match.hasMatch() ? match.captured(1).toInt(&isInteger) : 0;
        const double error = match.hasMatch() ? match.captured(2).toDouble() : 0.0;
        // A line that does not match, a temperature that does not fit in an int, or an infinite
        // error rejects the whole file: the rows come back empty and only badLine is set.
        if (!isInteger || !std::isfinite(error))
            return {{}, line.number};
        // Shown as the integer read, as the grid shows any temperature ("+07" is 7).
        import.rows.append({QString::number(temperature), formatGeneral(error, kErrorDigits, separator)});
    }
    return import;
}

}  // namespace kv7m
