// Parse+run of equation texts in the interpreter component, against the same computation in C++.
#include "equations/Interpret.h"
#include "equations/builtins/EqnBuiltins.h"

#include "BenchExit.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// One interpreted simulation step of a two-integrator switched-capacitor section: step values, the
// per-run prologue, then the CAM's script.
const char* const kStepValues = "//CAMg name =  Biquad1; \n"
                                "int simulationRunCount = 1; \n"
                                "int NumberOfParameters = 41; \n"
                                "int TZERO = 1;\n"
                                "double currentSimulationTime = 0.000012;\n"
                                "int CLOCKAPHASE1 = 1;\n"
                                "double In_CLOCKA_0 = 0.250000;\n"
                                "double In_CLOCKA_1 = 0.240000;\n"
                                "double In_CLOCKA_2 = 0.230000;\n"
                                "double Out_CLOCKA_1 = 0.100000;\n"
                                "double Out_CLOCKA_2 = 0.090000;\n"
                                "double A1out_CLOCKA_1 = 0.050000;\n"
                                "double A1out_CLOCKA_2 = 0.040000;\n";

// These values are repeated as literal arguments in the nativeBiquad calls. Changing one here
// without changing it there makes the answers differ, and BM_InterpretSimulationStep then stops
// with an error instead of timing.
const char* const kRunPrologue = "double C1 = 4.500000;\ndouble C2 = 3.250000;\ndouble CA1 = 12.000000;\n"
                                 "double CA2 = 8.000000;\ndouble C3 = 5.750000;\ndouble C4 = 2.000000;\n"
                                 "double CB1 = 11.000000;\ndouble CB2 = 9.000000;\ndouble Cpp = 1.250000;\n"
                                 "double Cp = 0.750000;\n"
                                 "int isp = 1;\nint filt = 2;\ndouble Q = 0.707000;\ndouble G = 1.000000;\n"
                                 "double Fo = 10.000000;\ndouble Ghigh = 2.000000;\ndouble Glow = 0.500000;\n"
                                 " string netlist = \"lq_bp\";\n"
                                 "double Out_CLOCKA_1_init = 0.000000;\n"
                                 " string who_I_am  = \"1001 2 Biquadratic Filter\";\n"
                                 "int loafvar0 = 100.00000000;\n ";

// Reads names such as filt, CA1 and In_CLOCKA_0 that it never declares, so it only works behind
// kStepValues and kRunPrologue. The string it returns at the end is what Execute hands back for
// comparison. nativeBiquad mirrors it statement by statement, so edit both together.
const char* const kBiquadScript = R"(
// Two-integrator biquad, one step per call.
double limit(double v, double L)
{
    if (v > L)
        return L;
    if (v < -L)
        return -L;
    return v;
}
double sC1 = 0.0;
double sC2 = 0.0;
double sC3 = 0.0;
double sC4 = 0.0;
double sCp = 0.0;
double sCpp = 0.0;
int sw = 0;
if (filt == 1 || netlist == "lq_bp") {
    if ((isp == 1 && CLOCKAPHASE1 == 1) || (isp == 2 && CLOCKAPHASE1 == 0))
        sw = 1;
} else {
    if (CLOCKAPHASE1 != 0)
        sw = 1;
}
double CA;
if (filt != 4)
    CA = CA2 + CA1;
else
    CA = CA1;
double CB = CB2 + CB1;
if (filt == 2 || filt == 4)
    sCpp = Cpp / CB;
