/*
 * Builds the minimum and maximum calibration assistant windows and runs their calculation. The
 * constructor lays out a prompt and the laboratory moisture field, plus a minimum-correction check
 * box in the maximum assistant only. calculate() gathers the channel's last CS1 and T2 from the
 * system table and the constant texts shown in the channel-constants window, then passes them to
 * calibrate(). It writes the fitted values back into that window's grids and has the window write
 * them out; a failure is reported through the prompter.
 */
#include "calibration/calibration_dialog.h"

#include "common/form_controls.h"
#include "common/prompter.h"
#include "editors/block_exchange.h"
#include "editors/channel_constants_block.h"
#include "editors/channel_constants_dialog.h"
#include "editors/value_list_model.h"
#include "measurements/system_table.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv7m {

namespace {

// The laboratory moisture as the minimum assistant lets it be typed: digits, '-', '.' and the
// decimal separator, which is dropped while the field is empty; editing keys pass.
class MoistureKeyFilter : public QObject {
public:
    MoistureKeyFilter(QLineEdit* field, QChar separator) : QObject(field), m_field(field), m_separator(separator)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only key presses on the watched field are judged; other events, and keys with no
        // printable text such as Backspace or the arrows, pass on.
        if (watched != m_field || event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        const QChar c = text.at(0);
        // Returning true swallows the key, so the separator is dropped only while the field is
        // empty and the field cannot start with it.
        if (c == m_separator)
            return m_field->text().isEmpty();
        // Any other printable character is dropped unless it is a digit, '-' or '.'; how many of
        // them are typed, or where, is not limited.
        return !(c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.'));
    }

private:
    QLineEdit* m_field;
    QChar m_separator;
};

QString valueOf(ChannelConstantsDialog& constants, const char* name)
{
    const channel_constants::Field& field = channel_constants::fieldNamed(name);
    return constants.grid(field.grid).value(field.row);
}

void setValue(ChannelConstantsDialog& constants, const char* name, const QString& text)
{
    // An empty result leaves the cell as it was. The minimum fit sets no K and the maximum fit no
    // CSmin or Wmin, so those cells keep their values.
    if (text.isEmpty())
        return;
    const channel_constants::Field& field = channel_constants::fieldNamed(name);
    constants.grid(field.grid).setValue(field.row, text);
}

}  // namespace

CalibrationDialog::CalibrationDialog(Assistant assistant, ChannelConstantsDialog& constants,
                                     const SystemTable& measurements, Prompter& prompter, QChar separator,
                                     QWidget* parent)
    : ToolDialog(parent, Placement::OnScreen, Qt::Tool),
      m_assistant(assistant),
      m_constants(constants),
      m_measurements(measurements),
      m_prompter(prompter),
      m_separator(separator)
{
    const bool minimum = assistant == Assistant::Minimum;
    setObjectName(minimum ? QStringLiteral("frmMinimunAutoSet") : QStringLiteral("frmMaxWlagAutoSet"));
    setWindowTitle(minimum ? QStringLiteral("Настройка минимума") : QStringLiteral("Настройка максимума"));

    auto* prompt = newLabel("Label1", calibration_text::Prompt, this);
    if (!minimum)
        m_correctMinimum = newCheckBox("chkCorrectioMin", QStringLiteral("Коррекция минимума"), this);
    prompt->setWordWrap(true);
    prompt->setMinimumWidth(300);
    m_moisture = newLineEdit("txtLabWlag", this);
    m_moisture->setText(QStringLiteral("0"));
    m_moisture->setAccessibleName(QStringLiteral("Влажность продукта, %"));
    prompt->setBuddy(m_moisture);
    // Only the minimum assistant filters keys; in the maximum one anything may be typed, and
    // calibrate() refuses text that is not a number.
    if (minimum)
        new MoistureKeyFilter(m_moisture, separator);
    auto* calculate = newButton(minimum ? "btnSend98" : "btnCalcMax", QStringLiteral("Рассчитать"), this);
    auto* close = newButton("btnClose", QStringLiteral("Закрыть"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    if (m_correctMinimum)
        layout->addWidget(m_correctMinimum);
    layout->addWidget(m_moisture);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(calculate);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(calculate, &QPushButton::clicked, this, &CalibrationDialog::calculate);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void CalibrationDialog::calculate()
{
    // The channel is the one the constants window shows when the button is pressed, and the
    // measurements are taken for that channel.
    const int channel = m_constants.channelIndex();
    CalibrationSource source;
    source.cs1 = m_measurements.lastCs1(channel);
    source.t2 = m_measurements.lastT2(channel);
    source.cs100 = valueOf(m_constants, "CS100");
    source.cm = valueOf(m_constants, "CM");
    source.k = valueOf(m_constants, "K");
    source.tsd2 = valueOf(m_constants, "TSD2");
    source.cs0 = valueOf(m_constants, "CS0");
    source.csMin = valueOf(m_constants, "CSmin");
    source.wMin = valueOf(m_constants, "Wmin");
    source.moisture = m_moisture->text();

    CalibrationFailure failure;
    const std::optional<CalibrationResult> result =
        calibrate(m_assistant, source, m_correctMinimum && m_correctMinimum->isChecked(), m_separator, &failure);
    // On a failure nothing is written and the dialog stays open, so the moisture can be corrected
    // and tried again.
    if (!result) {
        m_prompter.inform(failure.caption, failure.text, PromptIcon::Error);
        return;
    }
    setValue(m_constants, "CM", result->cm);
    setValue(m_constants, "CS0", result->cs0);
    setValue(m_constants, "K", result->k);
    setValue(m_constants, "CSmin", result->csMin);
    setValue(m_constants, "Wmin", result->wMin);
    m_prompter.inform(kMessageCaption, result->message, PromptIcon::Information);
    // As if its write button had been pressed: its own question, the file, the unit.
    m_constants.constantsExchange().write();
    close();
}

}  // namespace kv7m
