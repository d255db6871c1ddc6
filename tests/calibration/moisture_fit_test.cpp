// The moisture model and the fits of CM (and K) to a laboratory moisture, checked against a copy of
// the model's formulas kept here, so that a slip in either shows.
#include "calibration/moisture_fit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kv7m;

namespace {

// kStep is the amount CM moves per step of a fit, and the tests require whole steps. kBand is the
// half width of the band around a target moisture: a moisture within ±0.005 of the target counts
// as reached.
constexpr double kStep = 0.1;
constexpr double kBand = 0.005;

// The model written out once more, independently of the code under test.
double ownW(double cs, double cPrime, double cs100, double k)
{
    // The model's moisture at capacitance cs. At cs = cs100 the first two terms cancel, leaving
    // 1/(cPrime + 100/k), so the bracket is 100/k and the result is exactly 100. With k = 0 the
    // 100/k term cannot be formed.
    return k * (1.0 / (1.0 / cs - 1.0 / cs100 + 1.0 / (cPrime + 100.0 / k)) - cPrime);
}
double ownCs0(double cPrime, double cs100, double k)
{
    // Solves ownW = 0 for cs: the bracket is zero when the inner reciprocal equals cPrime.
    // Example: cPrime 40, cs100 112, k 1.5 gives 1/40 + 1/112 − 1/106.667 ≈ 0.024554, so CS0 ≈
    // 40.73.
    return 1.0 / (1.0 / cPrime + 1.0 / cs100 - 1.0 / (cPrime + 100.0 / k));
}
double ownKeepD(double cPrime, double d)
{
    // Inverts ownCs0 for k at a given cPrime, with d = 1/CS0 − 1/CS100 held fixed. From d =
    // 1/cPrime − 1/(cPrime + 100/k) it follows that 100/k = cPrime²·d/(1 − cPrime·d). At cPrime =
    // 0 this divides by zero, which the failure test relies on.
    return 100.0 * (1.0 - cPrime * d) / (cPrime * cPrime * d);
}
double ownDeltaCm(double t2, double tsd2)
{
    // The correction added to CM to get C'. It is zero at T2 = 20 or TSD2 = 0. Example: T2 30 with
    // TSD2 0.1 gives (20 − 30)·0.1 = −1.
    return (20.0 - t2) * tsd2;
}

// Where a moisture lies against the band around the target: -1 below, 0 inside, +1 above.
int sideOf(double j, double target)
{
    // The comparisons are strict, so a moisture exactly at target ± kBand counts as inside the
    // band.
    return j > target + kBand ? 1 : j < target - kBand ? -1 : 0;
}

// A fit ends in the band, or on the side it started from with the next step across the band.
// `jAt` gives the moisture at CS for a CM (with whatever K goes with it).
template <typename JAt> void expectFitEnd(double startCm, double fittedCm, double target, JAt jAt)
{
    // Sides are taken from the test's own moisture function, not from anything the fit reports.
    const int startSide = sideOf(jAt(startCm), target);
    const int endSide = sideOf(jAt(fittedCm), target);
    // A whole number of kStep between start and end, within 1e-6, shows the fit moved CM only by
    // steps.
    const double steps = (fittedCm - startCm) / kStep;
    EXPECT_NEAR(steps, std::round(steps), 1e-6) << "CM moves in whole steps";
    // The end is compared exactly here, so a fit that starts in the band must return the very same
    // CM value.
    if (startSide == 0) {
        EXPECT_EQ(fittedCm, startCm) << "a start within the band keeps CM";
        return;
    }
    // Too wet raises CM, too dry lowers it.
    const double direction = startSide > 0 ? 1.0 : -1.0;
    // The 1e-9 slack allows for rounding when the fit ends exactly at the start.
    EXPECT_GE((fittedCm - startCm) * direction, -1e-9) << "CM moved the wrong way";
    if (endSide == 0)
        return;
    // When the fit ends outside the band, it must still be on the starting side, and one more step
    // must jump clear over the band to the other side. That is the only case where stopping short
    // of the band is correct.
    EXPECT_EQ(endSide, startSide) << "the fit ended beyond the band, J = " << jAt(fittedCm);
    EXPECT_EQ(sideOf(jAt(fittedCm + direction * kStep), target), -startSide)
        << "the fit stopped short: the next step does not cross the band";
}

// One set of channel constants fed to the formula identities test.
struct Constants {
    double cs100;
    double cm;
    double k;
    double t2;
    double tsd2;
};

}  // namespace

