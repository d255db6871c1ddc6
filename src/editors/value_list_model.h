#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace kv7m {

// A grid of named values: column 0 the fixed captions, column 1 the values the user edits.
class ValueListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ValueListModel(QStringList captions, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString value(int row) const { return m_values.value(row); }
    // Set by the program; not an edit.
    void setValue(int row, const QString& text);

signals:
    // The user finished editing a value.
    void valueEdited(int row);

private:
    QStringList m_captions;
    QStringList m_values;
};

}  // namespace kv7m
