#pragma once

#include "editors/point_table.h"

#include <QAbstractTableModel>

namespace kv7m {

// A point table's grid: 352 rows numbered from 1 in the vertical header, two columns the user
// edits (the texts are taken as typed and converted when the table goes anywhere).
class PointTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FirstColumn, SecondColumn, ColumnCount };

    explicit PointTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const PointTable& table() const { return m_table; }
    // Shows a table; points beyond 352 are dropped, missing ones are empty cells.
    void setTable(const PointTable& table);
    void setLargeVolume(bool large) { m_table.largeVolume = large; }
    void setHeadings(const QString& first, const QString& second);
    QString heading(int column) const { return m_headings[column == FirstColumn ? 0 : 1]; }

private:
    PointTable m_table;
    QString m_headings[2];
};

}  // namespace kv7m
