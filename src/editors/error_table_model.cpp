/*
 * Qt table model behind the error grid. Each row keeps its 1-based number as text, along with the
 * temperature and error texts. The number column is read-only and also supplies the vertical
 * header; the other two columns are edited as plain text. setRows replaces everything with a model
 * reset, setDataRowCount adds empty rows or truncates, and moveDataRow reorders rows and renumbers
 * those that shifted. rows() returns only the values, in display order.
 */
#include "editors/error_table_model.h"

#include <algorithm>

namespace kv7m {

ErrorTableModel::ErrorTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int ErrorTableModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ErrorTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ErrorTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (index.column()) {
    case NumberColumn:
        return row.number;
    case TemperatureColumn:
        return row.values.temperature;
    case ErrorColumn:
        return row.values.error;
    default:
        return {};
    }
}

QVariant ErrorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // value() returns an empty Row for a section out of range, so that header is blank.
    if (orientation == Qt::Vertical)
        return m_rows.value(section).number;
    switch (section) {
    case TemperatureColumn:
        return QStringLiteral("Температура, град. С");
    case ErrorColumn:
        return QStringLiteral("Погрешность, пФ");
    default:
        return QString();
    }
}

bool ErrorTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() == NumberColumn)
        return false;
    ErrorTableRow& row = m_rows[index.row()].values;
    (index.column() == TemperatureColumn ? row.temperature : row.error) = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ErrorTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == NumberColumn)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

ErrorTableRows ErrorTableModel::rows() const
{
    ErrorTableRows out;
    for (const Row& row : m_rows)
        out.append(row.values);
    return out;
}

void ErrorTableModel::setRows(const ErrorTableRows& rows)
{
    beginResetModel();
    m_rows.clear();
    for (const ErrorTableRow& values : rows)
        m_rows.append(Row{QString::number(m_rows.size() + 1), values});
    endResetModel();
}

void ErrorTableModel::setDataRowCount(int count)
{
    // A negative count is treated as 0 and clears the table.
    count = std::max(count, 0);
    const int current = int(m_rows.size());
    if (count > current) {
        beginInsertRows({}, current, count - 1);
        for (int row = current; row < count; ++row)
            m_rows.append(Row{QString::number(row + 1), {}});
        endInsertRows();
    } else if (count < current) {
        beginRemoveRows({}, count, current - 1);
        m_rows.erase(m_rows.begin() + count, m_rows.end());
        endRemoveRows();
    }
}

void ErrorTableModel::moveDataRow(int from, int to)
{
    const int count = int(m_rows.size());
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;
    // Qt counts the destination before the move; a row moved down lands below the row at `to`.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // For example, moving row 1 to row 3 tells Qt the destination is 4. Afterwards rows 1 to 3
    // hold new values and need new numbers.
    m_rows.move(from, to);
    endMoveRows();
    const int first = std::min(from, to);
    const int last = std::max(from, to);
    // Only rows between from and to changed position, so only their numbers are rewritten.
    for (int row = first; row <= last; ++row)
        m_rows[row].number = QString::number(row + 1);
    emit dataChanged(index(first, NumberColumn), index(last, NumberColumn));
    // The vertical header shows the same numbers, so views are told that it changed too.
    emit headerDataChanged(Qt::Vertical, first, last);
}

QString ErrorTableModel::number(int row) const
{
    // A row out of range gives an empty string.
    return m_rows.value(row).number;
}

}  // namespace kv7m
