// What the built circuit cannot give, told after VEMO's parameter check: the droop of the held output in
// the pass band, and the stages that the largest input takes past the CAMs' swing.
#include "filter/design/FilterDesign.h"

#include "foundation/core/StrFormat.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using Cx = std::complex<double>;

// A pass band in kHz: from lo to its top edge hi, which is named; open when the filter passes on above
// it (a high-pass, a band-stop's upper band).
struct PassBand
{
    double lo, hi;
    const char* top;
    bool open;
};

std::vector<PassBand> passBands(const FilterDesign& d)
{
    switch (DesignType(d)) {
    case LowPass:
        return {{d.CornerLow / 1000, d.CornerLow, "the corner", false}};
    case HighPass:
        return {{d.CornerLow, 10 * d.CornerLow, "ten times the corner", true}};
    case BandPass:
        return {{d.CornerLow, d.CornerHigh, "the upper corner", false}};
    default:
        return {{d.CornerLow / 1000, d.CornerLow, "the lower corner", false},
                {d.CornerHigh, 10 * d.CornerHigh, "ten times the upper corner", true}};
    }
}

std::string camHeader(int chip, const std::string& cam)
{
    return vemo::strFormat("ChipInstance:   \"Filter%d\"   CAMInstance   \"%s\"    ", chip, cam.c_str());
}

std::string stageName(std::size_t stage)
{
    return vemo::strFormat("Stage%d", int(stage));
}

// Frequencies (Hz) from a to b, log-spaced, perDecade a decade and both ends.
std::vector<double> logSpaced(double a, double b, int perDecade)
{
    const int n = std::max(2, int(std::ceil(std::log10(b / a) * perDecade)) + 1);
    std::vector<double> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out[std::size_t(i)] = a * std::pow(b / a, double(i) / (n - 1));
    return out;
}

// The z-plane pole pair of a stage, 1 - a1 z^-1 + a2 z^-2, for w = 2 pi Fo / fCAM (per clock period).
void polePair(double w, double q, double& a1, double& a2)
{
    const double d = 1 / (4 * q * q);
    if (d < 1) {
        const double r = std::exp(-w / (2 * q));
        a1 = 2 * r * std::cos(w * std::sqrt(1 - d));
        a2 = r * r;
    } else {
        const double sq = w * std::sqrt(d - 1);
        a1 = std::exp(-w / (2 * q) + sq) + std::exp(-w / (2 * q) - sq);
        a2 = std::exp(-w / q);
    }
}

// The peak of |1 - z^-1| / |1 - a1 z^-1 + a2 z^-2| on the unit circle.
double bandPassPeak(double a1, double a2)
{
    auto at = [&](double t) {
        const Cx zi = std::polar(1.0, -t);
        return std::abs((1.0 - zi) / (1.0 - a1 * zi + a2 * zi * zi));
    };
    // The coarse scan finds the hump, the golden section its top.
    double best = 0, bestT = 0;
    constexpr int kSteps = 2000;
    for (int i = 1; i < kSteps; ++i) {
        const double t = M_PI * i / kSteps;
        if (at(t) > best)
            best = at(t), bestT = t;
    }
    double lo = std::max(0.0, bestT - M_PI / kSteps), hi = std::min(M_PI, bestT + M_PI / kSteps);
    for (int i = 0; i < 80; ++i) {
        const double m1 = lo + (hi - lo) * 0.3819660112501051, m2 = hi - (hi - lo) * 0.3819660112501051;
        if (at(m1) < at(m2))
            lo = m1;
        else
            hi = m2;
    }
    return std::max(best, at((lo + hi) / 2));
}

