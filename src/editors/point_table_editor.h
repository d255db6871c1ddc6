#pragma once

#include "editors/point_table.h"

#include <QByteArray>
#include <QChar>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace kv7m {

class FileChooser;
class PointTableModel;
class TableExchange;
class UnitSession;

// What sets one kind of point table apart: its table numbers, conversions, file slot and texts.
struct PointTableKind {
    // Channel index i is table number firstTableNumber + i on the wire.
    int firstTableNumber = 0;
    std::function<std::size_t(int channelIndex)> settingsOffset;
    // The block of a grid; nothing when a cell does not convert, with the failure named.
    std::function<std::optional<QByteArray>(const PointTable&, QChar separator, QString* failure)> pack;
    // The grid of a block; `largeVolume` is what stays when the block does not say.
    std::function<PointTable(const QByteArray&, QChar separator, bool largeVolume)> show;
    // Whether a block says its unit of volume (a graduation table's scale code of 100 or 1000).
    std::function<bool(const QByteArray&)> namesUnit;
    std::function<std::optional<QByteArray>(const PointTable&, QChar separator, QString* failure)> fileText;
    std::function<PointTableImport(const QByteArray&, QChar separator)> parseFile;
    std::function<QString(int unitAddress, int channelIndex)> fileName;
    QString firstHeading;
    // The second column's heading for a table just loaded, or for the unit the user chose.
    std::function<QString(bool largeVolume, bool chosenByUser)> secondHeading;
    // Whether a write first stores the table in the settings file; when that fails nothing is
    // sent and `storeFailedText` says so.
    bool storeBeforeWrite = false;
    QString storeFailedText;
    QString readText;
    QString openFilter;
    // A line of a text file that does not hold a point: %1 its number, %2 the file.
    QString badLineText;
};

// One point table between its grid, the unit, the unit's settings file and text files:
// - write: the grid converted (a cell that does not convert stops it before anything is stored or
//   sent), then sent in paced frames;
// - read: the table asked for part by part; once whole it is shown (rows a short reply did not
//   bring stay as they were), then either stored in the replying unit's file or replaced by that
//   file's table again. When the user turned to another channel meanwhile, the window stays with
//   it and the table read only goes to its own channel's place in the file, if the user wants;
// - signature: the grid's signature compared with the unit's;
// - text files saved and loaded; a file that holds no table leaves the grid as it was.
// Transfers go through the shared table exchange; the display signals concern this editor's own.
class PointTableEditor : public QObject {
    Q_OBJECT
public:
    PointTableEditor(UnitSession& session, TableExchange& exchange, FileChooser& files, PointTableKind kind,
                     std::function<int()> channelIndex, QObject* parent = nullptr);

    PointTableModel& model() { return *m_model; }
    const PointTableKind& kind() const { return m_kind; }
    std::uint8_t tableNumber(int channelIndex) const { return std::uint8_t(m_kind.firstTableNumber + channelIndex); }

    // The table of the unit and channel from its settings file into the grid; false (grid
    // untouched) when it could not be read.
    bool loadFromFile(int unitAddress, int channelIndex);
    // The grid into the unit's settings file; false when it does not convert (reported) or could
    // not be stored.
    bool storeInFile(int unitAddress, int channelIndex);
    // The current unit's table of the chosen channel from its file; false when the address is no
    // number (reported).
    bool loadForCurrentUnit();

    void write();
    void read();
    void checkSignature();
    void saveText();
    void loadText();
    // The user ticked or cleared the volume unit: the heading follows, the numbers stay.
    void chooseLargeVolume(bool large);

signals:
    // This editor's transfer started ("Запись" or "Чтение"), advanced (1..11) or ended.
    void transferShown(const QString& action);
    void transferProgressed(int steps);
    void transferHidden();
    // A loaded table's unit of volume.
    void largeVolumeShown(bool large);

private:
    // The grid's block, or nothing after its failure was reported.
    std::optional<QByteArray> packShown();
    // Shows a table; its unit of volume too (heading and check box) when `withUnit`.
    void showTable(const PointTable& table, bool withUnit = true);
    void readCompleted(std::uint8_t address, std::uint8_t tableNumber, const QByteArray& rows);
    bool readSlot(int unitAddress, int channelIndex, QByteArray& block);
    bool writeSlot(int unitAddress, int channelIndex, const QByteArray& block);

    UnitSession& m_session;
    TableExchange& m_exchange;
    FileChooser& m_files;
    PointTableKind m_kind;
    // The channel the editor works on, as its window chooses it.
    std::function<int()> m_channelIndex;
    PointTableModel* m_model;
};

namespace point_table_text {
inline const QString Writing = QStringLiteral("Запись");
inline const QString Reading = QStringLiteral("Чтение");
}  // namespace point_table_text

}  // namespace kv7m
