// Compiled sets 19 to 25, 41 and 42: the output cell, the input cells with and without output mode
// and multiplexer, and the clocked comparator with hysteresis.
#include "eqnpack/CompiledSet.h"
#include "equations/builtins/EqnBuiltins.h"

namespace eqnpack {
namespace {

// The added 1 makes this equal the value that the next expansion of __COUNTER__ in this
// translation unit gives, so any use of __COUNTER__ slipped in between shifts the places that
// follow it.
constexpr int kFirstPlace19to25 = __COUNTER__ + 1;
#define EQN_FIRST_PLACE kFirstPlace19to25

// The script text comes in as the initializer itself, so the included file has to expand to string
// literals. The semicolon stands on its own line because the include directive takes up the whole
// of its line.
const char kOutputCell[] =
#include "eqnpack/texts/OutputCell.inc"
    ;
const char kInputCellOut[] =
#include "eqnpack/texts/InputCellOut.inc"
    ;
const char kInmuxCellOut[] =
#include "eqnpack/texts/InmuxCellOut.inc"
    ;
const char kInputCell[] =
#include "eqnpack/texts/InputCell.inc"
    ;
const char kInmuxCell[] =
#include "eqnpack/texts/InmuxCell.inc"
    ;
const char kCompHyst[] =
#include "eqnpack/texts/CompHyst.inc"
    ;

// The two first-order sections of the cells' anti-alias filter.
struct FilterStep
{
    // Output of the first section. The callers append it to their answer because the next step
    // needs it back as p1.
    double a1out;
    double out;
};

// Runs one sample v through two equal inverting sections in series. p1 and p2 are the earlier
// outputs of the first and second section. The weights const1 and const2 add up to 1, so each
// section has a steady gain of -1 and the pair settles at v itself.
FilterStep filterStep(double faa, double sampleRate, double v, double p1, double p2)
{
    double aFaa = CornerFrequency(faa);
    const double fs = sampleRate + sampleRate;
    // Keeps the tangent's argument at or below pi/4. At that bound t is 1, nC2 is 0, const1 is 1
    // and const2 is 0, so the sample passes straight through; a higher corner would make nC2 and
    // the feedback weight negative.
    if (4000.0 * aFaa > fs)
        aFaa = fs * 0.00025;
    const double t = Tan((aFaa / fs) * 3141.592653589793);
    double om = t * fs;
    om = om + om;
    // fs cancels here, leaving 1 / (2t) - 0.5. With a corner of 100 and a sample rate of 1000000,
    // t is tan(0.05 pi), about 0.158, so nC2 is about 2.66, const1 about 0.27 and const2 about
    // 0.73.
    const double nC2 = fs / om - 0.5;
    const double const1 = 1.0 / (1.0 + nC2);
    const double const2 = nC2 * const1;
    FilterStep s;
    s.a1out = p1 * const2 - const1 * v;
    // The second section takes the a1out just computed, not p1, so the order of these two lines
    // matters. Its minus sign undoes the inversion of the first section.
    s.out = const2 * p2 - const1 * s.a1out;
    return s;
}

struct PinPair
{
    double p = 0.0, n = 0.0;
};

// Turns one signal value into a pair of pin voltages. Values above 99 are a code for driving both
// pins alike: 102 puts 2 on each. This test has to come first, since such values would also pass
// the test against 4.
PinPair pinMapping(double in)
{
    PinPair o;
    if (in > 99.0) {
        o.p = in - 100.0;
        o.n = o.p;
    } else if (in > 4.0) {
        o.p = in > 5.0 ? 5.0 : in;
        o.n = 0.0;
    } else if (in < -4.0) {
        o.p = 0.0;
        o.n = -in > 5.0 ? 5.0 : -in;
    } else {
        // Around a middle of 2 the pins move in opposite directions by half the value, so p - n
        // equals the input: 3 gives 3.5 and 0.5. At 4 this gives 4 and 0, which joins up with the
        // branch for larger values.
        o.p = 2.0 + in * 0.5;
        o.n = 2.0 - in * 0.5;
    }
    return o;
}

// Keeps a pin voltage within 0 to 5. A NaN fails both comparisons and is returned unchanged.
double inputLimit(double v)
{
    if (v > 5.0)
        return 5.0;
    if (v < 0.0)
        return 0.0;
    return v;
}

// Applies a fixed gain for chop 2 or 3 only; with other chop values G has no effect and vin is
// returned as it came.
double gainSelected(int chop, double G, double vin)
{
    if (chop == 2 || chop == 3) {
        // The bounds 24, 48 and 96 lie midway between neighbouring gains, so G is rounded to the
        // nearest of 16, 32, 64 and 128. A G of 40 picks 32, and a G of exactly 48 still picks 32.
        double g = 16;
        if (G > 96)
            g = 128;
        else if (G > 48)
            g = 64;
        else if (G > 24)
            g = 32;
        vin = vin * g;
    }
    return vin;
}

// The input path of sets 20 to 24 and 42 from the differential or single-ended value on.
void inputPath(Answer& answer, double vin, int chop, int filt, double G, double Faa, double sampleRate,
               double A1out_CLOCKA_1, double Out_CLOCKA_1)
{
    // Without the filter a1 is reported as 0, so a later change to filt 2 starts its first section
    // from 0.
    double a1 = 0.0, v = 0.0;
    vin = gainSelected(chop, G, vin);
    if (filt == 2) {
        const FilterStep s = filterStep(Faa, sampleRate, vin, A1out_CLOCKA_1, Out_CLOCKA_1);
        a1 = s.a1out;
        v = s.out;
    } else {
        v = vin;
    }
    // The limit comes after gain and filter. Since Out is also what the second section reads back
    // as its earlier output, that section continues from the limited value.
    v = limitTo(v, 4.0);
    appendDouble(answer, "Out ", v);
    appendDouble(answer, " A1out ", a1);
}

// The caller supplies the separating space at the start of neg, because the second name follows
// directly on the first number.
void pinAnswer(Answer& answer, const char* pos, const char* neg, double in)
{
    const PinPair o = pinMapping(in);
    appendDouble(answer, pos, o.p);
    appendDouble(answer, neg, o.n);
}

// ---- sets 19 and 41: output cell ----

void step19(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_DOUBLE(In_CLOCKA_0);
    READ_DOUBLE(A1out_CLOCKA_1);
    READ_DOUBLE(A2out_CLOCKA_1);
    READ_INT(mode);
    READ_DOUBLE(Faa);
    READ_DOUBLE(sample_rate);
    double in = In_CLOCKA_0;
    double p = 0.0, n = 0.0, a1 = 0.0, vin = 0.0;
    if (mode == 2) {
        // The codes above 99 mean equal pins and are no signal, so the filter is fed 0 instead of
        // a large step.
        if (in > 99.0)
            in = 0.0;
        const FilterStep s = filterStep(Faa, sample_rate, in, A1out_CLOCKA_1, A2out_CLOCKA_1);
        a1 = s.a1out;
        vin = s.out;
        // The limits apply to the pins only. vin goes out unlimited as A2out, so the filter state
        // is not clipped with them. A vin of 1 gives 2.5 and 1.5.
        p = limitTo(2.0 + vin * 0.5, 4.0);
        n = limitTo(2.0 - vin * 0.5, 4.0);
    } else if (mode == 1) {
        const PinPair o = pinMapping(in);
        p = o.p;
        n = o.n;
    } else if (in > 99.0) {
        // Any mode other than 1 and 2 drives the pins as a two-level output: above 0 gives 5 and
        // 0, while zero or less gives 0 and 5. Here and in mode 1 both filter states go out as 0.
        p = in - 100.0;
        n = p;
    } else if (in > 0.0) {
        p = 5.0;
        n = 0.0;
    } else {
        p = 0.0;
        n = 5.0;
    }
    appendDouble(answer, "Out_pos ", p);
    appendDouble(answer, " Out_neg ", n);
    appendDouble(answer, " A1out ", a1);
    appendDouble(answer, " A2out ", vin);
}

// ---- set 20: input cell with an output mode; sets 22 and 24: input cell ----

void inputCell(const GenericVariableCollection& myVar, bool outputMode, Answer& answer)
{
    READ_DOUBLE(In_pos_CLOCKA_0);
    READ_DOUBLE(In_neg_CLOCKA_0);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(A1out_CLOCKA_1);
    READ_INT(filt);
    READ_INT(chop);
    READ_INT(diff);
    READ_DOUBLE(G);
    READ_DOUBLE(Faa);
    READ_DOUBLE(sample_rate);
    if (outputMode) {
        // mode is read inside this branch because the declarations of sets 22 and 24 have no such
        // variable.
        READ_INT(mode);
        // In mode 2 the cell drives its pins, so the answer holds the two pin values and neither
        // Out nor A1out.
        if (mode == 2) {
            READ_DOUBLE(In_CLOCKA_0);
            return pinAnswer(answer, "Out_pos ", " Out_neg ", In_CLOCKA_0);
        }
    }
    const double pos = inputLimit(In_pos_CLOCKA_0);
    const double neg = inputLimit(In_neg_CLOCKA_0);
    // The difference undoes pinMapping: pins of 3.5 and 0.5 give 3. With a single pin the middle
    // level of 2 is subtracted instead, so 3.5 gives 1.5.
    const double vin = diff == 1 ? pos - neg : pos - 2.0;
    return inputPath(answer, vin, chop, filt, G, Faa, sample_rate, A1out_CLOCKA_1, Out_CLOCKA_1);
}

void step20(const GenericVariableCollection& myVar, Answer& answer)
{
    return inputCell(myVar, true, answer);
}
void step22(const GenericVariableCollection& myVar, Answer& answer)
{
    return inputCell(myVar, false, answer);
}

// ---- set 21: multiplexed input cell with an output mode; sets 23 and 42: multiplexed input cell ----

void inmuxCell(const GenericVariableCollection& myVar, bool outputMode, Answer& answer)
{
    READ_DOUBLE(In_A_pos_CLOCKA_0);
    READ_DOUBLE(In_A_neg_CLOCKA_0);
    READ_DOUBLE(In_B_pos_CLOCKA_0);
    READ_DOUBLE(In_B_neg_CLOCKA_0);
    READ_DOUBLE(In_C_pos_CLOCKA_0);
    READ_DOUBLE(In_C_neg_CLOCKA_0);
    READ_DOUBLE(In_D_pos_CLOCKA_0);
    READ_DOUBLE(In_D_neg_CLOCKA_0);
    READ_DOUBLE(Out_CLOCKA_1);
    READ_DOUBLE(A1out_CLOCKA_1);
    READ_INT(mux);
    READ_INT(filt);
    READ_INT(chop);
    READ_INT(diff);
    READ_DOUBLE(G);
    READ_DOUBLE(Faa);
    READ_INT(pin);
    READ_DOUBLE(sample_rate);
    if (outputMode) {
        READ_INT(mode);
        if (mode == 2) {
            READ_DOUBLE(In_CLOCKA_0);
            // Only the selected pair is named in the answer. A mux outside 1 to 3 means pair D,
            // the same fallback as for the input direction below.
            if (mux == 1)
                return pinAnswer(answer, "Out_A_pos ", " Out_A_neg ", In_CLOCKA_0);
            if (mux == 2)
                return pinAnswer(answer, "Out_B_pos ", " Out_B_neg ", In_CLOCKA_0);
            if (mux == 3)
                return pinAnswer(answer, "Out_C_pos ", " Out_C_neg ", In_CLOCKA_0);
            return pinAnswer(answer, "Out_D_pos ", " Out_D_neg ", In_CLOCKA_0);
        }
    }
    const double pins[8] = {inputLimit(In_A_pos_CLOCKA_0), inputLimit(In_A_neg_CLOCKA_0),
                            inputLimit(In_B_pos_CLOCKA_0), inputLimit(In_B_neg_CLOCKA_0),
                            inputLimit(In_C_pos_CLOCKA_0), inputLimit(In_C_neg_CLOCKA_0),
                            inputLimit(In_D_pos_CLOCKA_0), inputLimit(In_D_neg_CLOCKA_0)};
    // Channel k holds its positive pin at 2k and its negative pin at 2k + 1. A mux of 2 gives k =
    // 1 and thus entries 2 and 3, the B pair. The fallback to 3 keeps the index within the array
    // for any mux.
    const int k = (mux == 1 || mux == 2 || mux == 3) ? mux - 1 : 3;
    const double P = pins[2 * k], N = pins[2 * k + 1];
    double vin = 0.0;
    if (diff == 1)
        vin = P - N;
    else if (pin == 1)
        vin = P - 2.0;
    else
        vin = N - 2.0;
    return inputPath(answer, vin, chop, filt, G, Faa, sample_rate, A1out_CLOCKA_1, Out_CLOCKA_1);
}

void step21(const GenericVariableCollection& myVar, Answer& answer)
{
    return inmuxCell(myVar, true, answer);
}
void step23(const GenericVariableCollection& myVar, Answer& answer)
{
    return inmuxCell(myVar, false, answer);
}

// ---- sets 25 and 53: clocked comparator with hysteresis ----

void step25(const GenericVariableCollection& myVar, Answer& answer)
{
    READ_INT(CLOCKAPHASE1);
    READ_DOUBLE(In_CLOCKA_1);
    READ_DOUBLE(OutState_CLOCKA_1);
    READ_DOUBLE(OutState_CLOCKA_2);
    READ_DOUBLE(C1);
    READ_DOUBLE(C2);
    READ_INT(synch);
    READ_INT(hyst);
    READ_INT(pol);
    READ_INT(isp);
    READ_INT(inputs);
    READ_DOUBLE(vref);
    READ_INT(edge);
    READ_DOUBLE(In2_CLOCKA_1);
    // The clock phase in which the comparison is made. In the other phase the state is carried
    // over unchanged.
    const int d = isp == 2 ? 1 : 0;
    double h = 0.04;
    if (hyst == 1)
        h = 0.0;
    else if (hyst == 2)
        h = 0.01;
    else if (hyst == 3)
        h = 0.02;
    double state = OutState_CLOCKA_1;
    if (CLOCKAPHASE1 == d) {
        double in2 = 0.0;
        // The second input is ground, the In2 signal, or a reference of 3 times C2 / C1. Only the
        // sign of vref counts for the reference: C2 = 1, C1 = 2 and vref = -0.7 give -1.5.
        if (inputs == 1)
            in2 = 0.0;
        else if (inputs == 2)
            in2 = In2_CLOCKA_1;
        else
            in2 = vref < 0.0 ? (C2 / C1) * -3.0 : (C2 / C1) * 3.0;
        // The state changes only when the inputs differ by more than h. Within that band neither
        // test holds and the old state stays, which is the hysteresis. With h at 0 equal inputs
        // also keep the old state.
        if (In_CLOCKA_1 - in2 > h)
            state = pol == 1 ? 5.0 : -5.0;
        else if (in2 - In_CLOCKA_1 > h)
            state = pol == 1 ? -5.0 : 5.0;
    }
    double v = 0.0;
    // With synch 1 the output follows the new state at once. Otherwise it is an older state, and
    // the two branches below assign the shorter delay to opposite isp values: for synch 2, edge 1
    // and isp 1 it is OutState_CLOCKA_1.
    if (synch == 1)
        v = state;
    else if ((synch == 2 && edge == 1) || (synch == 3 && edge == 2))
        v = isp == 1 ? OutState_CLOCKA_1 : OutState_CLOCKA_2;
    else
        v = isp == 2 ? OutState_CLOCKA_1 : OutState_CLOCKA_2;
    appendDouble(answer, "Out ", v);
    appendDouble(answer, " OutState ", state);
}

// ---- declarations, after the five of every set ----

const char kDecl19[] = "int CLOCKAPHASE1 mode; double " IN3("In") OUT2("Out_pos") OUT2("Out_neg")
    OUT2("A1out") OUT2("A2out") "Faa sample_rate";
const char kDecl41[] = "int mode CLOCKAPHASE1; double sample_rate Faa " OUT2("A2out") OUT2("A1out")
    OUT2("Out_neg") OUT2("Out_pos") IN3("In");
const char kDecl20[] = "int CLOCKAPHASE1 mode filt chop diff; double " IN3("In_pos") IN3("In_neg") OUT2("Out")
    OUT2("A1out") "G Faa " IN3("In") IN3("Out_pos") IN3("Out_neg") "sample_rate";
const char kDecl21[] = "int CLOCKAPHASE1 mux mode filt chop diff pin; double " IN3("In_A_pos") IN3("In_A_neg")
    IN3("In_B_pos") IN3("In_B_neg") IN3("In_C_pos") IN3("In_C_neg") IN3("In_D_pos") IN3("In_D_neg")
        OUT2("Out") OUT2("A1out") "G Faa " IN3("In") IN3("Out_A_pos") IN3("Out_A_neg") IN3("Out_B_pos")
            IN3("Out_B_neg") IN3("Out_C_pos") IN3("Out_C_neg") IN3("Out_D_pos")
                IN3("Out_D_neg") "sample_rate";
const char kDecl22[] = "int CLOCKAPHASE1 filt chop diff; double " IN3("In_neg") IN3("In_pos") OUT2("Out")
    OUT2("A1out") "G Faa sample_rate";
// The same names as in kDecl22 in reverse order. The step reads its variables by name, so both
// sets can share it.
const char kDecl24[] = "int diff chop filt CLOCKAPHASE1; double sample_rate Faa G " OUT2("A1out") OUT2("Out")
    IN3("In_pos") IN3("In_neg");
const char kDecl23[] = "int CLOCKAPHASE1 mux filt chop diff pin; double " IN3("In_A_pos") IN3("In_A_neg")
    IN3("In_B_pos") IN3("In_B_neg") IN3("In_C_pos") IN3("In_C_neg") IN3("In_D_pos") IN3("In_D_neg")
        OUT2("Out") OUT2("A1out") "G Faa sample_rate";
const char kDecl42[] = "int pin diff chop filt mux CLOCKAPHASE1; double sample_rate Faa G " OUT2("A1out")
    OUT2("Out") IN3("In_D_neg") IN3("In_D_pos") IN3("In_C_neg") IN3("In_C_pos") IN3("In_B_neg")
        IN3("In_B_pos") IN3("In_A_neg") IN3("In_A_pos");
const char kDecl25[] = "int CLOCKAPHASE1 synch hyst pol isp inputs edge; double " IN3("In") OUT2("Out")
    OUT2("OutState") "C1 C2 CompPreCharge vref " IN3("In2");
const char kDecl53[] = "int CLOCKAPHASE1 synch hyst pol isp inputs edge; double " IN3("In") IN3("In2")
    OUT2("Out") OUT2("OutState") "C1 C2 CompPreCharge vref";

} // namespace

// Rounds faa to the nearest of 64 corner frequencies, the 63 in the table and 8. A row holds a
// lower bound and its frequency, and the bound lies midway between that frequency and the next
// lower one.
double CornerFrequency(double faa)
{
    static const double table[63][2] = {
        {468.5, 470}, {465, 467},   {461, 463},   {457.5, 459}, {454, 456},   {450, 452},   {446, 448},
        {442.5, 444}, {439, 441},   {435, 437},   {431, 433},   {427, 429},   {423, 425},   {419, 421},
        {414.5, 417}, {410, 412},   {406, 408},   {402, 404},   {397.5, 400}, {392.5, 395}, {388, 390},
        {383.5, 386}, {378.5, 381}, {373.5, 376}, {368.5, 371}, {363.5, 366}, {358, 361},   {352.5, 355},
        {347.5, 350}, {342.5, 345}, {337, 340},   {331.5, 334}, {326.5, 329}, {321, 324},   {315, 318},
        {309, 312},   {303, 306},   {297, 300},   {291, 294},   {285, 288},   {278.5, 282}, {271.5, 275},
        {264, 268},   {256, 260},   {248, 252},   {240, 244},   {232, 236},   {224, 228},   {216, 220},
        {207.5, 212}, {198, 203},   {188, 193},   {177.5, 183}, {166.5, 172}, {155, 161},   {143, 149},
        {130, 137},   {116, 123},   {101, 109},   {84.5, 93},   {66, 76},     {45, 56},     {21, 34}};
    // The rows have to stay in falling order because the first bound below faa wins. 300 passes
    // over the row with bound 303 and returns 300 from the row with bound 297; a value exactly on
    // a bound goes to the lower frequency.
    for (const auto& row : table)
        if (faa > row[0])
            return row[1];
    // Reached for faa up to 21 and for NaN, which fails every comparison.
    return 8;
}

void AddSets19To25(std::vector<CompiledSet>& sets)
{
    // A row joins a set number with its script text, its declarations and its step. The
    // declarations have to contain the names that the step reads. Repeats of a script, such as 22
    // and 24, share text and step but bring their own declarations.
    put(sets, 19, kOutputCell, kDecl19, step19);
    put(sets, 20, kInputCellOut, kDecl20, step20);
    put(sets, 21, kInmuxCellOut, kDecl21, step21);
    put(sets, 22, kInputCell, kDecl22, step22);
    put(sets, 23, kInmuxCell, kDecl23, step23);
    put(sets, 24, kInputCell, kDecl24, step22);
    put(sets, 25, kCompHyst, kDecl25, step25);
    put(sets, 41, kOutputCell, kDecl41, step19);
    put(sets, 42, kInmuxCell, kDecl42, step23);
    put(sets, 53, kCompHyst, kDecl53, step25);
}

} // namespace eqnpack

#undef EQN_FIRST_PLACE
