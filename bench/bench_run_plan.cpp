// The whole-design step of the sample designs, headless and without the output file, beside its floor:
// a hand-written loop of the same design's arithmetic (the generators' sines, the cells' and CAMs'
// equations on their clocks, the samples the clocks hold, the values the wires carry; no output). Both
// run in one iteration, so x_floor, the step's time over the floor's, sees one machine load. The step's
// time is the difference of a run of 3 ms and one of 1 ms over their difference in steps, so the run's
// preparation and first steps drop out.
//
// BM_StepPerChip builds designs of 1, 10, 30, 100 and 300 chips (each an input cell with a sine generator,
// 8 GainInv in a chain, the output cell) and gives the step's cost per chip beside its floor's, beside the
// 1-chip figure (x_1chip) and beside the 10-chip figure (x_10chip); and a run of two steps per chip, the
// run's set-up.
//
// BM_TwoChipsAgainstToday starts bench/sim_run of this build and the sim_run that VEMO_BASELINE_SIM_RUN
// names (the same driver built from an earlier tree), one after the other, on 100 ms of TwoChips: the
// simulated time per wall time of each (the median of its runs), their ratio, and each process's peak memory.
#include "BenchMain.h"

#include "app/CamPlacement.h"
#include "app/VEMOViewModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/simulator.h"
#include "wiring/WireMeshManager.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

BenchProgram& program()
{
    static BenchProgram p(false);
    return p;
}

std::string designPath(const std::string& name)
{
    return std::string(VEMO_DATA_DIR) + "/Circuits/" + name + ".vmo";
}

// ---- the floor's pieces: the arithmetic of the designs' generators, cells and CAMs ----

double limitTo(double x, double bound)
{
    return x > bound ? bound : x < -bound ? -bound : x;
}

// A differential sine generator (no phase), both sides at time t.
struct Sine
{
    double frequency = 1000, amplitude = 0.5, offset = 0, common = 2;
    void at(double t, double& pos, double& neg) const
    {
        const double period = 1.0 / frequency;
        const double d = std::fmod(t, period);
        const double v = amplitude * std::sin(d * frequency * 6.28318530718) + offset;
        pos = common + v / 2.0;
        neg = common - v / 2.0;
    }
};

// A clock down-counter: expires every reload steps, the phase turning over.
struct Counter
{
    int reload = 1, count = 1, phase = 0;
    bool tick()
    {
        if (--count > 0)
            return false;
        count = reload;
        phase ^= 1;
        return true;
    }
};

// Three samples of a value on one clock.
struct Samples
{
    double s[3] = {0, 0, 0};
    void hold()
    {
        s[2] = s[1];
        s[1] = s[0];
    }
};

double inputLimit(double v)
{
    return v > 5.0 ? 5.0 : v < 0.0 ? 0.0 : v;
}

// The input cell of the designs (differential, no chopper, no filter): its pins latched every step.
struct InputCell
{
    Counter clock;
    Samples pos, neg, out, a1;
    void step(double p, double n)
    {
        if (clock.tick()) {
            pos.hold(), neg.hold(), out.hold(), a1.hold();
            out.s[0] = limitTo(inputLimit(pos.s[0]) - inputLimit(neg.s[0]), 4.0);
            a1.s[0] = 0.0;
        }
        pos.s[0] = p;
        neg.s[0] = n;
    }
    double value() const { return out.s[0]; }
};

// The output cell of the designs (the pin mapping of its mode 1).
struct OutputCell
{
    Counter clock;
    Samples in, p, n;
    void step(double v)
    {
        if (clock.tick()) {
            in.hold(), p.hold(), n.hold();
            in.s[0] = v;
            if (v > 99.0) {
                p.s[0] = n.s[0] = v - 100.0;
            } else if (v > 4.0) {
                p.s[0] = v > 5.0 ? 5.0 : v;
                n.s[0] = 0.0;
            } else if (v < -4.0) {
                p.s[0] = 0.0;
                n.s[0] = -v > 5.0 ? 5.0 : -v;
            } else {
                p.s[0] = 2.0 + v * 0.5;
                n.s[0] = 2.0 - v * 0.5;
            }
        }
    }
};

