// One press of "Рассчитать": the texts an assistant reads, the checks in their order, and the texts
// and message it puts out.
#include "calibration/calibration_run.h"

#include "calibration/moisture_fit.h"
#include "common/prompter.h"
#include "editors/channel_constants_block.h"

#include <gtest/gtest.h>

#include <string>

using namespace kv7m;

namespace {

// Decimal separator of the locale passed to calibrate(); it governs both how input texts are
// parsed and how result texts are written.
const QChar kComma(QLatin1Char(','));
const QChar kPoint(QLatin1Char('.'));

// A channel near its minimum: CM 40 pF, K 1,5, CS1 60 pF. The fields the minimum assistant does not
// read hold texts that are no numbers.
CalibrationSource minimumSource(const QString& moisture = QStringLiteral("10"))
{
    CalibrationSource s;
    s.cs1 = 60.0;
    s.t2 = 20.0;
    s.cs100 = QStringLiteral("112");
    s.cm = QStringLiteral("40");
    s.k = QStringLiteral("1,5");
    // With TSD2 0 the temperature takes no part; in the cases below, T2 30 with TSD2 0,1 raises CM
    // from 56,3 to 57,3.
    s.tsd2 = QStringLiteral("0");
    s.cs0 = QStringLiteral("x");
    s.csMin = QStringLiteral("x");
    s.wMin = QStringLiteral("x");
    s.moisture = moisture;
    return s;
}

// The same channel set up with CS0 45 pF and K 2,2, for the maximum.
CalibrationSource maximumSource(const QString& moisture = QStringLiteral("30"))
{
    // Builds on the minimum source and changes only K and the three fields the maximum assistant
    // reads in addition.
    CalibrationSource s = minimumSource(moisture);
    s.k = QStringLiteral("2,2");
    s.cs0 = QStringLiteral("45");
    s.csMin = QStringLiteral("50");
    s.wMin = QStringLiteral("2");
    return s;
}

// Written out in full here rather than built from calibration_text, so the exact wording of the
// announcement is checked.
QString minimumMessage(const QString& cm, const QString& cs0)
{
    return QStringLiteral("Рассчитаны новые значения\nCM = ") + cm + QStringLiteral("\nCS0 = ") + cs0 +
           QStringLiteral("\nСейчас будет произведена запись новых настроек в ТВМ");
}

QString maximumMessage(const QString& cm, const QString& k)
{
    return QStringLiteral("Рассчитаны новые значения\nCM = ") + cm + QStringLiteral("\nK = ") + k +
           QStringLiteral("\nСейчас будет произведена запись новых настроек в ТВМ");
}

// Takes the source by value, applies the change to the copy and returns it, so each case lists
// only the fields it alters.
template <typename Change> CalibrationSource with(CalibrationSource s, Change change)
{
    change(s);
    return s;
}

// Expected result texts; an empty text marks a field the assistant does not produce: minimum gives
// no K, maximum gives no CSmin or Wmin.
struct Texts {
    const char* cm;
    const char* cs0;
    const char* k;
    const char* csMin;
    const char* wMin;
};

}  // namespace

