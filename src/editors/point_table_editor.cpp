/*
 * Drives one kind of point table for one window: the grid model, the unit's slot in the settings
 * file, transfers to and from the unit through TableExchange, and text files. PointTableKind
 * supplies everything that is specific to a table (packing, showing, headings, offsets, texts), so
 * the same flow serves every kind. The exchange's signals carry the client that started the
 * transfer, and each handler acts only on its own. The channel comes from the callback at each
 * call, so a reply can arrive for a channel that is no longer shown.
 */
#include "editors/point_table_editor.h"

#include "common/prompter.h"
#include "editors/point_table_model.h"
#include "editors/table_exchange.h"
#include "editors/table_text_file.h"
#include "session/unit_session.h"
#include "settings/settings_file.h"
#include "settings/signature.h"

namespace kv7m {

PointTableEditor::PointTableEditor(UnitSession& session, TableExchange& exchange, FileChooser& files,
                                   PointTableKind kind, std::function<int()> channelIndex, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_exchange(exchange),
      m_files(files),
      m_kind(std::move(kind)),
      m_channelIndex(std::move(channelIndex)),
      m_model(new PointTableModel(this))
{
    // The headings start with the litres wording until a table names its unit.
    m_model->setHeadings(m_kind.firstHeading, m_kind.secondHeading(false, false));

    connect(&exchange, &TableExchange::started, this, [this](QObject* client, TableExchange::Transfer transfer) {
        // Several editors share one exchange; only transfers this editor started reach its
        // display.
        if (client == this)
            emit transferShown(transfer == TableExchange::Transfer::Write ? point_table_text::Writing
                                                                          : point_table_text::Reading);
    });
    connect(&exchange, &TableExchange::progressed, this, [this](QObject* client, int steps) {
        if (client == this)
            emit transferProgressed(steps);
    });
    connect(&exchange, &TableExchange::readCompleted, this,
            [this](QObject* client, std::uint8_t address, std::uint8_t tableNumber, const QByteArray& block) {
                if (client == this)
                    readCompleted(address, tableNumber, block);
            });
    connect(&exchange, &TableExchange::ended, this, [this](QObject* client, bool) {
        if (client == this)
            emit transferHidden();
    });
}

void PointTableEditor::showTable(const PointTable& table, bool withUnit)
{
    m_model->setTable(table);
    if (!withUnit)
        return;
    m_model->setHeadings(m_kind.firstHeading, m_kind.secondHeading(table.largeVolume, false));
    emit largeVolumeShown(table.largeVolume);
}

bool PointTableEditor::readSlot(int unitAddress, int channelIndex, QByteArray& block)
{
    // The block is sized to the full 1408 zero bytes first, and readBlock then fills it in place.
    block = QByteArray(point_table::kBlockSize, char(0));
    return m_session.settingsFile().readBlock(unitAddress, m_kind.settingsOffset(channelIndex),
                                              reinterpret_cast<std::uint8_t*>(block.data()), std::size_t(block.size()));
}

bool PointTableEditor::writeSlot(int unitAddress, int channelIndex, const QByteArray& block)
{
    return m_session.settingsFile().writeBlock(unitAddress, m_kind.settingsOffset(channelIndex),
                                               reinterpret_cast<const std::uint8_t*>(block.constData()),
                                               std::size_t(block.size()));
}

bool PointTableEditor::loadFromFile(int unitAddress, int channelIndex)
{
    QByteArray block;
    if (!readSlot(unitAddress, channelIndex, block))
        return false;
    // A table whose scale code names no unit leaves the unit shown as it was.
    showTable(m_kind.show(block, m_session.decimalSeparator(), m_model->table().largeVolume), m_kind.namesUnit(block));
    return true;
}

std::optional<QByteArray> PointTableEditor::packShown()
{
    QString failure;
    // The failure text is filled only when packing fails, and it is shown under the cell error
    // caption.
    std::optional<QByteArray> block = m_kind.pack(m_model->table(), m_session.decimalSeparator(), &failure);
    if (!block)
        m_session.prompter().inform(kCellErrorCaption, failure, PromptIcon::Error);
    return block;
}

bool PointTableEditor::storeInFile(int unitAddress, int channelIndex)
{
    const std::optional<QByteArray> block = packShown();
    // Nothing is written when a cell does not pack.
    return block && writeSlot(unitAddress, channelIndex, *block);
}

bool PointTableEditor::loadForCurrentUnit()
{
    const std::optional<int> address = m_session.unitAddress();
    if (!address)
        return false;
    // The result of loadFromFile is ignored: a slot that cannot be read leaves the grid as it was,
    // and this still returns true, so the window opens.
    loadFromFile(*address, m_channelIndex());
    return true;
}

void PointTableEditor::write()
{
    // Refused before anything is stored: the file keeps the table the unit was last given.
    if (m_exchange.refuseWhileBusy())
        return;
    // Packing comes before the address check, so a bad cell is reported even when there is no
    // address.
    const std::optional<QByteArray> block = packShown();
    if (!block)
        return;
    const std::optional<int> address = m_session.unitAddress();
    if (!address)
        return;
    const int channel = m_channelIndex();
    // For kinds with storeBeforeWrite, the table is stored in the file first; if that store fails,
    // nothing is sent to the unit.
    if (m_kind.storeBeforeWrite && !writeSlot(*address, channel, *block)) {
        m_session.prompter().inform(kMessageCaption, m_kind.storeFailedText, PromptIcon::Error);
        return;
    }
    m_exchange.write(this, tableNumber(channel), *block);
}

void PointTableEditor::read()
{
    m_exchange.read(this, tableNumber(m_channelIndex()));
}

void PointTableEditor::readCompleted(std::uint8_t address, std::uint8_t tableNumber, const QByteArray& rows)
{
    const QChar separator = m_session.decimalSeparator();
    // For example, with firstTableNumber 11, table 13 is channel index 2.
    const int channel = tableNumber - m_kind.firstTableNumber;
    // The user may have turned to another channel while the table came in: then the grid stays
    // with what the user is working on, and the table read has only its file to go to.
    const bool shown = channel == m_channelIndex();
    // The rows the reply does not cover are taken from this table.
    PointTable before = m_model->table();
    if (!shown) {
        // A file that cannot be read gives the rows not read as 0; the table read is not lost.
        QByteArray slot;
        if (!readSlot(address, channel, slot))
            slot = QByteArray(point_table::kBlockSize, char(0));
        before = m_kind.show(slot, separator, false);
    }

    // A table from the unit always names its unit: a scale code other than 100 means litres.
    PointTable table = m_kind.show(rows, separator, false);
    // Each row takes 4 bytes, and a partial row at the end is dropped. For example, 700 bytes give
    // 175 rows, and rows 175 to 351 come from before.
    const qsizetype received = rows.size() / 4;
    for (qsizetype r = received; r < point_table::kRows; ++r)
        table.points[r] = before.points.value(r);
    // With no row received, the table is entirely before, and its unit goes with it.
    if (received == 0)
        table.largeVolume = before.largeVolume;
    // A read that brought no row says nothing of the unit of volume.
    if (shown)
        showTable(table, received > 0);

    Prompter& prompter = m_session.prompter();
    prompter.inform(kMessageCaption, m_kind.readText, PromptIcon::Information);
    // The file to store in or reload from is the replying unit's, whatever the status bar says now.
    const bool keep = prompter.askYesNo(kMessageCaption, table_file_text::SaveQuestion, PromptIcon::Information);
    // For a channel that is not shown, the grid is untouched. If the user keeps the table, it is
    // packed again and stored without any message on failure.
    if (!shown) {
        if (!keep)
            return;
        if (const std::optional<QByteArray> block = m_kind.pack(table, separator, nullptr))
            writeSlot(address, channel, *block);
        return;
    }
    // For the channel shown, "yes" stores the grid (cell errors are reported), while "no" reloads
    // the file slot and drops the received table from the grid.
    if (keep)
        storeInFile(address, channel);
    else
        loadFromFile(address, channel);
}

void PointTableEditor::checkSignature()
{
    // The signature is computed over the block packed from the grid, not over the file or the
    // unit.
    const std::optional<QByteArray> block = packShown();
    if (!block)
        return;
    const std::uint16_t signature =
        computeSignature(reinterpret_cast<const std::uint8_t*>(block->constData()), std::size_t(block->size()));
    m_exchange.checkSignature(tableNumber(m_channelIndex()), signature);
}

void PointTableEditor::saveText()
{
    const std::optional<int> address = m_session.unitAddress();
    if (!address)
        return;
    QString failure;
    const std::optional<QByteArray> text = m_kind.fileText(m_model->table(), m_session.decimalSeparator(), &failure);
    if (!text) {
        m_session.prompter().inform(kCellErrorCaption, failure, PromptIcon::Error);
        return;
    }
    // The file name is built from the unit address and the chosen channel.
    saveTableText(m_files, m_session.prompter(), m_kind.fileName(*address, m_channelIndex()), *text);
}

void PointTableEditor::loadText()
{
    const std::optional<OpenedTableText> file = openTableText(m_files, m_session.prompter(), m_kind.openFilter);
    if (!file)
        return;
    Prompter& prompter = m_session.prompter();
    const PointTableImport import = m_kind.parseFile(file->content, m_session.decimalSeparator());
    // badLine is checked first, because a bad line also leaves the table empty; an empty table
    // with badLine 0 means the file had no data line.
    if (import.badLine > 0) {
        prompter.inform(kMessageCaption, m_kind.badLineText.arg(import.badLine).arg(file->fullName), PromptIcon::Error);
        return;
    }
    if (import.table.points.isEmpty()) {
        prompter.inform(kMessageCaption, table_file_text::NoDataLine.arg(file->fullName), PromptIcon::Error);
        return;
    }
    showTable(import.table);
    prompter.inform(kMessageCaption, table_file_text::Loaded + file->fullName, PromptIcon::Information);
}

void PointTableEditor::chooseLargeVolume(bool large)
{
    // A unit chosen by hand uses the other wording of the heading (secondHeading with true), not
    // the one shown after loading.
    m_model->setLargeVolume(large);
    m_model->setHeadings(m_kind.firstHeading, m_kind.secondHeading(large, true));
}

}  // namespace kv7m
