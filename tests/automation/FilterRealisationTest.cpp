// The filter designer's circuit text run by VEMO's command processor over the shipped library: the chips,
// Stage CAMs and nets it builds, and what the CAMs realise, checked against the sections scipy computes
// for the same filter and against the designer's own parameter check.
#include "FilterRoad.h"

#include "chip/ChipTypes.h"
#include "simulation/instruments/sProbe.h"

#include <QProcess>

#include <complex>
#include <fstream>

#include <cmath>
#include <sstream>

namespace {

using autotest::scipyResponse;

struct Realised
{
    std::string chip, cam;
    std::map<std::string, std::array<double, 4>> values; // requested, lower, upper, realised
};

// The reply to "CAMQueryParameters", CAM by CAM.
std::vector<Realised> parseReply(const std::string& reply)
{
    std::vector<Realised> out;
    std::istringstream in(reply);
    std::string word;
    while (in >> word) {
        if (word == "ChipInstance") {
            out.push_back({});
            in >> out.back().chip >> word >> out.back().cam;
            continue;
        }
        if (out.empty() || word == ";" || word.rfind("//", 0) == 0)
            continue;
        std::array<double, 4> v{};
        if (in >> v[0] >> v[1] >> v[2] >> v[3])
            out.back().values[word] = v;
        else
            in.clear();
    }
    return out;
}

// The second-order sections (centre frequency in kHz, Q; Q 0 for a first-order one) of a Butterworth
// filter, from scipy.
std::vector<std::pair<double, double>> scipySections(const std::string& request)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(VEMO_SOURCE_DIR "/tests/automation/filter_sections.py"),
             QString::fromStdString(request)});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<std::pair<double, double>> out;
    std::istringstream in(p.readAllStandardOutput().toStdString());
    double f, q;
    while (in >> f >> q)
        out.push_back({f, q});
    return out;
}

class FilterRealisation : public autotest::FilterRoad
{
protected:

    // After the last stage of Filter0, a sample-and-hold that takes its output on the phase the next
    // stage would (phase 1), holding it for a clock period; a sine generator on the pin and probes on
    // the first stage's input and on the hold's output.
    void instrument(const std::string& pin, const std::string& last)
    {
        runText("MakeCAM ChipInstance Filter0 CAMInstance Hold ClockA 0\tCAMType SampleHold PosX 20 PosY 20;\n"
                "ChangeCAM ChipInstance Filter0 CAMInstance Hold isp 0 ;\n"
                "MakeNet\tHeld\tFilter0\tHold\tIn\tFilter0\t" + last + "\tOut;\nEND;\n");
        CAMg* hold = camNamed("Filter0", "Hold");
        ASSERT_NE(hold, nullptr);
        chip* c = chipNamed("Filter0");
        view->DrawWorkspace();
        generator = new sProbe(view->GetGrafUtil());
        generator->GetGenerator().SetType(sigGen::kSine);
        generator->GetGenerator().amplitude = 1.5;
        Contact* in = nullptr;
        for (const char* cell : {"InputCell1", "InputCell4"})
            if (CAMg* k = c->FindCAM(cell); k && joined(k, "Out", camNamed("Filter0", "Stage0"), "In"))
                in = k->FindContactByName(pin);
        ASSERT_NE(in, nullptr);
        ASSERT_TRUE(generator->AttachToContact(in));
        view->Model().AddSignalGenerator(generator);
        view->DrawWorkspace();
        ASSERT_NE(view->Model().AttachOscilloscopeProbe(camNamed("Filter0", "Stage0")->FindContactByName("In")), nullptr);
        view->DrawWorkspace();
        ASSERT_NE(view->Model().AttachOscilloscopeProbe(hold->FindContactByName("Out")), nullptr);
        // Rows come at every half period of the system clock; clock A's period spans this many.
        rowsPerPeriod = 2 * int(std::lround(c->GetSystemClockFrequency() / (hold->GetClockFrequencyHz(0) / 1000.0)));
        ASSERT_GE(rowsPerPeriod, 2);
        rowTime = 1.0 / (2000.0 * c->GetSystemClockFrequency());
    }
    // The gain (dB) from the first stage's input to the held output for a sine of hz: a run settling
    // for settle seconds, then a window of whole cycles; one row per clock period, so the held output
    // gives its samples as they are.
    double gainAt(double hz, double settle, double window)
    {
        generator->GetGenerator().frequency = hz;
        const double cycles = std::max(1.0, std::round(window * hz));
        std::ifstream file = simulate(settle + cycles / hz, "notch.csv");
        std::string line;
        std::complex<double> in = 0, out = 0;
        while (std::getline(file, line)) {
            long step = 0;
            double a = 0, b = 0;
            if (std::sscanf(line.c_str(), "%ld,%lf,%lf", &step, &a, &b) != 3 || step % rowsPerPeriod)
                continue;
            const double t = step * rowTime;
            if (t < settle)
                continue;
            const std::complex<double> e = std::polar(1.0, -2 * M_PI * hz * t);
            in += a * e;
            out += b * e;
        }
        EXPECT_GT(std::abs(in), 0.0);
        return 20 * std::log10(std::abs(out) / std::abs(in));
    }

