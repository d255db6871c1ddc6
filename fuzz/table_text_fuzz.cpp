// A text file of any content, as the program reads it: the importers of the instrumental-error,
// extended graduation and graduation tables (alone and through their windows, then saved and read
// back), and the measurement archive's day file as the channel page loads it.

#include "window_harness.h"

#include "editors/channel_constants_dialog.h"
#include "editors/error_table_block.h"
#include "editors/error_table_model.h"
#include "editors/extended_table_block.h"
#include "editors/graduation_table_block.h"
#include "editors/graduation_table_dialog.h"
#include "editors/point_table_editor.h"
#include "editors/point_table_model.h"
#include "editors/table_text_lines.h"
#include "link/frame.h"
#include "measurements/cell_grid.h"
#include "measurements/measurement_archive.h"
#include "measurements/measurement_pages.h"
#include "protocol/command.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

using namespace kv7m;
using namespace kv7m::fuzz;

WindowHarness* harness = nullptr;

const QChar kSeparator = QLatin1Char(',');
constexpr int kCellsPerLine = 11;
constexpr int kMaxCellLength = 511;

void checkLines(const QByteArray& content, qsizetype limit)
{
    const QList<TableTextLine> lines = tableTextLines(content, limit);
    KV7M_FUZZ_CHECK(lines.size() <= limit);
    int last = 0;
    for (const TableTextLine& line : lines) {
        KV7M_FUZZ_CHECK(line.number > last);
        last = line.number;
        KV7M_FUZZ_CHECK(!line.text.trimmed().isEmpty() && !line.text.contains(QLatin1Char(',')));
    }
}

// A table is read whole or not at all: a bad line leaves nothing, and a read table has every row.
void checkImport(const PointTableImport& import)
{
    KV7M_FUZZ_CHECK(import.badLine >= 0);
    KV7M_FUZZ_CHECK(import.badLine == 0 || import.table.points.isEmpty());
    KV7M_FUZZ_CHECK(import.table.points.isEmpty() || import.table.points.size() == point_table::kRows);
}

void parseAlone(const QByteArray& content)
{
    checkLines(content, 1);
    checkLines(content, point_table::kRows + 2);
    for (const QChar separator : {QLatin1Char(','), QLatin1Char('.')}) {
        const ErrorTableImport errors = parseErrorTableFile(content, separator);
        KV7M_FUZZ_CHECK(errors.badLine >= 0 && errors.rows.size() <= error_table::kMaxRows);
        KV7M_FUZZ_CHECK(errors.badLine == 0 || errors.rows.isEmpty());
        packErrorTable(errors.rows, separator);

        const PointTableImport extended = parseExtendedTableFile(content, separator);
        checkImport(extended);
        if (!extended.table.points.isEmpty())
            packExtendedTable(extended.table.points, separator);
    }
    const PointTableImport levels = parseGraduationTableFile(content);
    checkImport(levels);
    if (!levels.table.points.isEmpty())
        packGraduationTable(levels.table);
}