if (sw == 0) {
    if (filt == 1 || filt == 4)
        sC1 = C1 / CA;
    sC2 = C2 / CA;
} else {
    sC3 = C3 / CB;
}
double A1out;
double Vout;
if (netlist == "hq_lp_p1" || netlist == "hq_lp_p2" || netlist == "hq_hp" || netlist == "hq_bp" ||
    netlist == "hq_bs") {
    double r = 1.0 / CA;
    sC4 = r * C4;
    if (filt == 3)
        sCp = r * Cp;
    A1out = (((A1out_CLOCKA_1 - (sC1 + sCp) * In_CLOCKA_1) + sCp * In_CLOCKA_2) - (sC4 + sC2) * Out_CLOCKA_1) +
            sC4 * Out_CLOCKA_2;
    A1out = limit(A1out, 4.0);
    Vout = (A1out * sC3 + Out_CLOCKA_1) - (In_CLOCKA_0 - In_CLOCKA_1) * sCpp;
} else {
    if (sw == 1) {
        double r = 1.0 / CB;
        sC4 = C4 * r;
        if (filt == 3)
            sCp = r * Cp;
    }
    A1out = (A1out_CLOCKA_1 - sC1 * In_CLOCKA_1) - sC2 * Out_CLOCKA_1;
    A1out = limit(A1out, 4.0);
    Vout = (((A1out * sC3 + Out_CLOCKA_1) - (sCpp + sCp) * In_CLOCKA_0) + sCpp * In_CLOCKA_1) / (sC4 + 1.0);
}
Vout = limit(Vout, 4.0);
string answer = "A1out " + StrMake(A1out, 10) + " Out " + StrMake(Vout, 10);
return answer;
)";

// Counterpart of the script's limit function: values beyond l in either direction become l or -l,
// and those within pass unchanged. Expects l not to be negative.
double limitTo(double v, double l)
{
    if (v > l)
        return l;
    if (v < -l)
        return -l;
    return v;
}

// The same step as the script, as the compiled library would run it.
std::string nativeBiquad(int CLOCKAPHASE1, int isp, int filt, const std::string& netlist, double In0,
                         double In1, double In2, double Out1, double Out2, double A1, double C1, double C2,
                         double CA1, double CA2, double C3, double C4, double CB1, double CB2, double Cpp,
                         double Cp)
{
    // Zero means a capacitor is not connected in this phase. The branches below fill in only the
    // ratios that apply, and the output formulas use all of them, so a missing initial value would
    // leave garbage in the result.
    double sC1 = 0, sC2 = 0, sC3 = 0, sC4 = 0, sCp = 0, sCpp = 0;
    int sw = 0;
    // For filt 1 or the lq_bp netlist, isp selects which clock phase sets sw: 1 takes phase 1, 2
    // takes phase 0. Other netlists ignore isp and set sw in any nonzero phase. The benchmark's
    // lq_bp, isp 1 and phase 1 give sw = 1.
    if (filt == 1 || netlist == "lq_bp") {
        if ((isp == 1 && CLOCKAPHASE1 == 1) || (isp == 2 && CLOCKAPHASE1 == 0))
            sw = 1;
    } else if (CLOCKAPHASE1 != 0) {
        sw = 1;
    }
    // Only filt 4 leaves CA2 out of the first integrator's total. With the benchmark values CA is
    // 8 + 12 = 20, and CB is 9 + 11 = 20.
    double CA = filt != 4 ? CA2 + CA1 : CA1;
    double CB = CB2 + CB1;
    if (filt == 2 || filt == 4)
        sCpp = Cpp / CB;
    // Each phase charges one integrator. With sw 0 the input and feedback ratios over CA are set
    // and sC3 stays 0; with sw 1 only sC3 is set, so in the lq netlists A1out keeps its previous
    // value, apart from the limit.
    if (sw == 0) {
        if (filt == 1 || filt == 4)
            sC1 = C1 / CA;
        sC2 = C2 / CA;
    } else {
        sC3 = C3 / CB;
    }
    double A1out, Vout;
    if (netlist == "hq_lp_p1" || netlist == "hq_lp_p2" || netlist == "hq_hp" || netlist == "hq_bp" ||
        netlist == "hq_bs") {
        // Multiplying by the reciprocal can differ in the last bit from dividing directly. The
        // script does it the same way, and the grouping of the sums below matches it too, so both
        // sides round alike.
        double r = 1.0 / CA;
        sC4 = r * C4;
        if (filt == 3)
            sCp = r * Cp;
        A1out = limitTo((((A1 - (sC1 + sCp) * In1) + sCp * In2) - (sC4 + sC2) * Out1) + sC4 * Out2, 4.0);
        Vout = (A1out * sC3 + Out1) - (In0 - In1) * sCpp;
    } else {
        // Here C4 is scaled by CB and only connected when sw is 1, whereas the hq netlists scale
        // it by CA in both phases.
        if (sw == 1) {
            double r = 1.0 / CB;
            sC4 = C4 * r;
            if (filt == 3)
                sCp = r * Cp;
        }
        A1out = limitTo((A1 - sC1 * In1) - sC2 * Out1, 4.0);
        // Dividing by sC4 + 1 solves for an output that feeds back into its own step. Benchmark
        // values: A1out = 0.05, sC3 = 0.2875, sCpp = 0.0625 and sC4 = 0.1, so Vout = (0.014375 +
        // 0.1 - 0.015625 + 0.015) / 1.1, about 0.10341.
        Vout = (((A1out * sC3 + Out1) - (sCpp + sCp) * In0) + sCpp * In1) / (sC4 + 1.0);
    }
    Vout = limitTo(Vout, 4.0);
    // Must match the script's answer character for character, labels and spaces included, because
    // the check compares whole strings.
    return "A1out " + StrMake(A1out, 10) + " Out " + StrMake(Vout, 10);
}

