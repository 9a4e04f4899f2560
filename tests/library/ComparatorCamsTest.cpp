// The comparator CAMs of the standard library: every netlist routed in a chip with the comparator's
// option bits, and the simulated decisions against the realized reference and hysteresis.
#include "LibraryTestFixture.h"

#include "tests/common/ImageCheck.h"

#include "app/CamPlacement.h"
#include "config/Router.h"
#include "config/RouterModel.h"
#include "foundation/core/StrFormat.h"
#include "simulation/SimulationEquations.h"

#include <cmath>
#include <map>
#include <set>

using namespace designtest;
using namespace librarytest;

namespace {

class ComparatorCams : public LibraryFixture
{
};

using Bench = CamBench;

// The comparator's option bits of a routed CAB, read from the image at its field.
struct CompBits
{
    bool found = false;
    int zc = 0, synchNeg = 0, synchronous = 0, invert = 0, synch2 = 0, hyst0 = 0, hyst1 = 0, phase1 = 0,
        dual = 0;
};

CompBits compBits(Router* r, int cab)
{
    CompBits b;
    for (auto& comp : *r->GetCabComponents(kOriginChip, cab)) {
        if (comp->myType != "comp" || comp->myAssociatedInstanceId.empty())
            continue;
        const auto& image = r->GetRamImage();
        auto bit = [&](int k) { return image[size_t(comp->myValueBank)][size_t(comp->myValueBit + k)]; };
        b.found = true;
        b.zc = bit(0);
        b.synchNeg = bit(1);
        b.synchronous = bit(2);
        b.invert = bit(4) && bit(5);
        b.synch2 = bit(7);
        b.hyst1 = bit(8);
        b.hyst0 = bit(9);
        b.phase1 = bit(11);
        b.dual = bit(13);
    }
    return b;
}

// ---- CompHyst ----

// Every netlist routes in one chip of each family between the cells (the second input from a second
// cell), the comparator's bits carry the options and the reference capacitors sit on C1 and C2.
TEST_F(ComparatorCams, EveryCompHystNetlistRoutesWithItsComparatorBits)
{
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        std::set<std::string> seen;
        for (int inputs : {0, 1, 2}) {
            chip* c = view->CreateChip(type, 5, 10);
            view->DrawWorkspace();
            CAMg* cam = make(c, "CompHyst", "Comp", {{"inputs", inputs}});
            ASSERT_NE(cam, nullptr);
            connectCell(c, "InputCell1", "Out", cam->FindContactByName("In"));
            if (inputs == 1)
                connectCell(c, "InputCell2", "Out", cam->FindContactByName("In2"));
            connectCell(c, "OutputCell1", "In", cam->FindContactByName("Out"));
            for (double vref : {1.5, -2.0}) {
                if (inputs != 2 && vref < 0)
                    continue;
                for (int hyst : {0, 1, 2, 3})
                    for (int pol : {0, 1})
                        for (int isp : {0, 1})
                            for (int synch : {0, 1, 2}) {
                                vemo::ChangeCAM(cam, {{"vref", vref},
                                                      {"hyst", hyst},
                                                      {"pol", pol},
                                                      {"isp", isp},
                                                      {"synch", synch},
                                                      {"edge", 0}});
                                const std::string net = cam->myCurrentNetlistName;
                                SCOPED_TRACE(net);
                                seen.insert(net);
                                messages.clear();
                                c->RouteCircuit();
                                Router* r = c->GetRouter();
                                ASSERT_NE(r, nullptr);
                                ASSERT_FALSE(r->HasRoutingFailed())
                                    << (messages.empty() ? "" : messages.front());
                                const CompBits b = compBits(r, cam->GetAllocatedCab(0));
                                ASSERT_TRUE(b.found);
                                EXPECT_EQ(b.hyst0, hyst == 1 || hyst == 3);
                                EXPECT_EQ(b.hyst1, hyst >= 2);
                                EXPECT_EQ(b.invert, pol == 1);
                                EXPECT_EQ(b.synchronous, synch != 0);
                                // The output latched one edge after the decision.
                                const bool later = synch != 0 && ((synch == 1) == (isp == 1));
                                EXPECT_EQ(b.synch2, later);
                                EXPECT_EQ(b.phase1, isp == 1);
                                EXPECT_EQ(b.dual, inputs == 1);
                                EXPECT_EQ(b.zc + b.synchNeg, 0);
                                if (inputs != 2)
                                    continue;
                                // The reference capacitors on the comparator's two capacitors.
                                for (auto& comp :
                                     *r->GetCabComponents(kOriginChip, cam->GetAllocatedCab(0))) {
                                    if (comp->myAssociatedInstanceId == "C1") {
                                        EXPECT_EQ(comp->myInstanceId, "C1");
                                        EXPECT_EQ(comp->myValue, 255);
                                    } else if (comp->myAssociatedInstanceId == "C2") {
                                        EXPECT_EQ(comp->myInstanceId, "C2");
                                        EXPECT_EQ(comp->myValue, int(doubleOf(cam, "C2")));
                                    } else if (comp->myType == "cap") {
                                        EXPECT_TRUE(comp->myAssociatedInstanceId.empty())
                                            << comp->myInstanceId;
                                    }
                                }
                            }
            }
            removeAll();
        }
        EXPECT_EQ(seen.size(), 192u);
    }
}