// A stage's sampled response, its poles, zeros and gain worked out once.
class SampledStage
{
public:
    SampledStage(const StageQuantities& q, double fcamHz) : fcam_(fcamHz)
    {
        const double w = kTwoPi * q.Fo * 1000 / fcamHz;
        if (q.firstOrder) {
            kind_ = q.filt == HighPass ? Kind::FirstHigh : Kind::FirstLow;
            a1_ = std::exp(-w);
            k_ = kind_ == Kind::FirstHigh ? q.G * (1 + a1_) / 2 : q.G * (1 - a1_);
            return;
        }
        polePair(w, q.Q > 0 ? q.Q : 1e-9, a1_, a2_);
        if (q.form == StageForm::Notch) {
            // The zeros at Fz = Fo sqrt(Glow/Ghigh), at most half the clock.
            kind_ = Kind::Notch;
            const double fz = q.Ghigh > 0 && q.Glow > 0
                                  ? std::min(q.Fo * 1000 * std::sqrt(q.Glow / q.Ghigh), fcamHz / 2)
                                  : fcamHz / 2;
            c_ = std::cos(kTwoPi * fz / fcamHz);
            k_ = q.Glow * den(1.0).real() / (2 - 2 * c_);
        } else if (q.filt == LowPass) {
            kind_ = Kind::Low;
            k_ = q.G * den(1.0).real();
        } else if (q.filt == HighPass) {
            kind_ = Kind::High;
            k_ = q.G * den(-1.0).real() / 4;
        } else {
            kind_ = Kind::Band;
            k_ = q.G / bandPassPeak(a1_, a2_);
        }
    }
    Cx operator()(double hz) const
    {
        const Cx zi = std::polar(1.0, -kTwoPi * hz / fcam_);
        switch (kind_) {
        case Kind::FirstLow:
            return k_ / (1.0 - a1_ * zi);
        case Kind::FirstHigh:
            return k_ * (1.0 - zi) / (1.0 - a1_ * zi);
        case Kind::Low:
            return k_ / den(zi);
        case Kind::High:
            return k_ * (1.0 - zi) * (1.0 - zi) / den(zi);
        case Kind::Band:
            return k_ * (1.0 - zi) / den(zi);
        case Kind::Notch:
            return k_ * (1.0 - 2 * c_ * zi + zi * zi) / den(zi);
        }
        return 0.0;
    }

private:
    enum class Kind { FirstLow, FirstHigh, Low, High, Band, Notch };
    Cx den(Cx zi) const { return 1.0 - a1_ * zi + a2_ * zi * zi; }

    double fcam_;
    Kind kind_ = Kind::Low;
    double a1_ = 0, a2_ = 0, c_ = 0, k_ = 0;
};

std::vector<SampledStage> sampledStages(const std::vector<PlannedStage>& plan, double fcamHz)
{
    std::vector<SampledStage> out;
    for (const PlannedStage& s : plan)
        out.emplace_back(s.values, fcamHz);
    return out;
}

