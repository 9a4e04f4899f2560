// The library's SAR and lookup-table CAMs: every netlist routed alone in a chip with all its components
// placed, the clock ratio the SAR needs, the converter's code of a DC input, the multiplier's and
// divider's outputs over a grid of inputs, the table transfer of a ramp and two tables in one chip.
#include "LibraryTestFixture.h"

#include "app/CamPlacement.h"
#include "config/Router.h"
#include "config/RouterModel.h"
#include "simulation/SimulationEquations.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>

using namespace designtest;
using namespace librarytest;

namespace {

// Clock A on chip clock 3 (the master clock / 64), clock B on clock 1 (the master clock): the ratio the
// SAR CAMs require with the chip's default dividers.
const std::array<double, 4> kSarClocks = {3, 1, -1, -1};

class SarLutCams : public LibraryFixture
{
protected:
    CAMg* make(chip* on, const std::string& type, const std::string& name, const Pairs& pairs = {},
               const std::array<double, 4>& clocks = kSarClocks)
    {
        return LibraryFixture::make(on, type, name, pairs, clocks);
    }
};

std::vector<double> tableValues(const std::string& text)
{
    std::vector<double> out;
    const size_t c = text.find(',');
    if (c == std::string::npos)
        return out;
    for (size_t p = c + 1; p + 10 <= text.size(); p += 10)
        out.push_back(std::strtod(text.substr(p, 10).c_str(), nullptr));
    return out;
}

std::vector<double> curve(double amplitude)
{
    std::vector<double> w(256);
    for (int i = 0; i < 256; ++i) {
        const double t = (i - 127.5) / 128.0;
        w[size_t(i)] = amplitude * (t * t * t + 0.3 * std::sin(6 * t));
    }
    return w;
}

// ---- routing ----

struct NetlistCase
{
    const char* type;
    Pairs pairs;
    const char* netlist;
    const char* sarCap; // the capacitor whose value the SAR code drives, or ""
};

const std::vector<NetlistCase>& netlistCases()
{
    static const std::vector<NetlistCase> cases = {
        {"SarAdc", {}, "main", ""},
        {"Multiplier", {{"hold", 0}, {"M", 2}}, "direct", "Cin"},
        {"Multiplier", {{"hold", 1}, {"M", 2}}, "held", "Cin"},
        {"Divider", {{"hold", 0}, {"D", 0.5}}, "direct", "Cout"},
        {"Divider", {{"hold", 1}, {"D", 0.5}}, "held", "Cout"},
        {"LutTransfer", {{"hold", 0}}, "rz", ""},
        {"LutTransfer", {{"hold", 1}}, "hold", ""},
        {"LutOsc", {{"hold", 0}, {"outp", 0}}, "rz_p1", ""},
        {"LutOsc", {{"hold", 1}, {"outp", 1}}, "hold_p2", ""},
    };
    return cases;
}

// Each netlist alone in a chip of either family between the input and output cells: it routes, every
// capacitor, op-amp, comparator and switch (the SAR's own included) has its chip component, the SAR's
// capacitors sit on C1 and C2, the capacitor it drives on C3..C8 with its SAR access bit, and the clock
// check accepts the ratio.
TEST_F(SarLutCams, EveryNetlistRoutesAloneWithEveryComponentPlaced)
{
    for (int type : {0, 2})
        for (const NetlistCase& k : netlistCases()) {
            SCOPED_TRACE(std::string(k.type) + " " + k.netlist + " on type " + std::to_string(type));
            chip* c = newChip(type);
            CAMg* cam = make(c, k.type, "Alone", k.pairs);
            ASSERT_NE(cam, nullptr);
            ASSERT_EQ(cam->myCurrentNetlistName, k.netlist);
            EXPECT_TRUE(cam->CheckClockRatios()) << cam->GetErrorText();
            if (Contact* in = cam->FindContactByName("In"))
                connectCell(c, "InputCell1", "Out", in);
            if (Contact* x = cam->FindContactByName("X"))
                connectCell(c, "InputCell1", "Out", x);
            if (Contact* y = cam->FindContactByName("Y"))
                connectCell(c, "InputCell2", "Out", y);
            connectCell(c, "OutputCell1", "In", cam->FindContactByName("Out"));
            messages.clear();
            EXPECT_EQ(c->RouteCircuit(), 1);
            Router* r = c->GetRouter();
            ASSERT_NE(r, nullptr);
            EXPECT_FALSE(r->HasRoutingFailed()) << (messages.empty() ? "" : messages.front());
            const int cab = cam->GetAllocatedCab(0);
            ASSERT_GE(cab, 1);
            static const std::set<std::string> placed = {"cap",  "capcomp1",   "capcomp2",  "opamp",
                                                         "comp", "dynswitch2", "dynswitch3"};
            std::map<std::string, std::string> chipOf;
            int sarParts = 0;
            for (auto& comp : *r->GetCabComponents(kOriginCam, cab)) {
                if (!placed.count(comp->myType))
                    continue;
                EXPECT_FALSE(comp->myAssociatedInstanceId.empty())
                    << comp->myType << " " << comp->myInstanceId;
                chipOf[comp->myInstanceId] = comp->myAssociatedInstanceId;
                if (comp->myInstanceId.rfind("SAR_", 0) == 0 || comp->myInstanceId == "sarcomp")
                    ++sarParts;
            }
            if (std::string(k.type) != "LutOsc") {
                EXPECT_EQ(sarParts, 7);
                EXPECT_EQ(chipOf["SAR_c1"], "C1");
                EXPECT_EQ(chipOf["SAR_c2"], "C2");
            }
            if (*k.sarCap) {
                const std::string onChip = chipOf[k.sarCap];
                ASSERT_EQ(onChip.size(), 2u) << onChip;
                EXPECT_GE(onChip[1], '3');
                EXPECT_LE(onChip[1], '8');
            }
            removeAll();
        }
}

// ---- simulation ----

// Steps one CAM alone on the events of its clocks; each input contact follows its function of the event
// number (from 0).
class EventBench
{
public:
    EventBench(CAMg* cam, const std::map<std::string, std::function<double(double)>>& inputs)
        : myCam(cam), mySource("source")
    {
        for (const auto& [name, f] : inputs) {
            auto* drive = new Contact(nullptr);
            drive->SetName("drive" + name);
            drive->SetContactType(9);
            drive->SetOwnerCAM(&mySource);
            mySource.AddContact(CAMg::ContactPtr(drive));
            myDrives.push_back({drive, f});
            if (Contact* in = cam->FindContactByName(name))
                in->SetDrivingObject(drive);
        }
        cam->CreateClockCounters();
        cam->CreateSimEquationVariables();
        cam->SetSimPrologue(cam->BuildSimulationPrologue());
        ready = cam->CheckContactConnections() && cam->BuildClockedVariableSets();
    }
    ~EventBench() { myCam->ResetSimulationState(); }