    sProbe* generator = nullptr;
    int rowsPerPeriod = 2;
    double rowTime = 0;
};

TEST_F(FilterRealisation, DefaultAndBandPassDesignsRealiseTheirSections)
{
    struct Case
    {
        const char* name;
        int type;
        double low, high, stopLow, stopHigh;
        const char* types; // per stage: q biquad, l bilinear
        int stages;
    } cases[] = {
        {"low-pass", LowPass, 1, 20, 2, 10, "qql", 3},
        {"band-pass", BandPass, 1, 2, 0.5, 4, "qqq", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterDesign d;
        d.FilterType = c.type;
        d.CornerLow = c.low, d.CornerHigh = c.high, d.StopLow = c.stopLow, d.StopHigh = c.stopHigh;
        Recompute(d);
        // The prototype's order (band types realise twice as many poles).
        const int n = c.type == BandPass ? d.Orders[Butterworth] / 2 : d.Orders[Butterworth];
        build(d);

        chip* filter0 = chipNamed("Filter0");
        ASSERT_NE(filter0, nullptr);
        EXPECT_EQ(filter0->GetChipType(), 2); // KP411R06, the target chip
        EXPECT_EQ(filter0->GetSystemDivisor(), double(d.SystemClockDivisor));
        std::vector<CAMg*> stages;
        for (int k = 0; k < c.stages; ++k) {
            stages.push_back(camNamed("Filter0", "Stage" + std::to_string(k)));
            ASSERT_NE(stages.back(), nullptr) << k;
        }
        EXPECT_EQ(camNamed("Filter0", "Stage" + std::to_string(c.stages)), nullptr);
        for (int k = 0; k < c.stages; ++k)
            EXPECT_EQ(stages[size_t(k)]->GetModuleName().rfind(
                          c.types[k] == 'q' ? "Biquadratic Filter" : "Bilinear Filter", 0),
                      0u)
                << k;
        // Stage0 lies lowest on the chip, each later stage above it.
        for (int k = 1; k < c.stages; ++k)
            EXPECT_LT(stages[size_t(k)]->GetBoundingRect().top, stages[size_t(k - 1)]->GetBoundingRect().top);
        // The nets: input cell 4, the stages in order, output cell 1.
        EXPECT_TRUE(joined(camNamed("Filter0", "InputCell4"), "Out", stages[0], "In"));
        for (int k = 1; k < c.stages; ++k)
            EXPECT_TRUE(joined(stages[size_t(k - 1)], "Out", stages[size_t(k)], "In")) << k;
        EXPECT_TRUE(joined(stages.back(), "Out", camNamed("Filter0", "OutputCell1"), "In"));

        // What the CAMs realise: within 1 % of scipy's sections, and of what was asked.
        const std::string reply = query();
        const std::vector<Realised> cams = parseReply(reply);
        const auto reference = scipySections(
            std::string("{\"type\": \"") + (c.type == LowPass ? "lowpass" : "bandpass") +
            "\", \"n\": " + std::to_string(n) + ", \"ap\": " + std::to_string(d.PassbandRipple) +
            ", \"low\": " + std::to_string(c.low) + ", \"high\": " + std::to_string(c.high) + "}");
        ASSERT_EQ(reference.size(), size_t(c.stages));
        std::vector<bool> matched(reference.size(), false);
        int seen = 0;
        for (const Realised& r : cams) {
            if (r.cam.rfind("Stage", 0) != 0)
                continue;
            ++seen;
            SCOPED_TRACE(r.cam);
            ASSERT_TRUE(r.values.count("Fo") && r.values.count("G"));
            const double fo = r.values.at("Fo")[3];
            const bool biquad =
                camNamed("Filter0", r.cam)->GetModuleName().rfind("Biquadratic Filter", 0) == 0;
            const double q = biquad ? r.values.at("Q")[3] : 0.0;
            for (const char* name : {"Fo", "G", "Q"})
                if (r.values.count(name) && (biquad || std::string(name) != "Q")) {
                    EXPECT_NEAR(r.values.at(name)[3], r.values.at(name)[0],
                                0.01 * std::fabs(r.values.at(name)[0]))
                        << name;
                }
            bool found = false;
            for (size_t k = 0; k < reference.size() && !found; ++k)
                if (!matched[k] && std::fabs(fo - reference[k].first) <= 0.01 * reference[k].first &&
                    std::fabs(q - reference[k].second) <= 0.01 * reference[k].second + 1e-9)
                    matched[k] = found = true;
            EXPECT_TRUE(found) << "Fo " << fo << " Q " << q << " is none of scipy's sections";
        }
        EXPECT_EQ(seen, c.stages);
        // The designer's own check finds nothing: no box, not even for the parameters a cell or stage
        // leaves unused in its chosen option (the cells' gain in bypass, the notch gains).
        boxTexts.clear();
        EXPECT_EQ(CheckParameterReply(reply, nullptr), 1);
        EXPECT_TRUE(boxTexts.empty()) << (boxTexts.empty() ? "" : boxTexts.front());
    }
}

TEST_F(FilterRealisation, ASectionAboveTheBiquadsReachIsReported)
{
    // Band-pass 1-2 kHz: sections at about 1.04, 1.41 and 1.92 kHz. A 13 kHz CAM clock lets the biquad
    // reach 13/8 = 1.625 kHz, so only the top section comes back lower.
    FilterDesign d;
    d.FilterType = BandPass;
    d.CornerLow = 1, d.CornerHigh = 2, d.StopLow = 0.5, d.StopHigh = 4;
    d.OverrideCamClock = 1;
    d.CamClock = 13;
    Recompute(d);
    build(d);
    const std::string reply = query();
    std::string top;
    double topFo = 0;
    for (const Realised& r : parseReply(reply))
        if (r.values.count("Fo") && r.values.at("Fo")[0] > topFo)
            topFo = r.values.at("Fo")[0], top = r.cam;
    ASSERT_FALSE(top.empty());
    boxTexts.clear();
    EXPECT_EQ(CheckParameterReply(reply, nullptr), 1);
    ASSERT_EQ(boxTexts.size(), 1u);
    const std::vector<std::string> reported = reportedLines();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("\"Filter0\""), std::string::npos) << reported[0];
    EXPECT_NE(reported[0].find("\"" + top + "\""), std::string::npos) << reported[0];
    EXPECT_NE(reported[0].find("Parameter: \"Fo\""), std::string::npos) << reported[0];
}

} // namespace