TEST(MoistureModel, FormulasAndTheirIdentities)
{
    // The sets include T2 20 without correction and several corrected T2 values, with K ranging
    // from 0.5 to 5.
    const Constants sets[] = {
        {112.0, 40.0, 1.5, 20.0, 0.0}, {112.0, 20.0, 0.5, 20.0, 0.0},  {112.3, 35.2, 2.25, 15.0, 0.05},
        {110.0, 60.0, 5.0, 32.0, 0.1}, {115.0, 25.0, 0.8, -5.0, 0.02},
    };
    for (const Constants& c : sets) {
        // The model works with C', not CM, so every formula below takes the corrected value.
        const double cPrime = c.cm + ownDeltaCm(c.t2, c.tsd2);
        const double cs0 = ownCs0(cPrime, c.cs100, c.k);
        // The quantity that kKeepingD keeps fixed when C' changes.
        const double d = 1.0 / cs0 - 1.0 / c.cs100;
        SCOPED_TRACE(::testing::Message() << "CS100 " << c.cs100 << ", CM " << c.cm << ", K " << c.k << ", T2 " << c.t2
                                          << ", TSD2 " << c.tsd2);

        // The correction is checked with an absolute tolerance, while the capacitances below use
        // tolerances relative to their size.
        EXPECT_NEAR(moisture_model::cmCorrection(c.t2, c.tsd2), cPrime - c.cm, 1e-12);
        EXPECT_NEAR(moisture_model::zeroMoistureCapacitance(cPrime, c.cs100, c.k), cs0, 1e-9 * cs0);
        EXPECT_NEAR(moisture_model::moisture(cs0, cPrime, c.cs100, c.k), 0.0, 1e-9) << "W(CS0) is 0";
        EXPECT_NEAR(moisture_model::moisture(c.cs100, cPrime, c.cs100, c.k), 100.0, 1e-9) << "W(CS100) is 100";
        // kKeepingD must be the inverse of zeroMoistureCapacitance at the same C'.
        EXPECT_NEAR(moisture_model::kKeepingD(cPrime, d), c.k, 1e-9 * c.k) << "keep-D gives back K at the same C'";

        // Between CS0 and CS100 the moisture rises with CS.
        double previous = 0.0;
        // Four points across the span from CS0 to CS100. Each is checked against ownW, must be
        // above the previous point (starting from 0) and below 100.
        for (double share : {0.1, 0.35, 0.6, 0.9}) {
            // Example: with CS0 ≈ 40.73 and CS100 112, share 0.1 gives CS1 ≈ 40.73 + 0.1·71.27 ≈
            // 47.86.
            const double cs1 = cs0 + share * (c.cs100 - cs0);
            const double w = moisture_model::moisture(cs1, cPrime, c.cs100, c.k);
            EXPECT_NEAR(w, ownW(cs1, cPrime, c.cs100, c.k), 1e-9) << "CS1 " << cs1;
            EXPECT_GT(w, previous) << "CS1 " << cs1;
            EXPECT_LT(w, 100.0) << "CS1 " << cs1;
            previous = w;
        }

        // Another C' with the keep-D K leaves CS0 where it was.
        for (double shift : {-7.5, 3.0, 12.0}) {
            // Shifts go both down and up, so both directions of C' are covered.
            const double otherK = moisture_model::kKeepingD(cPrime + shift, d);
            EXPECT_NEAR(moisture_model::zeroMoistureCapacitance(cPrime + shift, c.cs100, otherK), cs0, 1e-9 * cs0)
                << "C' moved by " << shift;
        }
    }

    // A correction with its expected value written out as a number rather than computed.
    struct Correction {
        double t2;
        double tsd2;
        double expected;
    };
    // Traced: (20 − 30)·0.1 = −1, (20 − 10)·0.1 = 1 and (20 − (−5))·0.02 = 0.5. A zero result
    // comes either from TSD2 0 or from T2 20.
    const Correction corrections[] = {
        {20.0, 0.3, 0.0}, {35.0, 0.0, 0.0}, {30.0, 0.1, -1.0}, {10.0, 0.1, 1.0}, {-5.0, 0.02, 0.5},
    };
    for (const Correction& c : corrections)
        EXPECT_NEAR(moisture_model::cmCorrection(c.t2, c.tsd2), c.expected, 1e-12)
            << "T2 " << c.t2 << ", TSD2 " << c.tsd2;
}