    // The next event of any of the CAM's clocks; false when the step failed.
    bool event()
    {
        for (int guard = 0; guard < 100000; ++guard) {
            ++myTicks;
            const bool fired = myCam->TickClockCounters();
            if (fired) {
                for (auto& [drive, f] : myDrives)
                    drive->SetSimulationOutputValue(f(myEvents));
                ++myEvents;
                const int r = myCam->runSimulationEquations(myFirst, &myShow, myTicks * 1e-6);
                myFirst = 0;
                myCam->ReloadExpiredClockCounters();
                return r != 0;
            }
            myCam->ReloadExpiredClockCounters();
        }
        return false;
    }
    double out() const { return myCam->FindContactByName("Out")->GetCachedValue(); }
    int flag(const char* name) const
    {
        int32_t p = -1;
        myCam->GetEquationVariables().GetInt(name, p);
        return p;
    }
    // The CAM's own state as the last step answered it.
    int state(const char* name) const
    {
        GenericVariable* v = myCam->GetSimEquationVariables()->Find(name);
        return v ? v->myInt : -999;
    }
    double stateDouble(const char* name) const
    {
        GenericVariable* v = myCam->GetSimEquationVariables()->Find(name);
        return !v ? -999 : (v->myType == kGvDouble ? v->myDouble : v->myInt);
    }

