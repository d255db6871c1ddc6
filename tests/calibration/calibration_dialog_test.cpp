// The calibration assistants from the channel-constants window of the main window, against the
// simulated unit sending its measurements: the laboratory moisture in, the fitted constants shown
// and written to the unit.
#include "app/live_data.h"
#include "calibration/calibration_dialog.h"
#include "calibration/calibration_run.h"
#include "calibration/moisture_fit.h"
#include "editors/channel_constants_block.h"
#include "editors/channel_constants_dialog.h"
#include "editors/value_list_model.h"
#include "measurements/system_table.h"
#include "settings/settings_file.h"
#include "settings/settings_layout.h"
#include "support/frames.h"
#include "support/simulated_unit_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cmath>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Longer than in the other files, since each wait here covers measurements and a full write
// exchange with the unit.
constexpr int kWaitMs = 20000;
// The default settings file is made for this address, and every write frame sent to the unit must
// carry it.
constexpr int kAddress = 3;

// In active mode the unit sends measurements without being asked, which is what measured() waits
// for.
sim::UnitOptions activeUnit()
{
    sim::UnitOptions options;
    options.address = kAddress;
    options.activeMode = true;
    return options;
}

class CalibrationAssistants : public SimulatedUnitWindow {
protected:
    CalibrationAssistants() : SimulatedUnitWindow(activeUnit())
    {
        // Every byte sent to the unit is kept in order, so requests() can later pick out the
        // frames of one command.
        QObject::connect(&port, &sim::SimulatedSerialPort::sentToUnit,
                         [this](const QByteArray& bytes) { written.append(bytes); });
        // The settings file must exist before the constants window opens, so that its grids hold
        // values for the assistants to read.
        EXPECT_TRUE(window->session().settingsFile().createDefaultFile(kAddress));
        menuItem("MMConstSens")->trigger();
        constants = child<ChannelConstantsDialog>(window.get(), "SensorConstForm");
    }

    const SystemTable& measurements() { return window->liveData().systemTable(); }
    // Waits for a measurement of the channel.
    bool measured(int channel)
    {
        // A CS1 of 0 means nothing has been measured on that channel yet; calibrate() also refuses
        // a zero CS1 as "no measurement".
        return QTest::qWaitFor([&] { return measurements().lastCs1(channel) != 0; }, kWaitMs);
    }
    // Returns the dialog found by object name under the main window, or null; callers assert
    // non-null before using it.
    CalibrationDialog* open(const char* button, const char* name)
    {
        child<QPushButton>(constants, button)->click();
        auto* dialog = child<CalibrationDialog>(window.get(), name);
        EXPECT_TRUE(dialog && dialog->isVisible()) << name;
        return dialog;
    }
    QString value(const char* name)
    {
        // Field lookup by name gives the grid and row of the cell, so tests name constants instead
        // of grid positions.
        const channel_constants::Field& field = channel_constants::fieldNamed(name);
        return constants->grid(field.grid).value(field.row);
    }
    void setValue(const char* name, const QString& text)
    {
        const channel_constants::Field& field = channel_constants::fieldNamed(name);
        constants->grid(field.grid).setValue(field.row, text);
    }
    double number(const char* name) { return value(name).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); }
    QList<Frame> requests(int code) const { return framesIn(written, code); }

    ChannelConstantsDialog* constants = nullptr;
    QList<QByteArray> written;
};

