#pragma once

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kv7m {

// Controls of the program's windows, each with its established object name and an accessible name
// that screen readers and UI automation find.

// A button that Enter does not press unless the user chose it.
QPushButton* newButton(const char* name, const QString& caption, QWidget* parent);
QCheckBox* newCheckBox(const char* name, const QString& caption, QWidget* parent);
QLabel* newLabel(const char* name, const QString& text, QWidget* parent);
QLineEdit* newLineEdit(const char* name, QWidget* parent);

// The cream background of the program's windows.
void paintCream(QWidget* window);

}  // namespace kv7m