    bool ready = false;

private:
    CAMg* myCam;
    CAMg mySource;
    std::vector<std::pair<Contact*, std::function<double(double)>>> myDrives;
    int myFirst = 1, myShow = 0;
    double myTicks = 0;
    int myEvents = 0;
};

// The converter's serial stream, read back over clock A's frames: the bits of each frame (after the
// synchronisation bit) make the code it latched, and the code is within one step (3/128 V) of the DC input.
TEST_F(SarLutCams, TheConverterCodesADcInputWithinOneStep)
{
    chip* c = newChip(0);
    int n = 0;
    for (double v : {-2.9, -1.03, -0.01, 0.2, 1.5, 2.95}) {
        SCOPED_TRACE(v);
        CAMg* cam = make(c, "SarAdc", "Adc" + std::to_string(n++));
        ASSERT_NE(cam, nullptr);
        EventBench bench(cam, {{"In", [v](double) { return v; }}});
        ASSERT_TRUE(bench.ready);
        int frames = 0, latched = 0;
        std::vector<int> bits;
        int lastA = -1;
        for (int i = 0; i < 3000 && frames < 3; ++i) {
            ASSERT_TRUE(bench.event());
            const int a = bench.flag("CLOCKAPHASE1");
            if (a == 1 && lastA == 0)
                bits.clear();
            if (a == 0 && lastA == 1 && bits.size() == 8) {
                // The first bit is the sign (1: positive), then the weights 32 .. 1; the last decision
                // has no weight.
                int code = bits[0] ? 64 : -64;
                int w = 32;
                for (size_t b = 1; b < 7; ++b, w /= 2)
                    code += bits[b] ? w : -w;
                EXPECT_NEAR(code * 3.0 / 128.0, v, 3.0 / 128.0 + 1e-9) << code;
                EXPECT_EQ(latched, code);
                ++frames;
            }
            // A data bit is marked by the synchronised levels 105 (1) and 5 (0), on clock B's phase 1.
            if (a == 1 && bench.flag("CLOCKBPHASE1") == 1) {
                const int count = bench.state("count");
                if (count >= 0 && count <= 7) {
                    const double o = bench.out();
                    ASSERT_TRUE(o == 105.0 || o == 5.0) << o << " at count " << count;
                    bits.push_back(o == 105.0 ? 1 : 0);
                }
            }
            latched = bench.state("nextcode");
            lastA = a;
        }
        EXPECT_GE(frames, 2);
    }
}

// Over a grid of DC inputs the multiplier gives M X Y and the divider D X / Y, Y quantised by the SAR to
// steps of 3/128 V; zero on phase 2 of clock A, limited to 4 V. A divisor whose code is zero gives 0
// for a zero dividend and the limit of the dividend's sign otherwise, in both forms, never NaN.
TEST_F(SarLutCams, MultiplierAndDividerFollowTheirRealizedScaleOverAGrid)
{
    chip* c = newChip(0);
    for (const char* type : {"Multiplier", "Divider"})
        for (int hold : {0, 1}) {
            CAMg* cam = make(c, type, std::string(type) + std::to_string(hold),
                             {{"hold", hold}, {type[0] == 'M' ? "M" : "D", type[0] == 'M' ? 1.3 : 0.4}});
            ASSERT_NE(cam, nullptr);
            // The scale the integer capacitor gives (the realized value shows it to five decimals).
            const double scale =
                type[0] == 'M' ? 256.0 / (3.0 * doubleOf(cam, "Cout")) : 3.0 * doubleOf(cam, "Cin") / 256.0;
            EXPECT_NEAR(realized(cam, type[0] == 'M' ? "M" : "D"), scale, 1e-5);
            for (double x : {-1.5, 0.0, 0.4, 1.0})
                for (double y : {-2.0, -0.3, 0.0, 0.01, 0.7, 2.5}) {
                    SCOPED_TRACE(std::string(type) + " hold " + std::to_string(hold) + " x " +
                                 std::to_string(x) + " y " + std::to_string(y));
                    EventBench bench(cam,
                                     {{"X", [x](double) { return x; }}, {"Y", [y](double) { return y; }}});
                    ASSERT_TRUE(bench.ready);
                    const double k = std::trunc(y * 128.0 / 3.0);
                    const double yq = k * 3.0 / 128.0;
                    double want = 0.0;
                    if (type[0] == 'M')
                        want = scale * x * yq;
                    else if (k != 0.0)
                        want = scale * x / yq;
                    else if (x != 0.0)
                        want = std::copysign(4.0, x);
                    want = std::max(-4.0, std::min(4.0, want));
                    int checked = 0;
                    for (int i = 0; i < 600; ++i) {
                        ASSERT_TRUE(bench.event());
                        if (i < 300)
                            continue;
                        if (bench.flag("CLOCKAPHASE1") == 0) {
                            EXPECT_EQ(bench.out(), 0.0);
                        } else {
                            EXPECT_NEAR(bench.out(), want, 2e-5); // five decimals in the interpreter
                            ++checked;
                        }
                    }
                    EXPECT_GT(checked, 10);
                    // The quantisation stays within one step of the request.
                    const double exact = type[0] == 'M' ? scale * x * y : scale * x / y;
                    if (yq != 0.0 && std::fabs(exact) < 3.9) {
                        const double step = type[0] == 'M' ? std::fabs(scale * x) * 3.0 / 128.0
                                                           : std::fabs(exact) * (3.0 / 128.0) / std::fabs(yq);
                        EXPECT_NEAR(want, exact, step + 1e-9);
                    }
                }
        }
}

// The table's loads are the capacitor units nearest each value; the realized table is what they give.
TEST_F(SarLutCams, TheTransferTableLoadsTheNearestCapacitorUnits)
{
    chip* c = newChip(0);
    CAMg* cam = make(c, "LutTransfer", "Table");
    ASSERT_NE(cam, nullptr);
    const std::vector<double> w = curve(3.0);
    setTable(cam, w);
    std::string load, real;
    ASSERT_TRUE(cam->GetStringVariable("vtable_load", load));
    ASSERT_TRUE(cam->GetStringVariable("vtable_Realized", real));
    const std::vector<double> loads = tableValues(load), values = tableValues(real);
    ASSERT_EQ(loads.size(), 256u);
    ASSERT_EQ(values.size(), 256u);
    const double cbias = doubleOf(cam, "Cbias"), cout = doubleOf(cam, "Cout");
    for (size_t i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loads[i], std::floor(loads[i]));
        EXPECT_GE(loads[i], 0.0);
        EXPECT_LE(loads[i], 255.0);
        EXPECT_NEAR(values[i], 3.0 * (loads[i] - cbias) / cout, 1e-6);
        EXPECT_NEAR(values[i], w[i], 1.5 / cout + 1e-6);
    }
    // The load values reach the router as the cell's data bytes.
    std::vector<std::string>* lines = nullptr;
    std::vector<int>* bytes = nullptr;
    ASSERT_TRUE(cam->GetCellSubNetList(1, lines, bytes));
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(bytes->size(), 256u);
    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ((*bytes)[i], int(loads[i])) << i;
}