TEST_F(CalibrationAssistants, WindowsAndTheirControls)
{
    // Each case names the button that opens an assistant, its object name, its title, its
    // calculate button, and whether it has the minimum-correction box.
    const struct {
        const char* button;
        const char* name;
        const char* title;
        const char* calculate;
        bool correction;
    } cases[] = {
        {"btnSetMinWlag", "frmMinimunAutoSet", "Настройка минимума", "btnSend98", false},
        {"Button1", "frmMaxWlagAutoSet", "Настройка максимума", "btnCalcMax", true},
    };
    for (const auto& c : cases) {
        CalibrationDialog* dialog = open(c.button, c.name);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(dialog->windowType(), Qt::Tool);
        EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // In the middle of the screen, wherever the main window is.
        const QRect screen = dialog->screen()->availableGeometry();
        // Allows 4 pixels of rounding between the frame centre and the centre of the available
        // screen area.
        EXPECT_LE((dialog->frameGeometry().center() - screen.center()).manhattanLength(), 4) << c.name;
        EXPECT_EQ(child<QLabel>(dialog, "Label1")->text(), calibration_text::Prompt);
        EXPECT_EQ(child<QLineEdit>(dialog, "txtLabWlag")->text(), QStringLiteral("0"));
        EXPECT_EQ(child<QPushButton>(dialog, c.calculate)->text(), QStringLiteral("Рассчитать"));
        EXPECT_EQ(child<QPushButton>(dialog, "btnClose")->text(), QStringLiteral("Закрыть"));
        // The maximum assistant has the correction box; the minimum one must have none at all, not
        // merely a hidden one.
        EXPECT_EQ(dialog->findChild<QCheckBox*>(QStringLiteral("chkCorrectioMin")) != nullptr, c.correction);
        if (c.correction) {
            EXPECT_EQ(child<QCheckBox>(dialog, "chkCorrectioMin")->text(), QStringLiteral("Коррекция минимума"));
            EXPECT_FALSE(child<QCheckBox>(dialog, "chkCorrectioMin")->isChecked());
        }
        child<QPushButton>(dialog, "btnClose")->click();
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(CalibrationAssistants, MinimumMoistureKeysAreFiltered)
{
    CalibrationDialog* dialog = open("btnSetMinWlag", "frmMinimunAutoSet");
    ASSERT_NE(dialog, nullptr);
    auto* field = child<QLineEdit>(dialog, "txtLabWlag");
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"12,5", "12,5"}, {"1.5", "1.5"}, {"-3", "-3"}, {"a1b2", "12"}, {",5", "5"}, {"7%", "7"},
    };
    for (const auto& c : cases) {
        field->clear();
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.kept)) << c.typed;
    }
    // Editing keys pass, and a separator is kept once the field holds something.
    field->setText(QStringLiteral("0,5"));
    field->setCursorPosition(1);
    // Backspace after the "0" removes it even though this leaves the field starting with a
    // separator.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral(",5"));
    field->setText(QStringLiteral("5"));
    field->setCursorPosition(0);
    // The comma is accepted at position 0 because the field is not empty, giving ",5".
    QTest::keyClicks(field, QStringLiteral(","));
    EXPECT_EQ(field->text(), QStringLiteral(",5"));
}

TEST_F(CalibrationAssistants, MinimumFitIsShownAndWrittenToTheUnit)
{
    ASSERT_NE(constants, nullptr);
    // Index 1 selects the second channel, which is the channel byte checked in the write frame
    // below.
    child<QComboBox>(constants, "cbChannelSelector")->setCurrentIndex(1);
    ASSERT_TRUE(measured(1));
    CalibrationDialog* dialog = open("btnSetMinWlag", "frmMinimunAutoSet");
    ASSERT_NE(dialog, nullptr);
    auto* field = child<QLineEdit>(dialog, "txtLabWlag");
    field->setText(QStringLiteral("1,5"));
    const QString cs100 = value("CS100");
    const QString k = value("K");
    // The Yes answer covers the write question, so the run continues to the write and the
    // "written" prompt.
    prompter.answer(PromptAnswer::Yes);
    const qsizetype from = prompter.prompts.size();
    dialog->calculate();
    // The measurement the fit used may be followed by newer ones: take it from what is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.prompts.size() >= from + 3; }, kWaitMs));
    const QList<Prompt> prompts = prompter.prompts.mid(from);
    EXPECT_EQ(prompts[0].text, calibration_text::Computed + value("CM") + calibration_text::ComputedCs0 + value("CS0") +
                                   calibration_text::WillWrite);
    EXPECT_EQ(prompts[1].text, constants_text::WriteQuestion);
    EXPECT_EQ(prompts[2].text, constants_text::Written);
    EXPECT_FALSE(dialog->isVisible());
    // The laboratory moisture goes into Wmin exactly as typed; CS100 and K must be left alone by
    // the minimum assistant.
    EXPECT_EQ(value("Wmin"), QStringLiteral("1,5"));
    EXPECT_EQ(value("CS100"), cs100);
    EXPECT_EQ(value("K"), k);
    // The model at the new constants gives the laboratory moisture at CSmin, within the fit's reach.
    const double deltaCm = moisture_model::cmCorrection(measurements().lastT2(1), number("TSD2"));
    const double w = moisture_model::moisture(number("CSmin"), number("CM") + deltaCm, number("CS100"), number("K"));
    EXPECT_NEAR(w, 1.5, 0.5) << "CM " << number("CM") << " CSmin " << number("CSmin");

    // The unit got the window's block for channel index 1.
    const QList<Frame> writes = requests(53);
    // Exactly one command 53 frame must be sent, so the run writes the block once and does not
    // retry.
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].address, kAddress);
    EXPECT_EQ(writes[0].byte(0), 1);
    // The frame data after the channel byte must equal the block the simulated unit now holds at
    // this offset.
    const std::size_t offset = layout::channelConstantsOffset(2);
    const auto& memory = unit.model().memory();
    const QByteArray stored(reinterpret_cast<const char*>(memory.data() + offset), channel_constants::kBlockSize);
    EXPECT_EQ(writes[0].data.mid(1), stored);
    // CM is stored in tenths, high byte first at bytes 11 and 12: for example, CM 56,3 is 563,
    // stored as 0x02 0x33.
    const int cmTenths = (std::uint8_t(stored[11]) << 8) | std::uint8_t(stored[12]);
    EXPECT_EQ(cmTenths, std::lround(number("CM") * 10));
}