// The internal reference is 3 V times C2/C1 with the sign asked for, within one capacitor unit.
TEST_F(ComparatorCams, CompHystInternalReferenceIsItsCapacitorRatio)
{
    chip* c = view->CreateChip(0, 5, 10);
    view->DrawWorkspace();
    CAMg* cam = make(c, "CompHyst", "Comp", {{"inputs", 2}});
    ASSERT_NE(cam, nullptr);
    for (double v : {2.9, 1.0, 0.3, -0.45, -3.0}) {
        vemo::ChangeCAM(cam, {{"vref", v}});
        EXPECT_EQ(doubleOf(cam, "C1"), 255.0);
        EXPECT_NEAR(realized(cam, "vref"), 3.0 * doubleOf(cam, "C2") / 255.0 * (v < 0 ? -1 : 1), 1e-4);
        EXPECT_NEAR(realized(cam, "vref"), v, 0.5 * 3.0 / 255.0) << v;
        EXPECT_EQ(cam->myCurrentNetlistName.substr(0, 4), v < 0 ? "refn" : "refp");
    }
}

// A slow triangle across the reference: the comparator switches up at reference + hysteresis and down
// at reference - hysteresis, for each reference form, and the inverting polarity swaps the levels.
TEST_F(ComparatorCams, CompHystSwitchesAtItsThresholdWithItsHysteresis)
{
    chip* c = view->CreateChip(0, 5, 10);
    view->DrawWorkspace();
    struct Case
    {
        int inputs;
        double vref, in2;
        int hyst;
        double h;
        int pol;
    } cases[] = {{0, 0, 0, 0, 0.0, 0},     {0, 0, 0, 3, 0.04, 0},   {1, 0, 0.6, 1, 0.01, 0},
                 {1, 0, -0.3, 2, 0.02, 1}, {2, 1.1, 0, 3, 0.04, 0}, {2, -0.8, 0, 2, 0.02, 1}};
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(n);
        CAMg* cam = make(c, "CompHyst", "C" + std::to_string(n++),
                         {{"inputs", k.inputs},
                          {"vref", k.vref},
                          {"hyst", k.hyst},
                          {"pol", k.pol},
                          {"isp", 0},
                          {"synch", 0}});
        ASSERT_NE(cam, nullptr);
        const double ref = k.inputs == 0 ? 0.0 : k.inputs == 1 ? k.in2 : realized(cam, "vref");
        Bench bench(cam, {"In", "In2"});
        ASSERT_TRUE(bench.ready);
        const double high = k.pol == 0 ? 5.0 : -5.0;
        // Up from ref - 0.2 to ref + 0.2 and back in steps of 1 mV per decision.
        double last = 0.0, up = std::nan(""), down = std::nan("");
        double prevIn = 0.0;
        for (int i = 0; i <= 1600; ++i) {
            const int j = i <= 800 ? i : 1600 - i;
            const double in = ref - 0.2 + 0.0005 * j;
            ASSERT_TRUE(bench.event({in, k.in2}));
            const double s = bench.out(); // the asynchronous output is the state
            if (s != last) {
                // The decision reads the input of the previous event.
                if (s == high && std::isnan(up))
                    up = prevIn;
                if (s == -high && !std::isnan(up) && std::isnan(down))
                    down = prevIn;
            }
            last = s;
            prevIn = in;
        }
        ASSERT_FALSE(std::isnan(up));
        ASSERT_FALSE(std::isnan(down));
        // One decision in two events: the switching input lies within two steps past the threshold.
        EXPECT_GT(up - ref, k.h - 2e-5);
        EXPECT_LT(up - ref, k.h + 0.0015);
        EXPECT_LT(down - ref, -k.h + 2e-5);
        EXPECT_GT(down - ref, -k.h - 0.0015);
    }
}