// A staircase ramp through the transfer: on phase 1 each level gives the realized table value at the
// input's 8-bit code; on phase 2 the output returns to zero or holds.
TEST_F(SarLutCams, ARampThroughTheTableGivesTheRealizedValues)
{
    chip* c = newChip(0);
    for (int hold : {0, 1}) {
        SCOPED_TRACE(hold);
        CAMg* cam = make(c, "LutTransfer", "Table" + std::to_string(hold), {{"hold", hold}});
        ASSERT_NE(cam, nullptr);
        setTable(cam, curve(3.5));
        std::string real;
        ASSERT_TRUE(cam->GetStringVariable("vtable_Realized", real));
        const std::vector<double> values = tableValues(real);
        ASSERT_EQ(values.size(), 256u);
        // Each level lasts four periods of clock A (128 events of the two clocks each).
        const int perLevel = 512, levels = 25;
        auto level = [&](double event) { return -2.99 + 5.98 * std::floor(event / perLevel) / (levels - 1); };
        EventBench bench(cam, {{"In", level}});
        ASSERT_TRUE(bench.ready);
        int checked = 0;
        double last = 0;
        for (int i = 0; i < perLevel * levels; ++i) {
            ASSERT_TRUE(bench.event());
            if (i % perLevel < 3 * 128)
                continue;
            const double v = level(i);
            int n = int(std::trunc(v * 128.0 / 3.0));
            n = std::max(-127, std::min(127, n));
            const int index = v > 0 ? n + 128 : n + 127;
            if (bench.flag("CLOCKAPHASE1") == 1) {
                EXPECT_NEAR(bench.out(), values[size_t(index)], 2e-5) << v;
                last = bench.out();
                ++checked;
            } else {
                EXPECT_EQ(bench.out(), hold == 0 ? 0.0 : last) << v;
            }
        }
        EXPECT_GT(checked, levels * 60);
    }
}

// One lookup table per chip: with two table CAMs the chip still routes, and the data banks hold the
// loads of the last one fed, whole.
TEST_F(SarLutCams, ASecondTableInOneChipOverwritesTheFirstsData)
{
    chip* c = newChip(0);
    CAMg* a = make(c, "LutTransfer", "TableA");
    CAMg* b = make(c, "LutTransfer", "TableB");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    setTable(a, curve(1.0));
    setTable(b, curve(-2.0));
    connectCell(c, "InputCell1", "Out", a->FindContactByName("In"));
    connectCell(c, "InputCell2", "Out", b->FindContactByName("In"));
    connectCell(c, "OutputCell1", "In", a->FindContactByName("Out"));
    connectCell(c, "OutputCell2", "In", b->FindContactByName("Out"));
    messages.clear();
    EXPECT_EQ(c->RouteCircuit(), 1);
    Router* r = c->GetRouter();
    ASSERT_NE(r, nullptr);
    const auto& image = r->GetRamImage();
    std::vector<int> data(256);
    for (size_t n = 0; n < 256; ++n)
        for (int i = 0; i < 8; ++i)
            data[n] |= image[16 + n / 32][8 * (n % 32) + size_t(i)] << i;
    auto loadsOf = [](CAMg* cam) {
        std::vector<std::string>* lines = nullptr;
        std::vector<int>* bytes = nullptr;
        cam->GetCellSubNetList(1, lines, bytes);
        return bytes ? *bytes : std::vector<int>();
    };
    const std::vector<int> la = loadsOf(a), lb = loadsOf(b);
    ASSERT_NE(la, lb);
    EXPECT_TRUE(data == la || data == lb);
}

