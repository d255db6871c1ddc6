/*
 * Checks and converts the calibration inputs, runs the minimum or maximum fit and turns the fitted
 * constants into field text. calibrate() works in a fixed order: a measurement must exist, the
 * constants it needs must read as numbers, and the moisture must be given, numeric and not above
 * 100. Only then does the fit run, and each result is checked against its field. The Run helper
 * carries the separator and the failure out-pointer, so the first refusal fills in caption and
 * text and every later step is skipped. On success the result holds the field texts and the
 * message to show.
 */
#include "calibration/calibration_run.h"

#include "calibration/moisture_fit.h"
#include "common/prompter.h"
#include "editors/channel_constants_block.h"
#include "editors/value_conversion.h"
#include "measurements/number_format.h"

#include <cstring>

namespace kv7m {

namespace {

constexpr int kShownDigits = 15;
// A refused value in its message: enough digits to see why.
constexpr int kMessageDigits = 6;

// The largest value a field can hold: its 16-bit word over its factor.
double largestOf(const channel_constants::Field& field)
{
    // For example, a field with factor 100 holds at most 655.35.
    return 65535.0 / field.factor;
}

class Run {
public:
    Run(QChar separator, CalibrationFailure* failure) : m_separator(separator), m_failure(failure) {}

    bool fail(const QString& caption, const QString& text)
    {
        // A null failure pointer is allowed; the refusal is then seen only as the false or empty
        // return.
        if (m_failure)
            *m_failure = {caption, text};
        return false;
    }
    bool read(const char* name, const QString& text, double& value)
    {
        if (const std::optional<double> number = readCellNumber(text, m_separator)) {
            value = *number;
            return true;
        }
        return fail(kCellErrorCaption, constants_text::NotANumber.arg(
                                           QString::fromUtf8(channel_constants::fieldNamed(name).caption), text));
    }
    // A computed value as it goes into its field, rounded to the field's step; nothing when the
    // field cannot hold it.
    std::optional<QString> shown(const char* name, double value)
    {
        const channel_constants::Field& field = channel_constants::fieldNamed(name);
        const double step = 1.0 / field.factor;
        // For example, with factor 100 the step is 0.01, and roundToStep brings the value to that
        // step before it is checked and shown.
        const double rounded = roundToStep(value, step);
        const double largest = largestOf(field);
        // Checked as computed, not as rounded: a K of -0,0002 is no K of 0. K = 0 is no model at all.
        const bool inRange = value >= 0 && rounded <= largest && !(std::strcmp(name, "K") == 0 && rounded == 0);
        // A negative value is refused for every field, and K is also refused when it rounds to
        // zero.
        if (!inRange) {
            fail(kMessageCaption, calibration_text::OutOfRange.arg(QString::fromLatin1(name),
                                                                   formatGeneral(value, kMessageDigits, m_separator),
                                                                   formatGeneral(largest, kShownDigits, m_separator)));
            return std::nullopt;
        }
        return formatGeneral(rounded, kShownDigits, m_separator);
    }
    bool fitFailed(FitFailure why)
    {
        return fail(kMessageCaption, why == FitFailure::NotComputable
                                         ? calibration_text::NotComputable
                                         : calibration_text::NoConvergence.arg(moisture_model::kMaxSteps));
    }

private:
    QChar m_separator;
    CalibrationFailure* m_failure;
};

}  // namespace

std::optional<CalibrationResult> calibrate(Assistant assistant, const CalibrationSource& source, bool correctMinimum,
                                           QChar separator, CalibrationFailure* failure)
{
    Run run(separator, failure);
    // A CS1 of exactly zero is taken to mean the channel has no measurement yet.
    if (source.cs1 == 0) {
        run.fail(kMessageCaption, calibration_text::NoMeasurement);
        return std::nullopt;
    }
    FitInputs in;
    in.cs1 = source.cs1;
    in.t2 = source.t2;
    const bool maximum = assistant == Assistant::Maximum;
    // The minimum fit needs CS100, CM, K and TSD2, and the maximum one also reads CS0, CSmin and
    // Wmin. The first unreadable cell stops the reads and is named in the failure.
    if (!run.read("CS100", source.cs100, in.cs100) || !run.read("CM", source.cm, in.cm) ||
        !run.read("K", source.k, in.k) ||
        (maximum && (!run.read("CS0", source.cs0, in.cs0) || !run.read("CSmin", source.csMin, in.csMin) ||
                     !run.read("Wmin", source.wMin, in.wMin))) ||
        !run.read("TSD2", source.tsd2, in.tsd2))
        return std::nullopt;
    if (source.moisture.isEmpty()) {
        run.fail(kMessageCaption, calibration_text::NoMoisture);
        return std::nullopt;
    }
    const std::optional<double> moisture = readCellNumber(source.moisture, separator);
    if (!moisture) {
        run.fail(kCellErrorCaption, calibration_text::MoistureNotANumber.arg(source.moisture));
        return std::nullopt;
    }
    in.w = *moisture;
    // This upper bound holds for both assistants, while a negative moisture is refused further
    // down only by the minimum one.
    if (in.w > 100) {
        run.fail(kMessageCaption, calibration_text::MoistureAbove100);
        return std::nullopt;
    }

    CalibrationResult result;
    FitFailure why = FitFailure::NotComputable;
    if (!maximum) {
        // The moisture becomes the minimum set-up point, which its field keeps unsigned.
        if (in.w < 0) {
            run.fail(kMessageCaption, calibration_text::MoistureBelowZero);
            return std::nullopt;
        }
        const std::optional<MinimumFit> fit = fitMinimum(in, &why);
        if (!fit) {
            run.fitFailed(why);
            return std::nullopt;
        }
        const std::optional<QString> cm = run.shown("CM", fit->cm);
        // Each value is checked only if the one before passed, so only the first field out of
        // range is reported. CSmin takes the measured CS1, and Wmin takes the laboratory moisture
        // itself.
        const std::optional<QString> cs0 = cm ? run.shown("CS0", fit->cs0) : std::nullopt;
        const std::optional<QString> csMin = cs0 ? run.shown("CSmin", in.cs1) : std::nullopt;
        const std::optional<QString> wMin = csMin ? run.shown("Wmin", in.w) : std::nullopt;
        if (!wMin)
            return std::nullopt;
        result.cm = *cm;
        result.cs0 = *cs0;
        result.csMin = *csMin;
        result.wMin = *wMin;
        result.message = calibration_text::Computed + result.cm + calibration_text::ComputedCs0 + result.cs0 +
                         calibration_text::WillWrite;
        return result;
    }

    // correctMinimum is handed to the fit unchanged, and what it alters is decided there.
    const std::optional<MaximumFit> fit = fitMaximum(in, correctMinimum, &why);
    if (!fit) {
        run.fitFailed(why);
        return std::nullopt;
    }
    const std::optional<QString> cm = run.shown("CM", fit->cm);
    const std::optional<QString> k = cm ? run.shown("K", fit->k) : std::nullopt;
    const std::optional<QString> cs0 = k ? run.shown("CS0", fit->cs0) : std::nullopt;
    if (!cs0)
        return std::nullopt;
    result.cm = *cm;
    result.k = *k;
    result.cs0 = *cs0;
    result.message =
        calibration_text::Computed + result.cm + calibration_text::ComputedK + result.k + calibration_text::WillWrite;
    return result;
}

}  // namespace kv7m