// The inverting gain stage.
struct Gain
{
    Counter clock;
    Samples in, out;
    double cin = 1, cout = 1;
    void step(double v)
    {
        if (clock.tick()) {
            in.hold(), out.hold();
            in.s[0] = v;
            out.s[0] = limitTo(-((cin / cout) * v), 4.0);
        }
    }
    double value() const { return out.s[0]; }
};

// The low-Q biquad of BiquadLowpass's netlist (its first low-pass form, no input capacitor switching).
struct Biquad
{
    Counter clock;
    Samples in, out, a1;
    double C1 = 0, C2 = 0, C3 = 0, C4 = 0, CA1 = 0, CA2 = 0, CB1 = 0, CB2 = 0, Cpp = 0, Cp = 0;
    int isp = 1;
    void step(double v)
    {
        if (!clock.tick())
            return;
        in.hold(), out.hold(), a1.hold();
        in.s[0] = v;
        const int sw = (isp == 1 && clock.phase == 1) || (isp == 2 && clock.phase == 0) ? 1 : 0;
        const double CA = CA2 + CA1, CB = CB2 + CB1;
        double sC1 = 0, sC2 = 0, sC3 = 0, sC4 = 0;
        if (sw == 0) {
            sC1 = C1 / CA;
            sC2 = C2 / CA;
        } else {
            sC3 = C3 / CB;
            sC4 = C4 * (1.0 / CB);
        }
        const double A1 = limitTo((a1.s[1] - sC1 * in.s[1]) - sC2 * out.s[1], 4.0);
        a1.s[0] = A1;
        out.s[0] = limitTo((A1 * sC3 + out.s[1]) / (sC4 + 1.0), 4.0);
    }
    double value() const { return out.s[0]; }
};

CAMg* camNamed(const std::string& instance, const std::string& chipName)
{
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it) {
        auto* owner = dynamic_cast<chip*>((*it)->GetOwnerChip());
        if ((*it)->GetInstanceName() == instance && (chipName.empty() || (owner && owner->GetChipName() == chipName)))
            return *it;
    }
    return nullptr;
}

double number(CAMg* cam, const char* name)
{
    double v = 0;
    if (cam)
        cam->GetDoubleVariable(name, v);
    return v;
}

int divisor(CAMg* cam)
{
    int v = 1;
    if (cam)
        cam->GetIntVariable("clocka_systemClock_divisor", v);
    return v;
}

std::vector<Sine> sines()
{
    std::vector<Sine> out;
    for (Drawable* d : program().view->Model().generatorList) {
        sigGen& g = static_cast<sProbe*>(d)->GetGenerator();
        out.push_back({g.frequency, g.amplitude, g.dcOffset, g.commonModeOffset});
    }
    return out;
}

Gain gainOf(const std::string& name, const std::string& chipName = "")
{
    CAMg* cam = camNamed(name, chipName);
    Gain g;
    g.cin = number(cam, "Cin");
    g.cout = number(cam, "Cout");
    g.clock.reload = divisor(cam);
    return g;
}

// ---- the floors: steps of the design's arithmetic from t on, step dt; answers a checksum ----

using Floor = double (*)(int steps, double dt);

double floorInvertingGain(int steps, double dt)
{
    static const std::vector<Sine> s = sines();
    static const Gain prototype = gainOf("Gain");
    InputCell in;
    Gain gain = prototype;
    OutputCell out;
    double t = 0, p = 0, n = 0;
    for (int i = 0; i < steps; ++i, t += dt) {
        s[0].at(t, p, n);
        in.step(p, n);
        gain.step(in.value());
        out.step(gain.value());
    }
    return out.p.s[0] + out.n.s[0];
}

double floorBiquad(int steps, double dt)
{
    static const std::vector<Sine> s = sines();
    static const Biquad prototype = [] {
        CAMg* cam = camNamed("Stage0", "");
        Biquad b;
        b.clock.reload = divisor(cam);
        b.C1 = number(cam, "C1"), b.C2 = number(cam, "C2"), b.C3 = number(cam, "C3"), b.C4 = number(cam, "C4");
        b.CA1 = number(cam, "CA1"), b.CA2 = number(cam, "CA2"), b.CB1 = number(cam, "CB1");
        b.CB2 = number(cam, "CB2"), b.Cpp = number(cam, "Cpp"), b.Cp = number(cam, "Cp");
        return b;
    }();
    InputCell in;
    Biquad filter = prototype;
    OutputCell out;
    double t = 0, p = 0, n = 0;
    for (int i = 0; i < steps; ++i, t += dt) {
        s[0].at(t, p, n);
        in.step(p, n);
        filter.step(in.value());
        out.step(filter.value());
    }
    return out.p.s[0] + out.n.s[0];
}

