// The filter designer's own output through VEMO's command processor and the shipped library, over the
// range a user can ask for: every approximation, type and size from two to 88 poles, corners from 0.1 kHz to
// 400 kHz. The realised stages are analysed as switched-capacitor circuits from the cell lines the router
// gets and read against scipy's response of the design, with the droop of the held output, at 20 tones
// across each pass band and at the stop edges: each within 0.5 dB and As - 1 dB, or the designer's notes
// say where and by how much. What the notes say is true of the circuits, and the CAM clock they propose
// brings the sampled stages within the tolerances.
#include "FilterRoad.h"

#include <cmath>
#include <cstdio>

namespace {

struct DesignRow
{
    const char* name;
    int type, approximation;
    double low, high, stopLow, stopHigh, ripple, attenuation; // kHz (high-pass in the low slots); dB
    int poles;
};

void PrintTo(const DesignRow& r, std::ostream* os)
{
    *os << r.name;
}

// The pass bands of a design in Hz as a user reads them: a low band from a hundredth of its corner, an
// open band up to ten times its corner while that lies below half the CAM clock (else its corner alone).
std::vector<std::pair<double, double>> bandsOf(const FilterDesign& d, double fc)
{
    const double lo = d.CornerLow * 1000, hi = d.CornerHigh * 1000;
    auto open = [&](double f) { return std::make_pair(f, 10 * f < fc / 2 ? 10 * f : f); };
    switch (DesignType(d)) {
    case LowPass:
        return {{lo / 100, lo}};
    case HighPass:
        return {open(lo)};
    case BandPass:
        return {{lo, hi}};
    default:
        return {{lo / 100, lo}, open(hi)};
    }
}

class FilterAgainstDesign : public autotest::PinsRoad, public testing::WithParamInterface<DesignRow>
{
};

TEST_P(FilterAgainstDesign, TheRealisedCascadeMeetsTheDesignOrTheNotesSaySo)
{
    const DesignRow& r = GetParam();
    FilterDesign d = autotest::rowDesign(r);
    Recompute(d);
    ASSERT_TRUE(d.DesignValid);
    const std::vector<PlannedStage> plan = BuildStagePlan(d);
    int poles = 0;
    for (const PlannedStage& s : plan)
        poles += s.values.firstOrder ? 1 : 2;
    ASSERT_EQ(poles, r.poles);
    build(d);
    const std::string reply = query();
    const std::string notes = CircuitNotes(d, reply);
    const std::vector<autotest::NotesLine> lines = autotest::readNotes(notes);
    for (const autotest::NotesLine& l : lines)
        if (l.kind != autotest::NotesLine::Clips)
            std::printf("[ %-8.8s ] %s\n", r.name, l.text.c_str());

    const double fc = CamClockHz(d);
    const autotest::StageCircuits circuits(builtStages());
    ASSERT_EQ(circuits.size(), plan.size());
    // Every tone of every pass band, and the stop edges, in one request.
    std::vector<double> tones;
    const std::vector<std::pair<double, double>> bands = bandsOf(d, fc);
    for (const auto& [a, b] : bands)
        for (double hz : b > a ? autotest::tonesBetween(a, b, 20) : std::vector<double>{a})
            if (hz < fc / 2)
                tones.push_back(hz);
    const std::size_t passTones = tones.size();
    for (double edge : {d.StopLow, d.StopHigh})
        if (edge * 1000 < fc / 2 && (isBand(DesignType(d)) || edge == d.StopLow))
            tones.push_back(edge * 1000);
    std::vector<double> checked = tones;
    for (const autotest::NotesLine& l : lines)
        for (const autotest::NotedShares& s : l.shares)
            checked.push_back(s.hz);
    const std::vector<double> designed = autotest::scipyResponse(d, checked);
    auto pins = [&](double hz) {
        return 20 * std::log10(std::abs(circuits.cascade(hz, fc))) + autotest::heldDb(hz, fc);
    };

    // Each pass-band tone within the tolerance, or inside the band of a line whose worst figure on that
    // side is at least as far out.
    for (std::size_t i = 0; i < passTones; ++i) {
        const double off = pins(tones[i]) - designed[i];
        if (std::fabs(off) <= 0.5)
            continue;
        bool told = false;
        for (const autotest::NotesLine& l : lines)
            if (l.kind == autotest::NotesLine::Pins && tones[i] >= l.lo * (1 - 1e-3) &&
                tones[i] <= l.hi * (1 + 1e-3))
                for (const autotest::NotedShares& s : l.shares)
                    told = told || (s.total * off > 0 && std::fabs(s.total) >= std::fabs(off) - 0.05);
        EXPECT_TRUE(told) << tones[i] << " Hz: " << off << " dB off the design at the pins, untold\n"
                          << notes;
    }
    // Each stop edge as deep as asked (or as the design goes there) less 1 dB, or told.
    for (std::size_t i = passTones; i < tones.size(); ++i) {
        const double depth = std::min(d.StopbandAttenuation, d.PassbandGain - designed[i]);
        const double down = d.PassbandGain - pins(tones[i]);
        bool told = false;
        for (const autotest::NotesLine& l : lines)
            if (l.kind == autotest::NotesLine::StopEdge && std::fabs(l.edge - tones[i]) < 1e-3 * tones[i]) {
                told = true;
                EXPECT_NEAR(l.down, down, 0.1) << l.text;
            }
        EXPECT_EQ(told, down < depth - 1)
            << tones[i] << " Hz: " << down << " dB down at the pins, " << depth << " dB asked\n"
            << notes;
    }
    // What a line names is what the circuits give there, with the hold's share.
    std::size_t at = tones.size();
    for (const autotest::NotesLine& l : lines)
        for (const autotest::NotedShares& s : l.shares) {
            const double off = pins(s.hz) - designed[at++];
            EXPECT_NEAR(s.total, off, 0.05) << l.text;
            EXPECT_NEAR(s.held, autotest::heldDb(s.hz, fc), 0.01) << l.text;
            EXPECT_NEAR(s.total, s.sampled + s.realised + s.held, 0.015) << l.text;
        }
    // The CAM clock proposed, entered as the line says: the divisors give it, and there the sampled
    // stages as requested and the hold keep the design within the tolerances at the tones of the bands
    // told and at the stop edges.
    for (const autotest::NotesLine& l : lines) {
        if (l.kind != autotest::NotesLine::Clock)
            continue;
        FilterDesign at = d;
        at.OverrideCamClock = 1;
        at.CamClock = double(float(l.entered / 1000));
        Recompute(at);
        const double clock = CamClockHz(at);
        EXPECT_NEAR(clock, l.clock, 5e-5 * l.clock) << l.text;
        EXPECT_GT(clock, fc);
        auto sampled = [&](double hz) {
            std::complex<double> h = 1;
            for (const PlannedStage& s : plan)
                h *= SampledStageResponse(s.values, hz, clock);
            return 20 * std::log10(std::abs(h)) + autotest::heldDb(hz, clock);
        };
        for (std::size_t i = 0; i < tones.size(); ++i) {
            bool told = i >= passTones;
            for (const autotest::NotesLine& m : lines)
                told = told || (m.kind == autotest::NotesLine::Pins && tones[i] >= m.lo * (1 - 1e-3) &&
                                tones[i] <= m.hi * (1 + 1e-3));
            if (!told)
                continue;
            if (i < passTones) {
                EXPECT_NEAR(sampled(tones[i]), designed[i], 0.5) << tones[i] << " Hz at " << clock << " Hz";
            } else {
                const double depth = std::min(d.StopbandAttenuation, d.PassbandGain - designed[i]);
                EXPECT_GE(d.PassbandGain - sampled(tones[i]), depth - 1)
                    << tones[i] << " Hz at " << clock << " Hz";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, FilterAgainstDesign,
    testing::Values(
        DesignRow{"Butterworth low-pass at 0.1 kHz", LowPass, Butterworth, 0.1, 20, 0.3, 10, 3, 12, 2},
        DesignRow{"default Chebyshev low-pass", LowPass, Chebyshev, 1, 20, 2, 10, 3, 30, 4},
        DesignRow{"elliptic low-pass at 20 kHz", LowPass, Elliptic, 20, 20, 24, 10, 0.5, 60, 8},
        DesignRow{"Bessel low-pass", LowPass, Bessel, 5, 20, 15, 10, 3, 30, 8},
        DesignRow{"Butterworth high-pass at 400 kHz", HighPass, Butterworth, 400, 20, 200, 10, 1, 40, 8},
        DesignRow{"Chebyshev high-pass at 100 kHz", HighPass, Chebyshev, 100, 20, 50, 10, 1, 40, 5},
        DesignRow{"Bessel high-pass", HighPass, Bessel, 2, 20, 0.5, 10, 3, 20, 4},
        DesignRow{"88-pole Butterworth band-pass", BandPass, Butterworth, 1, 1.5, 0.95, 1.58, 1, 80, 88},
        DesignRow{"elliptic band-pass", BandPass, Elliptic, 10, 20, 5, 30, 1, 40, 8},
        DesignRow{"default band-stop", BandStop, Butterworth, 1, 20, 2, 10, 3, 30, 8},
        DesignRow{"elliptic band-stop", BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40, 6},
        DesignRow{"Chebyshev band-stop at 100 kHz", BandStop, Chebyshev, 50, 400, 100, 200, 1, 30, 6}),
    autotest::rowName<DesignRow>);

} // namespace
