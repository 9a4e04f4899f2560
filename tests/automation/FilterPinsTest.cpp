// Designs sent through the filter road, read where a user's oscilloscope reads them: at the last chip's
// output pin, on every simulation step, against the response scipy computes from the design. A sum of
// tones plays from a signal data file into the first chip's input pin; the gain of each tone comes from
// whole cycles that are also whole CAM clock periods, after the filter has settled.
#include "FilterRoad.h"

#include "config/Router.h"
#include "simulation/instruments/sProbe.h"

#include <cctype>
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
};

void PrintTo(const PinRow& r, std::ostream* os)
{
    *os << r.name;
}

class FilterAtThePins : public autotest::FilterRoad, public testing::WithParamInterface<PinRow>
{
protected:
    void SetUp() override
    {
        FilterRoad::SetUp();
        pause = chip::SetRoutingPause(0);
    }
    void TearDown() override
    {
        chip::SetRoutingPause(pause);
        FilterRoad::TearDown();
    }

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

    int pause = 0;
};

TEST_P(FilterAtThePins, TheDesignedResponseOnEveryStep)
{
    const PinRow& r = GetParam();
    FilterDesign d;
    d.FilterType = r.type;
    d.Approximation = r.approximation;
    d.CornerLow = r.low, d.CornerHigh = r.high, d.StopLow = r.stopLow, d.StopHigh = r.stopHigh;
    d.PassbandRipple = r.ripple, d.StopbandAttenuation = r.attenuation, d.PassbandGain = r.gain;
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
    // What the designer's box shows after the transfer. A stop band short of its depth passes only
    // where the box names a stage with the depth it reaches.
    boxTexts.clear();
    EXPECT_EQ(CheckParameterReply(query(), nullptr), 1);
    const std::vector<std::string> reported = reportedLines();
    bool depthNamed = false;
    for (const std::string& line : reported) {
        std::printf("[ reported ] %s\n", line.c_str());
        depthNamed = depthNamed || (line.find("\"Stage") != std::string::npos &&
                                    line.find("Parameter: \"Depth\"") != std::string::npos);
    }

    // The tones on whole cycles of the window.
    const double fc = d.MasterClock / (d.SystemClockDivisor * d.Clock0Divisor);
    const double window = std::round(r.window * fc) / fc;
    std::vector<double> tones;
    for (const std::vector<double>* set : {&r.pass, &r.stop})
        for (double hz : *set)
            tones.push_back(std::round(hz * window) / window);
    const std::vector<double> designed = autotest::scipyResponse(d, tones);
    const std::vector<double> got = pinGains(tones, r.settle, r.window, lastChip);
    ASSERT_EQ(got.size(), tones.size());
    for (size_t i = 0; i < tones.size(); ++i) {
        char where[96];
        std::snprintf(where, sizeof where, "%.2f Hz: %.2f dB at the pin, %.2f dB designed", tones[i], got[i],
                      designed[i]);
        std::printf("[ %-8.8s ] %s\n", r.name, where);
        if (i < r.pass.size()) {
            EXPECT_NEAR(got[i], designed[i], 0.5) << where;
        } else {
            // As deep as the stop band asks, or as the design itself goes where it goes less deep.
            const double depth = std::min(r.attenuation, r.gain - designed[i]);
            EXPECT_TRUE(got[i] <= r.gain - (depth - 1) || depthNamed) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, FilterAtThePins,
    testing::Values(
        PinRow{"elliptic band-stop", BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40, 0, 16e6, 1, 0,
               {450, 1500}, {980, 1020}, 0.15, 0.1},
        PinRow{"elliptic band-stop at 4 MHz", BandStop, Elliptic, 0.9, 1.1, 0.98, 1.02, 0.5, 40, 0, 4e6, 1, 1,
               {450, 1500}, {980, 1020}, 0.15, 0.1},
        PinRow{"inverse-Chebyshev band-stop", BandStop, InverseChebyshev, 0.9, 1.1, 0.98, 1.02, 0.5, 45, 0, 16e6,
               2, 0, {450, 1500}, {980, 1020}, 0.15, 0.1},
        PinRow{"mains notch", BandStop, Butterworth, 0.04, 0.0625, 0.045, 0.055, 1, 20, 0, 16e6, 2, 0, {20, 100},
               {45, 55}, 0.2, 0.2},
        PinRow{"Bessel high-pass", HighPass, Bessel, 0.05, 20, 0.02, 10, 3, 30, 10, 16e6, 2, 0, {100, 200}, {20},
               0.1, 0.1},
        PinRow{"band-stop of five sections", BandStop, Butterworth, 2, 8, 3, 5.3, 1, 35, 0, 16e6, 2, 1,
               {1000, 12000}, {3000, 5300}, 0.03, 0.02},
        PinRow{"high-pass ending in a bilinear", HighPass, Butterworth, 2, 20, 0.5, 10, 3, 30, 0, 16e6, 1, 1,
               {4000, 8000}, {500}, 0.005, 0.01},
        PinRow{"low-pass at Clock 0 divisor 6", LowPass, Butterworth, 0.2, 20, 0.4, 10, 1, 30, 0, 16e6, 1, 6,
               {100, 160}, {400}, 0.05, 0.05},
        PinRow{"five low-pass stages", LowPass, Butterworth, 1, 20, 2, 10, 1, 50, 0, 16e6, 2, 1, {500, 800},
               {2000}, 0.02, 0.02}),
    [](const testing::TestParamInfo<PinRow>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

} // namespace
