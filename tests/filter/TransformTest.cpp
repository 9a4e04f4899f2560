// Frequency transformations against scipy's lp2*_zpk, the section shapes, the CAM limits.
#include "FilterReference.h"

#include <algorithm>
#include <cmath>

using namespace filtertest;

namespace {

// Checks how prototype sections become a finished filter, and at which values the CAM limits start
// to reject one. The comparison and shape tests follow one path: design() supplies type and edges
// in kHz, the caller sets Orders, BuildPrototypeSections fills the section tables and
// TransformSections rewrites them in place. Anything needed from the prototype must therefore be
// read between those last two calls. The limit tests skip that path and write coefficients by
// hand, and the Bessel test builds stages straight from scaled poles.
FilterDesign design(int type, int approx, double cl, double ch, double sl, double sh)
{
    FilterDesign d;
    d.FilterType = type;
    d.Approximation = approx;
    d.PassbandRipple = 1;
    d.StopbandAttenuation = 40;
    d.CornerLow = cl;
    d.CornerHigh = ch;
    d.StopLow = sl;
    d.StopHigh = sh;
    return d;
}

struct FoQ
{
    double fo, q;
};

} // namespace

// Runs 8 edge rows with 4 approximations and orders 3 and 4, 64 designs in all. The reference
// receives the engine's own prototype, so a mismatch points at the transformation and not at the
// prototype.
TEST(TransformSections, AgreesWithScipyForEveryApproximationAndType)
{
    struct Edges
    {
        double cl, ch, sl, sh;
    };
    // Edges per type: (corner low, corner high, stop low, stop high); high-pass in the low slots.
    std::vector<std::pair<int, Edges>> edges = {
        {LowPass, {0.01, 0, 0.02, 0}},   {LowPass, {1000, 0, 4000, 0}},
        {HighPass, {4000, 0, 1000, 0}},  {HighPass, {0.02, 0, 0.01, 0}},
        {BandPass, {10, 20, 5, 40}},     {BandPass, {1000, 3000, 500, 4000}},
        {BandStop, {0.01, 4, 0.1, 0.4}}, {BandStop, {100, 3000, 200, 1500}}};
    // Parallel lists: index i is one design, its request and its label, and later its answer.
    // Collecting them first lets a single runReference call serve the whole test.
    std::vector<std::string> requests;
    std::vector<FilterDesign> results;
    std::vector<std::string> names;
    for (const auto& [type, e] : edges)
        for (int approx = 0; approx <= 3; ++approx)
            for (int n : {3, 4}) {
                FilterDesign d = design(type, approx, e.cl, e.ch, e.sl, e.sh);
                d.Orders[approx] = n;
                BuildPrototypeSections(d, approx);
                Zpk proto = tableZpk(d, approx);
                // Inverse Chebyshev is transformed about its stopband edges, the others about the
                // passband corners: row (10, 20, 5, 40) uses 5 and 40 kHz for it, 10 and 20 for
                // the rest.
                double fL = approx == InverseChebyshev ? d.StopLow : d.CornerLow;
                double fH = approx == InverseChebyshev ? d.StopHigh : d.CornerHigh;
                // Low-pass and high-pass use the single edge. Band types centre on the geometric
                // mean, where 1e6 turns kHz squared into Hz squared before the root: 10 and 20 kHz
                // give sqrt(200e6), about 14142 Hz, times 2 pi.
                double wo = type <= HighPass ? fL * kRadPerKHz : std::sqrt(fL * fH * 1e6) * kTwoPi;
                double bw = fH * kRadPerKHz - fL * kRadPerKHz;
                TransformSections(d, approx);
                results.push_back(d);
                names.push_back("type " + std::to_string(type) + " approximation " + std::to_string(approx) +
                                " order " + std::to_string(n) + " corner " + num(e.cl));
                requests.push_back(zpkRequest("transform", proto,
                                              "\"type\":" + std::to_string(type) + ",\"wo\":" + num(wo) +
                                                  ",\"bw\":" + num(bw)));
            }
    std::vector<std::string> answers = runReference(requests);
    ASSERT_EQ(answers.size(), requests.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        const FilterDesign& d = results[i];
        Zpk ref = parseZpk(answers[i]);
        Zpk got = tableZpk(d, d.Approximation);
        EXPECT_LT(rootMismatch(got.p, ref.p), 1e-7) << names[i] << " poles";
        EXPECT_LT(rootMismatch(got.z, ref.z), 1e-7) << names[i] << " zeros";
        // The tolerance scales with the gain because EXPECT_NEAR takes an absolute one, and a
        // fixed value could not suit corners from 0.01 to 4000 kHz.
        EXPECT_NEAR(got.k, ref.k, 1e-7 * std::fabs(ref.k)) << names[i] << " gain";

        std::vector<FoQ> engine, scipy;
        // The order is read after the transformation, which doubles it for band types: prototype
        // order 3 gives (3 + 1) / 2 = 2 low-pass sections, but order 6 and 3 sections as a
        // band-pass.
        int m = (d.Orders[d.Approximation] + 1) / 2;
        for (int s = 0; s < m; ++s) {
            const SectionCoefficients& D = d.Denominators[s];
            // With s2 equal to 1, s1 * s1 - 4 * s0 is the discriminant, so what remains has a
            // complex pole pair. The reference list drops real poles too, which keeps the two
            // counts comparable.
            if (D.s2 == 0 || D.s1 * D.s1 >= 4 * D.s0)
                continue; // first-order or real poles
            StageQuantities q = SectionStage(d, d.Approximation, s);
            engine.push_back({q.Fo, q.Q});
        }
        // One pole of each conjugate pair stands for its section. A pole at -3 + 4i has magnitude
        // 5 and so Q = 5 / 6; dividing by 2 pi * 1000 turns rad/s into kHz.
        for (const cplx& p : ref.p)
            if (p.imag() > 0)
                scipy.push_back({std::abs(p) / (2 * M_PI * 1000), std::abs(p) / (2 * std::fabs(p.real()))});
        // Equal counts are a precondition of the loop below: each pass removes one entry, so a
        // shorter list would run out and near would point past its end.
        ASSERT_EQ(engine.size(), scipy.size()) << names[i];
        for (const FoQ& e : engine) {
            // Sections and reference poles need not come in the same order, so each section is
            // paired with the entry whose Fo and Q together deviate least, both taken as ratios to
            // give them equal weight.
            auto near = std::min_element(scipy.begin(), scipy.end(), [&](const FoQ& a, const FoQ& b) {
                return std::fabs(a.fo / e.fo - 1) + std::fabs(a.q / e.q - 1) <
                       std::fabs(b.fo / e.fo - 1) + std::fabs(b.q / e.q - 1);
            });
            EXPECT_NEAR(e.fo, near->fo, 1e-7 * near->fo) << names[i] << " Fo";
            EXPECT_NEAR(e.q, near->q, 1e-7 * near->q) << names[i] << " Q";
            // A used entry is removed, so two equal sections cannot both match the same reference
            // pole.
            scipy.erase(near);
        }
    }
}