// The asynchronous output is the decision; the synchronous forms answer it one or two events later.
TEST_F(ComparatorCams, CompHystOutputFormsDelayTheDecision)
{
    chip* c = view->CreateChip(0, 5, 10);
    view->DrawWorkspace();
    std::vector<std::vector<double>> outs;
    for (int synch : {0, 1, 2}) {
        CAMg* cam = make(c, "CompHyst", "S" + std::to_string(synch), {{"synch", synch}, {"isp", 0}});
        ASSERT_NE(cam, nullptr);
        Bench bench(cam, {"In"});
        ASSERT_TRUE(bench.ready);
        outs.emplace_back();
        for (int i = 0; i < 16; ++i) {
            ASSERT_TRUE(bench.event({(i / 4) % 2 ? 1.0 : -1.0}));
            outs.back().push_back(bench.out());
        }
    }
    EXPECT_NE(std::set<double>(outs[0].begin() + 2, outs[0].end()).size(), 1u);
    for (int delay : {1, 2})
        for (size_t i = 3; i < 16; ++i)
            EXPECT_EQ(outs[size_t(delay)][i], outs[0][i - size_t(delay)]) << delay << " " << i;
}

// ---- rectifiers ----

// The mean of a rectifier's output over whole periods of a sine, on its valid phase: full wave 2/pi,
// half wave 1/pi of the realized gain times the amplitude, inverted for the negative polarity; the
// other phase answers 0.
TEST_F(ComparatorCams, RectifierGainOverASine)
{
    chip* c = view->CreateChip(0, 5, 10);
    view->DrawWorkspace();
    int n = 0;
    for (int outp : {0, 1})
        for (int pol : {0, 1})
            for (int rect : {0, 1, 2}) {
                SCOPED_TRACE(std::to_string(outp) + " " + std::to_string(pol) + " " + std::to_string(rect));
                CAMg* cam = make(c, "RectifierGain", "R" + std::to_string(n++),
                                 {{"outp", outp}, {"pol", pol}, {"rect", rect}, {"G", 1.6}});
                ASSERT_NE(cam, nullptr);
                const double g = realized(cam, "G");
                EXPECT_NEAR(g, doubleOf(cam, "Cin") / doubleOf(cam, "Cout"), 1e-4);
                Bench bench(cam, {"In"});
                ASSERT_TRUE(bench.ready);
                const double a = 1.5;
                const int period = 200;
                double sum = 0.0;
                int valid = 0, wrongSign = 0;
                // The negative polarity inverts; the negative half-waves pass as they are.
                const double sign = (pol == 0 ? 1.0 : -1.0) * (rect == 2 ? -1.0 : 1.0);
                for (int i = 0; i < 4 * period; ++i) {
                    ASSERT_TRUE(bench.event({a * std::sin(2 * M_PI * i / period)}));
                    const double o = bench.out();
                    int phase = -1;
                    cam->GetEquationVariables().GetInt("CLOCKAPHASE1", phase);
                    // Zero on the zero phase: phase 1 for outp 2.
                    if (phase == (outp == 1 ? 1 : 0)) {
                        EXPECT_EQ(o, 0.0) << i;
                        continue;
                    }
                    if (i < period)
                        continue;
                    sum += o;
                    ++valid;
                    if (o * sign < -1e-3)
                        ++wrongSign;
                }
                const double mean = sum / valid;
                const double want = sign * g * a * (rect == 0 ? 2.0 : 1.0) / M_PI;
                EXPECT_NEAR(mean, want, 0.03 * std::fabs(want));
                // Only the sign changes near the zero crossings can go the wrong way.
                EXPECT_LE(wrongSign, 8);
            }
}

