// What the built circuit cannot give, told after VEMO's parameter check: where the response at the pins
// leaves the design and what makes it so, the CAM clock that mends what the sampling does, and the stages
// that an input below the form's largest takes to the CAMs' swing.
#include "filter/design/FilterDesign.h"

#include "foundation/core/StrFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>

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

// The stop edges in kHz (a high-pass's in the low slot).
std::vector<double> stopEdges(const FilterDesign& d)
{
    if (isBand(DesignType(d)))
        return {d.StopLow, d.StopHigh};
    return {d.StopLow};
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

double db(double v)
{
    return 20 * std::log10(v);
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

// The biquad CAM's loop as its dialog sizes it, per unit gain, on phase 1 with its input held over the
// period: the output and integrator A at C3 = CB (A scales with CB/C3), in the low-Q form (B damped) or
// the high-Q form (A damped).
struct BiquadLoop
{
    bool lowQ = true;
    double a1 = 0, a2 = 0, g = 0, kp = 0, kpp = 0;

    // node 0: the output, 1: integrator A; t radians a clock period.
    double swing(double t, int node) const
    {
        const Cx u = std::polar(1.0, -t), m = 1.0 - u;
        Cx den, num;
        if (lowQ) {
            const double c4 = 1 / a2 - 1, c23 = 2 + c4 - a1 * (1 + c4);
            const Cx b = 1.0 + c4 - u, p = kp + kpp * m;
            den = b * m + c23 * u;
            num = node == 0 ? g * c23 * u + p * m : c23 * (g * b - p);
        } else {
            const double c34 = 1 - a2, c23 = 1 + a2 - a1;
            den = m * m + c34 * u * m + c23 * u;
            num = kpp * m * m + kp * u * m + g * c23 * u;
            if (node == 1)
                num = m * (kpp * den - num);
        }
        return std::abs(num) / std::abs(den);
    }
    // The largest swing from w/100 to half the clock: 24 a decade of log t, then the top by golden section
    // between the neighbours of the largest, as the CAM's dialog finds it.
    double peak(double w, int node) const
    {
        const double lo = std::log(w / 100), hi = std::log(M_PI);
        const double n = std::floor((hi - lo) * 24 / std::log(10.0)) + 2, step = (hi - lo) / n;
        double best = 0, at = hi;
        for (double i = 0; i <= n; i += 1) {
            const double v = swing(std::exp(lo + step * i), node);
            if (v > best)
                best = v, at = lo + step * i;
        }
        double a = at - step, b = std::min(at + step, hi);
        for (int k = 0; k < 40; ++k) {
            const double m1 = a + (b - a) * 0.3819660112501051, m2 = b - (b - a) * 0.3819660112501051;
            if (swing(std::exp(m1), node) < swing(std::exp(m2), node))
                a = m1;
            else
                b = m2;
        }
        return std::max(best, swing(std::exp((a + b) / 2), node));
    }
};

// A stage's sampled response, its poles, zeros and gain worked out once, and its integrator A's.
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
        // The CAM's form: 1 to 4, low-pass, high-pass, band-pass, band-stop.
        int form = 1;
        double s2 = 1;
        if (q.form == StageForm::Notch) {
            // The zeros at Fz = Fo sqrt(Glow/Ghigh), at most half the clock.
            kind_ = Kind::Notch;
            form = 4;
            const double fz = q.Ghigh > 0 && q.Glow > 0
                                  ? std::min(q.Fo * 1000 * std::sqrt(q.Glow / q.Ghigh), fcamHz / 2)
                                  : fcamHz / 2;
            c_ = std::cos(kTwoPi * fz / fcamHz);
            s2 = std::pow(std::sin(M_PI * fz / fcamHz), 2);
            k_ = q.Glow * den(1.0).real() / (2 - 2 * c_);
        } else if (q.filt == LowPass) {
            kind_ = Kind::Low;
            k_ = q.G * den(1.0).real();
        } else if (q.filt == HighPass) {
            kind_ = Kind::High;
            form = 2;
            k_ = q.G * den(-1.0).real() / 4;
        } else {
            kind_ = Kind::Band;
            form = 3;
            k_ = q.G / bandPassPeak(a1_, a2_);
        }
        loopShare(form, w, q, s2);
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
    // |integrator A| over the stage's input; 0 for a first-order stage.
    double inner(double hz) const { return innerScale_ * loop_.swing(kTwoPi * hz / fcam_, 1); }

private:
    enum class Kind { FirstLow, FirstHigh, Low, High, Band, Notch };
    Cx den(Cx zi) const { return 1.0 - a1_ * zi + a2_ * zi * zi; }

    // The CAM takes C3/CB so that A peaks where the output does: A is the loop's node 1 over C3/CB, in the
    // output's scale. The low-Q form below a Q of 1; a notch takes it above too, while its searched
    // capacitors meet Fo and Q, as they do at the clocks the designer picks.
    void loopShare(int form, double w, const StageQuantities& q, double s2)
    {
        // A stage off every clock (a reply's Fo of 0 or past half the clock) has no share to work out.
        if (!(w > 1e-12 && w < M_PI) || !std::isfinite(a1_) || !std::isfinite(a2_))
            return;
        loop_.lowQ = q.form == StageForm::Notch || q.Q <= 1;
        loop_.a1 = a1_, loop_.a2 = a2_;
        loop_.g = form == 1 || form == 4 ? 1 : 0;
        double c23 = 1 + a2_ - a1_;
        if (loop_.lowQ) {
            const double c4 = 1 / a2_ - 1;
            c23 = 2 + c4 - a1_ * (1 + c4);
            if (form == 2)
                loop_.kpp = 1 + c4 / 2 - c23 / 4;
            if (form == 3)
                loop_.kp = (1 + c4) / bandPassPeak(a1_, a2_);
        } else {
            if (form == 2)
                loop_.kpp = 1 - (1 - a2_) / 2 - c23 / 4;
            if (form == 3)
                loop_.kp = 1 / bandPassPeak(a1_, a2_);
        }
        c23 = std::max(c23, 1e-9);
        if (form == 4)
            loop_.kpp = c23 / (4 * s2);
        const double out = loop_.peak(w, 0), in = loop_.peak(w, 1);
        const double c3 = out > 1e-12 && in > 1e-12 ? in / out : std::sqrt(c23);
        // The output's scale from where the loop's output is largest among a few frequencies (a zero of
        // the notch falls on at most one of them).
        double t = w, top = 0;
        for (double x : {w / 100, w / 10, w / 2, 2 * w, 10 * w, M_PI})
            if (x <= M_PI && loop_.swing(x, 0) > top)
                top = loop_.swing(x, 0), t = x;
        if (top > 0 && c3 > 0)
            innerScale_ = std::abs((*this)(t * fcam_ / kTwoPi)) / top / c3;
    }

    double fcam_;
    Kind kind_ = Kind::Low;
    double a1_ = 0, a2_ = 0, c_ = 0, k_ = 0;
    BiquadLoop loop_;
    double innerScale_ = 0;
};

std::vector<SampledStage> sampledStages(const std::vector<PlannedStage>& plan, double fcamHz)
{
    std::vector<SampledStage> out;
    for (const PlannedStage& s : plan)
        out.emplace_back(s.values, fcamHz);
    return out;
}

// A volt level in the unit that reads best.
std::string volts(double v)
{
    if (v >= 1)
        return vemo::strFormat("%.3g V", v);
    if (v >= 1e-3)
        return vemo::strFormat("%.3g mV", v * 1e3);
    return vemo::strFormat("%.3g uV", v * 1e6);
}

std::string whereText(const GainTop& t)
{
    switch (t.kind) {
    case GainTop::AtDc:
        return "at DC";
    case GainTop::AtHalfClock:
        return vemo::strFormat("at half the CAM clock, %.4g kHz", t.hz / 1000);
    default:
        return vemo::strFormat("at its peak, %.4g kHz", t.hz / 1000);
    }
}

// What makes the response at the pins leave the design at a frequency, each in dB: the sampled stages as
// requested against their continuous responses, the realised values against the requested, the held
// output.
struct Shares
{
    double sampled = 0, realised = 0, held = 0;
    double total() const { return sampled + realised + held; }
    double clocked() const { return sampled + held; }
};

class PinsModel
{
public:
    PinsModel(const std::vector<PlannedStage>& requested, const std::vector<PlannedStage>& realised,
              double fcam)
        : requested_(requested), fcam_(fcam), sampled_(sampledStages(requested, fcam)),
          realised_(sampledStages(realised, fcam))
    {
    }
    Shares at(double hz) const
    {
        Cx s = 1, r = 1;
        for (std::size_t k = 0; k < sampled_.size(); ++k) {
            s *= sampled_[k](hz);
            r *= realised_[k](hz);
        }
        const double designed = std::abs(design(hz));
        return {db(std::abs(s) / designed), db(std::abs(r) / std::abs(s)), HeldOutputDb(hz, fcam_)};
    }
    Cx design(double hz) const
    {
        Cx c = 1;
        for (const PlannedStage& p : requested_)
            c *= StageResponse(p.values, hz);
        return c;
    }

private:
    const std::vector<PlannedStage>& requested_;
    double fcam_;
    std::vector<SampledStage> sampled_, realised_;
};

std::string sharesText(double hz, const Shares& s)
{
    return vemo::strFormat("%+.2f dB at %.4g kHz (sampled stages %+.2f, realised values %+.2f, held output "
                           "%+.2f dB)",
                           s.total(), hz / 1000, s.sampled, s.realised, s.held);
}

// The pass bands below half the clock, as far as they are told: a band whose top lies there ends at its
// lower edge.
std::vector<PassBand> toldBands(const FilterDesign& d, double fcam)
{
    std::vector<PassBand> out;
    for (PassBand band : passBands(d)) {
        if (!(band.hi * 1000 < fcam / 2)) {
            if (!band.open || !(band.lo * 1000 < fcam / 2))
                continue;
            band.hi = band.lo;
            band.top = band.lo == d.CornerLow ? "the corner" : "the upper corner";
        }
        if (band.lo > 0)
            out.push_back(band);
    }
    return out;
}

// The frequencies (Hz) at which a band is read: perDecade a decade, at least points.
std::vector<double> bandGrid(const PassBand& band, int perDecade, int points)
{
    if (!(band.hi > band.lo))
        return {band.lo * 1000};
    const double decades = std::log10(band.hi / band.lo);
    return logSpaced(band.lo * 1000, band.hi * 1000,
                     int(std::min(1e6, std::max(double(perDecade), std::ceil(points / decades)))));
}

// The attenuation the design gives at a stop edge (dB under the pass-band gain).
double designAttenuation(const FilterDesign& d, const PinsModel& m, double hz)
{
    return d.PassbandGain - db(std::abs(m.design(hz)));
}

// Whether the sampled stages and the hold alone, at a CAM clock, keep the design within the tolerances at
// the pass-band frequencies given (Hz) and at every stop edge below the lowest clock's half, fcam.
bool clockFits(const FilterDesign& d, const std::vector<PlannedStage>& requested, double clock,
               const std::vector<double>& pass, double fcam)
{
    const PinsModel m(requested, requested, clock);
    for (double hz : pass)
        if (!(std::fabs(m.at(hz).clocked()) <= kPassBandToleranceDb))
            return false;
    for (double edge : stopEdges(d)) {
        const double hz = edge * 1000;
        if (!(hz < fcam / 2))
            continue;
        const double designed = designAttenuation(d, m, hz);
        const double wanted = std::min(d.StopbandAttenuation, designed) - kStopEdgeToleranceDb;
        if (designed - m.at(hz).clocked() < wanted)
            return false;
    }
    return true;
}

// Whether every stage's Fo lies within what its CAM allows at a clock (Hz).
bool withinFoRanges(const std::vector<PlannedStage>& plan, double fcam)
{
    for (const PlannedStage& s : plan) {
        const double fo = s.values.Fo;
        const bool ok = s.values.firstOrder
                            ? fo >= fcam * std::log(1 + 1 / 255.0) / (kTwoPi * 1000) && fo <= fcam / 4000
                            : fo >= fcam / 1e6 && fo <= fcam / 8000;
        if (!ok)
            return false;
    }
    return true;
}

// The lowest CAM clock above fcam that the master clock's divisors give, no higher than the proposed
// limit and within every stage's Fo range, at which the sampled stages and the hold fit, and the clock the
// divisors give next below it (fcam or above); 0 when none fits.
struct FittingClock
{
    double clock = 0, below = 0;
};
FittingClock fittingCamClock(const FilterDesign& d, const std::vector<PlannedStage>& requested, double fcam)
{
    // The frequencies told at this clock, coarse and fine: the sampling's share falls as the clock rises.
    std::vector<double> coarse, fine;
    for (const PassBand& band : toldBands(d, fcam)) {
        const std::vector<double> c = bandGrid(band, 100, 60), f = bandGrid(band, 2000, 400);
        coarse.insert(coarse.end(), c.begin(), c.end());
        fine.insert(fine.end(), f.begin(), f.end());
    }
    // Every clock the divisors give above fcam, and those a stage allows.
    std::set<double> clocks;
    for (int i = 0; i < kClockDivisorCount; ++i)
        for (int j = 0; j < kClockDivisorCount; ++j) {
            const double c = d.MasterClock / (double(ClockDivisorAt(i)) * ClockDivisorAt(j));
            if (c <= fcam * (1 + 1e-9))
                break;
            clocks.insert(c);
        }
    std::vector<double> allowed;
    for (double c : clocks)
        if (c <= kHighestProposedCamClockHz && withinFoRanges(requested, c))
            allowed.push_back(c);
    // The first that fits on the coarse grid, then the first of the next few from there that fits on the
    // fine one.
    const auto first = std::partition_point(
        allowed.begin(), allowed.end(), [&](double c) { return !clockFits(d, requested, c, coarse, fcam); });
    for (auto it = first; it != allowed.end() && it - first < 16; ++it)
        if (clockFits(d, requested, *it, fine, fcam)) {
            const auto at = clocks.find(*it);
            return {*it, at == clocks.begin() ? fcam : *std::prev(at)};
        }
    return {};
}

// A CAM Clock Freq. text (kHz) that the form reads as a value strictly between the two clocks (Hz), so that
// the clock search takes the first clock above it, the upper one.
std::string clockTextBetween(double below, double clock)
{
    const double mid = (below + clock) / 2000;
    for (int decimals = 0; decimals <= 6; ++decimals) {
        const std::string t = vemo::strFormat("%.*f", decimals, mid);
        // The form reads its texts as single-precision numbers.
        const double read = double(float(std::strtod(t.c_str(), nullptr))) * 1000;
        if (read > below && read < clock)
            return t;
    }
    return vemo::strFormat("%.9f", mid);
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
    const std::vector<double> grid = logSpaced(lowest, fcam / 2, 1000);
    // Each op-amp's largest gain over the grid, and where.
    std::vector<std::size_t> outAt(plan.size(), 0), innerAt(plan.size(), 0);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        Cx h = 1;
        for (std::size_t k = 0; k < plan.size(); ++k) {
            const double inner = db(std::abs(h) * stages[k].inner(grid[i]));
            h *= stages[k](grid[i]);
            const double g = db(std::abs(h));
            if (g > peaks[k].db)
                peaks[k].db = g, outAt[k] = i;
            if (inner > peaks[k].inner.db)
                peaks[k].inner.db = inner, innerAt[k] = i;
        }
    }
    // A top at the grid's low end is the gain at DC; at its high end, at half the clock.
    std::vector<double> dcOut(plan.size()), dcInner(plan.size());
    Cx h = 1;
    for (std::size_t k = 0; k < plan.size(); ++k) {
        dcInner[k] = db(std::abs(h) * stages[k].inner(0));
        h *= stages[k](0);
        dcOut[k] = db(std::abs(h));
    }
    auto place = [&](GainTop& t, std::size_t at, double dc) {
        t.hz = grid[at];
        if (at == 0) {
            t.kind = GainTop::AtDc;
            t.hz = 0;
            if (std::isfinite(dc))
                t.db = std::max(t.db, dc);
        } else if (at + 1 == grid.size()) {
            t.kind = GainTop::AtHalfClock;
        }
    };
    for (std::size_t k = 0; k < plan.size(); ++k) {
        place(peaks[k], outAt[k], dcOut[k]);
        if (plan[k].values.firstOrder)
            peaks[k].inner = GainTop();
        else
            place(peaks[k].inner, innerAt[k], dcInner[k]);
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
    const PinsModel pins(requested, plan, fcam);
    const PlannedStage& last = plan.back();
    const std::string holder =
        camHeader(last.chip, last.hold ? vemo::strFormat("Hold%d", last.chip) : stageName(plan.size() - 1));
    // Whether the sampled stages and the hold alone leave the design past the tolerances.
    bool clockShare = false;
    for (const PassBand& band : toldBands(d, fcam)) {
        double rise = -HUGE_VAL, droop = HUGE_VAL, riseAt = 0, droopAt = 0;
        for (double hz : bandGrid(band, 2000, 400)) {
            const Shares s = pins.at(hz);
            if (!std::isfinite(s.total()))
                continue;
            if (s.total() > rise)
                rise = s.total(), riseAt = hz;
            if (s.total() < droop)
                droop = s.total(), droopAt = hz;
            clockShare = clockShare || std::fabs(s.clocked()) > kPassBandToleranceDb;
        }
        std::vector<std::string> parts;
        if (rise > kPassBandToleranceDb)
            parts.push_back(sharesText(riseAt, pins.at(riseAt)));
        if (droop < -kPassBandToleranceDb)
            parts.push_back(sharesText(droopAt, pins.at(droopAt)));
        if (parts.empty())
            continue;
        std::string line =
            band.hi > band.lo
                ? vemo::strFormat("Output at the pins against the design from %.4g to %.4g kHz, %s: ",
                                  band.lo, band.hi, band.top)
                : vemo::strFormat("Output at the pins against the design at %.4g kHz, %s: ", band.hi,
                                  band.top);
        line += parts[0] + (parts.size() > 1 ? " and " + parts[1] : std::string());
        if (band.open) {
            // Above its top a sampled high-pass passes on to half the clock, drooping more.
            double third = 0;
            for (double hz : logSpaced(band.hi * 1000, fcam / 2 * (1 - 1e-6), 200))
                if (pins.at(hz).total() < -3) {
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
    for (double edge : stopEdges(d)) {
        const double hz = edge * 1000;
        if (!(hz < fcam / 2))
            continue;
        const Shares s = pins.at(hz);
        const double designed = designAttenuation(d, pins, hz);
        if (!std::isfinite(designed) || !std::isfinite(s.total()))
            continue;
        // The design meets As at its edges to within its arithmetic.
        const bool asked = d.StopbandAttenuation <= designed + 0.05;
        const double wanted = asked ? d.StopbandAttenuation : designed;
        clockShare = clockShare || designed - s.clocked() < wanted - kStopEdgeToleranceDb;
        const double got = designed - s.total();
        if (got < wanted - kStopEdgeToleranceDb)
            notes +=
                holder +
                vemo::strFormat("Stop edge %.4g kHz: %.1f dB down at the pins, %.1f dB short of the "
                                "%.1f dB %s, ",
                                edge, got, wanted - got, wanted, asked ? "asked" : "the design gives there") +
                sharesText(hz, s) + "\n";
    }
    if (clockShare) {
        const FittingClock better = fittingCamClock(d, requested, fcam);
        const double fmax = d.SectionFreqMax;
        notes +=
            holder +
            (better.clock > 0
                 ? vemo::strFormat("A CAM clock of %.5g kHz, %.3g times the highest section frequency "
                                   "(%.4g kHz), brings the sampled stages and the held output within "
                                   "%.1f dB of the design in the pass band and %.0f dB at the stop edges: "
                                   "check Override CAM Clock Freq and enter a CAM Clock Freq. of %s kHz, "
                                   "which the clock divisors take to the first clock above it",
                                   better.clock / 1000, better.clock / 1000 / fmax, fmax,
                                   kPassBandToleranceDb, kStopEdgeToleranceDb,
                                   clockTextBetween(better.below, better.clock).c_str())
                 : vemo::strFormat("No CAM clock up to %.4g kHz that the divisors of the %.5g kHz master "
                                   "clock give brings the sampled stages and the held output within %.1f dB "
                                   "of the design in the pass band and %.0f dB at the stop edges",
                                   kHighestProposedCamClockHz / 1000, d.MasterClock / 1000,
                                   kPassBandToleranceDb, kStopEdgeToleranceDb)) +
            "\n";
    }
    // A sine below the largest input at any frequency: the stages whose op-amps it takes to the swing, from
    // the input level at which the first of them clips. Small signals have no such limit.
    const double input = std::fabs(d.MaxInputVoltage);
    if (!d.SmallSignal && input > 0) {
        const std::vector<StagePeak> peaks = StagePeakGains(d, plan);
        for (std::size_t k = 0; k < plan.size(); ++k) {
            const bool inside = peaks[k].inner.db > peaks[k].db;
            const GainTop& top = inside ? peaks[k].inner : static_cast<const GainTop&>(peaks[k]);
            if (!(db(input) + top.db > db(kCamSwingVolts) + kSwingMarginDb))
                continue;
            const double level = kCamSwingVolts / std::pow(10.0, top.db / 20);
            // Integrator A as the loop's split puts it: the CAM's capacitors, rounded up, take it no higher.
            notes += camHeader(plan[k].chip, stageName(k)) +
                     vemo::strFormat(
                         "Clips from a %s input%s, below the %s Max Input V: %s, %s%.2f dB over the input "
                         "%s, reaches the CAMs' %g V swing%s\n",
                         volts(level).c_str(), inside ? " at the lowest" : "", volts(input).c_str(),
                         inside ? "integrator A inside it" : "its output", inside ? "up to " : "", top.db,
                         whereText(top).c_str(), kCamSwingVolts, inside ? " before the output" : "");
        }
    }
    return notes;
}