TEST(TransformSections, SectionShapes)
{
    // Low-pass at 1 kHz, odd order: the first-order section keeps its shape, a real pole at c kHz.
    FilterDesign lp = design(LowPass, Butterworth, 1, 20, 2, 10);
    lp.Orders[Butterworth] = 5;
    BuildPrototypeSections(lp, Butterworth);
    double c = lp.Denominators[0].s0;
    TransformSections(lp, Butterworth);
    // The denominator is s + s0, so its pole lies at -s0: a prototype pole at c moves to c times
    // the 1 kHz corner in rad/s.
    EXPECT_NEAR(lp.Numerators[0].s0, kRadPerKHz * c, 1e-9);
    EXPECT_NEAR(lp.Denominators[0].s0, kRadPerKHz * c, 1e-9);
    EXPECT_EQ(lp.Denominators[0].s1, 1);
    lp.Approximation = Butterworth;
    ScanSectionFrequencies(lp);
    // Butterworth poles share one radius, so the lowest section frequency is that of the
    // first-order section, c kHz.
    EXPECT_NEAR(lp.SectionFreqMin, c, 1e-9);

    // High-pass of an all-pole prototype: numerators s and s^2, the gain the product of unit ratios.
    FilterDesign hp = design(HighPass, Chebyshev, 2, 0, 1, 0);
    hp.Orders[Chebyshev] = 5;
    BuildPrototypeSections(hp, Chebyshev);
    TransformSections(hp, Chebyshev);
    EXPECT_EQ(hp.Numerators[0].s1, 1);
    EXPECT_EQ(hp.Numerators[0].s0, 0);
    // Order 5 makes three sections: section 0 is the first-order one checked above, 1 and 2 are
    // second-order.
    for (int s = 1; s < 3; ++s) {
        EXPECT_EQ(hp.Numerators[s].s2, 1);
        EXPECT_EQ(hp.Numerators[s].s1, 0);
        EXPECT_EQ(hp.Numerators[s].s0, 0);
    }
    EXPECT_NEAR(hp.GainConstant, 1, 1e-12);

    // Band-pass of an odd prototype: n second-order sections, the first plain even for elliptic.
    FilterDesign bp = design(BandPass, Elliptic, 10, 20, 5, 40);
    bp.Orders[Elliptic] = 3;
    BuildPrototypeSections(bp, Elliptic);
    double a0 = bp.Numerators[0].s0;
    TransformSections(bp, Elliptic);
    EXPECT_EQ(bp.Orders[Elliptic], 6);
    EXPECT_EQ(bp.TableSize, 12);
    double B = 20 * kRadPerKHz - 10 * kRadPerKHz;
    EXPECT_EQ(bp.Numerators[0].s2, 0);
    // Substituting (s^2 + w0^2) / (B s) for s in a0 / (s + c) and clearing the fraction leaves B *
    // a0 * s on top, hence a numerator with only s1 set.
    EXPECT_NEAR(bp.Numerators[0].s1, B * a0, 1e-9 * B * a0);
    EXPECT_EQ(bp.Numerators[0].s0, 0);
    EXPECT_EQ(SectionStage(bp, Elliptic, 0).form, StageForm::Plain);
    EXPECT_EQ(SectionStage(bp, Elliptic, 1).form, StageForm::Notch);

    // Band-stop of an all-pole prototype: a notch at the centre in every section.
    FilterDesign bs = design(BandStop, Butterworth, 1, 100, 9, 11);
    bs.Orders[Butterworth] = 4;
    BuildPrototypeSections(bs, Butterworth);
    TransformSections(bs, Butterworth);
    // The centre squared is the product of the edges: 1 * 100 kHz^2 is (10 kHz)^2, here in
    // (rad/s)^2.
    double w02 = 1 * 100 * 1e6 * kTwoPi * kTwoPi;
    for (int s = 0; s < 4; ++s) {
        EXPECT_NEAR(bs.Numerators[s].s0, w02, 1e-9 * w02) << "section " << s;
        EXPECT_EQ(SectionStage(bs, Butterworth, s).form, StageForm::Notch) << "section " << s;
    }
}