// CM is rounded to one decimal, K to three and Wmin to two, with trailing zeros dropped: CS1 60
// gives CSmin "60", and moisture 12,345 gives Wmin "12,35".
TEST(CalibrationRun, ResultsAreRoundedToTheirFieldsAndAnnounced)
{
    struct Case {
        const char* what;
        Assistant assistant;
        CalibrationSource source;
        bool correctMinimum;
        QChar separator;
        Texts expected;
    };
    // The maximum cases keep CS0 at 45 unless the minimum correction is on; with it, CSmin 48 and
    // Wmin 3 move CS0 to 46,5.
    const Case cases[] = {
        {"minimum", Assistant::Minimum, minimumSource(), false, kComma, {"56,3", "53,9", "", "60", "10"}},
        {"minimum at 30 °C, TSD2 0,1",
         Assistant::Minimum,
         with(minimumSource(),
              [](CalibrationSource& s) {
                  s.t2 = 30.0;
                  s.tsd2 = QStringLiteral("0,1");
              }),
         false,
         kComma,
         {"57,3", "53,9", "", "60", "10"}},
        {"minimum, CSmin and Wmin rounded",
         Assistant::Minimum,
         with(minimumSource(QStringLiteral("12,345")),
              [](CalibrationSource& s) {
                  s.cs1 = 72.35;
                  s.t2 = 15.0;
                  s.cs100 = QStringLiteral("112,3");
                  s.cm = QStringLiteral("35,2");
                  s.k = QStringLiteral("2,25");
                  s.tsd2 = QStringLiteral("0,05");
              }),
         false,
         kComma,
         {"65,9", "66,8", "", "72,4", "12,35"}},
        // At CS1 = CS100 the model gives 100 %, so 100 needs no step.
        {"minimum, moisture 100",
         Assistant::Minimum,
         with(minimumSource(QStringLiteral("100")), [](CalibrationSource& s) { s.cs1 = 112.0; }),
         false,
         kComma,
         {"40", "40,7", "", "112", "100"}},
        {"minimum, point locale",
         Assistant::Minimum,
         with(minimumSource(QStringLiteral(" 10.0 ")), [](CalibrationSource& s) { s.k = QStringLiteral("1.5"); }),
         false,
         kPoint,
         {"56.3", "53.9", "", "60", "10"}},
        {"maximum", Assistant::Maximum, maximumSource(), false, kComma, {"30,4", "45", "4,85", "", ""}},
        {"maximum at 25 °C, TSD2 0,2",
         Assistant::Maximum,
         with(maximumSource(),
              [](CalibrationSource& s) {
                  s.cs1 = 80.0;
                  s.t2 = 25.0;
                  s.tsd2 = QStringLiteral("0,2");
              }),
         false,
         kComma,
         {"64,3", "45", "0,298", "", ""}},
        {"maximum with the minimum correction",
         Assistant::Maximum,
         with(maximumSource(),
              [](CalibrationSource& s) {
                  s.csMin = QStringLiteral("48");
                  s.wMin = QStringLiteral("3");
              }),
         true,
         kComma,
         {"24,9", "46,5", "8,827", "", ""}},
        {"maximum, point locale",
         Assistant::Maximum,
         with(maximumSource(), [](CalibrationSource& s) { s.k = QStringLiteral("2.2"); }),
         false,
         kPoint,
         {"30.4", "45", "4.85", "", ""}},
    };
    for (const Case& c : cases) {
        CalibrationFailure failure;
        const std::optional<CalibrationResult> result =
            calibrate(c.assistant, c.source, c.correctMinimum, c.separator, &failure);
        ASSERT_TRUE(result.has_value()) << c.what << ": " << failure.caption.toStdString() << ": "
                                        << failure.text.toStdString();
        EXPECT_EQ(result->cm.toStdString(), std::string(c.expected.cm)) << c.what;
        EXPECT_EQ(result->cs0.toStdString(), std::string(c.expected.cs0)) << c.what;
        EXPECT_EQ(result->k.toStdString(), std::string(c.expected.k)) << c.what;
        EXPECT_EQ(result->csMin.toStdString(), std::string(c.expected.csMin)) << c.what;
        EXPECT_EQ(result->wMin.toStdString(), std::string(c.expected.wMin)) << c.what;
        // The message is rebuilt from the result's own texts, so it must quote exactly the rounded
        // values that would be written.
        const QString message = c.assistant == Assistant::Minimum ? minimumMessage(result->cm, result->cs0)
                                                                  : maximumMessage(result->cm, result->k);
        EXPECT_EQ(result->message.toStdString(), message.toStdString()) << c.what;
    }
}