namespace {

// Sets only these seven fields. The maximum cases add cs0, csMin and wMin afterwards.
FitInputs inputs(double cs1, double t2, double cs100, double cm, double k, double tsd2, double w)
{
    FitInputs in;
    in.cs1 = cs1;
    in.t2 = t2;
    in.cs100 = cs100;
    in.cm = cm;
    in.k = k;
    in.tsd2 = tsd2;
    in.w = w;
    return in;
}

// The moisture a 40 pF, K 1,5 channel shows at 60 pF: a target that needs no step.
const double kInBand = ownW(60.0, 40.0, 112.0, 1.5) + 0.004;

// With CS1 60, CM 40 and K 1.5 at T2 20, the start moisture is about 27.6. Targets 10 and 1
// therefore start too wet, and 45 starts too dry. Other rows vary CS1, K and the temperature
// correction; the last row already lies in the band.
const FitInputs kMinimumCases[] = {
    inputs(60.0, 20.0, 112.0, 40.0, 1.5, 0.0, 10.0),      inputs(60.0, 20.0, 112.0, 40.0, 1.5, 0.0, 1.0),
    inputs(60.0, 20.0, 112.0, 40.0, 1.5, 0.0, 45.0),      inputs(80.0, 20.0, 112.0, 30.0, 2.0, 0.0, 25.0),
    inputs(50.0, 20.0, 112.0, 25.0, 0.8, 0.0, 3.0),       inputs(45.0, 20.0, 112.0, 40.0, 1.5, 0.0, 0.0),
    inputs(72.35, 15.0, 112.3, 35.2, 2.25, 0.05, 12.345), inputs(60.0, 30.0, 112.0, 40.0, 1.5, 0.1, 10.0),
    inputs(95.0, 5.0, 110.0, 50.0, 3.0, 0.2, 60.0),       inputs(60.0, 20.0, 112.0, 40.0, 1.5, 0.0, kInBand),
};

}  // namespace

// Every case must succeed; the test then checks where CM ended and that CS0 follows from it.
TEST(MoistureFit, MinimumEndsInTheBandOrOneStepShortOfIt)
{
    for (const FitInputs& in : kMinimumCases) {
        SCOPED_TRACE(::testing::Message() << "CS1 " << in.cs1 << ", T2 " << in.t2 << ", CM " << in.cm << ", K " << in.k
                                          << ", TSD2 " << in.tsd2 << ", W " << in.w);
        // why is printed only when no fit comes back.
        FitFailure why = FitFailure::NoConvergence;
        const std::optional<MinimumFit> fit = fitMinimum(in, &why);
        ASSERT_TRUE(fit.has_value()) << "failure " << int(why);
        const double delta = ownDeltaCm(in.t2, in.tsd2);
        // A minimum fit holds K, so only CM changes in the moisture used to judge the end.
        expectFitEnd(in.cm, fit->cm, in.w, [&](double cm) { return ownW(in.cs1, cm + delta, in.cs100, in.k); });
        // CS0 must be computed from the fitted CM plus the correction, that is from C', not from
        // the bare CM.
        EXPECT_NEAR(fit->cs0, ownCs0(fit->cm + delta, in.cs100, in.k), 1e-9 * fit->cs0)
            << "CS0 comes from the fitted CM with the temperature correction";
    }
}