double floorOneChip(int steps, double dt)
{
    static const std::vector<Sine> s = sines();
    static const Gain g1 = gainOf("Gain_1"), g2 = gainOf("Gain_2"), g3 = gainOf("Gain_3");
    InputCell in;
    Gain a = g1, b = g2, c = g3;
    OutputCell out1, out2;
    double t = 0, p = 0, n = 0;
    for (int i = 0; i < steps; ++i, t += dt) {
        s[0].at(t, p, n);
        in.step(p, n);
        a.step(in.value());
        b.step(a.value());
        c.step(a.value());
        out1.step(b.value());
        out2.step(c.value());
    }
    return out1.p.s[0] + out2.n.s[0];
}

double floorTwoChips(int steps, double dt)
{
    static const std::vector<Sine> s = sines();
    static const Gain g1 = gainOf("Gain_1", "Front"), g2 = gainOf("Gain_2", "Back");
    InputCell in1, in2;
    Gain a = g1, b = g2;
    OutputCell out1, out2;
    double t = 0, p1 = 0, n1 = 0, p2 = 0, n2 = 0;
    for (int i = 0; i < steps; ++i, t += dt) {
        s[0].at(t, p1, n1);
        s[1].at(t, p2, n2);
        in1.step(p1, n1);
        in2.step(p2, n2);
        a.step(in1.value());
        b.step(in2.value());
        out1.step(a.value());
        out2.step(b.value());
    }
    return out1.p.s[0] + out2.n.s[0];
}

struct Design
{
    const char* name;
    Floor floor;
};
const Design kDesigns[] = {{"InvertingGain", floorInvertingGain},
                           {"BiquadLowpass", floorBiquad},
                           {"OneChip", floorOneChip},
                           {"TwoChips", floorTwoChips}};

// One headless run without an output file: its seconds and steps.
double runFor(double end, int& steps)
{
    VEMOViewModel& model = program().view->Model();
    SimulationView run;
    run.simulationEndTime = end;
    run.wires = model.wireList;
    run.probeList = model.probeList;
    run.generatorList = model.generatorList;
    simulator sim("sim", program().view->GetGrafUtil(), &run);
    const auto started = Clock::now();
    const std::string answer = sim.runSimulator(run.wires);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    steps = answer.empty() ? sim.GetFinishedSteps() : -1;
    return seconds;
}