TEST(CalibrationRun, RefusalsComeInOrder)
{
    // Builds the cell error the way the run is expected to, from the field's caption and the text
    // as entered.
    const auto cellError = [](const char* field, const char* text) {
        return constants_text::NotANumber.arg(QString::fromUtf8(channel_constants::fieldNamed(field).caption),
                                              QString::fromUtf8(text));
    };
    struct Case {
        const char* what;
        Assistant assistant;
        CalibrationSource source;
        QString caption;
        QString text;
    };
    // Cell cases leave the moisture empty, so each shows that a bad cell is reported before the
    // missing moisture; the first case shows that a zero CS1 outranks a bad CM.
    const Case cases[] = {
        {"no measurement comes first", Assistant::Minimum,
         with(minimumSource(QString()),
              [](CalibrationSource& s) {
                  s.cs1 = 0.0;
                  s.cm = QStringLiteral("20.5");
              }),
         kMessageCaption, QStringLiteral("Нет данных измерений для настройки.")},
        {"no measurement, maximum", Assistant::Maximum,
         with(maximumSource(), [](CalibrationSource& s) { s.cs1 = 0.0; }), kMessageCaption,
         QStringLiteral("Нет данных измерений для настройки.")},
        {"CS100 not a number", Assistant::Minimum,
         with(minimumSource(QString()), [](CalibrationSource& s) { s.cs100 = QStringLiteral("20.5"); }),
         kCellErrorCaption, cellError("CS100", "20.5")},
        {"CM not a number", Assistant::Minimum,
         with(minimumSource(QString()), [](CalibrationSource& s) { s.cm = QStringLiteral("20.5"); }), kCellErrorCaption,
         QStringLiteral("Поле \"CM, эл. емкость сухого мазута, пФ\": значение \"20.5\" не является числом")},
        {"K empty", Assistant::Minimum, with(minimumSource(QString()), [](CalibrationSource& s) { s.k = QString(); }),
         kCellErrorCaption, cellError("K", "")},
        {"TSD2 not a number", Assistant::Minimum,
         with(minimumSource(QString()), [](CalibrationSource& s) { s.tsd2 = QStringLiteral("abc"); }),
         kCellErrorCaption, cellError("TSD2", "abc")},
        {"CS0 not a number", Assistant::Maximum,
         with(maximumSource(QString()), [](CalibrationSource& s) { s.cs0 = QStringLiteral("4.5"); }), kCellErrorCaption,
         cellError("CS0", "4.5")},
        {"CSmin not a number", Assistant::Maximum,
         with(maximumSource(QString()), [](CalibrationSource& s) { s.csMin = QStringLiteral("x"); }), kCellErrorCaption,
         cellError("CSmin", "x")},
        {"Wmin not a number", Assistant::Maximum,
         with(maximumSource(QString()), [](CalibrationSource& s) { s.wMin = QStringLiteral("1,2,3"); }),
         kCellErrorCaption, cellError("Wmin", "1,2,3")},
        {"moisture empty", Assistant::Minimum, minimumSource(QString()), kMessageCaption,
         QStringLiteral("Задайте значение влажности")},
        {"moisture empty, maximum", Assistant::Maximum, maximumSource(QString()), kMessageCaption,
         QStringLiteral("Задайте значение влажности")},
        {"moisture with a point", Assistant::Minimum, minimumSource(QStringLiteral("1.5")), kCellErrorCaption,
         QStringLiteral("Значение влажности \"1.5\" не является числом")},
        {"moisture not a number", Assistant::Maximum, maximumSource(QStringLiteral("сорок")), kCellErrorCaption,
         QStringLiteral("Значение влажности \"сорок\" не является числом")},
        {"moisture nan, maximum", Assistant::Maximum, maximumSource(QStringLiteral("nan")), kCellErrorCaption,
         QStringLiteral("Значение влажности \"nan\" не является числом")},
        {"moisture over 100", Assistant::Minimum, minimumSource(QStringLiteral("100,01")), kMessageCaption,
         QStringLiteral("Значение влажности не должно превышать 100%")},
        {"moisture over 100, maximum", Assistant::Maximum, maximumSource(QStringLiteral("100,01")), kMessageCaption,
         QStringLiteral("Значение влажности не должно превышать 100%")},
        {"negative moisture at the minimum", Assistant::Minimum, minimumSource(QStringLiteral("-0,5")), kMessageCaption,
         calibration_text::MoistureBelowZero},
        {"K = 0", Assistant::Minimum, with(minimumSource(), [](CalibrationSource& s) { s.k = QStringLiteral("0"); }),
         kMessageCaption, calibration_text::NotComputable},
        {"K = 0, maximum", Assistant::Maximum,
         with(maximumSource(QStringLiteral("10")), [](CalibrationSource& s) { s.k = QStringLiteral("0"); }),
         kMessageCaption, calibration_text::NotComputable},
        {"CS0 = CS100", Assistant::Maximum,
         with(maximumSource(), [](CalibrationSource& s) { s.cs0 = QStringLiteral("112"); }), kMessageCaption,
         calibration_text::NotComputable},
        {"no convergence", Assistant::Minimum,
         with(minimumSource(QStringLiteral("50")), [](CalibrationSource& s) { s.cs1 = 112.0; }), kMessageCaption,
         QStringLiteral("Расчёт не сошёлся за 100000 шагов. Запись не производится.")},
    };
    for (const Case& c : cases) {
        CalibrationFailure failure;
        const std::optional<CalibrationResult> result = calibrate(c.assistant, c.source, false, kComma, &failure);
        EXPECT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(failure.caption.toStdString(), c.caption.toStdString()) << c.what;
        EXPECT_EQ(failure.text.toStdString(), c.text.toStdString()) << c.what;
        // A null failure pointer is allowed; the refusal still comes back as an empty optional.
        EXPECT_FALSE(calibrate(c.assistant, c.source, false, kComma, nullptr).has_value()) << c.what;
    }
}