// Further per-run declarations of a CAM with more dialog items and capacitors, to the size of a real one.
std::string extraDeclarations(const char* stem, int count)
{
    std::string t;
    for (int i = 0; i < count; ++i) {
        char line[96];
        // For stem Caux and i = 4 this writes "double Caux4 = 4.500000;" and "int CauxSel4 = 2;".
        // The index keeps names distinct within one stem, so a text using the same stem twice
        // would declare them twice.
        std::snprintf(line, sizeof line, "double %s%d = %f;\nint %sSel%d = %d;\n", stem, i, 0.5 + i, stem, i,
                      i % 3 + 1);
        t += line;
    }
    return t;
}

// Declarations come first because the script uses them without declaring them. The Caux block adds
// 24 declarations that the script never reads; they add parsing work but leave the answer
// unchanged.
std::string simulationText()
{
    return std::string(kStepValues) + kRunPrologue + extraDeclarations("Caux", 12) + kBiquadScript;
}

// Dialog equations of an input/output cell with their prologue: gain and filter settings chosen from
// the dialog values, capacitors sized, a lookup table scanned and the netlist text built.
std::string ioCellText()
{
    // nativeIoCell holds the same settings as local constants; the two sets must agree or the
    // check before timing fails.
    std::string t =
        "int NumberOfParameters = 24; \n"
        "double GBW_MHz = 5.000000;\n"
        " string Orientation = \"LEFT\";\n"
        " int firstTime = 0;\n"
        "int InputMode = 2;\nint Filter = 1;\nint Chopper = 1;\nint Polarity = 1;\n"
        "double Gain = 2.500000;\ndouble CornerFreq = 200.000000;\ndouble ClockFreq = 4000.000000;\n"
        "double Offset = 0.0100000;\n";
    // The table is embedded as a quoted string, so its text is parsed again in every run.
    // BM_InterpretIoCellDialog builds the native side's table with the same three arguments.
    t += " string gaintable = \"" + FormatCountedValueString(128, 8, 11111) + "\";\n";
    t += extraDeclarations("Item", 25);
    t += " string gaintable_load = \"\";\nint Bypass_available = 1;\nint Amplifier_available = 1;\n";
    t += R"(
// Input/output cell dialog equations.
int clampInt(int v, int lo, int hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}
double roundCap(double c)
{
    int units = c * 4.0 + 0.5;
    units = clampInt(units, 1, 255);
    return units / 4.0;
}
void addLine(string &text, string key, string value)
{
    text = text + key + " " + value + "\n";
}
string capName(int k)
{
    return "C" + StrMake(k);
}
string result = "";
string netlistName = "Bypass";
if (InputMode == 2) {
    if (Filter == 1)
        netlistName = "Amplifier";
    else
        netlistName = "AmplifierNoFilter";
}
addLine(result, "NETLIST:", netlistName);
double g = Gain;
if (g < 0.1)
    g = 0.1;
if (g > 100.0)
    g = 100.0;
double cin = 8.0;
double cout = roundCap(cin / g);
double realized = cin / cout;
// corner frequency from the clock and the capacitor ratio
double ratio = CornerFreq / ClockFreq;
double cfb = roundCap(cout * ratio * 6.283185307);
double bestErr = 1.0e9;
int bestIndex = 0;
int n = getArraySize(gaintable);
for (int i = 0; i < n; i++) {
    double v = getArrayValue(i, gaintable);
    double err = Abs(v - realized);
    if (err < bestErr) {
        bestErr = err;
        bestIndex = i;
    }
}
string caps = "";
double values[8];
)";
    // no arrays in the language: unrolled capacitor lines instead
    t.resize(t.size() - std::string("double values[8];\n").size());
    // Starts at 1 because k is also a divisor in the generated line. For k = 2 it writes cap2 =
    // roundCap(cin * 2.0 / 8.0 + cfb / 2.0) and a line appending that value to caps under the name
    // from capName(2).
    for (int k = 1; k <= 8; ++k) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "double cap%d = roundCap(cin * %d.0 / 8.0 + cfb / %d.0);\n"
                      "caps = caps + capName(%d) + \" = \" + StrMake(cap%d, 2) + \"; \";\n",
                      k, k, k, k, k);
        t += line;
    }
    t += R"(
