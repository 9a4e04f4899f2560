// Compiled sets 26 to 40 and 43 to 53: the first-order sections, the held and rectifying gains, the
// multiplier and divider, the summers, the table transfer, and the repeats of earlier scripts.
#include "eqnpack/CompiledSet.h"
#include "equations/builtins/EqnBuiltins.h"

namespace eqnpack {
namespace {

// This constant and the text, step and declaration names differ from those in the sources of sets
// 19 to 25, and EQN_FIRST_PLACE is undefined at the end, so the definitions would not clash within
// one translation unit.
constexpr int kFirstPlace26to53 = __COUNTER__ + 1;
#define EQN_FIRST_PLACE kFirstPlace26to53

const char kFilterBilinear[] =
#include "eqnpack/texts/FILTERBILINEAR.inc"
    ;
const char kGainInvHold[] =
#include "eqnpack/texts/GainInvHold.inc"
    ;
const char kMultiplier[] =
#include "eqnpack/texts/Multiplier.inc"
    ;
const char kRectifierFilter[] =
#include "eqnpack/texts/RectifierFilter.inc"
    ;
const char kRectifierInvHold[] =
#include "eqnpack/texts/RectifierInvHold.inc"
    ;
const char kSumFilter3[] =
#include "eqnpack/texts/SumFilter3.inc"
    ;
const char kLutTransfer[] =
#include "eqnpack/texts/LutTransfer.inc"
    ;
const char kGainInv2Stage[] =
#include "eqnpack/texts/GainInv2Stage.inc"
    ;
const char kGainNonInvPhase[] =
#include "eqnpack/texts/GainNonInvPhase.inc"
    ;
const char kDifferentiator[] =
#include "eqnpack/texts/Differentiator.inc"
    ;
const char kDivider[] =
#include "eqnpack/texts/Divider.inc"
    ;
const char kBilinearAllpass[] =
#include "eqnpack/texts/BilinearAllpass.inc"
    ;
const char kRectifierGain[] =
#include "eqnpack/texts/RectifierGain.inc"
    ;
const char kSumInv[] =
#include "eqnpack/texts/SumInv.inc"
    ;

// ---- sets 26 and 37: first-order switched-capacitor section, two forms ----

void firstOrder(const GenericVariableCollection& myVar, bool secondForm, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(filt);
    READ_INT(isp);
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(In_CLOCKA_1);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(Cin);
    READ_DOUBLE(Cout);
    READ_DOUBLE(Cint);
    // The coefficients start at 0, and what a phase leaves at 0 drops out of the formula below.
    // With all of them at 0 the result is the previous output, which is how the section holds.
    double sC1 = 0.0, sC2 = 0.0, sC1p = 0.0, sC3 = 0.0;
    const double r = 1.0 / Cint;
    // In this mode sC1p passes changes of the input in both phases, while the Cout terms act only
    // when CLOCKAPHASE1 is not 0. A constant input therefore settles at a gain of +1 in either
    // form.
    if (filt == 3) {
        sC1p = r * Cin;
        if (CLOCKAPHASE1 != 0) {
            // The forms differ in which input sample carries the Cout term: In_CLOCKA_1 through
            // sC3 in the second form, In_CLOCKA_0 through the negative sC1 in the first.
            if (secondForm) {
                sC3 = r * Cout;
                sC2 = sC3;
            } else {
                sC2 = r * Cout;
                sC1 = -sC2;
            }
        }
    } else if (filt == 2) {
        // Both input samples get the same weight with opposite signs, so only a change of the
        // input counts and a constant input decays to 0 through sC2. The two forms agree here, as
        // sC1 and sC3 stay 0.
        sC1p = r * Cin;
        if (CLOCKAPHASE1 != 0)
            sC2 = r * Cout;
    } else if ((isp == 1 && CLOCKAPHASE1 != 0) || (isp == 2 && CLOCKAPHASE1 == 0)) {
        // Reached only in the phase that isp selects; in the other one the output is held. With
        // Cin = 2, Cout = 1 and Cint = 10, a constant input of 1 moves the output from 0 to -0.2 /
        // 1.1, about -0.18, and in the end to -Cin / Cout = -2.
        sC1 = r * Cin;
        sC2 = r * Cout;
    }
    double v = 0.0;
    if (secondForm)
        v = ((Out_CLOCKA_1 - (sC1p + sC1) * In_CLOCKA_0) + (sC3 + sC1p) * In_CLOCKA_1) / (sC2 + 1.0);
    else
        v = ((Out_CLOCKA_1 - (sC1p + sC1) * In_CLOCKA_0) + sC1p * In_CLOCKA_1) / (sC2 + 1.0);
    // The limited value is what the next step reads back as Out_CLOCKA_1, so the section does not
    // build up a state beyond its output range.
    appendDouble(answer, "Out ", limitTo(v, 4.0));
}

void step26(const GenericVariableCollection& myVar, Answer& answer)
{
    return firstOrder(myVar, false, answer);
}
void step37(const GenericVariableCollection& myVar, Answer& answer)
{
    return firstOrder(myVar, true, answer);
}

// ---- set 27: inverting gain with a hold phase ----

void step27(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(isp);
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(Cin);
    READ_DOUBLE(Cout);
    // isp 2 holds in the phase where CLOCKAPHASE1 is 1, any other isp where it is 0. The opposite
    // phase computes a fresh output that does not depend on the previous one.
    const int hold = isp == 2 ? 1 : 0;
    const double v = CLOCKAPHASE1 == hold ? Out_CLOCKA_1 : -((Cin / Cout) * In_CLOCKA_0);
    appendDouble(answer, "Out ", limitTo(v, 4.0));
}

// The SAR code of Y: Fix of Y times 128/3 through a 32-bit integer, kept in -127..127. A NaN gives 0.
int sarCode(double y)
{
    // Fix drops the fraction, so a y of 1 gives 42.67 and the code 42, and values closer to 0 than
    // 3/128 give the code 0. Clipping starts where y reaches 3 in size: the product 128 becomes
    // 127.
    int k = eqnDoubleToInt(Fix(y * 42.666666666666664));
    if (k > 127)
        k = 127;
    else if (k < -127)
        k = -127;
    return k;
}

double heldSample(int hold, double y2, double x0, double x1, double x2)
{
    // With hold 2 the older sample is used whatever the sign of y2. Otherwise the sign chooses the
    // sample, and a y2 of exactly 0 goes with the negative values.
    if (hold == 2)
        return x2;
    if (y2 > 0.0)
        return x1;
    return x0;
}

// ---- sets 28 and 39: multiplier; sets 36 and 44: divider ----

void multiplierOrDivider(const GenericVariableCollection& myVar, bool divide, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(hold);
    READ_DOUBLE(X_CLOCKA_0);
    READ_DOUBLE(X_CLOCKA_1);
    READ_DOUBLE(X_CLOCKA_2);
    READ_DOUBLE(Y_CLOCKA_2);
    READ_DOUBLE(Cin);
    READ_DOUBLE(Cout);
    // The script's own outp is 1: the zero phase is 0.
    double v = 0.0;
    // In the zero phase the output is 0 and not the previous value, so nothing carries over from
    // one step to the next.
    if (CLOCKAPHASE1 != 0) {
        const int k = sarCode(Y_CLOCKA_2);
        // The factor applied is twice the code. Y = 1 gives k = 42 and code = 84, so with Cin = 42
        // and x = 2 the divider returns 1, and with Cout = 100 the multiplier returns 1.68. The
        // sign of Y reaches the result through k.
        const double code = k + k;
        const double x = heldSample(hold, Y_CLOCKA_2, X_CLOCKA_0, X_CLOCKA_1, X_CLOCKA_2);
        // A zero divisor code gives 0 for a zero dividend and the limit otherwise. Deliberate: dividing
        // by the zero code itself gives an infinity, and NaN for a zero dividend, which the simulation
        // would carry on; the limit is where the quotient goes.
        if (divide)
            v = limitTo(k == 0 ? x * 1.0e30 : (Cin / code) * x, 4.0);
        else
            v = limitTo((code / Cout) * x, 4.0);
    }
    appendDouble(answer, "Out ", v);
}

void step28(const GenericVariableCollection& myVar, Answer& answer)
{
    return multiplierOrDivider(myVar, false, answer);
}
void step36(const GenericVariableCollection& myVar, Answer& answer)
{
    return multiplierOrDivider(myVar, true, answer);
}

// ---- sets 29 and 48: rectifier with a first-order filter ----

void step29(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(rect);
    READ_INT(pol);
    READ_INT(isp);
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(In_CLOCKA_1);
    READ_DOUBLE(In_CLOCKA_2);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(Cin);
    READ_DOUBLE(Cout);
    READ_DOUBLE(Cint);
    // The phase in which the output is held. Full-wave mode, rect 1, holds in phase 0 whatever isp
    // is; the other modes hold in phase 1 when pol equals isp.
    const int held = (rect != 1 && pol == isp) ? 1 : 0;
    double v = 0.0;
    if (CLOCKAPHASE1 == held) {
        v = Out_CLOCKA_1;
    } else {
        // The half-wave modes take either the earlier sample as it is or the newest one inverted,
        // depending on pol. The sign that decides whether it passes comes from In_CLOCKA_2
        // instead.
        const double passed = pol == 1 ? In_CLOCKA_1 : -In_CLOCKA_0;
        double vin = 0.0;
        // For a steady input pol 1 yields its magnitude and pol 2 the negative magnitude: an input
        // of -2 becomes 2 with pol 1 and stays -2 with pol 2. rect 2 blocks negative inputs and
        // the remaining values block positive ones.
        if (rect == 1)
            vin = ((pol == 1 && In_CLOCKA_2 > 0.0) || (pol == 2 && In_CLOCKA_2 < 0.0)) ? In_CLOCKA_1
                                                                                       : -In_CLOCKA_0;
        else if (rect == 2)
            vin = In_CLOCKA_2 < 0.0 ? 0.0 : passed;
        else
            vin = In_CLOCKA_2 > 0.0 ? 0.0 : passed;
        const double r = 1.0 / Cint;
        const double sC1 = Cin * r;
        const double sC2 = r * Cout;
        // Moves the output towards vin * Cin / Cout. With Cin = Cout = 1, Cint = 4 and vin = 2 a
        // start from 0 gives 0.5 / 1.25 = 0.4, and repeated steps approach 2. A blocked half-wave,
        // with vin at 0, lets the output decay.
        v = (sC1 * vin + Out_CLOCKA_1) / (sC2 + 1.0);
    }
    appendDouble(answer, "Out ", limitTo(v, 4.0));
}

// ---- sets 30 and 49: rectifying inverting gain with a hold phase ----

void step30(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(isp);
    READ_INT(rect);
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(In_CLOCKA_2);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(Cin);
    READ_DOUBLE(Cout);
    const int hold = isp == 2 ? 1 : 0;
    double v = 0.0;
    // The hold test comes before the rectifier test, so a blocked input cannot clear an output
    // that is being held.
    if (CLOCKAPHASE1 == hold)
        v = limitTo(Out_CLOCKA_1, 4.0);
    else if (rect == 1 ? In_CLOCKA_2 < 0.0 : In_CLOCKA_2 > 0.0)
        v = 0.0;
    else
        v = limitTo(-((Cin / Cout) * In_CLOCKA_0), 4.0);
    appendDouble(answer, "Out ", v);
}

// ---- sets 31 and 52: three-input summing filter ----

void step31(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(outp);
    READ_INT(in1);
    READ_INT(in2);
    READ_INT(in3);
    READ_DOUBLE(Input1_CLOCKA_0);
    READ_DOUBLE(Input1_CLOCKA_1);
    READ_DOUBLE(Input2_CLOCKA_0);
    READ_DOUBLE(Input2_CLOCKA_1);
    READ_DOUBLE(Input3_CLOCKA_0);
    READ_DOUBLE(Input3_CLOCKA_1);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(CinA);
    READ_DOUBLE(CinB);
    READ_DOUBLE(CinC);
    READ_DOUBLE(Cint);
    READ_DOUBLE(Cout);
    double sC1Vin = 0.0, sC2 = 0.0;
    // Only the phase chosen by outp takes in charge. Otherwise sC1Vin and sC2 stay 0 and the last
    // line returns the previous output; an outp other than 1 or 2 holds in both phases.
    if ((outp == 1 && CLOCKAPHASE1 != 0) || (outp == 2 && CLOCKAPHASE1 == 0)) {
        const double r = 1.0 / Cint;
        sC2 = Cout * r;
        // An input set to 1 adds its earlier sample, any other value subtracts its newest one. The
        // sum is weighted by capacitance and divided by Cint only once, further down.
        double s = in1 == 1 ? CinA * Input1_CLOCKA_1 : -(CinA * Input1_CLOCKA_0);
        if (in2 == 1)
            s = s + CinB * Input2_CLOCKA_1;
        else
            s = s - CinB * Input2_CLOCKA_0;
        // The third input is numbered differently from the first two: 2 adds it, 3 subtracts it
        // and any other value leaves it out.
        if (in3 == 2)
            s = s + Input3_CLOCKA_1 * CinC;
        else if (in3 == 3)
            s = s - Input3_CLOCKA_0 * CinC;
        sC1Vin = r * s;
    }
    // A steady sum s settles at s / Cout. With CinA = 1, CinB = 2, inputs of 1 and 0.5, Cint = 10
    // and Cout = 1, s is 2, so the first step from 0 gives 0.2 / 1.1, about 0.18, on the way to 2.
    appendDouble(answer, "Out ", limitTo((sC1Vin + Out_CLOCKA_1) / (sC2 + 1.0), 4.0));
}

// ---- sets 32 and 40: transfer function through a lookup table ----

void step32(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(hold);
    READ_DOUBLE(In_CLOCKA_2);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(Cbias);
    READ_DOUBLE(Cout);
    READ_TEXT(vtable_load);
    // The script's own isp is 1: the zero phase is 0.
    double v = 0.0;
    // In the zero phase hold 1 returns 0, and any other hold repeats the previous output.
    if (CLOCKAPHASE1 == 0) {
        v = hold == 1 ? 0.0 : Out_CLOCKA_1;
    } else {
        const int n = sarCode(In_CLOCKA_2);
        // Maps the codes -127 to 127 onto the indexes 0 to 255. The code 0 occurs twice, so the
        // sign decides: 0.01 gives index 128, while 0 and -0.01 give 127. A NaN also lands on 127.
        const int index = In_CLOCKA_2 > 0.0 ? n + 128 : n + 127;
        const double t = tableValue(index, vtable_load);
        // Cbias is the table entry that stands for zero output. With an entry of 200, Cbias = 128
        // and Cout = 216 the result is 72 * 3 / 216 = 1.
        v = limitTo((t * 3.0 - Cbias * 3.0) / Cout, 4.0);
    }
    appendDouble(answer, "Out ", v);
}

// ---- set 33: two-stage inverting gain ----

void step33(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(Cin);
    READ_DOUBLE(C2);
    READ_DOUBLE(C3);
    READ_DOUBLE(Cout);
    // The first stage is limited on its own, so the two gains must not be merged into one. With
    // Cin / C2 = 4, C3 / Cout = 0.5 and an input of -2, mid is cut from 8 to 3.85 and the output
    // is -1.925 instead of -4.
    const double mid = limitTo(-((Cin / C2) * In_CLOCKA_0), 3.85);
    appendDouble(answer, "Out ", limitTo(-((mid / Cout) * C3), 3.85));
}

// ---- set 34: gain switched by the clock phase ----

void step34(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(outp);
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(Cout1);
    READ_DOUBLE(Cout1a);
    READ_DOUBLE(Cout1b);
    (void)outp; // the script's phase value is 0 whatever outp holds
    // Phase 0 follows the input at a gain of 1. In the other phase Cout1 = 2, Cout1a = 3 and
    // Cout1b = 1 give a gain of 3. The limit below covers both phases.
    double v = In_CLOCKA_0;
    if (CLOCKAPHASE1 != 0)
        v = ((Cout1b + Cout1a + Cout1) / Cout1) * In_CLOCKA_0;
    appendDouble(answer, "Out ", limitTo(v, 4.0));
}

// ---- sets 35 and 43: differencing gain with an optional hold ----

void step35(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(isp);
    READ_INT(hold);
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(In_CLOCKA_1);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(Cin);
    READ_DOUBLE(Cout1);
    const int holdPhase = isp == 1 ? 0 : 1;
    double v = 0.0;
    // Holding needs both the option and the right phase. With any other hold value the difference
    // is computed in both phases.
    if (hold == 1 && CLOCKAPHASE1 == holdPhase)
        v = Out_CLOCKA_1;
    else
        v = limitTo(((In_CLOCKA_1 - In_CLOCKA_0) / Cout1) * Cin, 4.0);
    // The difference is older sample minus newer, so a rising input gives a negative output: from
    // 1 to 1.5 with Cin = 4 and Cout1 = 1 it is -2.
    appendDouble(answer, "Out ", v);
}

// ---- sets 45 and 51: rectifying gain stage ----

void step45(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_INT(outp);
    READ_INT(pol);
    READ_INT(rect);
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(In_CLOCKA_1);
    READ_DOUBLE(In_CLOCKA_2);
    READ_DOUBLE(Cin);
    READ_DOUBLE(Cout);
    // In this phase the stage puts out 0 instead of holding, so the step has no need of the
    // previous output.
    const int zero = outp == 2 ? 1 : 0;
    double v = 0.0;
    if (CLOCKAPHASE1 != zero) {
        const double k = Cin / Cout;
        const double passed = k * In_CLOCKA_1;
        const double inverted = -(k * In_CLOCKA_0);
        // The half-wave modes use this value, chosen by pol alone. The full-wave mode chooses
        // between the same two candidates by the sign of the input as well, so that a steady input
        // comes out as k times its magnitude with pol 1.
        const double chosen = pol == 1 ? passed : inverted;
        if (rect == 1)
            v = ((pol == 1 && In_CLOCKA_2 > 0) || (pol == 2 && In_CLOCKA_2 < 0)) ? passed : inverted;
        else if (rect == 2)
            v = In_CLOCKA_2 < 0 ? 0.0 : chosen;
        else
            v = In_CLOCKA_2 > 0 ? 0.0 : chosen;
        v = limitTo(v, 4.0);
    }
    appendDouble(answer, "Out ", v);
}

// ---- sets 46 and 50: inverting summing stage ----

void step46(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_DOUBLE(Input1_CLOCKA_0);
    READ_DOUBLE(Input2_CLOCKA_0);
    READ_DOUBLE(Input3_CLOCKA_0);
    READ_DOUBLE(C1);
    READ_DOUBLE(C2);
    READ_DOUBLE(C3);
    READ_DOUBLE(Cout);
    READ_INT(in3);
    const double r = 1.0 / Cout;
    // Computed alike in both clock phases and without any stored state. C1 = 1, C2 = 2, Cout = 2
    // and two inputs of 1 give -1.5.
    double v = -((Input1_CLOCKA_0 * C1 + Input2_CLOCKA_0 * C2) * r);
    // The third input takes part only when in3 is 2, and then with the same inverting sign as the
    // others.
    if (in3 == 2)
        v = v - (Input3_CLOCKA_0 * C3) * r;
    appendDouble(answer, "Out ", limitTo(v, 4.0));
}

// ---- declarations, after the five of every set ----

const char kDecl26[] = "int CLOCKAPHASE1 isp filt; double " IN3("In") OUT2("Out") "Cin Cout Cint G Fo";
const char kDecl27[] = "int CLOCKAPHASE1 isp; double " IN3("In") OUT2("Out") "Cin Cout Chold G";
const char kDecl28[] = "int CLOCKAPHASE1 CLOCKBPHASE1 hold; double " IN3("X") INB3("X") IN3("Y") INB3("Y")
    OUT2("Out") "Out_CLOCKB_1 Out_CLOCKB_2 Cin Cout Csamp Chold M";
// The names of kDecl28 in reverse order, again for a step that reads them by name. kDecl52 and
// kDecl50 stand in the same relation to kDecl31 and kDecl46.
const char kDecl39[] = "int hold CLOCKBPHASE1 CLOCKAPHASE1; double M Chold Csamp Cout Cin Out_CLOCKB_2 "
                       "Out_CLOCKB_1 " OUT2("Out") INB3("Y") IN3("Y") INB3("X") IN3("X");
const char kDecl29[] = "int CLOCKAPHASE1 pol rect isp; double " IN3("In") OUT2("Out") "Cin Cout Cint G Fo";
const char kDecl30[] = "int CLOCKAPHASE1 isp rect; double " IN3("In") OUT2("Out") "Cin Cout Chold G";
const char kDecl31[] = "int CLOCKAPHASE1 in1 in2 in3 outp; double " IN3("Input1") IN3("Input2") IN3("Input3")
    OUT2("Out") "CinA CinB CinC Cint Cout G1 G2 G3 Fo";
const char kDecl52[] =
    "int outp in3 in2 in1 CLOCKAPHASE1; double Fo G3 G2 G1 Cout Cint CinC CinB CinA " OUT2("Out")
        IN3("Input3") IN3("Input2") IN3("Input1");
const char kDecl32[] = "int CLOCKAPHASE1 CLOCKBPHASE1 hold; double " IN3("In") INB3("In")
    OUT2("Out") "Out_CLOCKB_1 Out_CLOCKB_2 Cbias Clut Cout Chold; CString vtable_load";
const char kDecl33[] =
    "int CLOCKAPHASE1; double " IN3("In") OUT2("Out") "aCin Cin aC2 C2 aC3 C3 aCout Cout VL G";
const char kDecl34[] =
    "int CLOCKAPHASE1 outp; double " IN3("In") OUT2("Out") "Cout1 Cout1a Cout1b Cout2 Cout2a "
                                                           "Cout2b z";
const char kDecl35[] = "int CLOCKAPHASE1 isp hold; double " IN3("In") OUT2("Out") "Cin Cout1 Cout2 Chold K";
const char kDecl36[] = "int CLOCKAPHASE1 CLOCKBPHASE1 hold; double " IN3("X") INB3("X") IN3("Y") INB3("Y")
    OUT2("Out") "Out_CLOCKB_1 Out_CLOCKB_2 Cin Cout Csamp Chold D";
const char kDecl44[] = "int CLOCKAPHASE1 CLOCKBPHASE1 hold; double " IN3("X") INB3("X") IN3("Y") INB3("Y")
    OUT2("Out") "Out_CLOCKB_1 Out_CLOCKB_2 Cin Cout Csamp Chold D";
const char kDecl45[] = "int CLOCKAPHASE1 outp pol rect; double " IN3("In") OUT2("Out") "Cin Cout G";
const char kDecl46[] = "int CLOCKAPHASE1 in3; double " IN3("Input1") IN3("Input2") IN3("Input3")
    OUT2("Out") "aC1 C1 aC2 C2 aC3 C3 aCout Cout G1 G2 G3";
const char kDecl50[] = "int in3 CLOCKAPHASE1; double G3 G2 G1 Cout aCout C3 aC3 C2 aC2 C1 aC1 " OUT2("Out")
    IN3("Input3") IN3("Input2") IN3("Input1");

} // namespace

// Sets 41, 42 and 53 are put in by AddSets19To25, because they share steps kept there; adding them
// here as well would enter their numbers twice.
void AddSets26To53(std::vector<CompiledSet>& sets)
{
    put(sets, 26, kFilterBilinear, kDecl26, step26);
    put(sets, 27, kGainInvHold, kDecl27, step27);
    put(sets, 28, kMultiplier, kDecl28, step28);
    put(sets, 29, kRectifierFilter, kDecl29, step29);
    put(sets, 30, kRectifierInvHold, kDecl30, step30);
    put(sets, 31, kSumFilter3, kDecl31, step31);
    put(sets, 32, kLutTransfer, kDecl32, step32);
    put(sets, 33, kGainInv2Stage, kDecl33, step33);
    put(sets, 34, kGainNonInvPhase, kDecl34, step34);
    put(sets, 35, kDifferentiator, kDecl35, step35);
    put(sets, 36, kDivider, kDecl36, step36);
    // Shares the declarations of set 26, since both steps call firstOrder and read the same names.
    // Only the step fixes which form is computed, so step26 and step37 must not be swapped.
    put(sets, 37, kBilinearAllpass, kDecl26, step37);
    put(sets, 39, kMultiplier, kDecl39, step28);
    put(sets, 40, kLutTransfer, kDecl32, step32);
    put(sets, 43, kDifferentiator, kDecl35, step35);
    put(sets, 44, kDivider, kDecl44, step36);
    put(sets, 45, kRectifierGain, kDecl45, step45);
    put(sets, 46, kSumInv, kDecl46, step46);
    put(sets, 48, kRectifierFilter, kDecl29, step29);
    put(sets, 49, kRectifierInvHold, kDecl30, step30);
    put(sets, 50, kSumInv, kDecl50, step46);
    put(sets, 51, kRectifierGain, kDecl45, step45);
    put(sets, 52, kSumFilter3, kDecl52, step31);
}

} // namespace eqnpack

#undef EQN_FIRST_PLACE