// The filtered rectifier settles, over a sine far above its corner, to its realized DC gain times the
// rectified mean: 2/pi (full wave) or 1/pi (half wave) of the amplitude, inverted for the negative
// polarity; the ripple stays small.
TEST_F(ComparatorCams, RectifierFilterOverASine)
{
    chip* c = view->CreateChip(0, 5, 10);
    view->DrawWorkspace();
    int n = 0;
    for (int pol : {0, 1})
        for (int rect : {0, 1, 2}) {
            const int isp = n % 2;
            SCOPED_TRACE(std::to_string(pol) + " " + std::to_string(rect) + " " + std::to_string(isp));
            CAMg* cam = make(c, "RectifierFilter", "F" + std::to_string(n++),
                             {{"pol", pol}, {"rect", rect}, {"isp", isp}});
            ASSERT_NE(cam, nullptr);
            const double fc = cam->GetClockFrequencyHz(0) / 1000.0;
            vemo::ChangeCAM(cam, {{"Fo", fc / 300.0}, {"G", 1.5}});
            const double g = realized(cam, "G");
            EXPECT_NEAR(g, doubleOf(cam, "Cin") / doubleOf(cam, "Cout"), 1e-4);
            const double bound = 0.5 / doubleOf(cam, "Cout") + 0.5 / doubleOf(cam, "Cint");
            EXPECT_NEAR(realized(cam, "Fo"), fc / 300.0, fc / 300.0 * bound);
            Bench bench(cam, {"In"});
            ASSERT_TRUE(bench.ready);
            const double a = 1.0;
            const int period = 40;
            double sum = 0.0, lo = 1e9, hi = -1e9;
            int counted = 0;
            for (int i = 0; i < 40 * period; ++i) {
                ASSERT_TRUE(bench.event({a * std::sin(2 * M_PI * i / period)}));
                if (i < 30 * period)
                    continue;
                sum += bench.out();
                lo = std::min(lo, bench.out());
                hi = std::max(hi, bench.out());
                ++counted;
            }
            const double sign = (pol == 0 ? 1.0 : -1.0) * (rect == 2 ? -1.0 : 1.0);
            const double want = sign * g * a * (rect == 0 ? 2.0 : 1.0) / M_PI;
            // The sign test lags the input by two events of the twenty in a half-wave.
            EXPECT_NEAR(sum / counted, want, 0.08 * std::fabs(want));
            EXPECT_LT(hi - lo, 0.3 * std::fabs(want));
        }
}

// The held half-wave inverting rectifier over a sine: on the sampling phase -G In or 0 by the sign of
// the input, on the other phase the value before; its mean is -G A/(2 pi) per passed half-wave sign.
TEST_F(ComparatorCams, RectifierInvHoldOverASine)
{
    chip* c = view->CreateChip(0, 5, 10);
    view->DrawWorkspace();
    int n = 0;
    for (int isp : {0, 1})
        for (int rect : {0, 1}) {
            SCOPED_TRACE(std::to_string(isp) + " " + std::to_string(rect));
            CAMg* cam = make(c, "RectifierInvHold", "H" + std::to_string(n++),
                             {{"isp", isp}, {"rect", rect}, {"G", 2.2}});
            ASSERT_NE(cam, nullptr);
            EXPECT_EQ(doubleOf(cam, "Chold"), doubleOf(cam, "Cout"));
            const double g = realized(cam, "G");
            Bench bench(cam, {"In"});
            ASSERT_TRUE(bench.ready);
            const double a = 1.2;
            const int period = 200;
            double sum = 0.0, last = 0.0;
            int counted = 0;
            for (int i = 0; i < 3 * period; ++i) {
                const double in = a * std::sin(2 * M_PI * i / period);
                ASSERT_TRUE(bench.event({in}));
                const double o = bench.out();
                int phase = -1;
                cam->GetEquationVariables().GetInt("CLOCKAPHASE1", phase);
                if (phase == (isp == 1 ? 1 : 0)) {
                    EXPECT_EQ(o, last) << i; // held
                } else if (i > 2 && o != 0.0) {
                    EXPECT_NEAR(o, -g * in, 1e-4) << i;
                }
                last = o;
                if (i >= period) {
                    sum += o;
                    ++counted;
                }
            }
            const double want = (rect == 0 ? -1.0 : 1.0) * g * a / M_PI;
            EXPECT_NEAR(sum / counted, want, 0.03 * std::fabs(want));
        }
}

// ---- GainSignCtrl ----

