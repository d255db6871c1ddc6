#pragma once

#include <QString>

#include <optional>

namespace kv7m {

// The moisture model of a channel and the fits of its constants to a laboratory moisture, as the
// calibration assistants use them. All in double precision; no widgets.
//
// For a capacitance CS, with C′ = CM + ΔCM and ΔCM = (20 − T2) × TSD2:
//   W(CS) = K × (1 / (1/CS − 1/CS100 + 1/(C′ + 100/K)) − C′)
//   CS0   = 1 / (1/C′ + 1/CS100 − 1/(C′ + 100/K))
// and the K that keeps D = 1/CS0 − 1/CS100 for a given C′:
//   K     = 100 × (1 − C′ × D) / (C′ × C′ × D)
namespace moisture_model {

inline constexpr double kCmStep = 0.1;       // pF per step of a fit
inline constexpr double kTolerance = 0.005;  // % either side of the target
inline constexpr int kMaxSteps = 100000;     // a fit that needs more has no solution in reach
inline constexpr double kReferenceTemperature = 20.0;

double moisture(double cs, double cPrime, double cs100, double k);
double zeroMoistureCapacitance(double cPrime, double cs100, double k);
double kKeepingD(double cPrime, double d);
double cmCorrection(double t2, double tsd2);

}  // namespace moisture_model

// What the fits start from: the channel's constants as the window shows them, its last
// measurement and the laboratory moisture.
struct FitInputs {
    double cs1 = 0;  // pF, the last measurement's CS1
    double t2 = 0;   // °C, the last measurement's T2
    double cs100 = 0;
    double cm = 0;
    double k = 0;
    double tsd2 = 0;
    double w = 0;  // %, the laboratory moisture
    // Used by the maximum fit only.
    double cs0 = 0;
    double csMin = 0;
    double wMin = 0;
};

// Why a fit found no constants.
enum class FitFailure {
    // The model gives no finite moisture (K = 0, D = 0, a zero denominator).
    NotComputable,
    // The target is out of reach within kMaxSteps steps.
    NoConvergence,
};

struct MinimumFit {
    double cm = 0;
    double cs0 = 0;
};
struct MaximumFit {
    double cm = 0;
    double k = 0;
    double cs0 = 0;
};

// CM fitted so that the model gives W at CS1, then CS0 from it. A fit steps CM by 0.1 pF until the
// moisture is within ±0.005 % of W; a change of direction ends it one step back on the side it
// started from.
std::optional<MinimumFit> fitMinimum(const FitInputs& in, FitFailure* failure = nullptr);
// CM and K fitted together, keeping CS0, so that the model gives W at CS1. With the minimum
// correction, CM is then fitted (K held) so that the model gives Wmin at CSmin, CS0 taken anew
// from it, and CM and K fitted to W at CS1 again keeping the new CS0.
std::optional<MaximumFit> fitMaximum(const FitInputs& in, bool correctMinimum, FitFailure* failure = nullptr);

// A value as the window shows it: to the nearest `step` (0.1, 0.01, 0.001), halves going up.
double roundToStep(double value, double step);

}  // namespace kv7m
