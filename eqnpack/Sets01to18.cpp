// Compiled sets 1 to 18: the converter, the biquad, the gain stages, sample and hold, the integrator,
// the oscillators, the summer, the source and the selector. Sets 13 to 18 repeat 3, 6, 7, 8, 9, 11.
#include "eqnpack/CompiledSet.h"
#include "equations/builtins/EqnBuiltins.h"

#include <cstdint>

namespace eqnpack {
namespace {

// Computes one step of each circuit script in this group and registers the steps with their script
// texts and variable lists. AddSets1To18 fills the slots that chooseEquations searches by text and
// variables; the Execute functions then call the chosen step with the caller's collection and an
// Answer. A step keeps nothing between calls: it reads past inputs and outputs from the
// collection, under names ending in _1 or _2, and appends its new outputs. To hold a value, a step
// therefore has to write the earlier output out again.
constexpr int kFirstPlace01to18 = __COUNTER__ + 1;
// __COUNTER__ grows by one at each expansion, so the constant above equals the number that the
// next expansion after it will give. It has to stay ahead of the reads below. The macro is
// undefined again at the end.
#define EQN_FIRST_PLACE kFirstPlace01to18

const char kSarAdc[] =
#include "eqnpack/texts/SarAdc.inc"
    ;
const char kFilterBiquad[] =
#include "eqnpack/texts/FILTERBIQUAD.inc"
    ;
const char kFilterBiquad110[] =
#include "eqnpack/texts/earlier/FILTERBIQUAD-1.1.0.inc"
    ;
const char kFilterBiquad120[] =
#include "eqnpack/texts/earlier/FILTERBIQUAD-1.2.0.inc"
    ;
const char kGainHalfCycle[] =
#include "eqnpack/texts/GainHalfCycle.inc"
    ;
const char kGainInv[] =
#include "eqnpack/texts/GainInv.inc"
    ;
const char kGainSignCtrl[] =
#include "eqnpack/texts/GainSignCtrl.inc"
    ;
const char kSampleHold[] =
#include "eqnpack/texts/SampleHold.inc"
    ;
const char kIntegratorReset[] =
#include "eqnpack/texts/IntegratorReset.inc"
    ;
const char kSineOsc[] =
#include "eqnpack/texts/SineOsc.inc"
    ;
const char kLutOsc[] =
#include "eqnpack/texts/LutOsc.inc"
    ;
const char kSumHalfCycle4[] =
#include "eqnpack/texts/SumHalfCycle4.inc"
    ;
const char kVoltageSource[] =
#include "eqnpack/texts/VoltageSource.inc"
    ;
const char kSelector2[] =
#include "eqnpack/texts/Selector2.inc"
    ;

// 32-bit integer arithmetic that wraps as the script's does.
int wrapAdd(int a, int b)
{
    // Signed overflow is undefined in C++, while unsigned sums are taken modulo 2^32. Going
    // through uint32_t makes wrapAdd(2147483647, 1) give -2147483648.
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int wrapSub(int a, int b)
{
    return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// ---- set 1: successive-approximation conversion on clock B ----

void step1(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(CLOCKBPHASE1);
    READ_INT(count_CLOCKB_1);
    READ_INT(count_CLOCKB_2);
    READ_INT(nextcode_CLOCKB_1);
    READ_INT(nextcode_CLOCKB_2);
    READ_INT(thisbit_CLOCKB_2);
    READ_DOUBLE(In_CLOCKB_2);
    READ_DOUBLE(Out_CLOCKB_1);
    int count = 0, code = 0, bit = 0, synch = 0;
    // Out carries two flags in one level, and this recovers data from the last one: 5.0 and 100.0
    // lie inside the range and mean 0, 105.0 and -5.0 lie outside and mean 1. The bounds must keep
    // separating the four levels chosen at the end of the step.
    int data = (Out_CLOCKB_1 > 4.0 && Out_CLOCKB_1 < 100.5) ? 0 : 1;
    // Clock A at 0 restarts the conversion with count 9 and with code and bit at 0, unless the
    // count two events back was 1. In that case the clock B tests below decide.
    if (CLOCKAPHASE1 == 0 && count_CLOCKB_2 != 1) {
        count = 9;
        synch = 0;
    } else if (CLOCKBPHASE1 != 0) {
        // The count goes down by one per converting step. From 9 it reaches 8, which leaves code
        // and bit at 0; 7 decides the sign with weight 64; 6 to 1 use the weights 32, 16, 8, 4, 2
        // and 1.
        count = wrapSub(count_CLOCKB_2, 1);
        synch = 1;
        if (count == 8) {
            synch = 0;
        } else if (count == 7) {
            bit = 64;
            if (In_CLOCKB_2 > 0.0) {
                data = 1;
                code = 64;
            } else {
                data = 0;
                code = -64;
            }
        } else {
            // The input is compared with the code so far, scaled by 0.0234375, and the halved
            // weight is added or taken away. With In at 1.0 the code starts at 64; its level 1.5
            // is too high, so it drops by 32 to 32; that level is 0.75, so it rises by 16 to 48;
            // that level is 1.125, so it drops by 8 to 40.
            bit = thisbit_CLOCKB_2 / 2;
            const double level = nextcode_CLOCKB_2;
            if (In_CLOCKB_2 > level * 0.0234375) {
                data = 1;
                code = wrapAdd(nextcode_CLOCKB_2, bit);
            } else {
                data = 0;
                code = wrapSub(nextcode_CLOCKB_2, bit);
            }
        }
    } else {
        // With clock B at 0, count and code are carried over from one event back, but bit stays 0.
        // The converting branch therefore has to take thisbit from two events back; the latest one
        // would halve 0.
        count = count_CLOCKB_1;
        code = nextcode_CLOCKB_1;
        synch = count == 8 ? 0 : 1;
    }
    // 100.0 stands for synch 0 with data 0. The other three pairs replace it, and the next step
    // reads data back out of the level.
    double v = 100.0;
    if (synch == 1 && data == 1)
        v = 105.0;
    else if (synch == 1)
        v = 5.0;
    else if (data == 1)
        v = -5.0;
    appendDouble(answer, "Out ", v);
    appendInt(answer, " count ", count);
    appendInt(answer, " nextcode ", code);
    appendInt(answer, " thisbit ", bit);
}

// ---- set 2: two-integrator section, low-Q and high-Q forms; sets 54 and 55: its earlier scripts ----

// The forms of the section's script: the library's, where the low-pass alone follows the input sampling
// phase; that of FILTERBIQUAD 1.2.0, where the low-Q band-pass follows it too; and that of 1.1.0, where
// every high-Q form takes In and Out into A on one phase and A1 into B on the other.
enum class BiquadScript
{
    Library,
    V120,
    V110
};

// One body serves three scripts. The form is a template argument, so its choices are settled at
// compile time, and the read of In_CLOCKA_2 is instantiated for V110 alone. The step first picks
// the phase, then scales the capacitors active in it, and last updates A1 and the output in the
// order that the form needs.
template <BiquadScript script>
void biquadStep(const GenericVariableCollection& myVar, Answer& answer)
{
    constexpr bool v110 = script == BiquadScript::V110;
    READ_INT(CLOCKAPHASE1);
    READ_INT(isp);
    READ_INT(filt);
    READ_TEXT(netlist);
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(In_CLOCKA_1);
    // Only the 1.1.0 script names the input two events back.
    const double In2 = [&] {
        if constexpr (v110) {
            READ_DOUBLE(In_CLOCKA_2);
            return In_CLOCKA_2;
        } else {
            return 0.0;
        }
    }();
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(Out_CLOCKA_2);
    READ_DOUBLE(A1out_CLOCKA_1);
    READ_DOUBLE(C1);
    READ_DOUBLE(C2);
    READ_DOUBLE(CA1);
    READ_DOUBLE(CA2);
    READ_DOUBLE(C3);
    READ_DOUBLE(C4);
    READ_DOUBLE(CB1);
    READ_DOUBLE(CB2);
    READ_DOUBLE(Cpp);
    READ_DOUBLE(Cp);
    // From 1.2.0 the high-Q high-pass, band-pass and band-stop take In and Out into A on phase 1, A1 into
    // B on phase 2.
    const bool hq = !v110 && (netlist == "hq_hp" || netlist == "hq_bp" || netlist == "hq_bs");
    // When this holds, isp sets the phase and hq has no say in sw. An isp other than 1 or 2 then
    // leaves sw at 0 on both clock phases.
    const bool followsIsp = filt == 1 || (script != BiquadScript::Library && netlist == "lq_bp");
    int sw = 0;
    if (followsIsp) {
        if ((isp == 1 && CLOCKAPHASE1 == 1) || (isp == 2 && CLOCKAPHASE1 == 0))
            sw = 1;
    } else if ((CLOCKAPHASE1 != 0) != hq) {
        sw = 1;
    }
    // Each ratio starts at 0.0 and is set only for the phase and filt that use it. The update
    // formulas below can then be written once: a term whose ratio stayed 0 drops out and leaves
    // the held value.
    double sC1 = 0.0, sC2 = 0.0, sC3 = 0.0, sC4 = 0.0, sCp = 0.0, sCpp = 0.0;
    const double CA = filt != 4 ? CA2 + CA1 : CA1;
    const double CB = CB2 + CB1;
    if (filt == 2 || filt == 4)
        sCpp = Cpp / CB;
    // With sw 0 the ratios feeding A1 are active and sC3 is 0, so A1 adds nothing to the output.
    // With sw 1 it is the other way round: sC3 passes A1 on while sC1 and sC2 are 0.
    if (sw == 0) {
        if (filt == 1 || filt == 4)
            sC1 = C1 / CA;
        sC2 = C2 / CA;
    } else {
        sC3 = C3 / CB;
    }
    double A1 = 0.0, v = 0.0;
    const bool hqLowPass = netlist == "hq_lp_p1" || netlist == "hq_lp_p2";
    if (v110 && (hqLowPass || netlist == "hq_hp" || netlist == "hq_bp" || netlist == "hq_bs")) {
        const double r = 1.0 / CA;
        sC4 = r * C4;
        if (filt == 3)
            sCp = r * Cp;
        // sC4 and sCp appear with opposite signs on neighbouring samples, so they act on the
        // change: an output that went from 1.0 to 1.5 with sC4 at 0.2 takes 0.1 from A1. The
        // grouping fixes the rounding order, and regrouping could alter late digits of the answer.
        A1 = (((A1out_CLOCKA_1 - (sC1 + sCp) * In_CLOCKA_1) + sCp * In2) - (sC4 + sC2) * Out_CLOCKA_1) +
             sC4 * Out_CLOCKA_2;
        A1 = limitTo(A1, 4.0);
        v = (A1 * sC3 + Out_CLOCKA_1) - (In_CLOCKA_0 - In_CLOCKA_1) * sCpp;
    } else if (!v110 && hqLowPass) {
        sC4 = 1.0 / CA * C4;
        A1 = ((A1out_CLOCKA_1 - sC1 * In_CLOCKA_1) - (sC4 + sC2) * Out_CLOCKA_1) + sC4 * Out_CLOCKA_2;
        A1 = limitTo(A1, 4.0);
        // A1 has to be computed and limited first, because the output takes the new A1 here and
        // not the stored one.
        v = A1 * sC3 + Out_CLOCKA_1;
    } else if (hq) {
        const double r = 1.0 / CA;
        sC4 = r * C4;
        if (filt == 3)
            sCp = r * Cp;
        // The order is reversed in this form: the output comes from the stored A1 and is limited,
        // and A1 is then computed from that new output. Swapping the two statements would feed A1
        // with the old value.
        v = (Out_CLOCKA_1 + sC3 * A1out_CLOCKA_1) - (In_CLOCKA_0 - In_CLOCKA_1) * sCpp;
        v = limitTo(v, 4.0);
        A1 = (((A1out_CLOCKA_1 - sC4 * (v - Out_CLOCKA_1)) - sCp * (In_CLOCKA_0 - In_CLOCKA_1)) - sC2 * v) -
             sC1 * In_CLOCKA_0;
        A1 = limitTo(A1, 4.0);
    } else {
        // In this form C4 is scaled by CB and only with sw 1. With sw 0 the divisor below is then
        // exactly 1.0.
        if (sw == 1) {
            const double r = 1.0 / CB;
            sC4 = C4 * r;
            if (filt == 3)
                sCp = r * Cp;
        }
        A1 = (A1out_CLOCKA_1 - sC1 * In_CLOCKA_1) - sC2 * Out_CLOCKA_1;
        A1 = limitTo(A1, 4.0);
        // The new output also appears in its own C4 term, and dividing by sC4 + 1.0 solves for it.
        // With A1 at 1.0, sC3 and sC4 at 0.5, the last output at 1.0 and no input terms, this
        // gives 1.5 / 1.5 = 1.0.
        v = (((A1 * sC3 + Out_CLOCKA_1) - (sCpp + sCp) * In_CLOCKA_0) + sCpp * In_CLOCKA_1) / (sC4 + 1.0);
    }
    v = limitTo(v, 4.0);
    appendDouble(answer, "A1out ", A1);
    appendDouble(answer, " Out ", v);
}

// ---- sets 3 and 13: gain stage with a zero phase ----

void step3(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(pol);
    READ_INT(isp);
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(In_CLOCKA_1);
    READ_DOUBLE(Cin);
    READ_DOUBLE(Cout);
    // Any other polarity leaves the input at 0.0 and the zero phase at 0, as the script does.
    double vin = 0.0;
    // The clock phase on which the output is 0.0. With pol 2 and isp 2 it is phase 1; on phase 0
    // an input of 0.5 with Cin 2 and Cout 1 gives -1.0.
    int zero = 0;
    if (pol == 1) {
        vin = In_CLOCKA_1;
        zero = isp == 1 ? 1 : 0;
    } else if (pol == 2) {
        vin = -In_CLOCKA_0;
        zero = isp == 2 ? 1 : 0;
    }
    double v = 0.0;
    if (CLOCKAPHASE1 != zero)
        v = limitTo((vin / Cout) * Cin, 4.0);
    appendDouble(answer, "Out ", v);
}

// ---- set 4: inverting gain without clocking ----

void step4(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(Cin);
    READ_DOUBLE(Cout);
    // The ratio is formed before it meets the input, while step3 divides the input first. The two
    // orders can round differently, so they are not interchangeable.
    appendDouble(answer, "Out ", limitTo(-((Cin / Cout) * In_CLOCKA_0), 4.0));
}

// The comparator of sets 5 and 12 on their comparison phase: 5.0 or -5.0.
double comparatorDecision(int ctrl, int inv, double vref, double C1, double C2, double control,
                          double reference)
{
    // With ctrl 1 the threshold stays 0.0 and with ctrl 2 it is the reference input. Otherwise it
    // is 3.0 times C2 / C1, and vref gives only its sign: C1 2, C2 1 and a negative vref make
    // -1.5.
    double ref = 0.0;
    if (ctrl == 2)
        ref = reference;
    else if (ctrl != 1)
        ref = vref < 0.0 ? (C2 / C1) * -3.0 : (C2 / C1) * 3.0;
    // The comparison is strict, so a control equal to the threshold counts as not above it and
    // gives -5.0 when inv is 1. Callers use the sign of the result as their switch.
    if (control > ref)
        return inv == 1 ? 5.0 : -5.0;
    return inv == 1 ? -5.0 : 5.0;
}

// ---- set 5: gain stage whose sign a comparator chooses ----

void step5(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(type);
    READ_INT(outp);
    READ_INT(inv);
    READ_INT(ctrl);
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(In_CLOCKA_1);
    READ_DOUBLE(Control_CLOCKA_1);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(Invert_CLOCKA_1);
    READ_DOUBLE(Cin);
    READ_DOUBLE(Cout);
    READ_DOUBLE(C1);
    READ_DOUBLE(C2);
    READ_DOUBLE(Cint);
    READ_DOUBLE(vref);
    READ_DOUBLE(Reference_CLOCKA_1);
    const int cp = outp == 2 ? 1 : 0;
    double v = 0.0;
    // Starts from the stored decision, so on the output phase it is both used and written out
    // again. A new decision made on the comparison phase takes effect on a later step.
    double invert = Invert_CLOCKA_1;
    if (CLOCKAPHASE1 == cp) {
        if (type != 1)
            v = Out_CLOCKA_1;
        invert = comparatorDecision(ctrl, inv, vref, C1, C2, Control_CLOCKA_1, Reference_CLOCKA_1);
    } else {
        // A positive decision takes the present input negated, otherwise the input one event back
        // is taken as it is.
        const double vin = invert > 0.0 ? -In_CLOCKA_0 : In_CLOCKA_1;
        if (type == 1)
            v = (vin / Cout) * Cin;
        else
            v = (vin * Cin + Cint * Out_CLOCKA_1) / (Cint + Cout);
        v = limitTo(v, 4.0);
    }
    appendDouble(answer, "Out ", v);
    appendDouble(answer, " Invert ", invert);
}

// ---- sets 6 and 14: sample and hold ----

void step6(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(isp);
    READ_DOUBLE(In_CLOCKA_1);
    READ_DOUBLE(Out_CLOCKA_1);
    double v = Out_CLOCKA_1;
    // isp 1 takes the input whenever the phase is not 1, isp 2 whenever it is not 0. With another
    // isp the last output is held on both phases.
    if ((isp == 1 && CLOCKAPHASE1 != 1) || (isp == 2 && CLOCKAPHASE1 != 0))
        v = In_CLOCKA_1;
    appendDouble(answer, "Out ", limitTo(v, 4.0));
}

// ---- sets 7 and 15: integrator with an optional reset ----

void step7(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(CLOCKBPHASE1);
    READ_INT(pol);
    READ_INT(isp);
    READ_INT(reset);
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(In_CLOCKA_1);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(Out_CLOCKB_1);
    READ_DOUBLE(Rin_CLOCKB_2);
    READ_DOUBLE(Cin);
    READ_DOUBLE(Cint);
    // Any polarity but 1 is taken as 2, as the script does.
    double vin = 0.0;
    int hold = 0;
    if (pol == 1) {
        vin = In_CLOCKA_1;
        hold = isp == 1 ? 1 : 0;
    } else {
        vin = -In_CLOCKA_0;
        hold = isp == 2 ? 1 : 0;
    }
    double v = 0.0;
    bool limit = true;
    // The order of these tests sets the priority. Unless reset is 1, clock B at 0 holds the last
    // clock B output whatever clock A does; next comes the hold phase of clock A; a reset is
    // looked at only when the step would otherwise integrate. Reset 2 acts on a positive Rin,
    // reset 3 on a negative one, and a Rin of 0.0 triggers neither.
    if (reset != 1 && CLOCKBPHASE1 == 0) {
        v = Out_CLOCKB_1;
    } else if (CLOCKAPHASE1 == hold) {
        v = Out_CLOCKA_1;
    } else if ((reset == 2 && Rin_CLOCKB_2 > 0.0) || (reset == 3 && Rin_CLOCKB_2 < 0.0)) {
        v = 0.0;
        limit = false;
    } else {
        // The scaled input is added to the last output: an input of 0.5 with Cin 1 and Cint 2
        // takes 1.0 to 1.25.
        v = (vin / Cint) * Cin + Out_CLOCKA_1;
    }
    if (limit)
        v = limitTo(v, 4.0);
    appendDouble(answer, "Out ", v);
}

// ---- sets 8 and 16: two-integrator loop driven by a reference of +-3.0 ----

void step8(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(TZERO);
    READ_INT(CLOCKAPHASE1);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(A1out_CLOCKA_1);
    READ_DOUBLE(A1out_CLOCKA_2);
    READ_DOUBLE(C1);
    READ_DOUBLE(C2);
    READ_DOUBLE(CA1);
    READ_DOUBLE(CA2);
    READ_DOUBLE(C3);
    READ_DOUBLE(C4);
    READ_DOUBLE(CB1);
    READ_DOUBLE(CB2);
    READ_DOUBLE(A);
    // With clock phase 0 both values are written out again unchanged.
    double v = Out_CLOCKA_1;
    double A1 = A1out_CLOCKA_1;
    if (CLOCKAPHASE1 != 0) {
        const double CA = CA2 + CA1;
        const double CB = CB2 + CB1;
        const double rA = 1.0 / CA;
        const double sC1 = C1 * rA;
        const double sC2 = rA * C2;
        const double rB = 1.0 / CB;
        const double sC3 = C3 * rB;
        const double sC4 = rB * C4;
        // The sign comes from A1 two events back, and 0.0 counts as not negative. With a positive
        // sC1, the term subtracted below pushes A1 further in the direction of that sign, and
        // upwards from 0.0.
        const double vdps = A1out_CLOCKA_2 < 0.0 ? 3.0 : -3.0;
        // A nonzero TZERO replaces the stored A1 by the parameter A, which gives the loop its
        // starting value.
        const double before = TZERO != 0 ? A : A1out_CLOCKA_1;
        // The output is solved first, with its own sC4 term moved into the divisor. A1 then uses
        // this new, limited output, so the two lines cannot change places.
        v = limitTo((sC3 * before + Out_CLOCKA_1) / (sC4 + 1.0), 4.0);
        A1 = limitTo((before - vdps * sC1) - sC2 * v, 4.0);
    }
    appendDouble(answer, "A1out ", A1);
    appendDouble(answer, " Out ", v);
}

// ---- sets 9 and 17: waveform read from a lookup table by a counter ----

} // namespace

// The script's own table reader.
double tableValue(int index, const std::string& s)
{
    const int c1 = StrFind(s, ";", 0);
    MakeStrInt(StrMid(s, c1 + 1, 3)); // the size, read and not used
    // The entry width w stands in two characters after the third semicolon, and the entries are
    // counted from the first comma. Entry number index starts at c + w * index + 2: with c 20 and
    // w 8, entry 0 starts at 22 and entry 3 at 46. The unsigned product and wrapAdd keep a large
    // index from overflowing a signed int.
    const int c3 = StrFind(s, ";", StrFind(s, ";", c1 + 1) + 1);
    const int w = MakeStrInt(StrMid(s, c3 + 1, 2));
    const int c = StrFind(s, ",", 0);
    return MakeStrDbl(
        StrMid(s, wrapAdd(wrapAdd(c, static_cast<int>(static_cast<uint32_t>(w) * index)), 2), w));
}

namespace {

// Advances the counter on one clock phase and turns the table entry it points to into the output.
// On the other phase the counter is held, and the output is 0.0 when hold is 1 or else the last
// output.
void step9(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(outp);
    READ_INT(hold);
    READ_INT(cnt1);
    READ_INT(count_CLOCKA_1);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(Cbias);
    READ_DOUBLE(Cout);
    READ_TEXT(vtable_load);
    const int zero = outp == 2 ? 1 : 0;
    double v = 0.0, count = 0.0;
    if (CLOCKAPHASE1 == zero) {
        v = hold == 1 ? 0.0 : Out_CLOCKA_1;
        count = count_CLOCKA_1;
    } else {
        // The counter returns to 0 after it equals cnt1, so cnt1 of 3 runs 0, 1, 2, 3, 0 and uses
        // four table entries. It is kept as a double because the answer gives it with decimals,
        // and it is turned back into an int for the lookup.
        count = count_CLOCKA_1 == cnt1 ? 0.0 : static_cast<double>(wrapAdd(count_CLOCKA_1, 1));
        const double t = tableValue(eqnDoubleToInt(count), vtable_load);
        v = limitTo((t * 3.0 - Cbias * 3.0) / Cout, 4.0);
    }
    appendDouble(answer, "Out ", v);
    appendDouble(answer, " count ", count);
}

// ---- set 10: four-input summing stage with a zero phase ----

void step10(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(outp);
    READ_INT(in1);
    READ_INT(in2);
    READ_INT(in3);
    READ_INT(in4);
    READ_DOUBLE(Input1_CLOCKA_0);
    READ_DOUBLE(Input1_CLOCKA_1);
    READ_DOUBLE(Input2_CLOCKA_0);
    READ_DOUBLE(Input2_CLOCKA_1);
    READ_DOUBLE(Input3_CLOCKA_0);
    READ_DOUBLE(Input3_CLOCKA_1);
    READ_DOUBLE(Input4_CLOCKA_0);
    READ_DOUBLE(Input4_CLOCKA_1);
    READ_DOUBLE(CinA);
    READ_DOUBLE(CinB);
    READ_DOUBLE(CinC);
    READ_DOUBLE(CinD);
    READ_DOUBLE(Cout);
    const int zero = outp == 2 ? 1 : 0;
    double v = 0.0;
    if (CLOCKAPHASE1 != zero) {
        // The codes differ between the inputs. For in1 and in2, 1 adds the input one event back
        // and anything else subtracts the present one. For in3 and in4, 2 adds, 3 subtracts and
        // other values leave the input out. With CinA, CinB and Cout at 1, in1 at 1 with 0.5, in2
        // at 2 with 0.25 and the others out, the result is 0.25.
        double s = in1 == 1 ? CinA * Input1_CLOCKA_1 : -(CinA * Input1_CLOCKA_0);
        if (in2 == 1)
            s = s + CinB * Input2_CLOCKA_1;
        else
            s = s - CinB * Input2_CLOCKA_0;
        if (in3 == 2)
            s = s + Input3_CLOCKA_1 * CinC;
        else if (in3 == 3)
            s = s - Input3_CLOCKA_0 * CinC;
        if (in4 == 2)
            s = s + Input4_CLOCKA_1 * CinD;
        else if (in4 == 3)
            s = s - Input4_CLOCKA_0 * CinD;
        v = limitTo(s / Cout, 4.0);
    }
    appendDouble(answer, "Out ", v);
}

// ---- sets 11 and 18: constant source ----

void step11(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(pol);
    appendDouble(answer, "Out ", pol == 1 ? 3.0 : -3.0);
}

// ---- set 12: two-input selector controlled by a comparator ----

void step12(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(type);
    READ_INT(outp);
    READ_INT(inv);
    READ_INT(ctrl);
    READ_DOUBLE(Input1_CLOCKA_0);
    READ_DOUBLE(Input1_CLOCKA_1);
    READ_DOUBLE(Input2_CLOCKA_0);
    READ_DOUBLE(Input2_CLOCKA_1);
    READ_DOUBLE(Control_CLOCKA_1);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(Select_CLOCKA_1);
    READ_DOUBLE(Cin1);
    READ_DOUBLE(Cin2);
    READ_DOUBLE(Cout);
    READ_DOUBLE(C1);
    READ_DOUBLE(C2);
    READ_DOUBLE(Cint);
    READ_DOUBLE(G1);
    READ_DOUBLE(G2);
    READ_DOUBLE(vref);
    READ_DOUBLE(Reference_CLOCKA_1);
    const int cp = outp == 2 ? 1 : 0;
    double v = 0.0;
    double select = Select_CLOCKA_1;
    if (CLOCKAPHASE1 == cp) {
        if (type != 1)
            v = Out_CLOCKA_1;
        select = comparatorDecision(ctrl, inv, vref, C1, C2, Control_CLOCKA_1, Reference_CLOCKA_1);
    } else {
        // Only the selected input gets a value, and the other stays 0.0, so the sum below needs no
        // case of its own. G1 and G2 matter by sign alone: above 0 takes the input one event back,
        // 0 or below the present one negated.
        double v1 = 0.0, v2 = 0.0;
        if (select > 0.0)
            v1 = G1 > 0.0 ? Input1_CLOCKA_1 : -Input1_CLOCKA_0;
        else
            v2 = G2 > 0.0 ? Input2_CLOCKA_1 : -Input2_CLOCKA_0;
        const double s = v2 * Cin2 + v1 * Cin1;
        if (type == 1)
            v = s / Cout;
        else
            v = (s + Cint * Out_CLOCKA_1) / (Cint + Cout);
        v = limitTo(v, 4.0);
    }
    appendDouble(answer, "Out ", v);
    appendDouble(answer, " Select ", select);
}

// ---- declarations, after the five of every set ----

const char kDecl1[] =
    "int CLOCKAPHASE1 CLOCKBPHASE1 count_CLOCKA_1 count_CLOCKA_2 count_CLOCKB_1 count_CLOCKB_2 "
    "nextcode_CLOCKA_1 nextcode_CLOCKA_2 nextcode_CLOCKB_1 nextcode_CLOCKB_2 thisbit_CLOCKA_1 "
    "thisbit_CLOCKA_2 thisbit_CLOCKB_1 thisbit_CLOCKB_2; double In_CLOCKA_0 In_CLOCKA_1 "
    "In_CLOCKA_2 In_CLOCKB_0 In_CLOCKB_1 In_CLOCKB_2 Out_CLOCKA_1 Out_CLOCKA_2 Out_CLOCKB_1 "
    "Out_CLOCKB_2";
// Sets 2, 54 and 55 share this list. The names that a step does not read have to stay as well,
// because MatchesNormalised builds a collection from the whole list and compares it with the
// caller's.
const char kDecl2[] =
    "int CLOCKAPHASE1 isp filt; double In_CLOCKA_0 In_CLOCKA_1 In_CLOCKA_2 Out_CLOCKA_1 "
    "Out_CLOCKA_2 A1out_CLOCKA_1 A1out_CLOCKA_2 C1 C2 CA1 CA2 C3 C4 CB1 CB2 Cpp Cp Q G Fo Ghigh "
    "Glow";
// The pieces are joined without a separator, so each one that ends in a name needs its trailing
// space. Without it ParseDeclarations would read two names as one.
const char kDecl3[] = "int CLOCKAPHASE1 isp pol; double In_CLOCKA_0 In_CLOCKA_1 In_CLOCKA_2 Out_CLOCKA_1 "
                      "Out_CLOCKA_2 Cin Cout G";
const char kDecl4[] =
    "int CLOCKAPHASE1; double In_CLOCKA_0 In_CLOCKA_1 In_CLOCKA_2 Out_CLOCKA_1 Out_CLOCKA_2 "
    "aCin Cin aCout Cout G";
const char kDecl5[] = "int CLOCKAPHASE1 type outp inv ctrl; double In_CLOCKA_0 In_CLOCKA_1 In_CLOCKA_2 "
                      "Control_CLOCKA_0 Control_CLOCKA_1 Control_CLOCKA_2 Out_CLOCKA_1 Out_CLOCKA_2 "
                      "Invert_CLOCKA_1 Invert_CLOCKA_2 Cin Cout C1 C2 CompPreCharge Cint G vref Fo "
                      "Reference_CLOCKA_0 Reference_CLOCKA_1 Reference_CLOCKA_2";
const char kDecl6[] =
    "int CLOCKAPHASE1 isp; double In_CLOCKA_0 In_CLOCKA_1 In_CLOCKA_2 Out_CLOCKA_1 Out_CLOCKA_2 "
    "Csamp Chold";
const char kDecl7[] =
    "int CLOCKAPHASE1 CLOCKBPHASE1 isp pol reset; double In_CLOCKA_0 In_CLOCKA_1 In_CLOCKA_2 "
    "In_CLOCKB_0 In_CLOCKB_1 In_CLOCKB_2 Out_CLOCKA_1 Out_CLOCKA_2 Out_CLOCKB_1 Out_CLOCKB_2 "
    "Cin Cint K Rin_CLOCKA_0 Rin_CLOCKA_1 Rin_CLOCKA_2 Rin_CLOCKB_0 Rin_CLOCKB_1 Rin_CLOCKB_2";
const char kDecl8[] =
    "int CLOCKAPHASE1; double Out_CLOCKA_1 Out_CLOCKA_2 A1out_CLOCKA_1 A1out_CLOCKA_2 C1 C2 CA1 "
    "CA2 C3 C4 CB1 CB2 A Fo";
const char kDecl9[] =
    "int CLOCKAPHASE1 CLOCKBPHASE1 count_CLOCKA_1 count_CLOCKA_2 count_CLOCKB_1 count_CLOCKB_2 "
    "hold outp cnt1; double Out_CLOCKA_1 Out_CLOCKA_2 Out_CLOCKB_1 Out_CLOCKB_2 Cbias Clut Cout "
    "Chold ResetCount; CString vtable_load";
const char kDecl10[] = "int CLOCKAPHASE1 in1 in2 in3 in4 outp; double Input1_CLOCKA_0 Input1_CLOCKA_1 "
                       "Input1_CLOCKA_2 Input2_CLOCKA_0 Input2_CLOCKA_1 Input2_CLOCKA_2 Input3_CLOCKA_0 "
                       "Input3_CLOCKA_1 Input3_CLOCKA_2 Input4_CLOCKA_0 Input4_CLOCKA_1 Input4_CLOCKA_2 "
                       "Out_CLOCKA_1 Out_CLOCKA_2 CinA CinB CinC CinD Cout G1 G2 G3 G4";
const char kDecl11[] = "int pol";
const char kDecl12[] =
    "int CLOCKAPHASE1 type outp inv ctrl; double Input1_CLOCKA_0 Input1_CLOCKA_1 "
    "Input1_CLOCKA_2 Input2_CLOCKA_0 Input2_CLOCKA_1 Input2_CLOCKA_2 Control_CLOCKA_0 "
    "Control_CLOCKA_1 Control_CLOCKA_2 Out_CLOCKA_1 Out_CLOCKA_2 Select_CLOCKA_1 "
    "Select_CLOCKA_2 Cin1 Cin2 Cout C1 C2 CompPreCharge Cint G1 G2 vref Fo Reference_CLOCKA_0 "
    "Reference_CLOCKA_1 Reference_CLOCKA_2";

// The same names as kDecl4, with the double group ahead of the int one. ParseDeclarations keeps a
// type until the next type word, so the groups can come in either order.
const char kDecl38[] =
    "double In_CLOCKA_0 In_CLOCKA_1 In_CLOCKA_2 Out_CLOCKA_1 Out_CLOCKA_2 aCin Cin aCout Cout G; "
    "int CLOCKAPHASE1";
// The names of kDecl5 in another order, for set 47.
const char kDecl47[] =
    "int CLOCKAPHASE1 type outp inv ctrl; double Control_CLOCKA_0 Control_CLOCKA_1 "
    "Control_CLOCKA_2 In_CLOCKA_0 In_CLOCKA_1 In_CLOCKA_2 Invert_CLOCKA_1 Invert_CLOCKA_2 "
    "Out_CLOCKA_1 Out_CLOCKA_2 Reference_CLOCKA_0 Reference_CLOCKA_1 Reference_CLOCKA_2 Cin "
    "Cout C1 C2 CompPreCharge Cint G vref Fo";

} // namespace

// CompiledSets calls this on a vector that already has a slot for every set, with number and
// reference length filled in. The earlier texts are added after it.
void AddSets1To18(std::vector<CompiledSet>& sets)
{
    put(sets, 1, kSarAdc, kDecl1, step1);
    put(sets, 2, kFilterBiquad, kDecl2, biquadStep<BiquadScript::Library>);
    put(sets, 3, kGainHalfCycle, kDecl3, step3);
    put(sets, 4, kGainInv, kDecl4, step4);
    put(sets, 5, kGainSignCtrl, kDecl5, step5);
    put(sets, 6, kSampleHold, kDecl6, step6);
    put(sets, 7, kIntegratorReset, kDecl7, step7);
    put(sets, 8, kSineOsc, kDecl8, step8);
    put(sets, 9, kLutOsc, kDecl9, step9);
    put(sets, 10, kSumHalfCycle4, kDecl10, step10);
    put(sets, 11, kVoltageSource, kDecl11, step11);
    put(sets, 12, kSelector2, kDecl12, step12);
    // Sets 13 to 18 have the texts and lists of their first forms, and the chooser returns the
    // lowest match, so they are reached through the raw script length alone. Set 3 has reference
    // length 563 and set 13 has 562: a matching script of length 553 is 10 away from the first,
    // which is too far, and 9 from the second, so it gives 13.
    put(sets, 13, kGainHalfCycle, kDecl3, step3);
    put(sets, 14, kSampleHold, kDecl6, step6);
    put(sets, 15, kIntegratorReset, kDecl7, step7);
    put(sets, 16, kSineOsc, kDecl8, step8);
    put(sets, 17, kLutOsc, kDecl9, step9);
    put(sets, 18, kVoltageSource, kDecl11, step11);
    // Later repeats of these scripts.
    put(sets, 38, kGainInv, kDecl38, step4);
    put(sets, 47, kGainSignCtrl, kDecl47, step5);
    // The scripts of earlier FILTERBIQUAD files, which designs keep.
    put(sets, 54, kFilterBiquad110, kDecl2, biquadStep<BiquadScript::V110>);
    // Sets 2, 54 and 55 also share the reference length 2386, so their texts alone tell them
    // apart.
    put(sets, 55, kFilterBiquad120, kDecl2, biquadStep<BiquadScript::V120>);
}

} // namespace eqnpack

#undef EQN_FIRST_PLACE