// A constant input through the gain while Control steps across the reference: G In below it, -G In
// above it (the other way round for the inverted comparator), 0 on the comparison phase; each
// reference form, with its comparator bits and, for the internal reference, C1/C2 on the comparator.
TEST_F(ComparatorCams, GainSignCtrlSignFollowsTheControlInput)
{
    chip* c = view->CreateChip(0, 5, 10);
    view->DrawWorkspace();
    struct Case
    {
        int ctrl;
        double vref, reference;
        int inv, outp;
    } cases[] = {{0, 0, 0, 0, 0}, {1, 0, 0.7, 1, 0}, {2, 1.3, 0, 0, 1}, {2, -0.9, 0, 1, 1}};
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(n);
        CAMg* cam = make(
            c, "GainSignCtrl", "S" + std::to_string(n++),
            {{"type", 0}, {"outp", k.outp}, {"inv", k.inv}, {"ctrl", k.ctrl}, {"vref", k.vref}, {"G", 1.8}});
        ASSERT_NE(cam, nullptr);
        const double g = realized(cam, "G");
        const double ref = k.ctrl == 0 ? 0.0 : k.ctrl == 1 ? k.reference : realized(cam, "vref");
        Bench bench(cam, {"In", "Control", "Reference"});
        ASSERT_TRUE(bench.ready);
        const double in = 0.4;
        int checked = 0;
        for (int i = 0; i < 80; ++i) {
            const bool above = (i / 10) % 2 == 1;
            ASSERT_TRUE(bench.event({in, ref + (above ? 0.05 : -0.05), k.reference}));
            int phase = -1;
            cam->GetEquationVariables().GetInt("CLOCKAPHASE1", phase);
            const double o = bench.out();
            if (phase == (k.outp == 1 ? 1 : 0)) {
                EXPECT_EQ(o, 0.0) << i;
                continue;
            }
            // The decision of the comparison phase before holds; skip the events right after a step.
            if (i % 10 < 3)
                continue;
            const bool inverted = above != (k.inv == 1);
            EXPECT_NEAR(o, inverted ? -g * in : g * in, 1e-4) << i;
            ++checked;
        }
        EXPECT_GE(checked, 20);
    }
}

// The sign-controlled gain's netlists route with the comparator's bits: dual input for the Reference
// input, capacitors C1/C2 on the comparator for the internal reference.
TEST_F(ComparatorCams, GainSignCtrlNetlistsRouteWithTheirComparator)
{
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        for (int ctrl : {0, 1, 2}) {
            chip* c = view->CreateChip(type, 5, 10);
            view->DrawWorkspace();
            CAMg* cam = make(c, "GainSignCtrl", "S", {{"ctrl", ctrl}});
            ASSERT_NE(cam, nullptr);
            connectCell(c, "InputCell1", "Out", cam->FindContactByName("In"));
            connectCell(c, "InputCell2", "Out", cam->FindContactByName("Control"));
            if (ctrl == 1)
                connectCell(c, "InputCell3", "Out", cam->FindContactByName("Reference"));
            connectCell(c, "OutputCell1", "In", cam->FindContactByName("Out"));
            for (double vref : {1.0, -1.0})
                for (int kind : {0, 1})
                    for (int inv : {0, 1}) {
                        if (ctrl != 2 && vref < 0)
                            continue;
                        vemo::ChangeCAM(cam, {{"type", kind}, {"inv", inv}, {"vref", vref}});
                        SCOPED_TRACE(cam->myCurrentNetlistName);
                        messages.clear();
                        c->RouteCircuit();
                        Router* r = c->GetRouter();
                        ASSERT_NE(r, nullptr);
                        ASSERT_FALSE(r->HasRoutingFailed()) << (messages.empty() ? "" : messages.front());
                        const CompBits b = compBits(r, cam->GetAllocatedCab(0));
                        ASSERT_TRUE(b.found);
                        EXPECT_EQ(b.dual, ctrl == 1);
                        EXPECT_EQ(b.invert, inv == 1);
                        std::set<std::string> onComparator;
                        for (auto& comp : *r->GetCabComponents(kOriginChip, cam->GetAllocatedCab(0)))
                            if (comp->myType == "cap" &&
                                (comp->myInstanceId == "C1" || comp->myInstanceId == "C2"))
                                onComparator.insert(comp->myAssociatedInstanceId);
                        const std::set<std::string> want =
                            ctrl == 2 ? std::set<std::string>{"C1", "C2"} : std::set<std::string>{""};
                        EXPECT_EQ(onComparator, want);
                    }
            removeAll();
        }
    }
}

// ---- Selector2 ----