// The oscillator steps through the first ResetCount values of its table, one per period of clock A: on
// the output phase each period gives the realized value at the count, the counts repeat with the table
// length, and the counter line carries the roll-over value.
TEST_F(SarLutCams, TheOscillatorsPeriodIsItsTableLength)
{
    chip* c = newChip(0);
    for (int length : {10, 37}) {
        SCOPED_TRACE(length);
        CAMg* cam = make(c, "LutOsc", "Osc" + std::to_string(length), {{"ResetCount", length}});
        ASSERT_NE(cam, nullptr);
        std::vector<double> w(256);
        for (size_t i = 0; i < 256; ++i)
            w[i] = 2.5 * std::sin(2 * M_PI * double(i) / length);
        setTable(cam, w);
        std::string real;
        ASSERT_TRUE(cam->GetStringVariable("vtable_Realized", real));
        const std::vector<double> values = tableValues(real);
        ASSERT_EQ(values.size(), 256u);
        bool counterLine = false;
        for (const std::string& line : cellLines(cam))
            if (line.find("counter") != std::string::npos) {
                EXPECT_EQ(line.substr(line.find_last_not_of(" \n") - std::to_string(length - 1).size() + 1,
                                      std::to_string(length - 1).size()),
                          std::to_string(length - 1))
                    << line;
                counterLine = true;
            }
        EXPECT_TRUE(counterLine);
        EventBench bench(cam, {});
        ASSERT_TRUE(bench.ready);
        std::vector<int> counts;
        int lastA = -1;
        for (int i = 0; i < 128 * (2 * length + 2); ++i) {
            ASSERT_TRUE(bench.event());
            const int a = bench.flag("CLOCKAPHASE1");
            if (a == 1) {
                const int count = int(bench.stateDouble("count"));
                ASSERT_GE(count, 0);
                ASSERT_LT(count, length);
                EXPECT_NEAR(bench.out(), values[size_t(count)], 2e-5) << count;
                if (lastA == 0)
                    counts.push_back(count);
            } else {
                EXPECT_EQ(bench.out(), 0.0);
            }
            lastA = a;
        }
        ASSERT_GE(counts.size(), size_t(2 * length));
        for (size_t k = 1; k < counts.size(); ++k)
            EXPECT_EQ(counts[k], (counts[k - 1] + 1) % length) << k;
    }
}

// The realized scale is what the integer capacitor gives, near the request.
TEST_F(SarLutCams, RealizedScalesFollowTheirCapacitor)
{
    chip* c = newChip(0);
    CAMg* mul = make(c, "Multiplier", "Mul");
    CAMg* div = make(c, "Divider", "Div");
    ASSERT_NE(mul, nullptr);
    ASSERT_NE(div, nullptr);
    for (double m : {0.34, 1.0, 4.2, 85.0}) {
        vemo::ChangeCAM(mul, {{"M", m}});
        const double cout = doubleOf(mul, "Cout");
        EXPECT_EQ(cout, std::floor(cout));
        EXPECT_GE(cout, 1.0);
        EXPECT_LE(cout, 255.0);
        EXPECT_NEAR(realized(mul, "M"), 256.0 / (3.0 * cout), 1e-5);
        EXPECT_NEAR(realized(mul, "M"), m, m * 0.5 / cout + 1e-9);
    }
    for (double d : {0.012, 0.1, 1.0, 2.98}) {
        vemo::ChangeCAM(div, {{"D", d}});
        const double cin = doubleOf(div, "Cin");
        EXPECT_EQ(cin, std::floor(cin));
        EXPECT_GE(cin, 1.0);
        EXPECT_LE(cin, 255.0);
        EXPECT_NEAR(realized(div, "D"), 3.0 * cin / 256.0, 1e-5);
        EXPECT_NEAR(realized(div, "D"), d, 3.0 / 512.0 + 1e-9);
    }
}

} // namespace
