// Each library CAM's cell lines, as the router gets them after the dialog equations ran, analysed as the
// switched-capacitor circuit the chip makes of them, against the CAM's own simulation: the DC gain on each
// phase, the dominant poles, the phases on which the output is valid, held or zero. The analysis is proved
// first on small circuits whose behaviour is known.
#include "LibraryTestFixture.h"
#include "SwitchedCapCircuit.h"

#include "foundation/core/StrFormat.h"

#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace librarytest;
using namespace sccircuit;

namespace {

// ---- what a circuit does, however it was found ----

enum class PhaseClass { Zero, Held, Valid };

const char* className(PhaseClass c)
{
    return c == PhaseClass::Zero ? "zero" : c == PhaseClass::Held ? "held" : "valid";
}

// The class of each step of a period from an output sequence over many periods.
std::vector<PhaseClass> classify(const std::vector<double>& y, int steps)
{
    std::vector<PhaseClass> out(size_t(steps), PhaseClass::Zero);
    std::vector<bool> moves(size_t(steps), false), nonzero(size_t(steps), false);
    for (size_t i = size_t(steps); i < y.size(); ++i) {
        const size_t s = i % size_t(steps);
        nonzero[s] = nonzero[s] || std::fabs(y[i]) > 1e-9;
        moves[s] = moves[s] || std::fabs(y[i] - y[i - 1]) > 1e-9 * (1 + std::fabs(y[i]));
    }
    for (size_t s = 0; s < size_t(steps); ++s)
        out[s] = !nonzero[s] ? PhaseClass::Zero : moves[s] ? PhaseClass::Valid : PhaseClass::Held;
    return out;
}

std::string classText(const std::vector<PhaseClass>& c)
{
    std::string t;
    for (PhaseClass k : c)
        t += std::string(t.empty() ? "" : " ") + className(k);
    return t;
}

// A pseudo-random sequence in [-1, 1], the same for the circuit and the simulation.
double wobble(int i)
{
    uint32_t x = uint32_t(i) * 2654435761u + 12345u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return (x % 20001u) / 10000.0 - 1.0;
}

// The poles of a sequence that follows a linear recursion from its start: the smallest order (up to
// four) whose least-squares fit leaves no residual, the roots of its polynomial.
std::vector<std::complex<double>> recursionPoles(const std::vector<double>& h)
{
    double peak = 0;
    for (double v : h)
        peak = std::max(peak, std::fabs(v));
    if (peak < 1e-8)
        return {};
    // Up to where the sequence is above the printed precision.
    size_t end = h.size();
    while (end > 0 && std::fabs(h[end - 1]) < 1e-6 * peak)
        --end;
    for (int n = 1; n <= 4; ++n) {
        if (end < size_t(3 * n + 2))
            break;
        RMat N(n, n), r(n, 1);
        for (size_t m = size_t(n); m < end; ++m)
            for (int i = 0; i < n; ++i) {
                r(i, 0) += h[m - 1 - size_t(i)] * h[m];
                for (int j = 0; j < n; ++j)
                    N(i, j) += h[m - 1 - size_t(i)] * h[m - 1 - size_t(j)];
            }
        RMat a;
        if (!solve(N, r, a))
            continue;
        double e = 0, s = 0;
        for (size_t m = size_t(n); m < end; ++m) {
            double f = 0;
            for (int i = 0; i < n; ++i)
                f += a(i, 0) * h[m - 1 - size_t(i)];
            e += (h[m] - f) * (h[m] - f);
            s += h[m] * h[m];
        }
        if (std::sqrt(e / s) > 2e-5)
            continue;
        RMat companion(n, n);
        for (int i = 0; i < n; ++i)
            companion(0, i) = a(i, 0);
        for (int i = 1; i < n; ++i)
            companion(i, i - 1) = 1;
        std::string error;
        auto p = eigenvalues(companion, error);
        if (!error.empty()) {
            ADD_FAILURE() << "the fitted recurrence's poles: " << error;
            return {{std::nan(""), 0}};
        }
        sortPoles(p);
        std::vector<std::complex<double>> out;
        for (auto q : p)
            if (std::abs(q) >= 0.02)
                out.push_back(q);
        return out;
    }
    return {{std::nan(""), 0}};
}

std::string polesText(const std::vector<std::complex<double>>& p)
{
    std::string t;
    for (auto q : p)
        t += vemo::strFormat(" (%.6f%+.6fj)", q.real(), q.imag());
    return t.empty() ? " none" : t;
}

bool poleAtOne(const std::vector<std::complex<double>>& p)
{
    for (auto q : p)
        if (std::abs(q - 1.0) < 1e-6)
            return true;
    return false;
}

// Same number of poles, each integrator in both, the natural frequency and Q of the rest within tolerance.
void expectSamePoles(const std::vector<std::complex<double>>& circuit, const std::vector<std::complex<double>>& want,
                     double tolerance, const std::string& what)
{
    SCOPED_TRACE(what + ": circuit" + polesText(circuit) + ", wanted" + polesText(want));
    ASSERT_EQ(circuit.size(), want.size());
    EXPECT_EQ(poleAtOne(circuit), poleAtOne(want));
    if (poleAtOne(want))
        return;
    const auto [wc, qc] = frequencyAndQ(circuit);
    const auto [ww, qw] = frequencyAndQ(want);
    EXPECT_NEAR(wc, ww, tolerance * ww);
    EXPECT_NEAR(qc, qw, tolerance * qw);
}

// The phase flags of a contact line: the phases on which an output is valid, an input read.
std::vector<int> contactFlags(const std::vector<std::string>& lines, const std::string& kind, const std::string& name)
{
    for (const std::string& l : lines) {
        const std::vector<std::string> w = wordsOf(l);
        if (w.size() >= 4 && w[0] == kind && w[1] == name)
            return {std::atoi(w[2].c_str()), std::atoi(w[3].c_str())};
    }
    return {1, 1};
}

std::vector<int> outputFlags(const std::vector<std::string>& lines)
{
    return contactFlags(lines, "OUTPUT:", "Out");
}

// ---- the analysis of a circuit ----

struct Analysed
{
    std::string error;
    int steps = 0;
    bool comparatorHigh = false;
    std::vector<std::complex<double>> poles;
    bool integrates = false;
    std::vector<double> dc;          // per step, from the signal input (none when it integrates)
    std::vector<double> level;       // per step, the steady output of the held sources
    std::vector<PhaseClass> classes; // per step
    // |H| of the signal at a step, for a sinusoid of w radians per period.
    std::function<double(int, double)> gainAt;
    // The output per step over steps, the signal's value of each step given (the other sources held).
    std::function<std::vector<double>(int, const std::function<double(int)>&)> run;
};

// Periods for a response to settle within a fraction of a thousandth, from the slowest pole.
int settlingPeriods(const std::vector<std::complex<double>>& poles)
{
    double slowest = 0;
    for (auto p : poles)
        if (std::abs(p - 1.0) > 1e-9)
            slowest = std::max(slowest, std::abs(p));
    return std::clamp(int(std::ceil(16.0 / -std::log(std::max(slowest, 1e-3)))) + 10, 20, 6000);
}

// The frequency (radians per period) at which integrators are compared.
constexpr double kTestFrequency = 2 * M_PI / 64;

// Analyses cell lines: the signal input (empty for none) around the held values of the other inputs.
Analysed analyse(const std::vector<std::string>& lines, const std::string& signal,
                 const std::map<std::string, double>& held, double amplitude,
                 const std::map<std::string, double>& frequencies = {}, const std::map<std::string, double>& values = {},
                 const std::string& clockA = "")
{
    Analysed r;
    Circuit c = parse(lines);
    if (!c.error.empty()) {
        r.error = c.error;
        return r;
    }
    for (const auto& [name, v] : values)
        if (c.capIndex(name) >= 0)
            c.caps[size_t(c.capIndex(name))].value = v;
    auto a = std::make_shared<Analysis>(c);
    auto p = std::make_shared<Periodic>(*a, periodSteps(a->circuit(), frequencies, clockA));
    if (!p->error().empty()) {
        r.error = p->error();
        return r;
    }
    r.steps = p->steps();
    const std::vector<double> base = a->sourceValues(held);
    r.comparatorHigh = p->settledComparator(base);
    auto lin = std::make_shared<Linear>(*p, r.comparatorHigh);
    if (!lin->error().empty()) {
        r.error = lin->error();
        return r;
    }
    r.poles = lin->dominantPoles();
    r.integrates = lin->integrates();
    const int j = signal.empty() ? -1 : a->sourceIndex(signal);
    for (int s = 0; s < p->steps() && j >= 0 && !r.integrates; ++s)
        r.dc.push_back(lin->dcGain(j, s));
    r.gainAt = [a, p, lin, j](int s, double w) { return j < 0 ? 0.0 : std::abs(lin->response(j, s, w)); };
    // The steady output of the held sources, the comparator as it settled.
    bool h = r.comparatorHigh;
    const std::vector<double> steady =
        p->run(settlingPeriods(r.poles) * p->steps(), [&](int) { return base; }, {}, &h, false);
    r.level.assign(steady.end() - p->steps(), steady.end());
    // The classes under a signal that changes at every step.
    bool h2 = r.comparatorHigh;
    const std::vector<double> y = p->run(
        20 * p->steps(),
        [&](int i) {
            std::vector<double> u = base;
            if (j >= 0)
                u[size_t(j)] += amplitude * wobble(i);
            return u;
        },
        {}, &h2, false);
    r.classes = classify(y, p->steps());
    r.run = [p, j, base, high = r.comparatorHigh](int steps, const std::function<double(int)>& signal) {
        bool h = high;
        return p->run(
            steps,
            [&](int i) {
                std::vector<double> u = base;
                if (j >= 0)
                    u[size_t(j)] += signal(i);
                return u;
            },
            {}, &h, false);
    };
    return r;
}

// ---- the circuits that prove the analysis ----

std::vector<std::string> fixtureLines(const std::vector<std::string>& cell)
{
    std::vector<std::string> out = {"INPUT:  In 1 1 left 0 20\n", "OUTPUT:  Out 1 1 right 60 20\n", "SUBNET:\n"};
    for (const std::string& l : cell)
        out.push_back("   " + l + "\n");
    out.push_back("ENDSUBNET:\n");
    return out;
}

struct FixtureRow
{
    const char* what;
    std::vector<std::string> cell;
    std::vector<std::complex<double>> poles; // wanted, dominant
    std::vector<double> dc;                  // per phase; empty for an integrator
    double at;                               // |H| at the test frequency on the valid phase; 0: not checked
    std::vector<PhaseClass> classes;
};

TEST(CircuitAnalysis, KnownCircuitsGiveTheirGainsPolesAndPhases)
{
    using P = PhaseClass;
    const double k = 10.0 / 100.0; // C1 / CF
    // Non-inverting input: sampled with its top plate on SigGnd, handed over on the other phase.
    const std::vector<std::string> toggled = {"opamp OA Out N1", "cap C1 T B 10",
                                              "dynswitch3 S1 B In SigGnd clock0 phase1",
                                              "dynswitch3 U1 T SigGnd N1 clock0 phase1", "cap CF N1 Out 100"};
    auto with = [](std::vector<std::string> v, const std::vector<std::string>& more) {
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    auto swapped = [](std::vector<std::string> v) {
        for (std::string& l : v)
            if (l.find("phase1") != std::string::npos)
                l.replace(l.find("phase1"), 6, "phase2");
        return v;
    };
    const double cd = 20.0;
    const FixtureRow rows[] = {
        {"toggled integrator", toggled, {1.0}, {}, k / (2 * std::sin(kTestFrequency / 2)), {P::Held, P::Valid}},
        {"toggled integrator, phases exchanged", swapped(toggled), {1.0}, {},
         k / (2 * std::sin(kTestFrequency / 2)), {P::Valid, P::Held}},
        {"damped integrator",
         with(toggled, {"cap Cd TD BD 20", "dynswitch3 SD TD N1 SigGnd clock0 phase2",
                        "dynswitch3 UD BD Out SigGnd clock0 phase2"}),
         {1.0 / (1.0 + cd / 100.0)},
         {10.0 / cd, 10.0 / cd},
         0,
         {P::Held, P::Valid}},
        {"damping capacitor with one plate on the output",
         with(toggled, {"cap Cd TD Out 20", "dynswitch3 SD TD N1 SigGnd clock0 phase2"}),
         {1.0},
         {},
         0,
         {P::Held, P::Valid}},
        {"bottom-switched gain with reset",
         {"opamp OA Out N1", "cap C1 N1 B 10", "dynswitch3 S1 B In SigGnd clock0 phase1", "cap CF N1 Out 100",
          "dynswitch2 RZ N1 Out clock0 phase2"},
         {},
         {-k, 0.0},
         0,
         {P::Valid, P::Zero}},
        {"bottom-switched gain without reset",
         {"opamp OA Out N1", "cap C1 N1 B 10", "dynswitch3 S1 B In SigGnd clock0 phase1", "cap CF N1 Out 100"},
         {},
         {-k, 0.0},
         0,
         {P::Valid, P::Zero}},
        {"continuous gain", {"opamp OA Out N1 clock0", "cap C1 N1 In 10", "cap CF N1 Out 100"}, {}, {-k, -k}, 0,
         {P::Valid, P::Valid}},
    };
    for (const FixtureRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Analysed r = analyse(fixtureLines(row.cell), "In", {}, 0.3);
        ASSERT_EQ(r.error, "");
        expectSamePoles(r.poles, row.poles, 1e-9, "poles");
        EXPECT_EQ(r.integrates, row.dc.empty());
        ASSERT_EQ(r.dc.size(), row.dc.size());
        for (size_t s = 0; s < row.dc.size(); ++s)
            EXPECT_NEAR(r.dc[s], row.dc[s], 1e-12) << "phase " << s + 1;
        if (row.at > 0) {
            double valid = 0;
            for (size_t s = 0; s < r.classes.size(); ++s)
                if (r.classes[s] == PhaseClass::Valid)
                    valid = r.gainAt(int(s), kTestFrequency);
            EXPECT_NEAR(valid, row.at, 1e-9 * row.at);
        }
        EXPECT_EQ(classText(r.classes), classText(row.classes));
    }
}

// A line the analysis cannot take is named; a phase that leaves an op-amp without feedback is refused.
TEST(CircuitAnalysis, WhatItCannotAnalyseIsNamed)
{
    Analysed r = analyse(fixtureLines({"opamp OA Out N1", "resistor R1 N1 In"}), "In", {}, 0.1);
    EXPECT_EQ(r.error, "cannot read \"resistor R1 N1 In\"");
    r = analyse(fixtureLines({"opamp OA Out N1", "cap C1 N1 In 10", "cap CF T Out 100",
                              "dynswitch3 S T N1 SigGnd clock0 phase1"}),
                "In", {}, 0.1);
    EXPECT_NE(r.error.find("step 2: step leaves a voltage undetermined (op-amps OA)"), std::string::npos) << r.error;
    r = analyse(fixtureLines({"opamp OA Out N1", "cap C1 N1 B 10", "dynswitch3 S B In SigGnd clock0 phase7",
                              "cap CF N1 Out 100"}),
                "In", {}, 0.1);
    EXPECT_NE(r.error.find("the mode of \"S\" is unknown: phase7"), std::string::npos) << r.error;
}

// ---- the library's CAMs against their simulation ----

// The clock word of a CAM clock (0 for clock A) in the CAM's cell lines: the chip clock it took.
std::string clockWord(CAMg* cam, int k)
{
    static const char* const keys[] = {"clocka_chipClock_assignment", "clockb_chipClock_assignment",
                                       "clockc_chipClock_assignment", "clockd_chipClock_assignment"};
    int n = -1;
    return cam->GetIntVariable(keys[k], n) && n >= 0 ? "clock" + std::to_string(n) : "";
}

// The frequency of each clock word of a CAM's cell lines.
std::map<std::string, double> clockWords(CAMg* cam)
{
    std::map<std::string, double> out;
    for (int k = 0; k < 4; ++k)
        if (!clockWord(cam, k).empty() && cam->GetClockFrequencyHz(k) > 0)
            out[clockWord(cam, k)] = cam->GetClockFrequencyHz(k);
    return out;
}

std::vector<std::string> inputContacts(CAMg* cam)
{
    std::vector<std::string> out;
    for (const auto& k : cam->GetContacts())
        if (!k->IsOutput())
            out.push_back(k->GetName());
    return out;
}

// The CAM's simulation over steps (clock A's phases), each input at its value of the step; the outputs
// per step. The first step is phase 1 of clock A.
std::vector<double> simulate(CAMg* cam, int steps, const std::function<double(const std::string&, int)>& value)
{
    // Through a simulator, so that the CAM's compiled set answers from the second step on, to ten decimals.
    SimulationView view;
    simulator sim("sim", nullptr, &view);
    const std::vector<std::string> inputs = inputContacts(cam);
    CamBench bench(cam, inputs);
    bench.attach(&sim);
    EXPECT_TRUE(bench.ready);
    std::vector<double> out;
    for (int i = 0; i < steps; ++i) {
        std::vector<double> v;
        for (const std::string& name : inputs)
            v.push_back(value(name, i));
        if (!bench.phaseOfClockA(v)) {
            ADD_FAILURE() << "simulation step " << i << " failed";
            break;
        }
        if (i == 0) {
            EXPECT_EQ(bench.phase(), 1) << "the simulation starts on phase 1";
        }
        out.push_back(bench.out());
    }
    return out;
}

// The amplitude of the part of a step's outputs that follows a sine of w radians per period (each step at
// its own time), from the period given on: a least-squares fit of the sine, its cosine and a constant.
double sineGain(const std::vector<double>& y, int S, int s, int from, double w)
{
    RMat N(3, 3), b(3, 1);
    for (size_t i = size_t(from * S + s); i < y.size(); i += size_t(S)) {
        const double f[3] = {std::sin(w * double(i) / S), std::cos(w * double(i) / S), 1.0};
        for (int r = 0; r < 3; ++r) {
            b(r, 0) += f[r] * y[i];
            for (int c = 0; c < 3; ++c)
                N(r, c) += f[r] * f[c];
        }
    }
    RMat x;
    return solve(N, b, x) ? std::hypot(x(0, 0), x(1, 0)) : std::nan("");
}

struct CamRow
{
    const char* id;
    Pairs pairs;
    const char* signal;                 // the input the row drives; empty for none
    std::map<std::string, double> held; // every input's operating point, the signal's included
    double amplitude = 0.1;             // of the signal's changes
    std::array<double, 4> clocks = {0, -1, -1, -1};
    double table = 0;                   // a look-up table CAM: every value of its table (volts)
};

// Clock A on chip clock 3, clock B on chip clock 1: the ratio of the SAR and table CAMs.
const std::array<double, 4> kSar = {3, 1, -1, -1};
// Clock B on chip clock 2, at half clock A.
const std::array<double, 4> kHalfB = {0, 2, -1, -1};

class LibraryCircuits : public LibraryFixture
{
protected:
    // The row's analysis and simulation compared.
    void check(const CamRow& row)
    {
        chip* c = newChip(0);
        CAMg* cam = make(c, row.id, "Row", row.pairs, row.clocks);
        ASSERT_NE(cam, nullptr);
        if (row.table != 0)
            setTable(cam, std::vector<double>(256, row.table));
        std::vector<std::string>* cell = nullptr;
        std::vector<int>* loads = nullptr;
        ASSERT_TRUE(cam->GetCellSubNetList(1, cell, loads));
        const std::vector<std::string> lines = *cell;
        // A table's capacitor takes the load of the code; every code loads the same here.
        std::map<std::string, double> values;
        const Circuit parsed = parse(lines);
        if (!parsed.lutCap.empty() && loads && !loads->empty())
            values[parsed.lutCap] = loads->front();
        // Each step is one phase of clock A, as the simulation steps.
        const std::map<std::string, double> words = clockWords(cam);
        const double fa = cam->GetClockFrequencyHz(0);
        for (const std::string& w : parsed.switchClocks()) {
            ASSERT_TRUE(words.count(w)) << w << " is no clock of the CAM";
            ASSERT_LE(words.at(w), fa) << w << " runs faster than clock A";
        }
        const Analysed r = analyse(lines, row.signal, row.held, row.amplitude, words, values, clockWord(cam, 0));
        ASSERT_EQ(r.error, "");
        const int S = r.steps;
        SCOPED_TRACE("circuit: comparator " + std::string(r.comparatorHigh ? "high" : "low") + ", poles" +
                     polesText(r.poles) + ", phases " + classText(r.classes));

        const std::string signal = row.signal;
        auto held = [&](const std::string& name) {
            auto it = row.held.find(name);
            return it == row.held.end() ? 0.0 : it->second;
        };
        const int settle = settlingPeriods(r.poles);
        // The simulation's phases under a signal that changes at every step.
        const std::vector<PhaseClass> simClasses =
            classify(simulate(cam, 20 * S,
                              [&](const std::string& n, int i) {
                                  return held(n) + (n == signal ? row.amplitude * wobble(i) : 0.0);
                              }),
                     S);
        // The simulation's poles, from the response to a pulse on the signal one period long (what the
        // operating point gives alone taken away).
        std::vector<std::complex<double>> simPoles;
        if (!signal.empty()) {
            const int at = 4 * S, periods = std::clamp(settle, 60, 3000);
            const std::vector<double> base =
                simulate(cam, periods * S, [&](const std::string& n, int) { return held(n); });
            const std::vector<double> pulse = simulate(cam, periods * S, [&](const std::string& n, int i) {
                return held(n) + (n == signal && i >= at && i < at + S ? row.amplitude : 0.0);
            });
            ASSERT_EQ(base.size(), pulse.size());
            // The step of the period whose response is the largest, from the period after the pulse's.
            std::vector<double> energy(size_t(S), 0.0);
            for (size_t i = size_t(at + S); i < base.size(); ++i)
                energy[i % size_t(S)] += std::pow(pulse[i] - base[i], 2);
            const size_t best = size_t(std::max_element(energy.begin(), energy.end()) - energy.begin());
            std::vector<double> h;
            for (size_t i = size_t(at + 2 * S) + best; i < base.size(); i += size_t(S))
                h.push_back(pulse[i] - base[i]);
            simPoles = recursionPoles(h);
            expectSamePoles(r.poles, simPoles, 0.02, "poles against the simulation's");
        }
        // The dialog's realised corner or centre frequency and Q, where it reports them.
        const double fo = realized(cam, "Fo"), q = realized(cam, "Q");
        if (!std::isnan(fo) && !r.poles.empty() && !poleAtOne(r.poles)) {
            const auto [w, qc] = frequencyAndQ(r.poles);
            const double periodSeconds = (S / 2) / fa;
            EXPECT_NEAR(w / (2 * M_PI * periodSeconds) / 1000.0, fo, 0.02 * fo) << "the dialog's Fo (kHz)";
            if (!std::isnan(q) && r.poles.size() == 2) {
                EXPECT_NEAR(qc, q, 0.02 * q) << "the dialog's Q";
            }
        }
        // DC gain on every phase.
        if (!signal.empty() && !r.integrates && !poleAtOne(simPoles)) {
            const double a = held(signal) - row.amplitude / 2, b = held(signal) + row.amplitude / 2;
            const std::vector<double> y = simulate(cam, 2 * settle * S, [&](const std::string& n, int i) {
                return n == signal ? (i < settle * S ? a : b) : held(n);
            });
            ASSERT_EQ(y.size(), size_t(2 * settle * S));
            for (int s = 0; s < S; ++s) {
                const double gain = (y[size_t(2 * settle * S - S + s)] - y[size_t(settle * S - S + s)]) / (b - a);
                EXPECT_NEAR(r.dc[size_t(s)], gain, 1e-3 * std::max(1.0, std::fabs(gain)))
                    << "DC gain, step " << s + 1;
            }
        }
        // The gain of a sine at the test frequency and at the poles' frequency, on every step where the
        // circuit's output changes as the simulation's does.
        if (!signal.empty()) {
            std::vector<double> ws = {kTestFrequency};
            const double w0 = poleAtOne(r.poles) ? 0.0 : frequencyAndQ(r.poles).first;
            if (w0 > 0 && w0 < 0.75 * M_PI)
                ws.push_back(w0);
            for (double w : ws) {
                const int total = settle + std::max(64, int(6 * M_PI / w));
                const std::vector<double> y = simulate(cam, total * S, [&](const std::string& n, int i) {
                    return held(n) + (n == signal ? row.amplitude * std::sin(w * i / S) : 0.0);
                });
                ASSERT_EQ(y.size(), size_t(total * S));
                for (int s = 0; s < S; ++s) {
                    if (r.classes[size_t(s)] != simClasses[size_t(s)] || simClasses[size_t(s)] == PhaseClass::Zero)
                        continue;
                    // A step after which the circuit's output still moves where the simulation's holds: a
                    // value the circuit follows on to the next step.
                    const size_t next = size_t((s + 1) % S);
                    if (r.classes[size_t(s)] == PhaseClass::Valid && r.classes[next] == PhaseClass::Valid &&
                        simClasses[next] == PhaseClass::Held)
                        continue;
                    const double want = sineGain(y, S, s, settle, w) / row.amplitude;
                    EXPECT_NEAR(r.gainAt(s, w), want, 1e-3 * std::max(want, 0.01))
                        << "gain at " << w << " radians per period, step " << s + 1;
                }
            }
        }
        // The steady output of the operating point.
        {
            const std::vector<double> y = simulate(cam, settle * S, [&](const std::string& n, int) { return held(n); });
            ASSERT_EQ(y.size(), size_t(settle * S));
            for (int s = 0; s < S && !poleAtOne(r.poles); ++s)
                EXPECT_NEAR(r.level[size_t(s)], y[size_t(settle * S - S + s)], 1e-3) << "steady output, step " << s + 1;
        }
        // Valid, held and zero phases: the circuit as the simulation, and as the output's flags say (a
        // phase flagged 1 may be zero only where the operating point passes nothing at all). A phase flagged
        // 0 gives no value of the section: held or zero there, or moving with another response than the
        // flagged phase's (a direct input's step of that phase).
        const std::vector<int> flags = outputFlags(lines);
        const bool passesNothing =
            std::all_of(simClasses.begin(), simClasses.end(), [](PhaseClass k) { return k == PhaseClass::Zero; });
        for (int s = 0; s < S; ++s) {
            const int phaseA = s % 2; // steps alternate clock A's phases
            if (flags[size_t(phaseA)] == 0) {
                if (r.classes[size_t(s)] != PhaseClass::Valid || signal.empty())
                    continue;
                const int t = (s + 1) % S;
                ASSERT_EQ(flags[size_t(t % 2)], 1) << "no phase of the output is flagged valid";
                bool differs = false;
                for (double w : {1e-3, kTestFrequency, 0.9 * M_PI})
                    differs = differs ||
                              std::fabs(r.gainAt(s, w) - r.gainAt(t, w)) > 0.01 * std::max(r.gainAt(t, w), 1e-6);
                EXPECT_TRUE(differs) << "step " << s + 1 << " is flagged not valid, yet gives step " << t + 1
                                     << "'s response";
            } else if (!signal.empty() && !passesNothing) {
                EXPECT_NE(r.classes[size_t(s)], PhaseClass::Zero) << "step " << s + 1 << " is flagged valid";
            }
        }
        // The input flags: the signal's changes on a phase they leave out move no output on a phase flagged
        // valid (the input held over that phase gives the same outputs there).
        const std::vector<int> reads = contactFlags(lines, "INPUT:", signal);
        if (reads[0] != reads[1] && S == 2) {
            const int steps = 40 * S;
            auto changing = [&](int i) { return row.amplitude * wobble(i); };
            const std::vector<double> a = r.run(steps, changing);
            const std::vector<double> b =
                r.run(steps, [&](int i) { return reads[size_t(i % 2)] || i == 0 ? changing(i) : changing(i - 1); });
            for (int i = 0; i < steps; ++i) {
                if (flags[size_t(i % 2)]) {
                    ASSERT_NEAR(a[size_t(i)], b[size_t(i)], 1e-9) << "step " << i + 1 << ": the input moves it on "
                                                                  << "the phase its flags leave out";
                }
            }
        }
        if (flags[0] != flags[1]) {
            EXPECT_EQ(classText(r.classes), classText(simClasses)) << "phases against the simulation's";
        }
        removeAll();
    }
};

// One row per form of interest: every type of the filters at a low and a high Q, both phases of the
// first-order sections, the summers' inverting inputs, the comparator-driven CAMs in both comparator
// states, the SAR and table CAMs on a fixed code.
const std::vector<CamRow>& camRows()
{
    const double fo = 80; // kHz: a fiftieth of clock A's 4 MHz
    static const std::vector<CamRow> rows = {
        {"GainInv", {{"G", 2.5}}, "In", {}},
        {"GainInv", {{"G", 0.3}}, "In", {}},
        {"GainHalfCycle", {{"pol", 0}, {"isp", 0}, {"G", 1.7}}, "In", {}},
        {"GainHalfCycle", {{"pol", 1}, {"isp", 1}, {"G", 0.8}}, "In", {}},
        {"FILTERBILINEAR", {{"filt", 0}, {"isp", 0}, {"Fo", fo}, {"G", 2}}, "In", {}},
        {"FILTERBILINEAR", {{"filt", 0}, {"isp", 1}, {"Fo", fo}, {"G", 2}}, "In", {}},
        {"FILTERBILINEAR", {{"filt", 1}, {"isp", 0}, {"Fo", fo}, {"G", 1}}, "In", {}},
        {"FILTERBILINEAR", {{"filt", 1}, {"isp", 1}, {"Fo", fo}, {"G", 1}}, "In", {}},
        {"BilinearAllpass", {{"filt", 0}, {"isp", 0}, {"Fo", fo}, {"G", 2}}, "In", {}},
        {"BilinearAllpass", {{"filt", 1}, {"isp", 1}, {"Fo", fo}, {"G", 1}}, "In", {}},
        {"BilinearAllpass", {{"filt", 2}, {"Fo", fo}, {"G", 1}}, "In", {}},
        {"FILTERBIQUAD", {{"filt", 0}, {"isp", 0}, {"Fo", fo}, {"Q", 0.5}, {"G", 1}}, "In", {}},
        {"FILTERBIQUAD", {{"filt", 0}, {"isp", 1}, {"Fo", fo}, {"Q", 0.5}, {"G", 1}}, "In", {}},
        {"FILTERBIQUAD", {{"filt", 0}, {"isp", 0}, {"Fo", fo}, {"Q", 8}, {"G", 1}}, "In", {}},
        {"FILTERBIQUAD", {{"filt", 1}, {"Fo", fo}, {"Q", 0.5}, {"G", 1}}, "In", {}},
        {"FILTERBIQUAD", {{"filt", 1}, {"Fo", fo}, {"Q", 8}, {"G", 1}}, "In", {}},
        {"FILTERBIQUAD", {{"filt", 2}, {"Fo", fo}, {"Q", 0.5}, {"G", 1}}, "In", {}},
        {"FILTERBIQUAD", {{"filt", 2}, {"Fo", fo}, {"Q", 8}, {"G", 1}}, "In", {}},
        // The other types read phase 1 whatever the sampling phase says.
        {"FILTERBIQUAD", {{"filt", 2}, {"isp", 1}, {"Fo", fo}, {"Q", 0.5}, {"G", 1}}, "In", {}},
        {"FILTERBIQUAD", {{"filt", 1}, {"isp", 1}, {"Fo", fo}, {"Q", 8}, {"G", 1}}, "In", {}},
        {"FILTERBIQUAD", {{"filt", 3}, {"isp", 1}, {"Fo", fo}, {"Q", 0.5}, {"Glow", 1}, {"Ghigh", 1}}, "In", {}},
        {"FILTERBIQUAD", {{"filt", 3}, {"Fo", fo}, {"Q", 0.5}, {"Glow", 1}, {"Ghigh", 1}}, "In", {}},
        {"FILTERBIQUAD", {{"filt", 3}, {"Fo", fo}, {"Q", 8}, {"Glow", 1}, {"Ghigh", 1}}, "In", {}},
        {"SampleHold", {{"isp", 0}}, "In", {}},
        {"SampleHold", {{"isp", 1}}, "In", {}},
        {"GainInvHold", {{"isp", 0}, {"G", 1.5}}, "In", {}},
        {"GainInvHold", {{"isp", 1}, {"G", 1.5}}, "In", {}},
        {"GainInv2Stage", {{"G", 30}}, "In", {}, 0.01},
        {"GainNonInvPhase", {{"z", 2}}, "In", {}},
        {"Differentiator", {{"isp", 0}, {"hold", 0}, {"K", 1}}, "In", {}},
        {"Differentiator", {{"isp", 1}, {"hold", 1}, {"K", 2}}, "In", {}},
        {"SumInv", {{"in3", 1}, {"G1", 1}, {"G2", 2}, {"G3", 0.5}}, "Input2", {}},
        {"SumHalfCycle4", {{"in1", 0}, {"in2", 1}, {"in3", 0}, {"in4", 0}, {"outp", 0}}, "Input2", {}},
        {"SumHalfCycle4", {{"in1", 0}, {"in2", 0}, {"in3", 1}, {"in4", 2}, {"outp", 1}}, "Input4", {}},
        {"SumFilter3", {{"in1", 1}, {"in2", 0}, {"in3", 0}, {"outp", 0}, {"Fo", fo}}, "Input1", {}},
        {"SumFilter3", {{"in1", 0}, {"in2", 0}, {"in3", 2}, {"outp", 1}, {"Fo", fo}}, "Input3", {}},
        {"SumFilter3", {{"in1", 0}, {"in2", 1}, {"in3", 1}, {"outp", 1}, {"Fo", fo}}, "Input3", {}},
        {"RectifierGain", {{"outp", 0}, {"pol", 0}, {"rect", 0}, {"G", 1}}, "In", {{"In", 0.5}}},
        {"RectifierGain", {{"outp", 0}, {"pol", 0}, {"rect", 0}, {"G", 1}}, "In", {{"In", -0.5}}},
        {"RectifierGain", {{"outp", 1}, {"pol", 1}, {"rect", 1}, {"G", 2}}, "In", {{"In", 0.5}}},
        {"RectifierFilter", {{"pol", 0}, {"rect", 0}, {"isp", 0}, {"Fo", fo}, {"G", 1}}, "In", {{"In", 0.5}}},
        {"RectifierFilter", {{"pol", 0}, {"rect", 0}, {"isp", 0}, {"Fo", fo}, {"G", 1}}, "In", {{"In", -0.5}}},
        {"RectifierFilter", {{"pol", 1}, {"rect", 2}, {"isp", 1}, {"Fo", fo}, {"G", 1}}, "In", {{"In", -0.5}}},
        {"RectifierInvHold", {{"isp", 0}, {"rect", 0}, {"G", 1}}, "In", {{"In", 0.5}}},
        {"RectifierInvHold", {{"isp", 0}, {"rect", 0}, {"G", 1}}, "In", {{"In", -0.5}}},
        {"RectifierInvHold", {{"isp", 1}, {"rect", 1}, {"G", 1}}, "In", {{"In", -0.5}}},
        {"IntegratorReset", {{"pol", 0}, {"isp", 0}, {"reset", 0}, {"K", 1e5}}, "In", {}, 0.1, kHalfB},
        {"IntegratorReset", {{"pol", 1}, {"isp", 1}, {"reset", 0}, {"K", 1e5}}, "In", {}, 0.1, kHalfB},
        {"IntegratorReset", {{"pol", 0}, {"isp", 1}, {"reset", 1}, {"K", 1e5}}, "In", {{"Rin", -1}}, 0.1, kHalfB},
        {"IntegratorReset", {{"pol", 1}, {"isp", 0}, {"reset", 2}, {"K", 1e5}}, "In", {{"Rin", 1}}, 0.1, kHalfB},
        {"GainSignCtrl", {{"type", 0}, {"outp", 0}, {"inv", 0}, {"ctrl", 0}, {"G", 1.5}}, "In", {{"Control", 1}}},
        {"GainSignCtrl", {{"type", 0}, {"outp", 0}, {"inv", 0}, {"ctrl", 0}, {"G", 1.5}}, "In", {{"Control", -1}}},
        {"GainSignCtrl", {{"type", 1}, {"outp", 1}, {"inv", 1}, {"ctrl", 2}, {"vref", 1}, {"Fo", fo}, {"G", 2}},
         "In", {{"Control", 2}}},
        {"GainSignCtrl", {{"type", 1}, {"outp", 1}, {"inv", 1}, {"ctrl", 2}, {"vref", 1}, {"Fo", fo}, {"G", 2}},
         "In", {{"Control", 0.2}}},
        {"Selector2", {{"type", 0}, {"outp", 0}, {"inv", 0}, {"ctrl", 0}, {"G1", 1.5}, {"G2", -0.5}}, "Input1",
         {{"Control", 1}}},
        {"Selector2", {{"type", 0}, {"outp", 0}, {"inv", 0}, {"ctrl", 0}, {"G1", 1.5}, {"G2", -0.5}}, "Input2",
         {{"Control", -1}}},
        {"Selector2",
         {{"type", 1}, {"outp", 1}, {"inv", 0}, {"ctrl", 1}, {"G1", -2}, {"G2", 1}, {"Fo", fo}},
         "Input1",
         {{"Control", 1}, {"Reference", 0.3}}},
        {"Selector2",
         {{"type", 1}, {"outp", 1}, {"inv", 0}, {"ctrl", 1}, {"G1", -2}, {"G2", 1}, {"Fo", fo}},
         "Input2",
         {{"Control", -1}, {"Reference", 0.3}}},
        {"Multiplier", {{"hold", 0}, {"M", 1}}, "X", {{"Y", 3.0}}, 0.1, kSar},
        {"Multiplier", {{"hold", 1}, {"M", 1}}, "X", {{"Y", 3.0}}, 0.1, kSar},
        {"Divider", {{"hold", 0}, {"D", 1}}, "X", {{"Y", 3.0}}, 0.1, kSar},
        {"Divider", {{"hold", 1}, {"D", 0.5}}, "X", {{"Y", 3.0}}, 0.1, kSar},
        {"LutTransfer", {{"hold", 0}}, "", {{"In", 0.5}}, 0.1, kSar, 1.5},
        {"LutTransfer", {{"hold", 1}}, "", {{"In", 0.5}}, 0.1, kSar, 1.5},
        {"LutOsc", {{"hold", 0}, {"outp", 0}, {"ResetCount", 16}}, "", {}, 0.1, kSar, 1.5},
        {"LutOsc", {{"hold", 1}, {"outp", 1}, {"ResetCount", 16}}, "", {}, 0.1, kSar, -1.2},
    };
    return rows;
}

// The CAMs that hold no switched-capacitor signal path, and why.
const std::map<std::string, std::string>& notAnalysable()
{
    static const std::map<std::string, std::string> m = {
        {"VoltageSource", "a chip reference switched to the output"},
        {"CompHyst", "a comparator alone: its output is a logic level"},
        {"SarAdc", "the converter alone: its output is the SAR's serial code"}};
    return m;
}

TEST_F(LibraryCircuits, EveryCamIsTheCircuitItsSimulationShows)
{
    for (const CamRow& row : camRows()) {
        std::string what = row.id;
        for (const auto& [k, v] : row.pairs)
            what += " " + k + "=" + vemo::strFormat("%g", v);
        for (const auto& [k, v] : row.held)
            what += " " + k + "@" + vemo::strFormat("%g", v);
        SCOPED_TRACE(what);
        check(row);
    }
}

// The sine oscillator's loop, its comparator held, has the simulation's poles (the simulation's from two
// runs that start a hair apart: the comparator decides alike in both, the difference is the loop's own
// response); run with its comparator deciding on its phase, the circuit oscillates at the frequency and
// with the peak the dialog reports.
TEST_F(LibraryCircuits, TheSineOscillatorRunsAtTheFrequencyAndPeakItsDialogReports)
{
    const struct
    {
        Pairs pairs;
    } cases[] = {{{}}, {{{"Fo", 80}, {"A", 2}}}};
    for (const auto& k : cases) {
        chip* c = newChip(0);
        CAMg* cam = make(c, "SineOsc", "Osc", k.pairs);
        ASSERT_NE(cam, nullptr);
        const double fa = cam->GetClockFrequencyHz(0), fo = realized(cam, "Fo"), peak = realized(cam, "A");
        SCOPED_TRACE(vemo::strFormat("Fo %g kHz, A %g V", fo, peak));
        const std::vector<std::string> lines = cellLines(cam);
        Analysis a(parse(lines));
        ASSERT_EQ(a.circuit().error, "");
        Periodic p(a, periodSteps(a.circuit(), clockWords(cam)));
        ASSERT_EQ(p.error(), "");
        ASSERT_EQ(p.steps(), 2);
        const Linear linear(p, false);
        ASSERT_EQ(linear.error(), "");
        const std::vector<std::complex<double>> loop = linear.dominantPoles();
        const int cycle = int(std::lround(fa / (fo * 1000.0)));

        // The simulation's loop.
        const double start = doubleOf(cam, "A");
        auto run = [&](double a0) {
            cam->SetDoubleVariable("A", a0);
            return simulate(cam, 2 * 6 * cycle, [](const std::string&, int) { return 0.0; });
        };
        const std::vector<double> one = run(start), two = run(start * (1 + 1e-4));
        cam->SetDoubleVariable("A", start);
        ASSERT_EQ(one.size(), two.size());
        std::vector<double> h;
        for (size_t i = 0; i < one.size(); i += 2) // the output steps on phase 1
            h.push_back(two[i] - one[i]);
        expectSamePoles(loop, recursionPoles(h), 0.02, "loop poles against the simulation's");

        // The circuit running from rest: upward zero crossings of the output and its peak, over sixteen
        // periods of the oscillation after forty.
        bool high = false;
        const std::vector<double> refs = a.sourceValues({});
        const std::vector<double> y = p.run(2 * 56 * cycle, [&](int) { return refs; }, {}, &high);
        std::vector<double> ups;
        double top = 0;
        for (int m = 40 * cycle + 1; m < 56 * cycle; ++m) {
            const double o0 = y[size_t(2 * m - 2)], o1 = y[size_t(2 * m)];
            if (o0 < 0 && o1 >= 0)
                ups.push_back(m - 1 + o0 / (o0 - o1));
            top = std::max(top, std::fabs(o1));
        }
        ASSERT_GE(ups.size(), 10u);
        const double period = (ups.back() - ups.front()) / double(ups.size() - 1);
        EXPECT_NEAR(fa / period / 1000.0, fo, 0.005 * fo) << "the circuit's frequency (kHz)";
        EXPECT_NEAR(top, peak, 0.01 * peak) << "the circuit's peak (V)";
        removeAll();
    }
}

// Filter sections one behind the other on a chip, analysed as one circuit: on its first phase, where
// every form takes its input, the pair gives the product of what each section gives alone there. A
// section that read its input on the other phase too would see there the high-pass's or notch's output
// carrying its own input's step (their direct input): a band-pass behind notches, a high-Q high-pass
// behind a high-pass. The cascade is proved first on two continuous gains.
TEST_F(LibraryCircuits, SectionsInARowGiveTheProductOfTheirOwnResponses)
{
    {
        const Circuit gain = parse(fixtureLines({"opamp OA Out N1 clock0", "cap C1 N1 In 10", "cap CF N1 Out 100"}));
        Analysis a(cascade({gain, gain}));
        Periodic p(a, periodSteps(a.circuit(), {}));
        ASSERT_EQ(p.error(), "");
        EXPECT_NEAR(Linear(p, false).dcGain(a.sourceIndex("In"), 0), 0.01, 1e-12);
    }
    const double fo = 80; // kHz: a fiftieth of clock A's 4 MHz
    struct Form
    {
        const char* netlist;
        Pairs pairs;
    };
    const Form lowPass{"lq_lp_p1", {{"filt", 0}, {"isp", 0}, {"Fo", fo}, {"Q", 0.5}, {"G", 1}}};
    const Form highQLowPass{"hq_lp_p1", {{"filt", 0}, {"isp", 0}, {"Fo", fo}, {"Q", 8}, {"G", 1}}};
    const Form highPass{"lq_hp", {{"filt", 1}, {"Fo", fo}, {"Q", 0.5}, {"G", 1}}};
    const Form highQHighPass{"hq_hp", {{"filt", 1}, {"Fo", fo}, {"Q", 2}, {"G", 1}}};
    const Form bandPass{"lq_bp", {{"filt", 2}, {"Fo", fo}, {"Q", 0.5}, {"G", 1}}};
    const Form highQBandPass{"hq_bp", {{"filt", 2}, {"Fo", 1.2 * fo}, {"Q", 1.6}, {"G", 0.5}}};
    const Form notch{"lq_bs", {{"filt", 3}, {"Fo", fo}, {"Q", 2}, {"Glow", 0.8}, {"Ghigh", 0.5}}};
    const Form highQNotch{"hq_bs", {{"filt", 3}, {"Fo", 1.3 * fo}, {"Q", 50}, {"Glow", 1}, {"Ghigh", 1}}};
    const std::pair<Form, Form> pairs[] = {
        {notch, highQBandPass},     {highQNotch, highQBandPass}, {highPass, highQHighPass},
        {highQHighPass, highQHighPass}, {notch, highQNotch},     {highQNotch, highQNotch},
        {highPass, bandPass},       {notch, lowPass},            {highQHighPass, highQLowPass},
        {highQBandPass, notch},
    };
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(std::string(first.netlist) + " then " + second.netlist);
        chip* c = newChip(0);
        std::vector<Circuit> stages;
        for (const Form* f : {&first, &second}) {
            CAMg* cam = make(c, "FILTERBIQUAD", "S" + std::to_string(stages.size()), f->pairs);
            ASSERT_NE(cam, nullptr);
            ASSERT_EQ(cam->GetCurrentNetlistName(), f->netlist);
            stages.push_back(parse(cellLines(cam)));
            ASSERT_EQ(stages.back().error, "");
        }
        auto response = [](const Circuit& k, double w) {
            Analysis a(k);
            Periodic p(a, periodSteps(a.circuit(), {}));
            EXPECT_EQ(p.error(), "");
            return Linear(p, false).response(a.sourceIndex("In"), 0, w);
        };
        for (double f : {0.25 * fo, fo, 1.3 * fo, 3 * fo}) {
            const double w = 2 * M_PI * f / 4000;
            const std::complex<double> alone = response(stages[0], w) * response(stages[1], w);
            const std::complex<double> together = response(cascade(stages), w);
            EXPECT_NEAR(std::abs(together - alone), 0.0, 1e-6 * std::abs(alone))
                << f << " kHz: " << 20 * std::log10(std::abs(together)) << " dB in a row, "
                << 20 * std::log10(std::abs(alone)) << " dB alone";
        }
        removeAll();
    }
}

// Every biquad form at a low and a high Q and at a tenth and a fiftieth of the clock: no op-amp of the
// section swings more than its output, within 0.2 dB, so that the output reaches the CAMs' swing before
// anything inside clips. Each op-amp's largest gain over every frequency up to half the clock and both
// phases, the output's on phase 1, where it is valid and the next stage reads it.
TEST_F(LibraryCircuits, NoOpAmpOfABiquadSwingsPastItsOutput)
{
    const double fc = 4000; // kHz: clock A's 4 MHz
    for (double ratio : {10.0, 50.0})
        for (int filt : {0, 1, 2, 3})
            for (int isp : {0, 1})
                for (double q : {0.5, 0.707, 2.0, 10.0}) {
                    if (isp == 1 && filt != 0)
                        continue; // the sampling phase is the low-pass's only
                    chip* c = newChip(0);
                    CAMg* cam = make(c, "FILTERBIQUAD", "S",
                                     {{"filt", filt},
                                      {"isp", isp},
                                      {"Fo", fc / ratio},
                                      {"Q", q},
                                      {"G", 1},
                                      {"Glow", 1},
                                      {"Ghigh", 0.5}});
                    ASSERT_NE(cam, nullptr);
                    SCOPED_TRACE(vemo::strFormat("%s at Q %g, fCAM/Fo %g",
                                                 cam->GetCurrentNetlistName().c_str(), q, ratio));
                    const Circuit k = parse(cellLines(cam));
                    ASSERT_EQ(k.error, "");
                    ASSERT_EQ(k.opamps.size(), 2u);
                    auto top = [&](const std::string& node, const std::vector<int>& steps) {
                        Analysis a(k, node);
                        Periodic p(a, periodSteps(a.circuit(), {}));
                        EXPECT_EQ(p.error(), "");
                        const Linear l(p, false);
                        const double w = 2 * M_PI / ratio;
                        double best = 0;
                        for (int i = 0; i <= 1500; ++i) {
                            const double t = std::min(M_PI, w / 1000 * std::pow(1000 * M_PI / w, i / 1500.0));
                            for (int s : steps)
                                best = std::max(best, std::abs(l.response(a.sourceIndex("In"), s, t)));
                        }
                        return best;
                    };
                    const double out = top("Out", {0});
                    for (const OpAmp& o : k.opamps) {
                        if (o.out == "Out")
                            continue;
                        const double inner = top(o.out, {0, 1});
                        EXPECT_LE(inner / out, std::pow(10.0, 0.2 / 20))
                            << o.out << " " << inner << ", Out " << out;
                    }
                    removeAll();
                }
}

// A band-stop section and a CAM that reads its output, one behind the other on a chip, analysed as one
// circuit: at the notch, on the reader's valid phase, the pair gives the product of what each gives alone
// where the reader reads a phase on which the band-stop's output is its value; a reader on Phase 2 gets
// far more than the notch lets through, and then the flags share no phase and the band-stop's note says
// that a CAM reading it on Phase 2 gets no notch.
TEST_F(LibraryCircuits, ABandStopReadOnPhase2IsNamedOrGivesTheProduct)
{
    const double fo = 80; // kHz: a fiftieth of clock A's 4 MHz
    struct Form
    {
        const char* id;
        Pairs pairs;
    };
    const Form stops[] = {{"FILTERBIQUAD", {{"filt", 3}, {"Fo", fo}, {"Q", 2}, {"Glow", 0.8}, {"Ghigh", 0.5}}},
                          {"FILTERBIQUAD", {{"filt", 3}, {"Fo", 1.3 * fo}, {"Q", 50}, {"Glow", 1}, {"Ghigh", 1}}}};
    // Each reader at Phase 2 (isp 1) and at Phase 1.
    const Form readers[] = {
        {"FILTERBIQUAD", {{"filt", 0}, {"Fo", 3 * fo}, {"Q", 0.7}, {"G", 1}}},
        {"FILTERBILINEAR", {{"filt", 0}, {"Fo", 3 * fo}, {"G", 1}}},
        {"SampleHold", {}},
        {"GainInvHold", {{"G", 1}}},
        {"GainHalfCycle", {{"pol", 0}, {"G", 1}}},
    };
    // A circuit's response on a step, its period analysed once.
    struct Sampled
    {
        explicit Sampled(const Circuit& k) : a(k), p(a, periodSteps(a.circuit(), {})), l(p, false) {}
        double at(int step, double w) const { return std::abs(l.response(a.sourceIndex("In"), step, w)); }
        Analysis a;
        Periodic p;
        Linear l;
    };
    for (const Form& stop : stops)
        for (const Form& reader : readers)
            for (int isp : {1, 0}) {
                chip* c = newChip(0);
                CAMg* first = make(c, stop.id, "Stop", stop.pairs);
                Pairs pairs = reader.pairs;
                pairs.push_back({"isp", isp});
                CAMg* second = make(c, reader.id, "Reader", pairs);
                ASSERT_TRUE(first && second);
                SCOPED_TRACE(first->GetCurrentNetlistName() + " then " + reader.id + " " +
                             second->GetCurrentNetlistName());
                const std::vector<std::string> stopLines = cellLines(first), readerLines = cellLines(second);
                const Circuit bs = parse(stopLines), r = parse(readerLines);
                ASSERT_EQ(bs.error, "");
                ASSERT_EQ(r.error, "");
                const Sampled alone(bs), behind(r), together(cascade({bs, r}));
                ASSERT_EQ(alone.p.error(), "");
                ASSERT_EQ(together.p.error(), "");
                // The notch of the band-stop on its valid phase (phase 1): the least of a grid, refined.
                const std::vector<int> out = outputFlags(stopLines), in = contactFlags(readerLines, "INPUT:", "In"),
                                       valid = outputFlags(readerLines);
                ASSERT_EQ(out[0], 1);
                double w = 0.01;
                for (double t = 0.01; t < M_PI; t += 0.002)
                    if (alone.at(0, t) < alone.at(0, w))
                        w = t;
                for (double span = 0.002; span > 1e-10; span /= 2)
                    for (double t : {w - span, w + span})
                        if (alone.at(0, t) < alone.at(0, w))
                            w = t;
                const int step = valid[0] ? 0 : 1;
                const double product = alone.at(0, w) * behind.at(step, w), pair = together.at(step, w);
                const bool shared = (out[0] && in[0]) || (out[1] && in[1]);
                EXPECT_EQ(shared, isp == 0) << "a reader at Phase " << isp + 1;
                if (shared) {
                    EXPECT_NEAR(pair, product, 1e-9 + 1e-6 * product) << "at the notch, " << w << " radians";
                } else {
                    EXPECT_GT(pair, 30 * product) << "the phase the reader reads has a notch, " << w << " radians";
                    std::string note;
                    for (const auto& n : first->GetNotes())
                        for (const std::string& l : n->myLines)
                            note += l.substr(0, l.find('\n')) + " ";
                    EXPECT_NE(note.find("give the filter's value on phase 1 only"), std::string::npos) << note;
                    EXPECT_NE(note.find("on Phase 2 gets no notch from a band-stop"), std::string::npos) << note;
                }
                removeAll();
            }
}

// Every CAM of the library has rows above (the sine oscillator its own test) or is named here with the
// reason; those named hold no op-amp in any of their forms.
TEST_F(LibraryCircuits, EveryCamIsAnalysedOrNamedNotAnalysableWithTheReason)
{
    std::set<std::string> analysed = {"SineOsc"};
    for (const CamRow& row : camRows())
        analysed.insert(row.id);
    for (const auto& f : std::filesystem::directory_iterator(libraryRoot() + "/KPx10 Standard")) {
        if (f.path().extension() != ".cam")
            continue;
        const std::string id = f.path().stem().string();
        SCOPED_TRACE(id);
        EXPECT_NE(analysed.count(id), notAnalysable().count(id));
    }
    for (const auto& [id, reason] : notAnalysable()) {
        SCOPED_TRACE(id + ": " + reason);
        chip* c = newChip(0);
        CAMg* cam = make(c, id, "Plain");
        ASSERT_NE(cam, nullptr);
        for (const auto& netlist : cam->GetNetlists()) {
            cam->myCurrentNetlistName = netlist->GetName();
            const Circuit k = parse(cellLines(cam));
            EXPECT_EQ(k.error, "") << netlist->GetName();
            EXPECT_TRUE(k.opamps.empty()) << netlist->GetName();
        }
        removeAll();
    }
}

} // namespace