double db(double v)
{
    return 20 * std::log10(v);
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

Cx SampledStageResponse(const StageQuantities& q, double hz, double fcamHz)
{
    return SampledStage(q, fcamHz)(hz);
}

double HeldOutputDb(double hz, double fcamHz)
{
    const double x = M_PI * hz / fcamHz;
    return x == 0 ? 0.0 : db(std::fabs(std::sin(x) / x));
}

double CamClockHz(const FilterDesign& d)
{
    return d.MasterClock / (double(d.SystemClockDivisor) * d.Clock0Divisor);
}

std::vector<PlannedStage> RealisedStages(const FilterDesign& d, const std::string& reply)
{
    std::vector<PlannedStage> plan = BuildStagePlan(d);
    std::map<std::pair<std::string, std::string>, StageQuantities*> byName;
    for (std::size_t k = 0; k < plan.size(); ++k)
        byName[{vemo::strFormat("Filter%d", plan[k].chip), stageName(k)}] = &plan[k].values;
    const std::vector<PlannedStage> requested = plan;
    if (WalkParameterReply(reply, [&](const ReplyCam& cam, const ReplyParameter& p) {
            auto it = byName.find({cam.chip, cam.cam});
            if (it == byName.end() || !std::isfinite(p.actualExact))
                return;
            StageQuantities& q = *it->second;
            if (p.name == "Fo")
                q.Fo = p.actualExact;
            else if (p.name == "Q" && !q.firstOrder)
                q.Q = p.actualExact;
            else if (p.name == "G")
                q.G = p.actualExact;
            else if (p.name == "Glow")
                q.Glow = p.actualExact;
            else if (p.name == "Ghigh")
                q.Ghigh = p.actualExact;
        }) < 0)
        return requested;
    return plan;
}

std::vector<StagePeak> StagePeakGains(const FilterDesign& d, const std::vector<PlannedStage>& plan)
{
    std::vector<StagePeak> peaks(plan.size());
    if (plan.empty())
        return peaks;
    const double fcam = CamClockHz(d);
    // From well under the lowest corner and the lowest stage to half the clock, a thousand frequencies a
    // decade: a peak of Q 70 is some ten of them wide.
    double lowest = 1000 * d.CornerLow;
    for (const PlannedStage& s : plan)
        lowest = std::min(lowest, 1000 * s.values.Fo);
    lowest = std::max(lowest, 1e-6) / 1000;
    if (!(lowest < fcam / 2))
        return peaks;
    const std::vector<SampledStage> stages = sampledStages(plan, fcam);
    for (double hz : logSpaced(lowest, fcam / 2, 1000)) {
        Cx h = 1;
        for (std::size_t k = 0; k < plan.size(); ++k) {
            h *= stages[k](hz);
            const double g = db(std::abs(h));
            if (g > peaks[k].db)
                peaks[k] = {g, hz};
        }
    }
    return peaks;
}

std::string CircuitNotes(const FilterDesign& d, const std::string& reply)
{
    const std::vector<PlannedStage> plan = RealisedStages(d, reply), requested = BuildStagePlan(d);
    if (plan.empty())
        return {};
    std::string notes;
    const double fcam = CamClockHz(d);
    // The held output against the design: the realised stages' sampled responses and the hold, over the
    // requested stages' responses.
    const std::vector<SampledStage> stages = sampledStages(plan, fcam);
    auto droop = [&](double hz) {
        Cx sampled = 1, designed = 1;
        for (std::size_t k = 0; k < plan.size(); ++k) {
            sampled *= stages[k](hz);
            designed *= StageResponse(requested[k].values, hz);
        }
        return db(std::abs(sampled / designed)) + HeldOutputDb(hz, fcam);
    };
    const PlannedStage& last = plan.back();
    const std::string holder =
        camHeader(last.chip, last.hold ? vemo::strFormat("Hold%d", last.chip) : stageName(plan.size() - 1));
    for (PassBand band : passBands(d)) {
        // Only edges below half the clock are named: a band whose top lies there ends at its lower edge.
        if (!(band.hi * 1000 < fcam / 2)) {
            if (!band.open || !(band.lo * 1000 < fcam / 2))
                continue;
            band.hi = band.lo;
            band.top = band.lo == d.CornerLow ? "the corner" : "the upper corner";
        }
        if (!(band.lo > 0))
            continue;
        const std::vector<double> grid = logSpaced(band.lo * 1000, band.hi * 1000, 200);
        double worst = 0, from = 0;
        for (double hz : grid) {
            const double g = droop(hz);
            if (g < -kHeldOutputDroopDb && from == 0)
                from = hz;
            worst = std::min(worst, g);
        }
        if (from == 0)
            continue;
        std::string line =
            from < band.hi * 1000 * (1 - 1e-9)
                ? vemo::strFormat(
                      "Output held for a CAM clock period: down to %.2f dB from %.4g to %.4g kHz, %s", worst,
                      from / 1000, band.hi, band.top)
                : vemo::strFormat("Output held for a CAM clock period: %.2f dB at %.4g kHz, %s", worst,
                                  band.hi, band.top);
        if (band.open) {
            // Above its top a sampled high-pass passes on to half the clock, drooping more.
            double third = 0;
            for (double hz : logSpaced(band.hi * 1000, fcam / 2 * (1 - 1e-6), 200))
                if (droop(hz) < -3) {
                    third = hz;
                    break;
                }
            line += third > 0 ? vemo::strFormat("; above it the output still passes, 3 dB under the design "
                                                "from %.4g kHz",
                                                third / 1000)
                              : vemo::strFormat("; above it the output still passes, within 3 dB of the "
                                                "design up to half the CAM clock, %.4g kHz",
                                                fcam / 2000);
        }
        notes += holder + line + "\n";
    }
    // A sine of the largest input at any frequency: the stages it takes past the swing. Small signals
    // have no such limit.
    const double input = std::fabs(d.MaxInputVoltage);
    if (!d.SmallSignal && input > 0) {
        const std::vector<StagePeak> peaks = StagePeakGains(d, plan);
        for (std::size_t k = 0; k < plan.size(); ++k)
            if (db(input) + peaks[k].db > db(kCamSwingVolts) + kSwingMarginDb)
                notes += camHeader(plan[k].chip, stageName(k)) +
                         vemo::strFormat("Peak gain: %.2f dB at %.4g kHz, past the CAMs' %g V swing for a "
                                         "%.3g V input\n",
                                         peaks[k].db, peaks[k].hz / 1000, kCamSwingVolts, input);
    }
    return notes;
}