namespace {

// One notch behind the input cell, as the filter road feeds it: the null within 0.5 % of Fz (the gain
// at Fz below the gains 0.5 % to either side) and at least 40 dB below Glow; the high-Q form, which
// a notch of Q 50 at a clock of 50 Fz takes, measured where its realised values put the zero
// (Fo sqrt(Glow/Ghigh), a tenth of a percent from Fz).
TEST_F(FilterRealisation, ANotchBehindTheInputCellHasItsNullAtFz)
{
    struct Case
    {
        double q, ratio;
        const char* netlist;
    } cases[] = {{0.35, 11, "lq_bs"}, {0.7, 20, "lq_bs"}, {1, 50, "lq_bs"}, {2, 11, "lq_bs"},
                 {1.5, 20, "lq_bs"},  {2, 50, "lq_bs"},  {50, 50, "hq_bs"}};
    // 16000 kHz over 160: a CAM clock of 100 kHz.
    const double fc = 100.0;
    for (const Case& k : cases) {
        const double fz = fc / k.ratio;
        SCOPED_TRACE("Q " + std::to_string(k.q) + " at " + std::to_string(k.ratio) + " Fz");
        char text[600];
        std::snprintf(text, sizeof text,
                      "ClearWorkspaceUnconditional;\nMakeChip\tChipType KP411R06 ChipInstance Filter0 "
                      "MasterClockFreqInKhz 16000. SystemClockDivisor 160 Clock0_Divisor 1 Clock1_Divisor 2 "
                      "Clock2_Divisor 4 Clock3_Divisor 6 PosX 1 PosY 2;\n"
                      "ChangeCAM ChipInstance Filter0 CAMInstance InputCell1 diff 0;\n"
                      "MakeCAM ChipInstance Filter0 CAMInstance Stage0 ClockA 0\tCAMType FILTERBIQUAD PosX 50 "
                      "PosY 83;\nChangeCAM ChipInstance Filter0 CAMInstance Stage0 filt 3 Fo %f Glow 1 Ghigh 1 "
                      "Q %f ;\nMakeNet\tInput0\tFilter0\tInputCell1\tOut\tFilter0\tStage0\tIn;\nEND;\n",
                      fz, k.q);
        runText(text);
        CAMg* stage = camNamed("Filter0", "Stage0");
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->GetCurrentNetlistName(), k.netlist);
        instrument("In_pos", "Stage0");
        // Settling over some time constants of the poles, 2Q/w0.
        const double settle = 12 * 2 * k.q / (2 * M_PI * fz * 1000);
        double glow = 0;
        stage->GetDoubleVariable("C1", glow);
        double c2 = 1;
        stage->GetDoubleVariable("C2", c2);
        glow /= c2;
        auto realised = [&](const char* name) {
            std::string text;
            EXPECT_TRUE(stage->GetStringVariable(std::string(name) + "_realizedString", text)) << name;
            return std::atof(text.c_str());
        };
        // Where the realised values put the zero: the high-Q form is measured there.
        const double zero = realised("Fo") * std::sqrt(realised("Glow") / realised("Ghigh"));
        EXPECT_NEAR(zero, fz, 0.005 * fz);
        const bool highQ = std::string(k.netlist) == "hq_bs";
        const double below = gainAt(fz * 995, settle, 0.02);
        const double at = gainAt((highQ ? zero : fz) * 1000, settle, 0.02);
        const double above = gainAt(fz * 1005, settle, 0.02);
        std::printf("[ notch    ] Q %.2f, %g Fz, %s: %.1f dB at %.5f Fz, %.1f and %.1f dB 0.5 %% off\n", k.q,
                    k.ratio, k.netlist, at, highQ ? zero / fz : 1.0, below, above);
        EXPECT_LT(at, below);
        EXPECT_LT(at, above);
        EXPECT_LE(at, 20 * std::log10(glow) - 40);
    }
}

