/*
 * Two-column table model: captions fixed at construction in column 0, one editable value per
 * caption in column 1. User edits through setData emit dataChanged and valueEdited. Program
 * updates through setValue emit only dataChanged, so valueEdited listeners react to typing alone.
 */
#include "editors/value_list_model.h"

namespace kv7m {

ValueListModel::ValueListModel(QStringList captions, QObject* parent)
    : QAbstractTableModel(parent), m_captions(std::move(captions))
{
    // One empty value per caption keeps both lists the same length, which row indexing relies on.
    for (qsizetype i = 0; i < m_captions.size(); ++i)
        m_values.append(QString());
}

int ValueListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_captions.size());
}

int ValueListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ValueListModel::data(const QModelIndex& index, int role) const
{
    // Accessibility reads the same text that is displayed.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole))
        return {};
    // A row past the end gives an empty string, not a failure.
    return index.column() == 0 ? m_captions.value(index.row()) : m_values.value(index.row());
}

bool ValueListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 1 || role != Qt::EditRole)
        return false;
    m_values[index.row()] = value.toString();
    emit dataChanged(index, index);
    emit valueEdited(index.row());
    return true;
}

Qt::ItemFlags ValueListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Captions can be seen but not selected or edited.
    return index.column() == 1 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::ItemIsEnabled;
}

void ValueListModel::setValue(int row, const QString& text)
{
    if (row < 0 || row >= m_values.size())
        return;
    m_values[row] = text;
    emit dataChanged(index(row, 1), index(row, 1));
}

}  // namespace kv7m