TEST(MoistureFit, TemperatureCorrectionShiftsTheFittedCm)
{
    // Reference without any correction (T2 20, TSD2 0). The cases below must reproduce it exactly.
    const FitInputs base = inputs(60.0, 20.0, 112.0, 40.0, 1.5, 0.0, 10.0);
    const std::optional<MinimumFit> reference = fitMinimum(base);
    ASSERT_TRUE(reference.has_value());

    // No correction at all: TSD2 = 0 at any T2, or T2 = 20 at any TSD2.
    struct NoCorrection {
        double t2;
        double tsd2;
    };
    // All three cases make the correction exactly 0, so results are compared with EXPECT_EQ, not
    // within a tolerance.
    for (const NoCorrection& c : {NoCorrection{-10.0, 0.0}, NoCorrection{45.0, 0.0}, NoCorrection{20.0, 0.3}}) {
        FitInputs in = base;
        in.t2 = c.t2;
        in.tsd2 = c.tsd2;
        const std::optional<MinimumFit> fit = fitMinimum(in);
        ASSERT_TRUE(fit.has_value()) << "T2 " << c.t2 << ", TSD2 " << c.tsd2;
        EXPECT_EQ(fit->cm, reference->cm) << "T2 " << c.t2 << ", TSD2 " << c.tsd2;
        EXPECT_EQ(fit->cs0, reference->cs0) << "T2 " << c.t2 << ", TSD2 " << c.tsd2;

        FitInputs maxIn = in;
        // A maximum fit needs a CS0; 45 is given to both inputs so only T2 and TSD2 differ between
        // them.
        maxIn.cs0 = 45.0;
        FitInputs maxBase = base;
        maxBase.cs0 = 45.0;
        // false runs the maximum fit without the minimum correction.
        const std::optional<MaximumFit> maxFit = fitMaximum(maxIn, false);
        const std::optional<MaximumFit> maxReference = fitMaximum(maxBase, false);
        ASSERT_TRUE(maxFit.has_value() && maxReference.has_value());
        EXPECT_EQ(maxFit->cm, maxReference->cm) << "T2 " << c.t2 << ", TSD2 " << c.tsd2;
        EXPECT_EQ(maxFit->k, maxReference->k) << "T2 " << c.t2 << ", TSD2 " << c.tsd2;
    }

    // At 30 °C with TSD2 0,1 the model sees CM − 1 pF: the fitted CM is 1 pF above the uncorrected
    // one and CS0 is the same.
    FitInputs warm = base;
    warm.t2 = 30.0;
    warm.tsd2 = 0.1;
    // The start is C' = 39 instead of 40, a whole 10 steps away. Both fits therefore walk the same
    // grid of C' and stop at the same C', which gives the same CS0.
    const std::optional<MinimumFit> fit = fitMinimum(warm);
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(fit->cm, reference->cm + 1.0, 1e-9);
    EXPECT_NEAR(fit->cs0, reference->cs0, 1e-9);
}

namespace {

// A maximum fit's inputs, plus whether the minimum correction is run.
struct MaximumCase {
    FitInputs in;
    bool correctMinimum;
};

// CS100 is fixed at 112. csMin and wMin matter only when correctMinimum is true.
MaximumCase maximumCase(double cs1, double t2, double cm, double k, double tsd2, double cs0, double w,
                        bool correctMinimum = false, double csMin = 0, double wMin = 0)
{
    FitInputs in = inputs(cs1, t2, 112.0, cm, k, tsd2, w);
    in.cs0 = cs0;
    in.csMin = csMin;
    in.wMin = wMin;
    return {in, correctMinimum};
}

}  // namespace

TEST(MoistureFit, MaximumMovesCmAndKKeepingCs0)
{
    const MaximumCase cases[] = {
        maximumCase(60.0, 20.0, 40.0, 1.5, 0.0, 45.0, 10.0),
        maximumCase(60.0, 20.0, 40.0, 2.2, 0.0, 45.0, 30.0),
        maximumCase(80.0, 20.0, 30.0, 2.0, 0.0, 35.0, 25.0),
        maximumCase(90.0, 20.0, 50.0, 3.0, 0.0, 55.0, 40.0),
        maximumCase(60.0, 20.0, 20.0, 0.5, 0.0, 25.0, 5.0),
        maximumCase(100.0, 20.0, 40.0, 1.5, 0.0, 45.0, 80.0),
        maximumCase(80.0, 25.0, 40.0, 2.2, 0.2, 45.0, 30.0),
        maximumCase(75.0, 8.0, 38.0, 2.0, 0.05, 44.0, 20.0),
        // Already within the band: nothing moves.
        maximumCase(60.0, 20.0, 40.0, 1.5, 0.0, 45.0, kInBand),
    };
    for (const MaximumCase& c : cases) {
        const FitInputs& in = c.in;
        SCOPED_TRACE(::testing::Message() << "CS1 " << in.cs1 << ", T2 " << in.t2 << ", CM " << in.cm << ", K " << in.k
                                          << ", TSD2 " << in.tsd2 << ", CS0 " << in.cs0 << ", W " << in.w);
        FitFailure why = FitFailure::NoConvergence;
        // The plain maximum fit is used; the minimum correction has its own test.
        const std::optional<MaximumFit> fit = fitMaximum(in, false, &why);
        ASSERT_TRUE(fit.has_value()) << "failure " << int(why);
        const double delta = ownDeltaCm(in.t2, in.tsd2);
        // d comes from the given CS0, so every keep-D K recomputes this same CS0.
        const double d = 1.0 / in.cs0 - 1.0 / in.cs100;
        // The starting K is the one given; every step takes the keep-D K.
        const auto jAt = [&](double cm) {
            // cm == in.cm compares exactly, which works because expectFitEnd passes the start CM
            // back unchanged. Only the start uses the given K.
            const double k = cm == in.cm ? in.k : ownKeepD(cm + delta, d);
            return ownW(in.cs1, cm + delta, in.cs100, k);
        };
        expectFitEnd(in.cm, fit->cm, in.w, jAt);
        // The maximum fit returns CS0 exactly as given.
        EXPECT_EQ(fit->cs0, in.cs0);
        if (sideOf(ownW(in.cs1, in.cm + delta, in.cs100, in.k), in.w) == 0) {
            EXPECT_EQ(fit->k, in.k) << "a start within the band keeps K";
            continue;
        }
        // Away from the start, K must be the keep-D K for the fitted C', which puts CS0 back where
        // it was.
        EXPECT_NEAR(fit->k, ownKeepD(fit->cm + delta, d), 1e-9 * fit->k);
        EXPECT_NEAR(ownCs0(fit->cm + delta, in.cs100, fit->k), in.cs0, 1e-9 * in.cs0)
            << "the fitted CM and K give the same CS0";
    }
}