// The limits 6553,5 and 65,535 are 65535 in tenths and in thousandths, so every written value fits
// two unsigned bytes; the check is made on the unrounded value.
TEST(CalibrationRun, ResultsTheirFieldsCannotHoldAreRefused)
{
    struct Case {
        const char* what;
        Assistant assistant;
        CalibrationSource source;
        bool correctMinimum;
        // The unrounded value is shown in full; its first digits and the rest of the text are fixed.
        QString start;
        QString end;
    };
    const QString end6553 = QStringLiteral(" выходит за пределы от 0 до 6553,5. Запись не производится.");
    const QString end65 = QStringLiteral(" выходит за пределы от 0 до 65,535. Запись не производится.");
    const Case cases[] = {
        {"CM below 0", Assistant::Minimum, minimumSource(QStringLiteral("70")), false,
         QStringLiteral("Рассчитанное значение CM = -4,8"), end6553},
        {"CSmin above 6553,5", Assistant::Minimum,
         with(minimumSource(QStringLiteral("100")),
              [](CalibrationSource& s) {
                  s.cs1 = 7000.0;
                  s.cs100 = QStringLiteral("7000");
              }),
         false, QStringLiteral("Рассчитанное значение CSmin = 7000"), end6553},
        {"K just below 0, though it rounds to 0", Assistant::Maximum,
         with(maximumSource(QStringLiteral("0")),
              [](CalibrationSource& s) {
                  s.cs1 = 75.0;
                  s.cs100 = QStringLiteral("112");
                  s.cm = QStringLiteral("70");
                  s.k = QStringLiteral("0,3");
                  s.tsd2 = QStringLiteral("0");
                  s.cs0 = QStringLiteral("50,6");
              }),
         false, QStringLiteral("Рассчитанное значение K = -3,82"), end65},
        {"K above 65,535", Assistant::Maximum, maximumSource(QStringLiteral("40")), false,
         QStringLiteral("Рассчитанное значение K = 239,45"), end65},
        {"K above 65,535 after the minimum correction", Assistant::Maximum,
         with(maximumSource(), [](CalibrationSource& s) { s.wMin = QStringLiteral("2"); }), true,
         QStringLiteral("Рассчитанное значение K = 77,08"), end65},
    };
    for (const Case& c : cases) {
        CalibrationFailure failure;
        const std::optional<CalibrationResult> result =
            calibrate(c.assistant, c.source, c.correctMinimum, kComma, &failure);
        EXPECT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(failure.caption.toStdString(), kMessageCaption.toStdString()) << c.what;
        EXPECT_TRUE(failure.text.startsWith(c.start) && failure.text.endsWith(c.end))
            << c.what << ": " << failure.text.toStdString();
    }
}
