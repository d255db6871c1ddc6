/*
 * Factories for the program's controls. Each control is created with the given Qt parent, which
 * owns and deletes it, and gets an object name read as Latin-1 from a C string.
 */
#include "common/form_controls.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace kv7m {

QPushButton* newButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // The caption doubles as the accessible name, so screen readers announce what the user sees.
    button->setAccessibleName(caption);
    // Otherwise a QDialog makes whichever button has focus its default, and Enter would press it.
    button->setAutoDefault(false);
    return button;
}

QCheckBox* newCheckBox(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(caption);
    return box;
}

QLabel* newLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Texts from the unit are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* newLineEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

void paintCream(QWidget* window)
{
    // Without autofill the Window colour of the palette is not painted behind the widget, and the
    // cream would not show.
    window->setAutoFillBackground(true);
    QPalette cream = window->palette();
    cream.setColor(QPalette::Window, QColor(255, 251, 240));
    window->setPalette(cream);
}

}  // namespace kv7m
