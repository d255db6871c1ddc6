#pragma once

#include "calibration/calibration_run.h"
#include "common/tool_dialog.h"

class QCheckBox;
class QLineEdit;

namespace kv7m {

class ChannelConstantsDialog;
class Prompter;
class SystemTable;

// The calibration assistants "Настройка минимума" and "Настройка максимума": from the laboratory
// moisture and the channel's last measurement they fit the constants of the channel shown in the
// channel-constants window, put them there and have that window write them to the unit.
class CalibrationDialog : public ToolDialog {
    Q_OBJECT
public:
    CalibrationDialog(Assistant assistant, ChannelConstantsDialog& constants, const SystemTable& measurements,
                      Prompter& prompter, QChar separator, QWidget* parent = nullptr);

    // "Рассчитать".
    void calculate();

private:
    Assistant m_assistant;
    ChannelConstantsDialog& m_constants;
    const SystemTable& m_measurements;
    Prompter& m_prompter;
    QChar m_separator;
    QLineEdit* m_moisture;
    QCheckBox* m_correctMinimum = nullptr;
};

namespace calibration_text {
inline const QString Prompt =
    QStringLiteral("Укажите влажность продукта, полученную лабораторным методом, дискретность величны 0.01%");
}  // namespace calibration_text

}  // namespace kv7m
