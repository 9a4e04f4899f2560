// The recompute driver: frequency range, orders and the Poles/Chips line, the chosen design, its
// response, the CAM clock and the stage plan.
#include "filter/design/FilterDesign.h"

#include "foundation/core/StrFormat.h"

#include <algorithm>
#include <cmath>

namespace {

// Bessel has no band transformation: a band type is designed as low-pass at CornerLow.
int besselType(const FilterDesign& d)
{
    return d.FilterType == HighPass ? HighPass : LowPass;
}

// The Bessel design at its order: the prototype scaled for its type, and its stages; false when the
// prototype cannot be built.
bool buildBessel(const FilterDesign& d, BesselPrototype& prototype, BesselStageTable& stages)
{
    if (!prototype.ok())
        return false;
    // Scaling has to come first, because the stages are made from the scaled prototype. The order
    // is even, so half of it covers all the poles.
    prototype.ScalePrototype(d.CornerLow * 1000, besselType(d));
    stages.Count = d.Orders[Bessel] / 2;
    BuildBesselStages(d, prototype, stages);
    return true;
}

} // namespace

int DesignType(const FilterDesign& d)
{
    return d.Approximation == Bessel ? besselType(d) : d.FilterType;
}

// Sets the decade range of the plot. A false result means no usable range, from a clock or band
// edge that is zero, negative or not finite, or from an unknown filter type.
bool ComputeFrequencyTop(FilterDesign& d)
{
    double f = d.MasterClock / 1000;
    if (!std::isfinite(f) || f <= 0)
        return false;
    double ref = 0;
    switch (d.FilterType) {
    case LowPass:
        ref = d.StopLow;
        break;
    case HighPass:
        ref = d.CornerLow;
        break;
    case BandPass:
        ref = d.StopHigh;
        break;
    case BandStop:
        ref = d.CornerHigh;
        break;
    default:
        return false;
    }
    // A clock at least 100 times the outer band edge would stretch the plot too far, so ten times
    // the edge is used instead. With f = 1000 and ref = 2, f becomes 20 and TopDecade is ceil(1.3)
    // - 1 = 1.
    if (f * 0.01 >= ref)
        f = 10 * ref;
    // Checked again because f may now come from ref, which can be zero or negative.
    if (!std::isfinite(f) || f <= 0)
        return false;
    d.TopDecade = static_cast<int>(std::ceil(std::log10(f))) - 1;
    d.DecadeOffset = d.Decades - d.TopDecade - 1;
    return true;
}

// Sets the two clock divisors, the clock text and the yellow marker. The result is true only when
// the user should be warned now that the wanted clock was capped.
bool ChooseCamClock(FilterDesign& d)
{
    // The scan has to run first, as the target clock is a multiple of the highest section
    // frequency.
    ScanSectionFrequencies(d);
    double fmax = d.SectionFreqMax;
    d.SystemClockDivisor = 1;
    d.Clock0Divisor = 1;
    bool warningDue = false;
    double T;
    if (d.OverrideCamClock) {
        T = d.CamClock;
        d.YellowControl = 1015;
    } else {
        T = isBand(DesignType(d)) ? fmax * 11 : fmax * 50;
        // A low-pass fmax of 100 asks for 5000, which is capped to 3999 and marked yellow. The
        // armed flag lets the warning out once; it is set again only when a computed target is
        // back within the limit.
        if (T > 4000) {
            T = 3999;
            d.YellowControl = 1015;
            if (d.CamClockWarningArmed) {
                d.CamClockWarningArmed = 0;
                warningDue = true;
            }
        } else {
            d.CamClockWarningArmed = 1;
            d.YellowControl = 0;
        }
    }

    // Searches for the divisor pair whose clock is the least above T. With a MasterClock of
    // 16000000 and T = 3000, a divisor product of 4 leaves an excess of 1000 and a product of 5
    // only 200. If no pair lies above T, both divisors stay 1.
    double best = d.MasterClock * 100;
    for (int i = 0; i < kClockDivisorCount; ++i) {
        int d1 = ClockDivisorAt(i);
        for (int j = 0; j < kClockDivisorCount; ++j) {
            int d2 = ClockDivisorAt(j);
            double c = d.MasterClock / (double(d1) * d2 * 1000) - T;
            if (!(c > 0))
                break; // the clock only falls as d2 grows
            if (c < best) {
                best = c;
                d.SystemClockDivisor = d1;
                d.Clock0Divisor = d2;
            }
        }
    }
    if (d.OverrideCamClock)
        d.CamClockText = vemo::strFormat("%.5g", d.CamClock);
    else
        d.CamClockText = vemo::strFormat("%.5g", CamClockHz(d) / 1000);
    // The larger divisor goes to SystemClockDivisor; the product of the two is unchanged.
    if (d.SystemClockDivisor < d.Clock0Divisor)
        std::swap(d.SystemClockDivisor, d.Clock0Divisor);
    return warningDue;
}