void BM_StepOverFloor(benchmark::State& state)
{
    const Design& design = kDesigns[state.range(0)];
    if (const std::string error = program().view->Model().OpenDesign(designPath(design.name), false); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double dt = 1.0 / (2.0 * simulator::FindFastestSystemClock() * 1000.0);
    double stepSeconds = 0, floorSeconds = 0, checksum = 0;
    long long steps = 0;
    for (auto _ : state) {
        int shortSteps = 0, longSteps = 0;
        const double shortRun = runFor(0.001, shortSteps);
        const double longRun = runFor(0.003, longSteps);
        if (shortSteps < 0 || longSteps <= shortSteps) {
            state.SkipWithError("a run stopped");
            return;
        }
        const int n = longSteps - shortSteps;
        const auto started = Clock::now();
        checksum += design.floor(n, dt);
        floorSeconds += std::chrono::duration<double>(Clock::now() - started).count();
        stepSeconds += longRun - shortRun;
        steps += n;
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["step_ns"] = 1e9 * stepSeconds / double(steps);
    state.counters["floor_ns"] = 1e9 * floorSeconds / double(steps);
    state.counters["x_floor"] = stepSeconds / floorSeconds;
    state.SetLabel(design.name);
}
BENCHMARK(BM_StepOverFloor)->DenseRange(0, 3)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- designs of many chips: the cost per chip and step ----

constexpr int kChainLength = 8;

Contact* contactOf(CAMg* cam, const char* name)
{
    return cam ? cam->FindContactByName(name) : nullptr;
}

// Chips in a row, each an input cell with a sine generator on its pins, a chain of GainInv (gains 2 and
// 0.5 in turn) and the output cell; a probe on the first chip's output. Made as the sample designs are
// made; an error names what could not be made.
std::string makeChainDesign(int chips)
{
    VEMOViewModel& model = program().view->Model();
    GrafUtil* grafUtil = program().view->GetGrafUtil();
    model.NewDesign();
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    auto connect = [&](Contact* a, Contact* b) {
        model.DrawWorkspace();
        return a && b && meshes.ConnectContacts(a, b);
    };
    double x = 0;
    for (int c = 0; c < chips; ++c) {
        chip* on = model.CreateChip(0, x, 0);
        on->SetChipName("C" + std::to_string(c));
        on->SetLoadOrder(c + 1);
        model.DrawWorkspace(); // the cells take their places on the chip's edges
        // The origin is the chip's centre; the next chip stands 40 units to the right.
        x = on->GetOrigin().x + on->GetSize().x / 2 + 40;
        Contact* from = contactOf(on->FindCAM("InputCell1"), "Out");
        for (int k = 0; k < kChainLength; ++k) {
            std::string error;
            const std::string name = "Gain_" + std::to_string(c) + "_" + std::to_string(k);
            CAMg* cam = vemo::MakeCAM(on, grafUtil, "GainInv", name, 15 + 20 * (k % 4), 30 + 40 * (k / 4),
                                      {0, -1, -1, -1}, error);
            if (!cam)
                return name + ": " + error;
            vemo::ChangeCAM(cam, {{"G", k % 2 ? 0.5 : 2.0}});
            if (!cam->IsPlacedInChip())
                return name + ": the chip cannot take it";
            if (!connect(from, contactOf(cam, "In")))
                return name + ": its input is not joined";
            from = contactOf(cam, "Out");
        }
        Contact* out = contactOf(on->FindCAM("OutputCell1"), "In");
        if (!connect(from, out))
            return on->GetChipName() + ": the output cell is not joined";
        model.DrawWorkspace();
        auto* g = new sProbe(grafUtil);
        g->GetGenerator().SetType(sigGen::kSine);
        g->GetGenerator().frequency = 1000.0 + 10.0 * c;
        g->GetGenerator().amplitude = 0.5;
        if (!g->AttachToContact(contactOf(on->FindCAM("InputCell1"), "In_pos"))) {
            delete g;
            return on->GetChipName() + ": no generator on the input";
        }
        model.AddSignalGenerator(g);
        if (c == 0 && !model.AttachOscilloscopeProbe(out))
            return "no probe on the first output";
    }
    model.DrawWorkspace();
    return "";
}

// The floor of one chip of that design.
struct ChainChip
{
    Sine sine;
    InputCell in;
    Gain gains[kChainLength];
    OutputCell out;
    void step(double t)
    {
        double p = 0, n = 0;
        sine.at(t, p, n);
        in.step(p, n);
        double v = in.value();
        for (Gain& g : gains) {
            g.step(v);
            v = g.value();
        }
        out.step(v);
    }
};

std::vector<ChainChip> chainFloor(int chips)
{
    const std::vector<Sine> s = sines();
    std::vector<ChainChip> out(static_cast<size_t>(chips));
    for (int c = 0; c < chips && size_t(c) < s.size(); ++c) {
        out[size_t(c)].sine = s[size_t(c)];
        for (int k = 0; k < kChainLength; ++k)
            out[size_t(c)].gains[k] = gainOf("Gain_" + std::to_string(c) + "_" + std::to_string(k));
    }
    return out;
}

// The 1-chip figure the larger designs are set beside, once it has run.
double& oneChipStepNs()
{
    static double ns = 0;
    return ns;
}
double& tenChipStepNs()
{
    static double ns = 0;
    return ns;
}

// The step of a design of n chips per chip, beside its floor per chip: runs of T and 3 T (T a millisecond,
// a tenth of it per chip past 10 chips, so that every size runs about as many chip steps). The figures
// are the fastest iteration's, so that the machine's other work does not decide them.
void BM_StepPerChip(benchmark::State& state)
{
    const int chips = int(state.range(0));
    if (const std::string error = makeChainDesign(chips); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double dt = 1.0 / (2.0 * simulator::FindFastestSystemClock() * 1000.0);
    const double shortEnd = 0.001 * std::min(1.0, 10.0 / chips);
    const std::vector<ChainChip> prototype = chainFloor(chips);
    std::vector<double> stepNs, floorNs, setUpUs;
    double checksum = 0;
    for (auto _ : state) {
        int shortSteps = 0, longSteps = 0;
        const double shortRun = runFor(shortEnd, shortSteps);
        const double longRun = runFor(3 * shortEnd, longSteps);
        if (shortSteps < 0 || longSteps <= shortSteps) {
            state.SkipWithError("a run stopped");
            return;
        }
        const int n = longSteps - shortSteps;
        std::vector<ChainChip> floor = prototype;
        const auto started = Clock::now();
        double t = 0;
        for (int i = 0; i < n; ++i, t += dt)
            for (ChainChip& c : floor)
                c.step(t);
        const double floorSeconds = std::chrono::duration<double>(Clock::now() - started).count();
        for (const ChainChip& c : floor)
            checksum += c.out.p.s[0];
        stepNs.push_back(1e9 * (longRun - shortRun) / n / chips);
        int setUpSteps = 0;
        setUpUs.push_back(1e6 * runFor(2 * dt, setUpSteps) / chips);
        floorNs.push_back(1e9 * floorSeconds / n / chips);
    }
    benchmark::DoNotOptimize(checksum);
    const double chipStepNs = *std::min_element(stepNs.begin(), stepNs.end());
    const double floorChipNs = *std::min_element(floorNs.begin(), floorNs.end());
    if (chips == 1)
        oneChipStepNs() = chipStepNs;
    if (chips == 10)
        tenChipStepNs() = chipStepNs;
    state.counters["chip_step_ns"] = chipStepNs;
    state.counters["floor_chip_ns"] = floorChipNs;
    state.counters["x_floor"] = chipStepNs / floorChipNs;
    if (oneChipStepNs() > 0)
        state.counters["x_1chip"] = chipStepNs / oneChipStepNs();
    if (chips > 10 && tenChipStepNs() > 0)
        state.counters["x_10chip"] = chipStepNs / tenChipStepNs();
    state.counters["setup_chip_us"] = *std::min_element(setUpUs.begin(), setUpUs.end());
    state.counters["sim_s_per_s"] = dt / (1e-9 * chipStepNs * chips);
    state.SetLabel(std::to_string(chips) + " chips of " + std::to_string(kChainLength) + " GainInv");
}
BENCHMARK(BM_StepPerChip)->Arg(1)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Iterations(7)->Unit(benchmark::kMillisecond);

// One sim_run process: its run's seconds (as it prints them) and its peak memory in MB.
bool runProcess(const std::string& program, double& seconds, double& peakMb)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const std::string design = designPath("TwoChips");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(program.c_str(), program.c_str(), design.c_str(), "0.1", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    seconds = std::atof(text.c_str());
    peakMb = double(usage.ru_maxrss) / 1024.0;
    return seconds > 0;
}

void BM_TwoChipsAgainstToday(benchmark::State& state)
{
    const char* baseline = std::getenv("VEMO_BASELINE_SIM_RUN");
    if (!baseline || !*baseline) {
        state.SkipWithError("VEMO_BASELINE_SIM_RUN names no earlier sim_run");
        return;
    }
    const std::string current = std::string(VEMO_BENCH_DIR) + "/sim_run";
    std::vector<double> today, now;
    double todayPeak = 0, nowPeak = 0;
    for (auto _ : state) {
        double s = 0, mb = 0;
        if (!runProcess(baseline, s, mb)) {
            state.SkipWithError("the earlier sim_run failed");
            return;
        }
        today.push_back(s);
        todayPeak = std::max(todayPeak, mb);
        if (!runProcess(current, s, mb)) {
            state.SkipWithError("sim_run failed");
            return;
        }
        now.push_back(s);
        nowPeak = std::max(nowPeak, mb);
    }
    // Medians, so that one run slowed by the machine does not decide the ratio.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["today_sim_ms_per_s"] = 100.0 / median(today);
    state.counters["now_sim_ms_per_s"] = 100.0 / median(now);
    state.counters["speedup"] = median(today) / median(now);
    state.counters["today_peak_MB"] = todayPeak;
    state.counters["now_peak_MB"] = nowPeak;
}
BENCHMARK(BM_TwoChipsAgainstToday)->Iterations(5)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return runSimulationBenchmarks(argc, argv, &program);
}
