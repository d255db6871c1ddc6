#pragma once

#include "common/tool_dialog.h"
#include "editors/channel_constants_block.h"
#include "editors/error_table_block.h"

#include <array>
#include <memory>

class QComboBox;
class QSpinBox;
class QTableView;

namespace kv7m {

class BlockExchange;
class ErrorTableModel;
class FileChooser;
class PointTableEditor;
class TableExchange;
class UnitSession;
class ValueListModel;

// Window "Константы датчиков": per channel, the sensor's constants (tab "Датчик", commands 53, 54,
// 55), the instrumental-error table (tab "Инструментальные погрешности", 62, 63, 64) and the
// extended graduation table (tab "Градуировочная таблица", 59, 60, 61), each mirrored in the unit's
// settings file; the tables also go to and come from text files.
class ChannelConstantsDialog : public ToolDialog {
    Q_OBJECT
public:
    ChannelConstantsDialog(UnitSession& session, TableExchange& tables, FileChooser& files, QWidget* parent = nullptr);
    ~ChannelConstantsDialog() override;

    // Menu "Константы датчиков": the window, then the current unit's constants of the shown
    // channel from its file; nothing when the current address is no number (reported).
    void openForCurrentUnit();

    int channelIndex() const;
    BlockExchange& constantsExchange() { return *m_constants; }
    BlockExchange& errorTableExchange() { return *m_errorTable; }
    ValueListModel& grid(channel_constants::Grid grid) { return *m_grids[std::size_t(grid)]; }
    ErrorTableModel& errorTable() { return *m_errorRows; }
    PointTableEditor& extendedTable() { return *m_extendedTable; }

signals:
    // "Настройка минимума", "Настройка максимума": the calibration assistants for the shown channel.
    void minimumAssistantWanted();
    void maximumAssistantWanted();

protected:
    // Each opening shows the settings file's tables of the shown channel.
    void showEvent(QShowEvent* event) override;

private:
    class ConstantsView;
    class ErrorTableView;

    QWidget* buildSensorTab();
    QWidget* buildErrorTableTab();
    QWidget* buildExtendedTableTab();
    QTableView* newValueGrid(channel_constants::Grid grid, const char* name);
    // Another channel chosen: its blocks from the current unit's file.
    void channelChanged();
    void loadTablesForCurrentUnit();
    void fillKdFromDensity(int row);
    void showErrorRows(const ErrorTableRows& rows);
    void rowCountChanged(int count);
    void rowDragged(int logical, int from, int to);
    void saveErrorTableText();
    void loadErrorTableText();

    UnitSession& m_session;
    FileChooser& m_files;
    QChar m_separator;
    QComboBox* m_channel = nullptr;
    std::array<ValueListModel*, 4> m_grids{};
    ErrorTableModel* m_errorRows = nullptr;
    QTableView* m_errorGrid = nullptr;
    QSpinBox* m_rowCount = nullptr;
    std::unique_ptr<ConstantsView> m_constantsView;
    std::unique_ptr<ErrorTableView> m_errorTableView;
    BlockExchange* m_constants = nullptr;
    BlockExchange* m_errorTable = nullptr;
    PointTableEditor* m_extendedTable = nullptr;
};

}  // namespace kv7m