addLine(result, "CAPS:", caps);
string realizedText = StrMake(realized, 4);
if (Polarity == 2)
    realizedText = "-" + realizedText;
addLine(result, "REALIZED: Gain", realizedText);
addLine(result, "INDEX:", StrMake(bestIndex));
int dot = StrFind(realizedText, ".", 0);
string whole = StrMid(realizedText, 0, dot);
addLine(result, "WHOLE:", whole);
int chopBits = 0;
if (Chopper == 1)
    chopBits = 3;
int k = 0;
while (k < 16) {
    chopBits = (chopBits * 3 + k) % 251;
    k++;
}
addLine(result, "BITS:", StrMake(chopBits));
if (Orientation == "LEFT")
    addLine(result, "SYMBOL:", "iocell_left");
else
    addLine(result, "SYMBOL:", "iocell_right");
double offsetMv = Offset * 1000.0;
addLine(result, "NOTES:", "Offset " + StrMake(offsetMv, 1) + " mV, GBW " + StrMake(GBW_MHz, 1) + " MHz");
return result;
)";
    return t;
}

// Rounds to quarter units and keeps 1 to 255 of them, so results run from 0.25 to 63.75 and are
// never zero, which makes cin / cout below a valid division. For 3.2, 13.3 becomes 13 units, or
// 3.25.
double roundCapN(double c)
{
    int units = eqnDoubleToInt(c * 4.0 + 0.5);
    units = units < 1 ? 1 : (units > 255 ? 255 : units);
    return units / 4.0;
}

std::string nativeIoCell(const std::string& gaintable)
{
    int InputMode = 2, Filter = 1, Chopper = 1, Polarity = 1;
    double Gain = 2.5, CornerFreq = 200.0, ClockFreq = 4000.0, Offset = 0.01, GBW_MHz = 5.0;
    std::string Orientation = "LEFT";
    std::string result;
    auto addLine = [&](const std::string& key, const std::string& value) {
        result += key + " " + value + "\n";
    };
    std::string netlistName = "Bypass";
    if (InputMode == 2)
        netlistName = Filter == 1 ? "Amplifier" : "AmplifierNoFilter";
    addLine("NETLIST:", netlistName);
    // The lower bound also keeps a zero gain from reaching the division by g.
    double g = Gain < 0.1 ? 0.1 : (Gain > 100.0 ? 100.0 : Gain);
    double cin = 8.0;
    double cout = roundCapN(cin / g);
    // The gain after rounding, not the one asked for: 2.5 asks for 8 / 2.5 = 3.2, which rounds to
    // 3.25 and gives about 2.4615. The table search below looks for this value.
    double realized = cin / cout;
    double cfb = roundCapN(cout * (CornerFreq / ClockFreq) * 6.283185307);
    double bestErr = 1.0e9;
    int bestIndex = 0;
    int n = getArraySize(gaintable);
    for (int i = 0; i < n; i++) {
        double err = Abs(getArrayValue(i, gaintable) - realized);
        // The strict comparison keeps the first of several equally close entries. With an empty
        // table, or none closer than 1e9, the index stays 0.
        if (err < bestErr) {
            bestErr = err;
            bestIndex = i;
        }
    }
    std::string caps;
    // cin and cfb are doubles, so k / 8.0 and cfb / k lose no fraction; the order of operations
    // follows the lines ioCellText generates.
    for (int k = 1; k <= 8; ++k)
        caps += "C" + StrMake(k) + " = " + StrMake(roundCapN(cin * k / 8.0 + cfb / k), 2) + "; ";
    addLine("CAPS:", caps);
    std::string realizedText = StrMake(realized, 4);
    if (Polarity == 2)
        realizedText = "-" + realizedText;
    addLine("REALIZED: Gain", realizedText);
    addLine("INDEX:", StrMake(bestIndex));
    // Cuts the text before the decimal point rather than converting the number, so nothing is
    // rounded and a minus sign put in front for Polarity 2 would be kept.
    addLine("WHOLE:", StrMid(realizedText, 0, StrFind(realizedText, ".", 0)));
    int chopBits = Chopper == 1 ? 3 : 0;
    // The remainder keeps the value within 0 to 250, so the product can't overflow. Starting from
    // 3 it goes 9, 28, 86, then 261 % 251 = 10.
    for (int k = 0; k < 16; ++k)
        chopBits = (chopBits * 3 + k) % 251;
    addLine("BITS:", StrMake(chopBits));
    addLine("SYMBOL:", Orientation == "LEFT" ? "iocell_left" : "iocell_right");
    addLine("NOTES:", "Offset " + StrMake(Offset * 1000.0, 1) + " mV, GBW " + StrMake(GBW_MHz, 1) + " MHz");
    return result;
}