TEST(CheckCamLimits, BoundsPassAndTheFirstValueBeyondFails)
{
    // One second-order low-pass section: Q = w0 / D.s1, gain N.s0 / D.s0, Fo = w0 in kHz.
    auto section = [](double s0, double s1, double gain) {
        FilterDesign d;
        d.Orders[Butterworth] = 2;
        d.Numerators = {{0, 0, gain * s0}};
        d.Denominators = {{1, s1, s0}};
        d.GainConstant = 1;
        return d;
    };
    // Squaring and taking the root again may round to just above 20000, which would fail the row
    // meant to sit on the bound. The loop steps down one double at a time until the recomputed Fo
    // no longer exceeds it.
    double foTop = std::pow(20000 / kKHzPerRad, 2);
    while (std::sqrt(foTop) * kKHzPerRad > 20000)
        foTop = std::nextafter(foTop, 0);
    double foOver = std::pow(20000.001 / kKHzPerRad, 2);
    struct Row
    {
        const char* name;
        FilterDesign d;
        int expected;
    };
    // Each row but the last moves one quantity and keeps the others inside their limits:
    // sqrt(4900) / 1 is Q 70, and the Fo rows set s1 to w0 so that Q stays 1. The last has Q 140
    // and gain 200 in one section and still expects 1, so breaches within a section are not added
    // up.
    std::vector<Row> rows = {
        {"Q 70", section(4900, 1, 1), 0},
        {"Q 70.0001", section(4900, 70 / 70.0001, 1), 1},
        {"Q 0.01", section(1, 100, 1), 0},
        {"gain 0.01", section(1, 1, 0.01), 0},
        {"gain 0.00999", section(1, 1, 0.00999), 1},
        {"gain 100", section(1, 1, 100), 0},
        {"gain 100.001", section(1, 1, 100.001), 1},
        {"Fo 20000", section(foTop, std::sqrt(foTop), 1), 0},
        {"Fo 20000.001", section(foOver, std::sqrt(foOver), 1), 1},
        {"Q and gain both beyond", section(4900, 0.5, 200), 1},
    };
    for (Row& r : rows)
        EXPECT_EQ(CheckCamLimits(r.d, Butterworth), r.expected) << r.name;

    // A notch section checks Glow and Ghigh; a first-order section its gain and Fo.
    FilterDesign notch;
    notch.Orders[InverseChebyshev] = 2;
    notch.Numerators = {{1, 0, 4}};
    notch.Denominators = {{1, 1, 1}};
    EXPECT_EQ(CheckCamLimits(notch, InverseChebyshev), 0);
    // Ghigh is the ratio of the s2 terms, 0.005 / 1, below the 0.01 bound; Glow stays at 4 / 1.
    notch.Numerators = {{0.005, 0, 4}};
    EXPECT_EQ(CheckCamLimits(notch, InverseChebyshev), 1) << "Ghigh 0.005";
    FilterDesign first;
    first.Orders[Butterworth] = 1;
    first.Numerators = {{0, 0, 5}};
    first.Denominators = {{0, 200, 5}};
    EXPECT_EQ(CheckCamLimits(first, Butterworth), 1) << "first-order gain 200";
    first.Denominators[0].s1 = 1;
    EXPECT_EQ(CheckCamLimits(first, Butterworth), 0);
}

