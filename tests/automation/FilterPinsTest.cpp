// Designs sent through the filter road, read where a user's oscilloscope reads them: at the last chip's
// output pin, on every simulation step, against the response scipy computes from the design times the
// droop of an output held for a CAM clock period. A sum of tones plays from a signal data file into the
// first chip's input pin; the gain of each tone comes from whole cycles that are also whole CAM clock
// periods, after the filter has settled. Where the realised CAMs promise another response than the
// design, the pin is read against the cascade of the stages' own circuits, analysed as switched-capacitor
// circuits from the cell lines the router gets.
#include "FilterRoad.h"

#include "config/Router.h"
#include "simulation/instruments/sProbe.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>

namespace {

struct PinRow
{
    const char* name;
    int type, approximation;
    double low, high, stopLow, stopHigh; // kHz, high-pass in the low slots
    double ripple, attenuation, gain;    // dB
    double master;                       // Hz
    int chips;                           // the chips the circuit takes
    int clock0;                          // Clock 0 divisor the design takes; 0: any above 1
    std::vector<double> pass, stop;      // Hz, moved onto whole cycles of the window
    double settle, window;               // s
    std::vector<double> realised = {};   // Hz, read against the realised cascade within 1 dB
    bool heldLine = false;               // the box tells the droop of the held output
};

using autotest::heldDb;

// The gain (dB) of the stages' circuits in stage order at a tone, each stage on the phase the next one
// reads (phase 1: every form takes its input there), times the droop of the held output.
std::vector<double> realisedCascade(const std::vector<CAMg*>& stages, const std::vector<double>& hz,
                                    double fc)
{
    const autotest::StageCircuits circuits(stages);
    std::vector<double> out;
    for (double f : hz)
        out.push_back(20 * std::log10(std::abs(circuits.cascade(f, fc))) + heldDb(f, fc));
    return out;
}

void PrintTo(const PinRow& r, std::ostream* os)
{
    *os << r.name;
}

using autotest::PinsRoad;

class FilterAtThePins : public PinsRoad, public testing::WithParamInterface<PinRow>
{
protected:
    // The gain (dB) from the first chip's input pin to the last chip's output pin at each tone, taken
    // from every step of the run.
    std::vector<double> pinGains(const std::vector<double>& tones, double settle, double window, int lastChip)
    {
        chip* first = chipNamed("Filter0");
        chip* last = chipNamed("Filter" + std::to_string(lastChip));
        if (!first || !last)
            return {};
        const double step = 1.0 / (2000.0 * first->GetSystemClockFrequency());
        const long period = 2 * long(first->GetClockDivisor(0));
        const long from = std::lround(settle / step), rows = period * std::lround(window / step / double(period));
        {
            std::ofstream f(root + "tones.txt");
            char line[64];
            for (long k = 0; k <= from + rows + 2; ++k) {
                double v = 0;
                for (double hz : tones)
                    v += 0.8 / double(tones.size()) * std::sin(2 * M_PI * hz * double(k) * step);
                std::snprintf(line, sizeof line, "%.12e %.12e\n", double(k) * step, v);
                f << line;
            }
        }
        Contact* in = first->FindCAM("InputCell4")->FindContactByName("In_A_pos");
        Contact* out = last->FindCAM("OutputCell1")->FindContactByName("Out_pos");
        view->DrawWorkspace();
        auto* generator = new sProbe(view->GetGrafUtil());
        generator->GetGenerator().SetType(sigGen::kDataFile);
        EXPECT_TRUE(generator->GetGenerator().SetDataFile(root + "tones.txt", 0));
        EXPECT_TRUE(generator->AttachToContact(in));
        view->Model().AddSignalGenerator(generator);
        for (Contact* c : {in, out}) {
            view->DrawWorkspace();
            EXPECT_NE(view->Model().AttachOscilloscopeProbe(c), nullptr);
        }
        std::ifstream file = simulate(double(from + rows) * step, "pins.csv");
        std::string line;
        std::vector<std::complex<double>> a(tones.size()), b(tones.size());
        long seen = 0;
        while (std::getline(file, line)) {
            long k = 0;
            double x = 0, y = 0;
            if (std::sscanf(line.c_str(), "%ld,%lf,%lf", &k, &x, &y) != 3 || k < from || k >= from + rows)
                continue;
            ++seen;
            for (size_t j = 0; j < tones.size(); ++j) {
                const std::complex<double> e = std::polar(1.0, -2 * M_PI * tones[j] * double(k) * step);
                a[j] += x * e;
                b[j] += y * e;
            }
        }
        EXPECT_EQ(seen, rows) << "a row on every step";
        std::vector<double> gains;
        for (size_t j = 0; j < tones.size(); ++j)
            gains.push_back(20 * std::log10(std::abs(b[j]) / std::abs(a[j])));
        return gains;
    }
};

TEST_P(FilterAtThePins, TheDesignedResponseOnEveryStep)
{
    const PinRow& r = GetParam();
    FilterDesign d = autotest::rowDesign(r);
    d.PassbandGain = r.gain;
    d.MasterClock = r.master;
    Recompute(d);
    ASSERT_TRUE(d.DesignValid);
    if (r.clock0) {
        EXPECT_EQ(d.Clock0Divisor, r.clock0);
    } else {
        EXPECT_GT(d.Clock0Divisor, 1);
    }
    build(d);
    int lastChip = 0;
    while (chipNamed("Filter" + std::to_string(lastChip + 1)))
        ++lastChip;
    ASSERT_EQ(lastChip + 1, r.chips);
    // Every chip routes: the circuit simulated is one the chips hold.
    for (int c = 0; c <= lastChip; ++c) {
        chip* k = chipNamed("Filter" + std::to_string(c));
        k->RouteCircuit();
        ASSERT_NE(k->GetRouter(), nullptr);
        EXPECT_FALSE(k->GetRouter()->HasRoutingFailed()) << "Filter" << c;
    }
    // What the designer's box shows after the transfer: the held output's droop at the pins where the row
    // expects it.
    boxTexts.clear();
    EXPECT_EQ(CheckParameterReply(query(), nullptr, &d), 1);
    bool heldLine = false;
    const std::string hold = "\"Filter" + std::to_string(lastChip) + "\"   CAMInstance   \"Hold" +
                             std::to_string(lastChip) + "\"    Output at the pins against the design ";
    for (const std::string& line : reportedLines()) {
        std::printf("[ reported ] %s\n", line.c_str());
        heldLine = heldLine || line.find(hold) != std::string::npos;
    }
    EXPECT_EQ(heldLine, r.heldLine);

    // The tones on whole cycles of the window.
    const double fc = d.MasterClock / (d.SystemClockDivisor * d.Clock0Divisor);
    const double window = std::round(r.window * fc) / fc;
    std::vector<double> tones;
    for (const std::vector<double>* set : {&r.pass, &r.stop, &r.realised})
        for (double hz : *set)
            tones.push_back(std::round(hz * window) / window);
    const std::vector<double> designed = autotest::scipyResponse(d, tones);
    const std::vector<double> realised =
        realisedCascade(builtStages(), std::vector<double>(tones.end() - long(r.realised.size()), tones.end()), fc);
    const std::vector<double> got = pinGains(tones, r.settle, r.window, lastChip);
    ASSERT_EQ(got.size(), tones.size());
    const size_t stopEnd = r.pass.size() + r.stop.size();
    for (size_t i = 0; i < tones.size(); ++i) {
        char where[128];
        std::snprintf(where, sizeof where, "%.2f Hz: %.2f dB at the pin, %.2f dB designed, %.2f dB held",
                      tones[i], got[i], designed[i], heldDb(tones[i], fc));
        std::printf("[ %-8.8s ] %s\n", r.name, where);
        if (i < r.pass.size()) {
            EXPECT_NEAR(got[i], designed[i] + heldDb(tones[i], fc), 0.5) << where;
        } else if (i < stopEnd) {
            // As deep as the stop band asks, or as the design itself goes where it goes less deep.
            const double depth = std::min(r.attenuation, r.gain - designed[i]);
            EXPECT_LE(got[i], r.gain - (depth - 1)) << where;
        } else {
            EXPECT_NEAR(got[i], realised[i - stopEnd], 1.0)
                << where << ", " << realised[i - stopEnd] << " dB the realised stages give";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, FilterAtThePins,
    testing::Values(
        // The band-stops' held output passes 0.5 dB only above the band edges below half the clock: no line.
        PinRow{"elliptic band-stop", BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40, 0, 16e6, 1, 0,
               {450, 1500}, {980, 1020}, 0.15, 0.1},
        PinRow{"elliptic band-stop at 4 MHz", BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40, 0, 4e6, 1, 1,
               {450, 1500}, {980, 1020}, 0.15, 0.1},
        PinRow{"inverse-Chebyshev band-stop", BandStop, InverseChebyshev, 0.9, 1.1, 0.98, 1.02, 0.5, 45, 0, 16e6,
               2, 0, {450, 1500}, {980, 1020}, 0.15, 0.1},
        PinRow{"mains notch", BandStop, Butterworth, 0.04, 0.0625, 0.045, 0.055, 1, 20, 0, 16e6, 2, 0, {20, 100},
               {45, 55}, 0.2, 0.2},
        PinRow{"Bessel high-pass", HighPass, Bessel, 0.05, 20, 0.02, 10, 3, 30, 10, 16e6, 2, 0, {100, 200}, {20},
               0.1, 0.1, {}, true},
        // Read up to 0.3 of the CAM clock, where the held output is 1.3 dB down.
        PinRow{"Bessel high-pass to 0.3 fCAM", HighPass, Bessel, 0.05, 20, 0.02, 10, 3, 30, 10, 16e6, 2, 0,
               {200, 300, 420}, {20}, 0.1, 0.1, {}, true},
        PinRow{"band-stop of five sections", BandStop, Butterworth, 2, 8, 3, 5.3, 1, 35, 0, 16e6, 2, 1,
               {1000, 12000}, {3000, 5300}, 0.03, 0.02},
        PinRow{"high-pass ending in a bilinear", HighPass, Butterworth, 2, 20, 0.5, 10, 3, 30, 0, 16e6, 1, 1,
               {4000, 8000}, {500}, 0.005, 0.01, {}, true},
        // Up to ten times the corner, a third of the CAM clock: 1.7 dB of droop at 30 kHz.
        PinRow{"inverse-Chebyshev high-pass", HighPass, InverseChebyshev, 3, 20, 1, 10, 1, 35, 0, 16e6, 1, 1,
               {6000, 30000}, {1000}, 0.01, 0.01, {}, true},
        // Three high-pass sections, the high-Q one behind a low-Q one: half the stop edge against what the
        // realised stages give.
        PinRow{"sixth-order Butterworth high-pass", HighPass, Butterworth, 2, 20, 0.66, 10, 1, 50, 0, 16e6, 1, 1,
               {3000}, {660}, 0.02, 0.1, {330}, true},
        // A Butterworth high-pass over four chips, its high-Q stages at their gain: three times its corner
        // within 0.5 dB of the design.
        PinRow{"Butterworth high-pass of four chips", HighPass, Butterworth, 2, 20, 1.5, 10, 1, 50, 0, 16e6, 4, 1,
               {6000}, {1000}, 0.02, 0.02, {}, true},
        // A band-pass stage of Q 1.6 behind two notch stages on one chip, and the same pair at a twentieth
        // of the frequencies.
        PinRow{"inverse-Chebyshev band-pass behind two notches", BandPass, InverseChebyshev, 4, 6, 3, 8, 0.5, 50,
               0, 16e6, 2, 1, {4500, 5500}, {3000, 8000, 12000}, 0.02, 0.02},
        PinRow{"inverse-Chebyshev band-pass at 0.2 kHz", BandPass, InverseChebyshev, 0.2, 0.4, 0.1, 0.8, 0.5, 35,
               0, 16e6, 1, 0, {250, 350}, {100, 800}, 0.3, 0.2},
        PinRow{"low-pass at Clock 0 divisor 6", LowPass, Butterworth, 0.2, 20, 0.4, 10, 1, 30, 0, 16e6, 1, 6,
               {100, 160}, {400}, 0.05, 0.05},
        PinRow{"five low-pass stages", LowPass, Butterworth, 1, 20, 2, 10, 1, 50, 0, 16e6, 2, 1, {500, 800},
               {2000}, 0.02, 0.02}),
    autotest::rowName<PinRow>);

// The 158-pole Butterworth low-pass of twenty chips builds partial gains far above its output's inside the
// cascade. The box names every stage a full-scale input (the form's 4 V) takes past the CAMs' swing, with
// the input level from which it clips, its gain and where it lies; the first one named whose output clips
// at a peak, played at that frequency from the input cell 6 dB under the level the line names, stays
// inside the swing, and 6 dB over it clips.
class FilterHeadroom : public PinsRoad
{
protected:
    // A sine generator on the first chip's input pin, probes on the input cell's output and the stage's.
    void instrument(CAMg* stage, double hz)
    {
        CAMg* cell = chipNamed("Filter0")->FindCAM("InputCell4");
        view->DrawWorkspace();
        generator = new sProbe(view->GetGrafUtil());
        generator->GetGenerator().SetType(sigGen::kSine);
        generator->GetGenerator().frequency = hz;
        ASSERT_TRUE(generator->AttachToContact(cell->FindContactByName("In_A_pos")));
        view->Model().AddSignalGenerator(generator);
        for (Contact* c : {cell->FindContactByName("Out"), stage->FindContactByName("Out")}) {
            view->DrawWorkspace();
            ASSERT_NE(view->Model().AttachOscilloscopeProbe(c), nullptr);
        }
    }
    // The largest magnitude of the input cell's output and of the stage's over the last quarter of a run
    // of end seconds, the sine at the amplitude.
    std::pair<double, double> peaks(double amplitude, double end)
    {
        generator->GetGenerator().amplitude = amplitude;
        const double step = 1.0 / (2000.0 * chipNamed("Filter0")->GetSystemClockFrequency());
        std::ifstream file = simulate(end, "headroom.csv");
        std::pair<double, double> top{0, 0};
        std::string line;
        while (std::getline(file, line)) {
            long k = 0;
            double a = 0, b = 0;
            if (std::sscanf(line.c_str(), "%ld,%lf,%lf", &k, &a, &b) == 3 && double(k) * step >= 0.75 * end)
                top = {std::max(top.first, std::fabs(a)), std::max(top.second, std::fabs(b))};
        }
        return top;
    }

    sProbe* generator = nullptr;
};

TEST_F(FilterHeadroom, TheBoxNamesTheStagesAFullScaleInputSaturates)
{
    FilterDesign d;
    d.CornerLow = 1, d.StopLow = 1.034, d.PassbandRipple = 1, d.StopbandAttenuation = 40;
    Recompute(d);
    ASSERT_TRUE(d.DesignValid);
    ASSERT_EQ(d.Orders[Butterworth], 158);
    EXPECT_EQ(d.ChipsText[Butterworth], "20");
    build(d);
    ASSERT_NE(chipNamed("Filter19"), nullptr);
    boxTexts.clear();
    EXPECT_EQ(CheckParameterReply(query(), nullptr, &d), 1);
    struct Named
    {
        std::string chip, stage;
        double db, khz;
    };
    std::vector<Named> named;
    std::string box;
    for (const std::string& line : reportedLines())
        box += line + "\n";
    // The stages whose output clips first, at a peak.
    for (const autotest::NotesLine& l : autotest::readNotes(box))
        if (l.kind == autotest::NotesLine::Clips && !l.inner && l.where == "peak") {
            EXPECT_NEAR(20 * std::log10(l.level) + l.db, 20 * std::log10(4.0), 0.05) << l.text;
            named.push_back({l.chip, l.cam, l.db, l.hz / 1000});
        }
    ASSERT_FALSE(named.empty());
    std::printf("[ headroom ] %zu stages named, the first %s on %s: %.1f dB at %.4f kHz\n", named.size(),
                named[0].stage.c_str(), named[0].chip.c_str(), named[0].db, named[0].khz);
    // A peak may lie anywhere a user can play a tone, up to half the CAM clock.
    const double fc = d.MasterClock / (d.SystemClockDivisor * d.Clock0Divisor);
    for (const Named& n : named) {
        EXPECT_GT(n.db, 0.0) << n.stage;
        EXPECT_GT(n.khz, 0.0) << n.stage;
        EXPECT_LE(n.khz * 1000, fc / 2) << n.stage;
    }
    CAMg* stage = camNamed(named[0].chip, named[0].stage);
    ASSERT_NE(stage, nullptr);
    // A full-scale input is the CAMs' swing at the input cell's output. The stage's poles settle over
    // 2Q/w0: the run lasts some of those.
    const double headroom = 4.0 * std::pow(10.0, -named[0].db / 20);
    const double end = 0.03;
    instrument(stage, named[0].khz * 1000);
    for (double margin : {-6.0, 6.0}) {
        SCOPED_TRACE(margin);
        const auto [in, out] = peaks(headroom * std::pow(10.0, margin / 20), end);
        std::printf("[ headroom ] %+g dB: %.4f V in, %.4f V at %s\n", margin, in, out,
                    named[0].stage.c_str());
        EXPECT_NEAR(in, headroom * std::pow(10.0, margin / 20), 0.02 * in);
        if (margin < 0) {
            EXPECT_LT(out, 4.0 * std::pow(10.0, -3.0 / 20));
            EXPECT_GT(out, 4.0 * std::pow(10.0, (margin - 3.0) / 20));
        } else {
            EXPECT_GE(out, 3.99);
        }
    }
}

} // namespace