void BM_InterpretSimulationStep(benchmark::State& state)
{
    Interpret ip(VEMO_BIN_DIR);
    const std::string text = simulationText();
    // Arguments go by position: phase, isp, filt and netlist, then the input and output history,
    // A1 and the capacitors, with CA1 and CA2 before C3. Many are plain doubles, so the compiler
    // won't notice a swap.
    std::string expected = nativeBiquad(1, 1, 2, "lq_bp", 0.25, 0.24, 0.23, 0.1, 0.09, 0.05, 4.5, 3.25, 12, 8,
                                        5.75, 2, 11, 9, 1.25, 0.75);
    // Runs once before timing, so a script that fails or computes something else is reported as an
    // error rather than as a speed.
    if (ip.Execute(text) != expected) {
        state.SkipWithError(
            ("interpreted answer differs: " + ip.Execute(text) + " / " + ip.GetErrorMessage()).c_str());
        return;
    }
    // One Interpret object serves all iterations, so its construction isn't timed, but each pass
    // takes the complete text again.
    for (auto _ : state)
        benchmark::DoNotOptimize(ip.Execute(text));
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.SetItemsProcessed(state.iterations());
}

void BM_NativeSimulationStep(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(nativeBiquad(1, 1, 2, "lq_bp", 0.25, 0.24, 0.23, 0.1, 0.09, 0.05, 4.5, 3.25,
                                              12, 8, 5.75, 2, 11, 9, 1.25, 0.75));
    state.SetItemsProcessed(state.iterations());
}

void BM_InterpretIoCellDialog(benchmark::State& state)
{
    Interpret ip(VEMO_BIN_DIR);
    const std::string text = ioCellText();
    std::string expected = nativeIoCell(FormatCountedValueString(128, 8, 11111));
    if (ip.Execute(text) != expected) {
        state.SkipWithError(
            ("interpreted answer differs: " + ip.Execute(text) + " / " + ip.GetErrorMessage()).c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ip.Execute(text));
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.SetItemsProcessed(state.iterations());
}

void BM_NativeIoCellDialog(benchmark::State& state)
{
    // Built outside the loop, so the native time covers scanning the table but not generating it.
    const std::string table = FormatCountedValueString(128, 8, 11111);
    for (auto _ : state)
        benchmark::DoNotOptimize(nativeIoCell(table));
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_InterpretSimulationStep);
BENCHMARK(BM_NativeSimulationStep);
BENCHMARK(BM_InterpretIoCellDialog);
BENCHMARK(BM_NativeIoCellDialog);
VEMO_BENCHMARK_MAIN()