// Constant inputs while Control steps across the reference: G1 Input1 above it, G2 Input2 below it
// (swapped for the inverted comparator), with the gains' signs; 0 on the comparison phase.
TEST_F(ComparatorCams, Selector2FollowsItsControlInput)
{
    chip* c = view->CreateChip(0, 5, 10);
    view->DrawWorkspace();
    struct Case
    {
        int ctrl;
        double vref, reference;
        int inv;
        double g1, g2;
    } cases[] = {{0, 0, 0, 0, 1.5, -0.5}, {1, 0, -0.4, 1, -2.0, 3.0}, {2, 0.8, 0, 0, 0.7, 1.2}};
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(n);
        CAMg* cam = make(c, "Selector2", "Sel" + std::to_string(n++),
                         {{"type", 0},
                          {"outp", 0},
                          {"inv", k.inv},
                          {"ctrl", k.ctrl},
                          {"vref", k.vref},
                          {"G1", k.g1},
                          {"G2", k.g2}});
        ASSERT_NE(cam, nullptr);
        const double g1 = realized(cam, "G1"), g2 = realized(cam, "G2");
        EXPECT_NEAR(g1, k.g1, std::fabs(k.g1) * 0.02);
        EXPECT_NEAR(g2, k.g2, std::fabs(k.g2) * 0.02);
        const double ref = k.ctrl == 0 ? 0.0 : k.ctrl == 1 ? k.reference : realized(cam, "vref");
        Bench bench(cam, {"Input1", "Input2", "Control", "Reference"});
        ASSERT_TRUE(bench.ready);
        const double in1 = 0.3, in2 = -0.5;
        int checked = 0;
        for (int i = 0; i < 80; ++i) {
            const bool above = (i / 10) % 2 == 1;
            ASSERT_TRUE(bench.event({in1, in2, ref + (above ? 0.05 : -0.05), k.reference}));
            int phase = -1;
            cam->GetEquationVariables().GetInt("CLOCKAPHASE1", phase);
            const double o = bench.out();
            if (phase == 0) {
                EXPECT_EQ(o, 0.0) << i;
                continue;
            }
            if (i % 10 < 3)
                continue;
            const bool first = above == (k.inv == 0);
            EXPECT_NEAR(o, first ? g1 * in1 : g2 * in2, 1e-4) << i;
            ++checked;
        }
        EXPECT_GE(checked, 20);
    }
}

// Every netlist of the selector routes in one chip per reference form, with both inputs, Control and
// the Reference input on cells; the internal-reference forms put all three inputs on capacitor plates.
TEST_F(ComparatorCams, Selector2NetlistsRoute)
{
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        std::set<std::string> seen;
        for (int ctrl : {0, 1, 2}) {
            chip* c = view->CreateChip(type, 5, 10);
            view->DrawWorkspace();
            CAMg* cam = make(c, "Selector2", "Sel", {{"ctrl", ctrl}});
            ASSERT_NE(cam, nullptr);
            connectCell(c, "InputCell1", "Out", cam->FindContactByName("Input1"));
            connectCell(c, "InputCell3", "Out", cam->FindContactByName("Input2"));
            connectCell(c, "InputCell2", "Out", cam->FindContactByName("Control"));
            if (ctrl == 1)
                connectCell(c, "InputCell4", "Out", cam->FindContactByName("Reference"));
            connectCell(c, "OutputCell1", "In", cam->FindContactByName("Out"));
            for (double vref : {1.0, -1.0})
                for (int kind : {0, 1})
                    for (int outp : {0, 1})
                        for (int inv : {0, 1})
                            for (double g1 : {1.0, -1.0})
                                for (double g2 : {1.0, -1.0}) {
                                    if (ctrl != 2 && vref < 0)
                                        continue;
                                    vemo::ChangeCAM(cam, {{"type", kind},
                                                          {"outp", outp},
                                                          {"inv", inv},
                                                          {"vref", vref},
                                                          {"G1", g1},
                                                          {"G2", g2}});
                                    SCOPED_TRACE(cam->myCurrentNetlistName);
                                    seen.insert(cam->myCurrentNetlistName);
                                    messages.clear();
                                    c->RouteCircuit();
                                    Router* r = c->GetRouter();
                                    ASSERT_NE(r, nullptr);
                                    ASSERT_FALSE(r->HasRoutingFailed())
                                        << (messages.empty() ? "" : messages.front());
                                    EXPECT_EQ(compBits(r, cam->GetAllocatedCab(0)).dual, ctrl == 1);
                                }
            removeAll();
        }
        EXPECT_EQ(seen.size(), 128u);
    }
}

// ---- SineOsc ----

