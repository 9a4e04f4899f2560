// The filter designer's circuit text run by VEMO's command processor over the shipped library: the chips,
// Stage CAMs and nets it builds, and what the CAMs realise, checked against the sections scipy computes
// for the same filter and against the designer's own parameter check.
#include "AutomationFixture.h"

#include "chip/ChipTypes.h"
#include "filter/design/FilterDesign.h"
#include "filter/ui/DesignTransfer.h"

#include <QProcess>

#include <cmath>
#include <sstream>

namespace {

using autotest::AutomationFixture;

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

class FilterRealisation : public AutomationFixture
{
protected:
    void build(const FilterDesign& d)
    {
        const std::string text = BuildCamCommands(d, 2, "2.2.7");
        std::vector<std::string> lines;
        std::istringstream in(AutoServerLink::ToCommandLines(text));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line + "\n");
        run(lines);
        ASSERT_TRUE(messages.empty()) << messages.front();
        for (const auto& r : link.responses())
            ASSERT_EQ(r.find("KP40_AUTO_COMMAND_ERROR"), std::string::npos) << r;
    }
    std::string query()
    {
        link.calls.clear();
        run({"CAMQueryParameters\n", "END\n"});
        EXPECT_EQ(link.responses().size(), 1u);
        return link.responses().empty() ? std::string() : link.responses()[0];
    }
    // The lines of the designer's parameter box, when it came.
    std::vector<std::string> reportedLines() const
    {
        std::vector<std::string> out;
        for (const std::string& text : boxTexts) {
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);)
                if (!line.empty())
                    out.push_back(line);
        }
        return out;
    }
    static bool joined(CAMg* a, const char* pa, CAMg* b, const char* pb)
    {
        Contact* x = a ? a->FindContactByName(pa) : nullptr;
        Contact* y = b ? b->FindContactByName(pb) : nullptr;
        return x && y && x->GetWireNode() != 0 && x->GetWireNode() == y->GetWireNode();
    }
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
