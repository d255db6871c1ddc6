/*
 * Holds one PointTable behind a two-column Qt table model with a fixed point_table::kRows rows.
 * Each cell keeps the text the user typed. Views read cells through data and change them through
 * setData. setTable replaces the whole table and setHeadings the column titles, and each emits the
 * change signal a view needs in order to repaint.
 */
#include "editors/point_table_model.h"

namespace kv7m {

PointTableModel::PointTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The grid always has kRows rows, so the vector is sized to match before any view asks for a
    // cell.
    m_table.points.resize(point_table::kRows);
}

int PointTableModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : point_table::kRows;
}

int PointTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PointTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TablePoint& point = m_table.points.at(index.row());
    // Display and edit roles return the same stored text.
    return index.column() == FirstColumn ? point.first : point.second;
}

QVariant PointTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section == FirstColumn || section == SecondColumn ? heading(section) : QVariant();
}

bool PointTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    TablePoint& point = m_table.points[index.row()];
    (index.column() == FirstColumn ? point.first : point.second) = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags PointTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void PointTableModel::setTable(const PointTable& table)
{
    m_table = table;
    // The resize keeps the row-count rule that data's at() relies on.
    m_table.points.resize(point_table::kRows);
    // A single dataChanged covers every cell, since any of them may have changed.
    emit dataChanged(index(0, 0), index(point_table::kRows - 1, ColumnCount - 1));
}

void PointTableModel::setHeadings(const QString& first, const QString& second)
{
    m_headings[0] = first;
    m_headings[1] = second;
    emit headerDataChanged(Qt::Horizontal, FirstColumn, SecondColumn);
}

}  // namespace kv7m