TEST_F(CalibrationAssistants, MaximumFitKeepsCs0AndIsWrittenToTheUnit)
{
    ASSERT_NE(constants, nullptr);
    ASSERT_TRUE(measured(0));
    CalibrationDialog* dialog = open("Button1", "frmMaxWlagAutoSet");
    ASSERT_NE(dialog, nullptr);
    const double cs1 = measurements().lastCs1(0);
    const double t2 = measurements().lastT2(0);
    // A laboratory moisture a little above what the unit's constants give now.
    const double deltaCm = moisture_model::cmCorrection(t2, number("TSD2"));
    const double now = moisture_model::moisture(cs1, number("CM") + deltaCm, number("CS100"), number("K"));
    // Rounds to two decimals, so a current 12.345 gives 14.345, then 1434.5, which rounds to 1435,
    // giving the target 14.35; it is shown with a comma.
    const double target = std::round((now + 2) * 100) / 100;
    child<QLineEdit>(dialog, "txtLabWlag")->setText(QString::number(target, 'f', 2).replace('.', ','));
    // A new file has no CS0 yet (0: nothing to keep); as a minimum set-up would leave it.
    const double zero = moisture_model::zeroMoistureCapacitance(number("CM") + deltaCm, number("CS100"), number("K"));
    setValue("CS0", QString::number(std::round(zero * 10) / 10, 'f', 1).replace('.', ','));
    const QString cs0 = value("CS0");
    const QString csMin = value("CSmin");
    prompter.answer(PromptAnswer::Yes);
    const qsizetype from = prompter.prompts.size();
    dialog->calculate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.prompts.size() >= from + 3; }, kWaitMs))
        << (prompter.prompts.size() > from ? prompter.prompts[from].text.toStdString() : std::string());
    const QList<Prompt> prompts = prompter.prompts.mid(from);
    EXPECT_EQ(prompts[0].text, calibration_text::Computed + value("CM") + calibration_text::ComputedK + value("K") +
                                   calibration_text::WillWrite);
    EXPECT_EQ(prompts[1].text, constants_text::WriteQuestion);
    EXPECT_EQ(prompts[2].text, constants_text::Written);
    EXPECT_EQ(value("CS0"), cs0) << "the zero-moisture capacitance stays";
    EXPECT_EQ(value("CSmin"), csMin);
    const QList<Frame> writes = requests(53);
    ASSERT_EQ(writes.size(), 1);
    // The first channel was measured and is selected by default, so the channel byte is 0.
    EXPECT_EQ(writes[0].byte(0), 0);
    // K travels in thousandths, high byte first at data bytes 14 and 15: for example, K 4,85 is
    // 4850.
    const int kThousandths = (std::uint8_t(writes[0].data[14]) << 8) | std::uint8_t(writes[0].data[15]);
    EXPECT_EQ(kThousandths, std::lround(number("K") * 1000));
}

TEST_F(CalibrationAssistants, ChecksStopBeforeAnythingChanges)
{
    ASSERT_NE(constants, nullptr);
    CalibrationDialog* minimum = open("btnSetMinWlag", "frmMinimunAutoSet");
    ASSERT_NE(minimum, nullptr);
    auto* field = child<QLineEdit>(minimum, "txtLabWlag");
    child<QComboBox>(constants, "cbChannelSelector")->setCurrentIndex(0);
    ASSERT_TRUE(measured(0));
    const QString cm = value("CM");
    const struct {
        const char* moisture;
        // Each case restores CM afterwards, so a later case fails only on its own input.
        const char* cellText;  // put into CM first, when set
        Prompt expected;
    } cases[] = {
        {"", nullptr, {kMessageCaption, calibration_text::NoMoisture, PromptIcon::Error}},
        {"100,01", nullptr, {kMessageCaption, calibration_text::MoistureAbove100, PromptIcon::Error}},
        {"1.5", nullptr, {kCellErrorCaption, calibration_text::MoistureNotANumber.arg("1.5"), PromptIcon::Error}},
        {"5",
         "abc",
         {kCellErrorCaption,
          constants_text::NotANumber.arg(QString::fromUtf8(channel_constants::fieldNamed("CM").caption), "abc"),
          PromptIcon::Error}},
    };
    for (const auto& c : cases) {
        if (c.cellText)
            setValue("CM", QString::fromUtf8(c.cellText));
        field->setText(QString::fromUtf8(c.moisture));
        prompter.prompts.clear();
        minimum->calculate();
        // Exactly one prompt per case: a check that fails stops the run before any other message
        // appears.
        EXPECT_EQ(prompter.prompts, QList<Prompt>{c.expected}) << c.moisture;
        // On a refusal the dialog stays open, so the user can correct the value and press again.
        EXPECT_TRUE(minimum->isVisible());
        setValue("CM", cm);
    }
    // No refused case may reach the unit with a command 53 write.
    EXPECT_TRUE(requests(53).isEmpty());
}

}  // namespace