TEST(BuildBesselStages, OrderEightTakesPolesOneToFour)
{
    for (int type : {LowPass, HighPass}) {
        FilterDesign d;
        d.FilterType = type;
        d.PassbandGain = 6;
        BesselPrototype p(8, false);
        // Scaling changes the prototype in place, which is why the high-pass check at the end
        // builds a second, unscaled one.
        p.ScalePrototype(2000, type);
        d.BesselStages.Count = 4;
        BuildBesselStages(d, p);
        for (int k = 0; k < 4; ++k) {
            Complex pole = p.GetPole(k + 1);
            EXPECT_LT(pole.im, 0);
            EXPECT_NEAR(d.BesselStages.Q[k], pole.abs() / (2 * std::fabs(pole.re)), 1e-12);
            // 6 dB is a factor of 10^(6/20) = 10^0.3, about 1.995; its fourth root, about 1.189,
            // goes to each stage.
            EXPECT_NEAR(d.BesselStages.G[k], std::pow(10.0, 0.3 / 4), 1e-12) << "a quarter of the gain";
            // For a high-pass the scaled pole still belongs to the low-pass prototype, so its
            // magnitude enters as a reciprocal.
            double fo = type == LowPass ? pole.abs() * kKHzPerRad : kKHzPerRad / pole.abs();
            EXPECT_NEAR(d.BesselStages.Fo[k], fo, 1e-12 * fo);
        }
        // A high-pass stage lies at the corner over the prototype pole's magnitude.
        if (type == HighPass) {
            BesselPrototype plain(8, false);
            EXPECT_NEAR(d.BesselStages.Fo[0], 2 / plain.GetPole(1).abs(), 1e-6);
        }
    }
}
