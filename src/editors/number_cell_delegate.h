#pragma once

#include <QChar>
#include <QStyledItemDelegate>
#include <QValidator>

namespace kv7m {

// What a value cell takes as it is typed: digits, "-", "." and the user's decimal separator;
// whether the text is a number is decided when it is used.
class NumberKeyFilter : public QValidator {
    Q_OBJECT
public:
    NumberKeyFilter(QChar separator, QObject* parent = nullptr);
    State validate(QString& input, int& position) const override;

private:
    QChar m_separator;
};

// Edits value cells through a line edit with the number key filter.
class NumberCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    NumberCellDelegate(QChar separator, QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QChar m_separator;
};

}  // namespace kv7m