TEST(MoistureFit, MaximumWithTheMinimumCorrection)
{
    const MaximumCase cases[] = {
        maximumCase(60.0, 20.0, 40.0, 2.2, 0.0, 45.0, 30.0, true, 48.0, 3.0),
        maximumCase(60.0, 20.0, 40.0, 2.2, 0.0, 45.0, 30.0, true, 46.0, 5.0),
        maximumCase(90.0, 20.0, 50.0, 3.0, 0.0, 55.0, 40.0, true, 58.0, 2.0),
        maximumCase(80.0, 25.0, 40.0, 2.2, 0.2, 45.0, 30.0, true, 50.0, 4.0),
    };
    for (const MaximumCase& c : cases) {
        const FitInputs& in = c.in;
        SCOPED_TRACE(::testing::Message() << "CS1 " << in.cs1 << ", T2 " << in.t2 << ", CM " << in.cm << ", K " << in.k
                                          << ", TSD2 " << in.tsd2 << ", CS0 " << in.cs0 << ", W " << in.w << ", CSmin "
                                          << in.csMin << ", Wmin " << in.wMin);
        const std::optional<MaximumFit> fit = fitMaximum(in, true);
        ASSERT_TRUE(fit.has_value());
        const double delta = ownDeltaCm(in.t2, in.tsd2);

        // First the plain maximum fit, then CM alone to Wmin at CSmin with that K held.
        const std::optional<MaximumFit> first = fitMaximum(in, false);
        ASSERT_TRUE(first.has_value());
        // The minimum step starts from the first fit's CM and K, and its target is Wmin at CSmin.
        FitInputs atMinimum = inputs(in.csMin, in.t2, in.cs100, first->cm, first->k, in.tsd2, in.wMin);
        const std::optional<MinimumFit> middle = fitMinimum(atMinimum);
        ASSERT_TRUE(middle.has_value());
        expectFitEnd(first->cm, middle->cm, in.wMin,
                     [&](double cm) { return ownW(in.csMin, cm + delta, in.cs100, first->k); });
        // The combined fit must report the CS0 given by the minimum step's CM and the first fit's
        // K.
        EXPECT_NEAR(fit->cs0, ownCs0(middle->cm + delta, in.cs100, first->k), 1e-9 * fit->cs0)
            << "CS0 is taken anew after the minimum";
        // Each case must move CS0 by more than 0.05, so the second maximum pass works against a
        // new CS0.
        EXPECT_GT(std::abs(fit->cs0 - in.cs0), 0.05) << "the minimum correction moved CS0";

        // Then the maximum again from there, keeping the new CS0.
        const double d = 1.0 / fit->cs0 - 1.0 / in.cs100;
        expectFitEnd(middle->cm, fit->cm, in.w, [&](double cm) {
            // At the second pass's start, K is still the first fit's K.
            const double k = cm == middle->cm ? first->k : ownKeepD(cm + delta, d);
            return ownW(in.cs1, cm + delta, in.cs100, k);
        });
        EXPECT_NEAR(ownCs0(fit->cm + delta, in.cs100, fit->k), fit->cs0, 1e-9 * fit->cs0);
    }
}

