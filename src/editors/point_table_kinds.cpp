/*
 * Builds the two PointTableKind descriptions that the shared point-table editor is given, one for
 * extended graduation tables and one for graduation tables. Each one fills the kind's conversion
 * hooks with the block and text-file functions of its own table format. It also sets the table
 * numbers, settings offset, headings and texts. Only the graduation kind sets storeBeforeWrite;
 * the extended kind keeps the default false, so its writes go to the unit without storing the
 * table in the file first.
 */
#include "editors/point_table_kinds.h"

#include "editors/extended_table_block.h"
#include "editors/graduation_table_block.h"
#include "editors/table_text_file.h"
#include "settings/settings_layout.h"

namespace kv7m {

PointTableKind extendedTableKind()
{
    PointTableKind kind;
    kind.firstTableNumber = extended_table::kFirstTableNumber;
    // The offset is looked up by wire table number rather than by channel index, so channel 0 maps
    // to kFirstTableNumber, channel 1 to the number after it, and so on.
    kind.settingsOffset = [](int channelIndex) {
        return layout::extendedTableOffset(extended_table::kFirstTableNumber + channelIndex);
    };
    kind.pack = [](const PointTable& table, QChar separator, QString* failure) {
        return packExtendedTable(table.points, separator, failure);
    };
    // The largeVolume argument is ignored, and an extended table always comes back with
    // largeVolume false.
    kind.show = [](const QByteArray& block, QChar separator, bool) {
        return PointTable{showExtendedTable(block, separator), false};
    };
    // An extended block always counts as naming its unit.
    kind.namesUnit = [](const QByteArray&) { return true; };
    // Writing an extended table's text cannot fail, so the separator and failure pointer go unused
    // and a text is always returned.
    kind.fileText = [](const PointTable& table, QChar, QString*) {
        return std::optional<QByteArray>(extendedTableFileText(table.points));
    };
    kind.parseFile = parseExtendedTableFile;
    kind.fileName = extendedTableFileName;
    kind.firstHeading = extended_table_text::MoistureColumn;
    kind.secondHeading = [](bool, bool) { return extended_table_text::CorrectedColumn; };
    kind.readText = extended_table_text::Read;
    kind.openFilter = table_file_text::OpenFilter;
    kind.badLineText = point_table_text::ExtendedBadLine;
    return kind;
}

PointTableKind graduationTableKind()
{
    PointTableKind kind;
    kind.firstTableNumber = graduation_table::kFirstTableNumber;
    kind.settingsOffset = [](int channelIndex) {
        return layout::graduationTableOffset(graduation_table::kFirstTableNumber + channelIndex);
    };
    // Graduation blocks are packed without the separator.
    kind.pack = [](const PointTable& table, QChar, QString* failure) { return packGraduationTable(table, failure); };
    kind.show = [](const QByteArray& block, QChar, bool largeVolume) {
        return showGraduationTable(block, largeVolume);
    };
    kind.namesUnit = graduationTableNamesUnit;
    kind.fileText = graduationTableFileText;
    // Graduation files are parsed without the separator too.
    kind.parseFile = [](const QByteArray& content, QChar) { return parseGraduationTableFile(content); };
    kind.fileName = graduationTableFileName;
    kind.firstHeading = graduation_table_text::LevelColumn;
    // There are three headings: litres for a small tank, and tens of litres with one text for a
    // unit the user ticked and another for a unit a loaded table brought.
    kind.secondHeading = [](bool largeVolume, bool chosenByUser) {
        if (!largeVolume)
            return graduation_table_text::LitresColumn;
        return chosenByUser ? graduation_table_text::TensOfLitresChosenColumn
                            : graduation_table_text::TensOfLitresLoadedColumn;
    };
    // The file keeps the table the unit was last given.
    kind.storeBeforeWrite = true;
    kind.storeFailedText = graduation_table_text::NotStored;
    kind.readText = graduation_table_text::Read;
    kind.openFilter = table_file_text::SaveFilter;
    kind.badLineText = point_table_text::GraduationBadLine;
    return kind;
}

}  // namespace kv7m
