// What the built circuit cannot give, told beside VEMO's parameter check: the droop of the held output at
// the top of the pass band, and the stages whose gain in the pass band passes the CAMs' swing.
#include "filter/design/FilterDesign.h"

#include "foundation/core/StrFormat.h"

#include <algorithm>
#include <cmath>

namespace {

using Cx = std::complex<double>;

// The pass band in kHz, as one or two ranges; the upper band of a high-pass or band-stop up to ten times
// its corner and below half the CAM clock, where a sampled output still passes.
std::vector<std::pair<double, double>> passBands(const FilterDesign& d, double fcamKHz)
{
    const double half = fcamKHz / 2;
    const int type =
        d.Approximation == Bessel ? (d.FilterType == HighPass ? HighPass : LowPass) : d.FilterType;
    std::vector<std::pair<double, double>> bands;
    auto add = [&](double a, double b) {
        b = std::min(b, half);
        if (a > 0 && b > a)
            bands.push_back({a, b});
    };
    switch (type) {
    case LowPass:
        add(d.CornerLow / 1000, d.CornerLow);
        break;
    case HighPass:
        add(d.CornerLow, 10 * d.CornerLow);
        break;
    case BandPass:
        add(d.CornerLow, d.CornerHigh);
        break;
    default:
        add(d.CornerLow / 1000, d.CornerLow);
        add(d.CornerHigh, 10 * d.CornerHigh);
        break;
    }
    return bands;
}

std::string camHeader(int chip, const std::string& cam)
{
    return vemo::strFormat("ChipInstance:   \"Filter%d\"   CAMInstance   \"%s\"    ", chip, cam.c_str());
}

std::string stageName(std::size_t stage)
{
    return vemo::strFormat("Stage%d", int(stage));
}

} // namespace

Cx StageResponse(const StageQuantities& q, double hz)
{
    const double w0 = q.Fo * kRadPerKHz;
    const Cx s(0, kTwoPi * hz);
    if (q.firstOrder)
        return q.G * (q.filt == HighPass ? s : Cx(w0)) / (s + w0);
    const Cx den = s * s + (q.Q > 0 ? w0 / q.Q : 0.0) * s + w0 * w0;
    if (q.form == StageForm::Notch)
        return (q.Ghigh * s * s + q.Glow * w0 * w0) / den;
    switch (q.filt) {
    case LowPass:
        return q.G * w0 * w0 / den;
    case HighPass:
        return q.G * s * s / den;
    default:
        return q.G * (q.Q > 0 ? w0 / q.Q : 0.0) * s / den;
    }
}

double HeldOutputDb(double hz, double fcamHz)
{
    const double x = M_PI * hz / fcamHz;
    return x == 0 ? 0.0 : 20 * std::log10(std::fabs(std::sin(x) / x));
}

std::vector<StagePeak> StagePeakGains(const FilterDesign& d, const std::vector<PlannedStage>& plan)
{
    std::vector<StagePeak> peaks(plan.size());
    const double fcam = d.MasterClock / (double(d.SystemClockDivisor) * d.Clock0Divisor) / 1000;
    // A thousand frequencies a decade: a peak of Q 70 is some ten of them wide.
    constexpr int kPerDecade = 1000;
    for (const auto& [a, b] : passBands(d, fcam)) {
        const int n = std::max(2, int(std::ceil(std::log10(b / a) * kPerDecade)) + 1);
        for (int i = 0; i < n; ++i) {
            const double hz = 1000 * a * std::pow(b / a, double(i) / (n - 1));
            Cx h = 1;
            for (std::size_t k = 0; k < plan.size(); ++k) {
                h *= StageResponse(plan[k].values, hz);
                const double db = 20 * std::log10(std::abs(h));
                if (db > peaks[k].db)
                    peaks[k] = {db, hz};
            }
        }
    }
    return peaks;
}

std::string CircuitNotes(const FilterDesign& d)
{
    const std::vector<PlannedStage> plan = BuildStagePlan(d);
    if (plan.empty())
        return {};
    std::string notes;
    const double fcamHz = d.MasterClock / (double(d.SystemClockDivisor) * d.Clock0Divisor);
    const std::vector<std::pair<double, double>> bands = passBands(d, fcamHz / 1000);
    // The last chip's output holds each sample for a CAM clock period, through its hold or its last stage.
    if (!bands.empty()) {
        const double top = bands.back().second;
        const double droop = HeldOutputDb(top * 1000, fcamHz);
        if (droop < -kHeldOutputDroopDb) {
            const PlannedStage& last = plan.back();
            const std::string holder =
                last.hold ? vemo::strFormat("Hold%d", last.chip) : stageName(plan.size() - 1);
            notes += camHeader(last.chip, holder) +
                     vemo::strFormat("Output held for a CAM clock period: %.2f dB at %.4g kHz, the top of "
                                     "the pass band\n",
                                     droop, top);
        }
    }
    // A full-scale input takes the output to the swing, or is the swing where the filter does not gain.
    const std::vector<StagePeak> peaks = StagePeakGains(d, plan);
    const double reference = std::max(0.0, peaks.back().db);
    for (std::size_t k = 0; k + 1 < plan.size(); ++k)
        if (peaks[k].db > reference + kSwingMarginDb)
            notes += camHeader(plan[k].chip, stageName(k)) +
                     vemo::strFormat("Peak gain: %.1f dB at %.4g kHz in the pass band, past the CAMs' %g V "
                                     "swing for a full-scale input\n",
                                     peaks[k].db, peaks[k].hz / 1000, kCamSwingVolts);
    return notes;
}
