/*
 * Lets the value cells of the table grids take only number characters as they are typed. Each cell
 * editor is a frameless line edit that owns its own NumberKeyFilter.
 */
#include "editors/number_cell_delegate.h"

#include <QLineEdit>

namespace kv7m {

NumberKeyFilter::NumberKeyFilter(QChar separator, QObject* parent) : QValidator(parent), m_separator(separator) {}

QValidator::State NumberKeyFilter::validate(QString& input, int&) const
{
    // Only which characters appear is checked, never their order or how many there are. Empty text
    // is Acceptable, and Intermediate is never returned.
    for (const QChar c : input) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digit && c != QLatin1Char('-') && c != QLatin1Char('.') && c != m_separator)
            return Invalid;
    }
    return Acceptable;
}

NumberCellDelegate::NumberCellDelegate(QChar separator, QObject* parent)
    : QStyledItemDelegate(parent), m_separator(separator)
{
}

QWidget* NumberCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setValidator(new NumberKeyFilter(m_separator, editor));
    return editor;
}

}  // namespace kv7m