// The oscillator's period (from the upward zero crossings of its output once it has settled) and its
// peak are the Fo and A it reports, the comparator's loop included. The reference periods (clock
// periods per oscillation) and peaks were computed outside the project by a replica of the loop from
// the capacitors the dialog chooses; the simulated ones must agree with the reported ones within 0.5 %
// (period) and 1 % (peak).
TEST_F(ComparatorCams, SineOscReportsThePeriodAndAmplitudeItRuns)
{
    chip* c = view->CreateChip(0, 5, 10);
    view->DrawWorkspace();
    struct Case
    {
        double ratio, a, period, peak;
    } cases[] = {{8, 0.5, 8.4010, 0.5513},     {8, 2, 8.4010, 2.0479},     {11, 0.5, 11.5033, 0.5223},
                 {11, 2, 11.5033, 1.9400},     {40, 0.5, 41.0000, 0.4720}, {40, 2, 41.0000, 1.8880},
                 {100, 0.5, 103.0000, 0.6277}, {100, 2, 103.0000, 1.8831}, {600, 2, 658.3317, 3.7645}};
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.ratio) + " " + std::to_string(k.a));
        CAMg* cam = make(c, "SineOsc", "O" + std::to_string(n++));
        ASSERT_NE(cam, nullptr);
        const double fc = cam->GetClockFrequencyHz(0) / 1000.0;
        vemo::ChangeCAM(cam, {{"Fo", fc / k.ratio}, {"A", k.a}});
        const double fo = realized(cam, "Fo"), a = realized(cam, "A");
        EXPECT_NEAR(fc / fo, k.period, k.period * 0.002);
        EXPECT_NEAR(a, k.peak, k.peak * 0.002);
        Bench bench(cam, {});
        ASSERT_TRUE(bench.ready);
        // Two events per clock period; 40 periods to settle, 20 measured.
        const double eventsPerPeriod = 2 * fc / fo;
        const int settle = int(40 * eventsPerPeriod), total = int(60 * eventsPerPeriod);
        // The output steps on one phase and holds on the other: crossings are placed between the
        // events at which it took its values.
        std::vector<double> ups;
        double last = 0.0, peak = 0.0;
        int lastAt = 0;
        for (int i = 0; i < total; ++i) {
            ASSERT_TRUE(bench.event({}));
            const double o = bench.out();
            if (i > settle)
                peak = std::max(peak, std::fabs(o));
            if (o != last) {
                if (i > settle && last < 0.0 && o >= 0.0)
                    ups.push_back(lastAt + (i - lastAt) * last / (last - o));
                last = o;
                lastAt = i;
            }
        }
        ASSERT_GE(ups.size(), 10u);
        const double period = (ups.back() - ups.front()) / double(ups.size() - 1);
        EXPECT_NEAR(period, eventsPerPeriod, eventsPerPeriod * 0.005);
        EXPECT_NEAR(peak, a, a * 0.01);
    }
}

// ---- IntegratorReset ----

// Clock A is chip clock 0 (divisor 4); clock B on clock 2 (divisor 8) keeps the stated ratio of 2, on
// clock 1 (divisor 1) the check refuses the CAM with its message.
TEST_F(ComparatorCams, IntegratorResetRefusesAnotherClockRatio)
{
    chip* c = view->CreateChip(0, 5, 10);
    view->DrawWorkspace();
    CAMg* good = make(c, "IntegratorReset", "Good", {{"reset", 1}}, {0, 2, -1, -1});
    ASSERT_NE(good, nullptr);
    ASSERT_DOUBLE_EQ(good->GetClockFrequencyHz(0), 2 * good->GetClockFrequencyHz(1));
    EXPECT_TRUE(good->DesignRuleCheck()) << good->GetErrorText();
    for (int other : {1, 3}) {
        CAMg* bad = make(c, "IntegratorReset", "Bad" + std::to_string(other), {{"reset", 1}},
                         {0, double(other), -1, -1});
        ASSERT_NE(bad, nullptr);
        EXPECT_FALSE(bad->DesignRuleCheck());
        const double ratio = bad->GetClockFrequencyHz(0) / bad->GetClockFrequencyHz(1);
        const std::string text = bad->GetErrorText();
        EXPECT_NE(text.find("ratio\\b0  specified between  Clocks \\b CLOCKA and CLOCKB\\b0"),
                  std::string::npos)
            << text;
        EXPECT_NE(
            text.find(vemo::strFormat("is \\cf10 %f\\cf0  and not \\cf3 %f \\cf0 as required", ratio, 2.0)),
            std::string::npos)
            << text;
    }
}