TEST(MoistureFit, FailuresSayWhy)
{
    struct Case {
        const char* what;
        MaximumCase fit;
        bool maximum;
        FitFailure expected;
    };
    // CS100 is −50 so that the CS0 denominator is exactly zero. W is set to the model's own
    // moisture at the start, so nothing steps and the failure can only come from computing CS0.
    FitInputs zeroCs0Denominator = inputs(50.0, 20.0, -50.0, 25.0, 4.0, 0.0, 0.0);
    zeroCs0Denominator.w = ownW(50.0, 25.0, -50.0, 4.0);
    const Case cases[] = {
        // With K = 0 there is no 100/K: the moisture it would give (0 × …) must not steer a fit.
        {"K = 0", {inputs(60.0, 20.0, 112.0, 40.0, 0.0, 0.0, 10.0), false}, false, FitFailure::NotComputable},
        {"K = 0, maximum", maximumCase(60.0, 20.0, 40.0, 0.0, 0.0, 45.0, 10.0), true, FitFailure::NotComputable},
        {"CS0 = CS100", maximumCase(60.0, 20.0, 40.0, 1.5, 0.0, 112.0, 10.0), true, FitFailure::NotComputable},
        // 1/50 − 1/25 + 1/(25 + 100/4) is exactly 0.
        {"zero denominator at CS1",
         {inputs(50.0, 20.0, 25.0, 25.0, 4.0, 0.0, 10.0), false},
         false,
         FitFailure::NotComputable},
        // 1/25 + 1/(−50) − 1/(25 + 100/4) is exactly 0, with the start within the band.
        {"zero denominator of CS0", {zeroCs0Denominator, false}, false, FitFailure::NotComputable},
        // Stepping down from 0,1 pF reaches C' = 0, where keep-D has no K.
        {"C' = 0 in keep-D", maximumCase(60.0, 20.0, 0.1, 2.2, 0.0, 45.0, 90.0), true, FitFailure::NotComputable},
        // At CS1 = CS100 the model gives 100 % whatever CM is.
        {"CS1 = CS100", {inputs(112.0, 20.0, 112.0, 40.0, 1.5, 0.0, 50.0), false}, false, FitFailure::NoConvergence},
        {"CS1 = CS100, maximum", maximumCase(112.0, 20.0, 40.0, 1.5, 0.0, 45.0, 50.0), true, FitFailure::NoConvergence},
    };
    for (const Case& c : cases) {
        // why starts as the other failure value, so a match shows the fit actually wrote the
        // reason.
        FitFailure why =
            c.expected == FitFailure::NotComputable ? FitFailure::NoConvergence : FitFailure::NotComputable;
        // Each case runs exactly one of the two fits; the other stays empty.
        const std::optional<MaximumFit> maxFit = c.maximum ? fitMaximum(c.fit.in, false, &why) : std::nullopt;
        const std::optional<MinimumFit> minFit = c.maximum ? std::nullopt : fitMinimum(c.fit.in, &why);
        const bool found = maxFit || minFit;
        EXPECT_FALSE(found) << c.what << ": found CM "
                            << (maxFit   ? maxFit->cm
                                : minFit ? minFit->cm
                                         : 0.0)
                            << ", K " << (maxFit ? maxFit->k : c.fit.in.k);
        EXPECT_EQ(int(why), int(c.expected)) << c.what;
        // Without a place for the reason the answer is the same.
        EXPECT_EQ(c.maximum ? fitMaximum(c.fit.in, false).has_value() : fitMinimum(c.fit.in).has_value(), found)
            << c.what;
    }
}

// The table includes values carrying floating-point residue (56.30000000000023,
// 30.399999999999864), which must land on the nearest step. Exact halves (12.25, 0.05, 12.345,
// 99.995) must round up.
TEST(MoistureFit, RoundToStepTakesHalvesUp)
{
    struct Case {
        double value;
        double step;
        double expected;
    };
    const Case cases[] = {
        {12.25, 0.1, 12.3},
        {12.24, 0.1, 12.2},
        {1.2345, 0.001, 1.235},
        {1.2344, 0.001, 1.234},
        {0.05, 0.1, 0.1},
        {12.345, 0.01, 12.35},
        {56.30000000000023, 0.1, 56.3},
        {4.8502294621078015, 0.001, 4.85},
        {30.399999999999864, 0.1, 30.4},
        {6553.5, 0.1, 6553.5},
        {0.0, 0.01, 0.0},
        {99.995, 0.01, 100.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(roundToStep(c.value, c.step), c.expected) << c.value << " to " << c.step;
}