// The file chosen in a window's open dialog, then what the window saves of it read back: a table
// the program shows is one its own file holds again.
void loadThroughWindows(const QByteArray& content)
{
    WindowHarness& h = *harness;
    auto* constants = h.find<ChannelConstantsDialog>();
    auto* graduation = h.find<GraduationTableDialog>();
    KV7M_FUZZ_CHECK(constants && graduation);
    const QString opened = h.scratchPath(QStringLiteral("table.txt"));
    const QString saved = h.scratchPath(QStringLiteral("saved.txt"));
    KV7M_FUZZ_CHECK(WindowHarness::writeFile(opened, content));

    const auto open = [&](const std::function<void()>& load) {
        h.files->names = {opened};
        load();
    };
    const auto save = [&](const std::function<void()>& store) {
        QFile::remove(saved);
        h.files->names = {saved};
        store();
        return WindowHarness::readFile(saved);
    };

    const ErrorTableImport errors = parseErrorTableFile(content, kSeparator);
    open([&] { h.click("SensorConstForm", "btnInstrumentalErrorTableLoadFromTXT"); });
    if (errors.badLine == 0 && !errors.rows.isEmpty()) {
        KV7M_FUZZ_CHECK(constants->errorTable().rows() == errors.rows);
        const QByteArray text = save([&] { h.click("SensorConstForm", "btnInstrumentalErrorTableSaveToTXT"); });
        const ErrorTableImport again = parseErrorTableFile(text, kSeparator);
        KV7M_FUZZ_CHECK(again.badLine == 0 && again.rows == errors.rows);
    }

    PointTableEditor& extended = constants->extendedTable();
    const PointTableImport moisture = parseExtendedTableFile(content, kSeparator);
    open([&] { extended.loadText(); });
    if (!moisture.table.points.isEmpty()) {
        KV7M_FUZZ_CHECK(extended.model().table().points == moisture.table.points);
        const PointTableImport again = parseExtendedTableFile(save([&] { extended.saveText(); }), kSeparator);
        KV7M_FUZZ_CHECK(again.badLine == 0 && !again.table.points.isEmpty());
    }

    PointTableEditor& levels = graduation->editor();
    const PointTableImport volumes = parseGraduationTableFile(content);
    open([&] { levels.loadText(); });
    if (!volumes.table.points.isEmpty()) {
        KV7M_FUZZ_CHECK(levels.model().table() == volumes.table);
        const PointTableImport again = parseGraduationTableFile(save([&] { levels.saveText(); }));
        KV7M_FUZZ_CHECK(again.badLine == 0 && !again.table.points.isEmpty());
    }
}

QByteArray measurementRecord(int channel)
{
    QByteArray record(60, char(0));
    record[0] = char(channel + 1);
    record[2] = char(channel);
    record[13] = 100;
    return record;
}

// Today's day file of channel 1 as the channel page shows it, then a record appended to it.
void loadArchive(const QByteArray& content)
{
    WindowHarness& h = *harness;
    const QDate today = h.clock.now().date();
    const int yearByte = today.year() - 2000;
    KV7M_FUZZ_CHECK(QDir().mkpath(archiveFolderPath(h.dataPath(), yearByte, today.month(), today.day())));
    const QString path = archiveFilePath(h.dataPath(), 1, yearByte, today.month(), today.day());
    KV7M_FUZZ_CHECK(WindowHarness::writeFile(path, content));

    const std::optional<QList<QStringList>> rows = MeasurementArchive::readArchiveFile(path);
    KV7M_FUZZ_CHECK(rows);
    for (const QStringList& row : *rows) {
        KV7M_FUZZ_CHECK(row.size() <= kCellsPerLine);
        for (const QString& cell : row)
            KV7M_FUZZ_CHECK(cell.size() <= kMaxCellLength);
    }

    auto* pages = h.find<MeasurementPages>();
    emit pages->channelSelected(0);
    const CellGrid& grid = pages->channelGrid();
    if (!rows->isEmpty()) {
        KV7M_FUZZ_CHECK(grid.rowCount() == 1 + rows->size());
        for (int r = 0; r < rows->size(); ++r) {
            for (int column = 0; column < grid.columnCount(); ++column)
                KV7M_FUZZ_CHECK(grid.text(1 + r, column) == rows->at(r).value(column));
        }
    }
    h.session.receiveFrame(Frame{1, command::Measurement, measurementRecord(0)});
    // Every line kept stays as it was and the record is the last line; a line cut short (bytes
    // after the last line end, below the heading) is closed and kept before it.
    const std::optional<QList<QStringList>> after = MeasurementArchive::readArchiveFile(path);
    KV7M_FUZZ_CHECK(after);
    const qsizetype lastEnd = content.lastIndexOf("\r\n");
    const bool cutLineKept = lastEnd >= 0 && lastEnd + 2 < content.size();
    KV7M_FUZZ_CHECK(after->size() == rows->size() + 1 + (cutLineKept ? 1 : 0));
    KV7M_FUZZ_CHECK(after->mid(0, rows->size()) == *rows);
    KV7M_FUZZ_CHECK(after->last().size() == kCellsPerLine);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    harness = new WindowHarness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    harness->beginInput();
    parseAlone(content);
    loadThroughWindows(content);
    loadArchive(content);
    harness->finishInput();
    return 0;
}