// Designs through the filter road, the output taken on the phase a next stage would take: the pass band
// within 0.5 dB of the response scipy computes from the design's sections, the stop band at least
// As - 1 dB down at its edges. Every notch reads only the phase on which the notch before it is valid:
// a narrow band-stop at a CAM clock of 200 Fz, set in the designer, takes the high-Q notch behind
// another notch and reaches its depth as the low-Q notches do.
TEST_F(FilterRealisation, NotchDesignsReachTheirDesignedResponse)
{
    struct Case
    {
        const char* name;
        int type, approximation;
        double low, high, stopLow, stopHigh;
        int stages;
        double camClock; // kHz, set in the designer; 0: as chosen
        bool highQ;      // a stage after the first takes the high-Q notch
    } cases[] = {
        {"band-stop", BandStop, Butterworth, 1, 4, 1.6, 2.4, 3, 0, false},
        {"elliptic high-pass", HighPass, Elliptic, 2, 20, 1, 10, 0, 0, false},
        {"inverse-Chebyshev high-pass", HighPass, InverseChebyshev, 2, 20, 1, 10, 0, 0, false},
        {"narrow band-stop at 200 Fz", BandStop, Butterworth, 1.8, 2.2, 1.97, 2.03, 0, 400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run({"ClearWorkspaceUnconditional\n", "END\n"});
        FilterDesign d;
        d.FilterType = c.type;
        d.Approximation = c.approximation;
        d.CornerLow = c.low, d.CornerHigh = c.high, d.StopLow = c.stopLow, d.StopHigh = c.stopHigh;
        d.OverrideCamClock = c.camClock > 0;
        d.CamClock = c.camClock;
        Recompute(d);
        const int n = (d.Orders[c.approximation] + 1) / 2;
        if (c.stages) {
            ASSERT_EQ(n, c.stages);
        }
        ASSERT_LE(n, 3);
        build(d);
        bool highQ = false;
        for (int k = 1; k < n; ++k)
            highQ =
                highQ || camNamed("Filter0", "Stage" + std::to_string(k))->GetCurrentNetlistName() == "hq_bs";
        EXPECT_EQ(highQ, c.highQ);
        instrument("In_A_pos", "Stage" + std::to_string(n - 1));

        std::vector<double> pass, stop;
        if (c.type == BandStop) {
            pass = {c.low * 500, c.high * 2000};
            stop = {c.stopLow * 1000, c.stopHigh * 1000};
        } else {
            pass = {c.low * 1500, c.low * 4000};
            stop = {c.stopLow * 1000};
        }
        std::vector<double> all = pass;
        all.insert(all.end(), stop.begin(), stop.end());
        const std::vector<double> designed = scipyResponse(d, all);
        const double settle = 0.02, window = 0.02;
        for (size_t i = 0; i < all.size(); ++i) {
            const double got = gainAt(all[i], settle, window);
            std::printf("[ %-8.8s ] %g Hz: %.2f dB simulated, %.2f dB designed\n", c.name, all[i], got, designed[i]);
            if (i < pass.size())
                EXPECT_NEAR(got, designed[i], 0.5) << all[i] << " Hz";
            else
                EXPECT_LE(got, d.PassbandGain - (d.StopbandAttenuation - 1)) << all[i] << " Hz";
        }
    }
}

} // namespace