// Builds each section-table approximation in turn in the shared table of d, so the caller must
// rebuild the chosen one afterwards. For band types every order from Butterworth to Elliptic
// leaves this loop doubled.
void FillPolesAndChips(FilterDesign& d, bool limitFlag)
{
    bool marked = false;
    // Each approximation's Chips box shows the chips of its stage plan; without a plan it keeps the
    // estimate.
    for (int a = Butterworth; a <= Elliptic; ++a) {
        if (RealisedPoles(d, a, d.Orders[a]) > kMaxTablePoles) {
            // No table that size: the check is skipped, the order doubled as a transformation would.
            if (isBand(d.FilterType))
                d.Orders[a] *= 2;
            continue;
        }
        BuildPrototypeSections(d, a);
        TransformSections(d, a);
        // Zero chips means there is no plan, and the text from EstimateOrders stays.
        if (int chips = PlanChipCount(BuildStagePlan(d, a, d.BesselStages))) {
            d.ChipsText[a] = ChipsBoxText(chips);
            limitFlag = limitFlag || chips > kMaxChips;
        }
        // This comes after the chip count because the warning mark replaces it in the box.
        if (CheckCamLimits(d, a)) {
            d.ChipsText[a] = "**";
            marked = true;
        }
    }
    // The trial design uses a local prototype and stage table, leaving d.BesselStages as it was.
    BesselPrototype bessel(d.Orders[Bessel], false);
    BesselStageTable stages;
    if (buildBessel(d, bessel, stages))
        if (int chips = PlanChipCount(BuildStagePlan(d, Bessel, stages)))
            d.ChipsText[Bessel] = vemo::strFormat("%d", chips) + (d.BesselLimited ? "!" : "");
    d.MessageLine.clear();
    if (limitFlag)
        d.MessageLine = d.Approximation == Bessel ? "! = Bessel is limited to 8 poles "
                                                  : "# = Too many chips required!  ";
    if (marked)
        d.MessageLine += "** = CAM Parameter Warning!";
}

// Runs the whole design in dependency order: range, grid, orders, chip texts, chosen sections,
// response and clock. Callers learn through result.curves whether there is a design to draw.
RecomputeResult Recompute(FilterDesign& d)
{
    RecomputeResult result;
    // Cleared first, so that each early return leaves the design marked invalid.
    d.DesignValid = false;
    auto finish = [&] {
        result.curves = d.DesignValid;
        result.camClockYellow = d.YellowControl == 1015;
        return result;
    };
    if (!ComputeFrequencyTop(d))
        return finish();
    FrequencyResponse& r = d.Response;
    r.LowestFrequency = std::pow(10.0, d.TopDecade - d.Decades + 3);
    r.DbFloor = -80;
    r.DecadeCount = d.Decades;
    // An upper bound used to size the arrays; BuildFrequencyGrid then replaces it with the last
    // filled index. One decade reserves 124 entries and fills 113.
    r.PointCount = 120 * d.Decades + 4;
    d.DecadeWidth = (d.PlotRight - d.PlotLeft) / d.Decades;
    BuildFrequencyGrid(d);
    // A parameter error stops here, after the grid is built, so the axis is still up to date.
    if (d.ParameterError == 1)
        return finish();

    bool flag = EstimateOrders(d);
    FillPolesAndChips(d, flag);
    // Undoes the doubling left by FillPolesAndChips, because the build below starts again from the
    // prototype order.
    if (isBand(d.FilterType))
        for (int a = Butterworth; a <= Elliptic; ++a)
            d.Orders[a] /= 2;

    if (d.Approximation >= Butterworth && d.Approximation <= Elliptic) {
        if (RealisedPoles(d, d.Approximation, d.Orders[d.Approximation]) > kMaxTablePoles)
            return finish();
        // The table still holds whichever approximation was checked last, so the chosen one has to
        // be built anew before its response is computed.
        BuildPrototypeSections(d, d.Approximation);
        TransformSections(d, d.Approximation);
        ComputeResponse(d);
        d.DesignValid = true;
        result.clockWarningDue = ChooseCamClock(d);
    } else if (d.Approximation == Bessel) {
        BesselPrototype prototype(d.Orders[Bessel], false);
        if (!buildBessel(d, prototype, d.BesselStages))
            return finish();
        ComputeBesselResponse(prototype, r, d.PassbandGain, besselType(d));
        d.DesignValid = true;
        result.clockWarningDue = ChooseCamClock(d);
    }
    return finish();
}

