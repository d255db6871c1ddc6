#pragma once

#include "editors/error_table_block.h"

#include <QAbstractTableModel>

namespace kv7m {

// The instrumental-error grid: column 0 the row number, column 1 the temperature, column 2 the
// error; the two value columns are edited by the user.
class ErrorTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn, TemperatureColumn, ErrorColumn, ColumnCount };

    explicit ErrorTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    ErrorTableRows rows() const;
    // The rows, numbered 1, 2, 3 …
    void setRows(const ErrorTableRows& rows);
    // Rows added at the end are numbered and empty; rows beyond the count go.
    void setDataRowCount(int count);
    // A row dragged from one place to another; the numbers count from the top again.
    void moveDataRow(int from, int to);
    // The number shown in a row.
    QString number(int row) const;

private:
    struct Row {
        QString number;
        ErrorTableRow values;
    };
    QList<Row> m_rows;
};

}  // namespace kv7m
