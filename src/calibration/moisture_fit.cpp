#include "calibration/moisture_fit.h"

#include <cmath>
#include <functional>
#include <limits>

namespace kv7m {

namespace moisture_model {

namespace {
constexpr double kNotComputable = std::numeric_limits<double>::quiet_NaN();
}  // namespace

// Every division is checked: a zero denominator gives no number, rather than an infinity that a
// later division would quietly turn into a finite, meaningless value.
double moisture(double cs, double cPrime, double cs100, double k)
{
    if (k == 0 || cs == 0 || cs100 == 0)
        return kNotComputable;
    const double dry = cPrime + 100.0 / k;
    if (dry == 0)
        return kNotComputable;
    const double inverse = 1.0 / cs - 1.0 / cs100 + 1.0 / dry;
    if (inverse == 0)
        return kNotComputable;
    return k * (1.0 / inverse - cPrime);
}

double zeroMoistureCapacitance(double cPrime, double cs100, double k)
{
    if (k == 0 || cPrime == 0 || cs100 == 0)
        return kNotComputable;
    const double dry = cPrime + 100.0 / k;
    if (dry == 0)
        return kNotComputable;
    const double inverse = 1.0 / cPrime + 1.0 / cs100 - 1.0 / dry;
    return inverse == 0 ? kNotComputable : 1.0 / inverse;
}

double kKeepingD(double cPrime, double d)
{
    if (cPrime == 0 || d == 0)
        return kNotComputable;
    return 100.0 * (1.0 - cPrime * d) / (cPrime * cPrime * d);
}

double cmCorrection(double t2, double tsd2)
{
    return (kReferenceTemperature - t2) * tsd2;
}

}  // namespace moisture_model

namespace {

using namespace moisture_model;

// One fit of CM toward `target` at capacitance `cs`. `kFor` gives K for a CM (held, or keeping D);
// CM and K are left at the fit's end.
bool fitCm(double cs, double target, double deltaCm, double cs100, double& cm, double& k,
           const std::function<double(double cPrime)>& kFor, FitFailure* failure)
{
    const auto fail = [failure](FitFailure why) {
        if (failure)
            *failure = why;
        return false;
    };
    bool raised = false;
    bool lowered = false;
    for (int step = 0; step < kMaxSteps; ++step) {
        const double j = moisture(cs, cm + deltaCm, cs100, k);
        if (!std::isfinite(j))
            return fail(FitFailure::NotComputable);
        if (j >= target - kTolerance && j <= target + kTolerance)
            return true;
        // Too wet: a larger dry capacitance lowers the moisture, and the other way round.
        const bool up = j > target + kTolerance;
        cm += up ? kCmStep : -kCmStep;
        k = kFor(cm + deltaCm);
        if (!std::isfinite(k))
            return fail(FitFailure::NotComputable);
        // Across the target: one step back on the starting side is as close as the steps go.
        if (up ? lowered : raised)
            return true;
        (up ? raised : lowered) = true;
    }
    return fail(FitFailure::NoConvergence);
}

}  // namespace

std::optional<MinimumFit> fitMinimum(const FitInputs& in, FitFailure* failure)
{
    const double deltaCm = cmCorrection(in.t2, in.tsd2);
    double cm = in.cm;
    double k = in.k;
    const auto holdK = [&k](double) { return k; };
    if (!fitCm(in.cs1, in.w, deltaCm, in.cs100, cm, k, holdK, failure))
        return std::nullopt;
    const double cs0 = zeroMoistureCapacitance(cm + deltaCm, in.cs100, k);
    if (!std::isfinite(cs0)) {
        if (failure)
            *failure = FitFailure::NotComputable;
        return std::nullopt;
    }
    return MinimumFit{cm, cs0};
}

std::optional<MaximumFit> fitMaximum(const FitInputs& in, bool correctMinimum, FitFailure* failure)
{
    const double deltaCm = cmCorrection(in.t2, in.tsd2);
    double cm = in.cm;
    double k = in.k;
    double cs0 = in.cs0;
    if (cs0 == 0 || in.cs100 == 0) {
        if (failure)
            *failure = FitFailure::NotComputable;
        return std::nullopt;
    }
    double d = 1.0 / cs0 - 1.0 / in.cs100;
    // CS0 equal to CS100 leaves no range for the moisture to span.
    const auto noRange = [&d, failure] {
        if (d != 0 && std::isfinite(d))
            return false;
        if (failure)
            *failure = FitFailure::NotComputable;
        return true;
    };
    if (noRange())
        return std::nullopt;
    const auto keepD = [&d](double cPrime) { return kKeepingD(cPrime, d); };
    if (!fitCm(in.cs1, in.w, deltaCm, in.cs100, cm, k, keepD, failure))
        return std::nullopt;
    if (correctMinimum) {
        const double heldK = k;
        const auto holdK = [heldK](double) { return heldK; };
        if (!fitCm(in.csMin, in.wMin, deltaCm, in.cs100, cm, k, holdK, failure))
            return std::nullopt;
        cs0 = zeroMoistureCapacitance(cm + deltaCm, in.cs100, k);
        d = 1.0 / cs0 - 1.0 / in.cs100;
        if (noRange())
            return std::nullopt;
        if (!fitCm(in.cs1, in.w, deltaCm, in.cs100, cm, k, keepD, failure))
            return std::nullopt;
    }
    if (!std::isfinite(cs0) || !std::isfinite(k) || !std::isfinite(cm)) {
        if (failure)
            *failure = FitFailure::NotComputable;
        return std::nullopt;
    }
    return MaximumFit{cm, k, cs0};
}

double roundToStep(double value, double step)
{
    const double per = std::round(1.0 / step);
    return std::trunc(value * per + 0.5) / per;
}

}  // namespace kv7m