// Every netlist routes with Rin from a second cell and both clocks assigned, and its image decodes to it;
// the reset forms put the comparator on clock B and its switch across the op-amp.
TEST_F(ComparatorCams, IntegratorResetNetlistsRouteWithBothClocks)
{
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        chip* c = view->CreateChip(type, 5, 10);
        view->DrawWorkspace();
        CAMg* cam = make(c, "IntegratorReset", "Int", {}, {0, 2, -1, -1});
        ASSERT_NE(cam, nullptr);
        connectCell(c, "InputCell1", "Out", cam->FindContactByName("In"));
        connectCell(c, "InputCell2", "Out", cam->FindContactByName("Rin"));
        connectCell(c, "OutputCell1", "In", cam->FindContactByName("Out"));
        std::set<std::string> seen;
        for (int pol : {0, 1})
            for (int isp : {0, 1})
                for (int reset : {0, 1, 2}) {
                    vemo::ChangeCAM(cam, {{"pol", pol}, {"isp", isp}, {"reset", reset}, {"K", 50000}});
                    SCOPED_TRACE(cam->myCurrentNetlistName);
                    seen.insert(cam->myCurrentNetlistName);
                    messages.clear();
                    c->RouteCircuit();
                    Router* r = c->GetRouter();
                    ASSERT_NE(r, nullptr);
                    ASSERT_FALSE(r->HasRoutingFailed()) << (messages.empty() ? "" : messages.front());
                    EXPECT_TRUE(messages.empty()) << messages.front();
                    // The image runs every switch on its clock, the reset forms' input on clock B.
                    for (const std::string& p : imagecheck::check(*r))
                        ADD_FAILURE() << p;
                    const CompBits b = compBits(r, cam->GetAllocatedCab(0));
                    EXPECT_EQ(b.found, reset != 0);
                    if (b.found) {
                        EXPECT_EQ(b.invert, reset == 2);
                    }
                    for (auto& comp : *r->GetCabComponents(kOriginChip, cam->GetAllocatedCab(0)))
                        if (comp->myType == "fb" && !comp->myAssociatedInstanceId.empty()) {
                            EXPECT_EQ(comp->myInstanceId, "FB1");
                            EXPECT_EQ(comp->myAssociatedInstanceId, "RS");
                        }
                }
        EXPECT_EQ(seen.size(), 12u);
        removeAll();
    }
}

// Over a constant input the output grows by Cin/Cint of it per integration, at the K the dialog
// reports: one integration per clock-B period (half clock A) in the reset forms. While Rin is past zero the
// chosen way the output is reset to 0, and it grows again once Rin is back.
TEST_F(ComparatorCams, IntegratorResetIntegratesAndResetsWhenRinCrossesZero)
{
    chip* c = view->CreateChip(0, 5, 10);
    view->DrawWorkspace();
    for (int reset : {1, 2}) {
        SCOPED_TRACE(reset);
        CAMg* cam = make(c, "IntegratorReset", "I" + std::to_string(reset),
                         {{"pol", 0}, {"isp", 0}, {"reset", reset}, {"K", 2.0e5}}, {0, 2, -1, -1});
        ASSERT_NE(cam, nullptr);
        const double step = doubleOf(cam, "Cin") / doubleOf(cam, "Cint");
        const double fa = cam->GetClockFrequencyHz(0);
        // Both forms here reset (radio index 1 and 2): one integration per clock-B period.
        const double rate = fa / 2.0;
        const double k = realized(cam, "K");
        EXPECT_NEAR(k, rate * step, 1e-3 * k);
        EXPECT_NEAR(k, 2.0e5, 0.01 * 2.0e5); // the request, within the ratio's rounding
        Bench bench(cam, {"In", "Rin"});
        ASSERT_TRUE(bench.ready);
        const double in = 0.05;
        // Rin on the resetting side from event 60 to 99.
        const double pass = reset == 1 ? -1.0 : 1.0;
        double before = 0.0, peak = 0.0;
        std::set<double> increments;
        int zerosWhileReset = 0;
        for (int i = 0; i < 160; ++i) {
            const bool resetting = i >= 60 && i < 100;
            ASSERT_TRUE(bench.event({in, resetting ? -pass : pass}));
            const double o = bench.out();
            if (i < 60) {
                EXPECT_GE(o, before - 1e-9) << i;
                if (o > before + 1e-9)
                    increments.insert(std::round((o - before) / (step * in) * 1000) / 1000);
                peak = o;
            } else if (i >= 70 && resetting) {
                EXPECT_EQ(o, 0.0) << i;
                ++zerosWhileReset;
            }
            before = o;
        }
        EXPECT_GT(peak, 10 * step * in);
        // 60 events are 30 clock-A periods: K in volts per second per volt of In, within one step.
        EXPECT_NEAR(peak, k * in * 30.0 / fa, 1.01 * step * in);
        EXPECT_EQ(increments, std::set<double>{1.0});
        EXPECT_EQ(zerosWhileReset, 30);
        // Integrating again after the reset input returned.
        EXPECT_GT(bench.out(), 5 * step * in);
        EXPECT_LT(bench.out(), peak);
    }
}

} // namespace