bool ChangesOnBothPhases(const StageQuantities& q)
{
    return q.form == StageForm::Notch || q.filt == HighPass;
}

// Fills chips with up to four stages each. A stage that changes on both phases may not be the
// fourth, so the chip closes at three and that stage opens the next. With six stages and a notch
// at index 3, the chips hold stages 0 to 2 and 3 to 5.
void AssignChips(std::vector<PlannedStage>& plan)
{
    const std::size_t n = plan.size();
    for (std::size_t first = 0, chip = 0; first < n; ++chip) {
        std::size_t count = std::min<std::size_t>(4, n - first);
        if (count == 4 && ChangesOnBothPhases(plan[first + 3].values))
            count = 3;
        for (std::size_t k = 0; k < count; ++k) {
            plan[first + k].chip = int(chip);
            plan[first + k].slot = int(k);
        }
        // Only the last stage of a chip can get the hold. It is false for a full chip of four,
        // since such a stage was refused there.
        plan[first + count - 1].hold = ChangesOnBothPhases(plan[first + count - 1].values);
        first += count;
    }
}

int PlanChipCount(const std::vector<PlannedStage>& plan)
{
    // Chip numbers rise along the plan, so the last stage carries the highest.
    return plan.empty() ? 0 : plan.back().chip + 1;
}

std::vector<PlannedStage> BuildStagePlan(const FilterDesign& d)
{
    // Without a valid design the section table may belong to another approximation, so the plan is
    // empty.
    if (!d.DesignValid)
        return {};
    return BuildStagePlan(d, d.Approximation, d.BesselStages);
}

std::vector<PlannedStage> BuildStagePlan(const FilterDesign& d, int approximation,
                                         const BesselStageTable& bessel)
{
    std::vector<PlannedStage> sections;
    if (approximation == Bessel) {
        for (int k = 0; k < bessel.Count; ++k) {
            PlannedStage s;
            s.section = k;
            s.values.form = StageForm::Bessel;
            s.values.filt = besselType(d);
            s.values.Fo = bessel.Fo[k];
            s.values.G = bessel.G[k];
            s.values.Q = bessel.Q[k];
            s.values.key = s.values.Q * s.values.G;
            sections.push_back(s);
        }
    } else {
        int m = (d.Orders[approximation] + 1) / 2;
        // The second bound protects against an order larger than the table that was built.
        for (int i = 0; i < m && i < int(d.Numerators.size()); ++i) {
            PlannedStage s;
            s.section = i;
            s.values = SectionStage(d, approximation, i);
            if (s.values.firstOrder)
                s.cam = "FILTERBILINEAR";
            sections.push_back(s);
        }
    }

    std::vector<double> keys;
    for (const PlannedStage& s : sections)
        keys.push_back(s.values.key);
    // Takes the largest or smallest remaining key and marks it used with -2. The scan runs
    // downwards with strict comparisons, so of equal keys the highest index wins.
    auto take = [&](bool largest) {
        int chosen = -1;
        double best = largest ? -1.0 : 1e20;
        for (int i = int(keys.size()) - 1; i >= 0; --i) {
            if (keys[i] == -2.0)
                continue;
            if (largest ? keys[i] > best : keys[i] < best) {
                best = keys[i];
                chosen = i;
            }
        }
        if (chosen >= 0)
            keys[chosen] = -2.0;
        return chosen;
    };

    std::vector<PlannedStage> plan;
    auto place = [&](int i) { plan.push_back(sections[i]); };
    // Small-signal designs start with the largest key. Keys 0.5, 1, 3 and 8 are then placed as 8,
    // 0.5, 3, 1 instead of 0.5, 8, 1, 3.
    if (d.SmallSignal) {
        int i = take(true);
        if (i >= 0)
            place(i);
    }
    // Two failures in a row are needed to stop, because one direction may find nothing while the
    // other still can: a key of 1e20 is only found as a largest one.
    for (bool largest = false, lastFailed = false;; largest = !largest) {
        int i = take(largest);
        if (i >= 0) {
            place(i);
            lastFailed = false;
        } else if (lastFailed) {
            break;
        } else {
            lastFailed = true;
        }
    }
    // Keys no comparison can take (not a number) still get their stage.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != -2.0)
            place(int(i));
    // Runs last, as the chip limits depend on which stages ended up next to each other.
    AssignChips(plan);
    return plan;
}
