// The recompute driver: CAM clock, Poles/Chips line, stage plan and the guards on huge or broken input.
#include "FilterReference.h"

#include <cmath>
#include <complex>
#include <limits>
#include <set>

#include "foundation/core/StrFormat.h"

using namespace filtertest;

namespace {

// Corner and stop edge are in kHz. The helper does not set the filter type, ripple, attenuation or
// gain, so the orders expected below depend on the defaults of FilterDesign.
FilterDesign lowPass(double corner, double stop, int approx = Butterworth)
{
    FilterDesign d;
    d.Approximation = approx;
    d.CornerLow = corner;
    d.StopLow = stop;
    return d;
}

} // namespace

// The dividers turn the 16000 kHz master clock into 16000 / (318 * 1) = 50.314 kHz. The next even
// divisor, 320, would give exactly 50 kHz.
TEST(ChooseCamClock, DefaultDesign)
{
    FilterDesign d;
    RecomputeResult r = Recompute(d);
    EXPECT_TRUE(r.curves);
    EXPECT_EQ(d.SystemClockDivisor, 318);
    EXPECT_EQ(d.Clock0Divisor, 1);
    EXPECT_EQ(d.CamClockText, "50.314");
    EXPECT_FALSE(r.camClockYellow);
    EXPECT_FALSE(r.clockWarningDue);
}

TEST(ChooseCamClock, ClampedClockWarnsOncePerExcursion)
{
    FilterDesign d = lowPass(100, 200);
    RecomputeResult first = Recompute(d);
    EXPECT_GT(d.SectionFreqMax * 50, 4000);
    EXPECT_TRUE(first.camClockYellow);
    EXPECT_TRUE(first.clockWarningDue);
    EXPECT_EQ(d.CamClockText, "4000"); // the smallest clock above 3999
    // 4 * 1 and 2 * 2 both give 16000 / 4 = 4000 kHz, so these two lines also pin which pair wins
    // a tie: the whole division goes to the system clock divisor.
    EXPECT_EQ(d.SystemClockDivisor, 4);
    EXPECT_EQ(d.Clock0Divisor, 1);

    // The design is reused on purpose, because the armed flag lives in it. A fresh FilterDesign
    // would warn again and hide a broken flag. The yellow mark follows the present clock, while
    // the warning fires once and then stays quiet.
    RecomputeResult again = Recompute(d);
    EXPECT_TRUE(again.camClockYellow);
    EXPECT_FALSE(again.clockWarningDue);

    // Lower edges bring the clock back under the limit, which clears the yellow mark and sets the
    // armed flag again, so that the next excursion can warn.
    d.CornerLow = 1;
    d.StopLow = 2;
    RecomputeResult low = Recompute(d);
    EXPECT_FALSE(low.camClockYellow);
    EXPECT_EQ(d.CamClockWarningArmed, 1);

    d.CornerLow = 100;
    d.StopLow = 200;
    EXPECT_TRUE(Recompute(d).clockWarningDue) << "re-armed at or below 4000";
}

TEST(ChooseCamClock, OverrideAndSearchAgainstBruteForce)
{
    // 250 is 16000 / 64 exactly, and since the clock must lie strictly above the request, the
    // answer is 16000 / 62 = 258.06 kHz. For 4500 a product of 3 would do but cannot be formed, so
    // 2 gives 8000 kHz.
    for (double T : {250.0, 123.4, 4500.0, 0.5}) {
        FilterDesign d;
        d.OverrideCamClock = 1;
        d.CamClock = T;
        RecomputeResult r = Recompute(d);
        EXPECT_TRUE(r.camClockYellow) << T;
        EXPECT_FALSE(r.clockWarningDue) << T;
        // The text shows the clock that was asked for, not the one the dividers reach: for 250 it
        // reads 250 although the dividers give 258.06 kHz.
        EXPECT_EQ(d.CamClockText, vemo::strFormat("%.5g", T));
        // The sentinel survives the search when no divider pair gives a clock above T. Both
        // divisors must then be 1, the fastest clock there is.
        double best = 1e300;
        // A divisor is either 1 or an even number up to 510, hence the step from 1 to 2 and then
        // by twos. The search tries both divisors over the full range, so it does not depend on
        // how the code under test prunes its own.
        for (int d1 = 1; d1 <= 510; d1 = d1 == 1 ? 2 : d1 + 2)
            for (int d2 = 1; d2 <= 510; d2 = d2 == 1 ? 2 : d2 + 2) {
                double c = 16000.0 / (d1 * d2);
                if (c > T && c < best)
                    best = c;
            }
        double got = 16000.0 / (d.SystemClockDivisor * d.Clock0Divisor);
        if (best == 1e300)
            EXPECT_EQ(d.SystemClockDivisor * d.Clock0Divisor, 1) << T;
        else
            EXPECT_NEAR(got, best, 1e-9) << T;
        // A product can be split either way round, so this fixes the order: the larger factor
        // belongs to the system clock.
        EXPECT_GE(d.SystemClockDivisor, d.Clock0Divisor) << T;
    }
}

TEST(Recompute, PolesAndChipsLineAndBandOrders)
{
    // The Chebyshev prototype needs just over 4 poles here, so 5, and the band-pass transformation
    // doubles that to 10. The approximations that are not chosen keep their prototype orders, such
    // as 7 for Butterworth, whose band-pass would have 14 poles.
    FilterDesign bp;
    bp.FilterType = BandPass;
    bp.Approximation = Chebyshev;
    bp.PassbandRipple = 1;
    bp.StopbandAttenuation = 40;
    bp.CornerLow = 10;
    bp.CornerHigh = 20;
    bp.StopLow = 5;
    bp.StopHigh = 30;
    Recompute(bp);
    EXPECT_EQ(bp.Orders[Chebyshev], 10) << "the chosen approximation keeps its doubled order";
    EXPECT_EQ(bp.Orders[Butterworth], 7);
    EXPECT_EQ(bp.Orders[Elliptic], 4);
    EXPECT_EQ(bp.TableSize, 18);

    // A sharp elliptic low-pass needs a section Q beyond the CAMs.
    FilterDesign sharp = lowPass(1, 1.01, Elliptic);
    sharp.PassbandRipple = 0.01;
    sharp.StopbandAttenuation = 80;
    Recompute(sharp);
    // The mark stands in place of the chip count. The elliptic box has no '#', so that legend in
    // the message comes from another box: Butterworth would need about 1231 poles for these edges,
    // far beyond 20 chips.
    EXPECT_EQ(sharp.ChipsText[Elliptic], "**");
    EXPECT_EQ(sharp.MessageLine, "# = Too many chips required!  ** = CAM Parameter Warning!");

    // The same default design is run twice, with Bessel chosen and then without. The Bessel legend
    // must appear in the first case and stay away in the second, so it depends on the choice and
    // not just on the limited box.
    FilterDesign chosenBessel;
    chosenBessel.Approximation = Bessel;
    Recompute(chosenBessel);
    EXPECT_EQ(chosenBessel.MessageLine, "! = Bessel is limited to 8 poles ");
    FilterDesign plain;
    Recompute(plain);
    EXPECT_EQ(plain.MessageLine, "");

    // A parameter error has to end the recompute before the Poles line is rewritten, so the text
    // stored beforehand must still be there afterwards.
    FilterDesign error;
    error.ParameterError = 1;
    error.PolesText[0] = "";
    RecomputeResult r = Recompute(error);
    EXPECT_FALSE(r.curves);
    EXPECT_EQ(error.PolesText[0], "");
    EXPECT_EQ(error.Response.PointCount, 328) << "the grid is still built for the frame";
}

namespace {

// The chips of a command text: one MakeChip command each.
int chipsOf(const std::string& commands)
{
    int n = 0;
    // The tab belongs to the search text so that a longer command name beginning with the same
    // letters is not counted.
    for (std::size_t at = commands.find("MakeChip\t"); at != std::string::npos;
         at = commands.find("MakeChip\t", at + 1))
        ++n;
    return n;
}

} // namespace

// Each approximation's Chips box holds the chips of the circuit sent with that approximation chosen,
// whichever approximation is chosen; above 20 chips the circuit is refused and the box is marked.
TEST(Recompute, ChipsBoxesCountTheChipsOfTheCommandText)
{
    // The expected counts follow from four places per chip. Notch sections fit three to a chip,
    // because the hold after the last one takes the fourth place: 60 sections fill 20 chips, and
    // the 61st opens chip 21, which is over the limit. Low-pass stages need no hold, so 8 poles
    // make four sections on one chip.
    struct Case
    {
        const char* name;
        int type;
        // Ripple and attenuation in dB, then the low and high corner and the low and high stop
        // edge in kHz. A high edge of 0 goes with the types that have a single edge.
        double ap, as, cl, ch, sl, sh;
        // The approximation whose Poles and Chips boxes are compared; it is also the index into
        // the two text arrays.
        int box;
        const char* poles;
        const char* chips;
        const char* message; // with the box's approximation chosen
    } cases[] = {
        {"band-stop of 4 notch sections", BandStop, 3, 30, 1, 20, 2, 5, Butterworth, "8", "2", ""},
        {"low-pass of 8 poles", LowPass, 3, 30, 1, 0, 1.6, 0, Butterworth, "8", "1", ""},
        {"high-pass of 8 poles", HighPass, 3, 30, 1.6, 0, 1, 0, Butterworth, "8", "2", ""},
        {"Chebyshev low-pass of 8 poles", LowPass, 3, 30, 1, 0, 1.15, 0, Chebyshev, "8", "1", ""},
        {"inverse Chebyshev low-pass of 8 poles: notches", LowPass, 3, 30, 1, 0, 1.15, 0, InverseChebyshev,
         "8", "2", ""},
        // Bilinear, notch, notch and the hold on the first chip; the last notch on the second.
        {"elliptic low-pass of 7 poles", LowPass, 1, 60, 1, 0, 1.2, 0, Elliptic, "7", "2", ""},
        {"elliptic low-pass of 6 poles: three notches and the hold", LowPass, 1, 60, 1, 0, 1.5, 0, Elliptic,
         "6", "1", ""},
        {"band-stop of 60 notch sections", BandStop, 3, 30, 1, 2, 1.025, 1.963, Butterworth, "120", "20",
         "** = CAM Parameter Warning!"},
        {"band-stop of 61 notch sections", BandStop, 3, 30, 1, 2, 1.02, 1.963, Butterworth, "122", "21#",
         "# = Too many chips required!  ** = CAM Parameter Warning!"},
        {"Bessel high-pass of 8 poles", HighPass, 3, 30, 3, 0, 1, 0, Bessel, "8", "2", ""},
        {"Bessel high-pass limited to 8 poles", HighPass, 3, 30, 2, 0, 1, 0, Bessel, "8", "2!",
         "! = Bessel is limited to 8 poles "},
        {"Bessel low-pass limited to 8 poles", LowPass, 3, 30, 1, 0, 2, 0, Bessel, "8", "1!",
         "! = Bessel is limited to 8 poles "},
        {"Bessel low-pass of 6 poles", LowPass, 3, 30, 1, 0, 3.5, 0, Bessel, "6", "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box texts must not change with the chosen approximation, so they are compared for
        // every choice. The message and the command text depend on the choice and are compared
        // only when the box's own approximation is chosen.
        for (int chosen = Butterworth; chosen <= Bessel; ++chosen) {
            FilterDesign d;
            d.FilterType = c.type;
            d.Approximation = chosen;
            d.PassbandRipple = c.ap, d.StopbandAttenuation = c.as;
            d.CornerLow = c.cl, d.CornerHigh = c.ch, d.StopLow = c.sl, d.StopHigh = c.sh;
            Recompute(d);
            EXPECT_EQ(d.PolesText[c.box], c.poles) << "chosen " << chosen;
            EXPECT_EQ(d.ChipsText[c.box], c.chips) << "chosen " << chosen;
            if (chosen != c.box)
                continue;
            EXPECT_EQ(d.MessageLine, c.message);
            const std::string commands = BuildCamCommands(d, 2, "2.2.7");
            // A '#' means that the command builder must return its refusal text as a whole, with
            // no partial circuit. Otherwise the number in the box has to equal the MakeChip
            // commands actually written, which ties the estimate to the real circuit.
            if (std::string(c.chips).find('#') != std::string::npos)
                EXPECT_EQ(commands, kDesignTooBig);
            else
                EXPECT_EQ(chipsOf(commands), std::stoi(c.chips)) << "the number before any mark";
        }
    }
}

TEST(Recompute, HugeOrdersBuildNoTable)
{
    for (int approx : {Butterworth, Bessel, Chebyshev}) {
        // The nearest float to 1.000001 is about 1.00000095, and the order grows with the inverse
        // of the logarithm of this ratio. The exact decimal value would give nearly 5 percent
        // fewer poles and miss the expected number.
        FilterDesign d = lowPass(1, double(1.000001f), approx); // as the form reads the text
        RecomputeResult r = Recompute(d);
        EXPECT_EQ(d.PolesText[Butterworth], "3623621") << approx;
        // Eight poles fill a chip, four sections of two poles each: 3623621 / 8 = 452952.6,
        // rounded up to 452953.
        EXPECT_EQ(d.ChipsText[Butterworth], "452953#") << approx;
        EXPECT_EQ(d.PolesText[Bessel], "8") << approx;
        EXPECT_EQ(d.ChipsText[Bessel], "1!") << approx;
        // The order is reported in full, but the coefficient table must stay bounded, or millions
        // of sections would be allocated for a design that cannot be built.
        EXPECT_LE(d.Numerators.size(), std::size_t(kMaxTablePoles)) << approx;
        // The elliptic table is small enough to build and check: its Q is beyond the CAMs.
        std::string limit =
            approx == Bessel ? "! = Bessel is limited to 8 poles " : "# = Too many chips required!  ";
        EXPECT_EQ(d.MessageLine, limit + "** = CAM Parameter Warning!") << approx;
        // Bessel is cut to 8 poles and can therefore still be drawn. The other two keep their huge
        // order and have no table to draw from.
        EXPECT_EQ(r.curves, approx == Bessel) << approx;
    }
    // The edges given to the helper are overwritten below. The stop band is only 1e-7 kHz wide
    // inside corners from 0.5 to 2 kHz, an extreme ratio for the band-stop transformation, and the
    // table bound must hold here too.
    FilterDesign bs = lowPass(1, 1.000001);
    bs.FilterType = BandStop;
    bs.StopLow = 1.0000001;
    bs.StopHigh = 1.0000002;
    bs.CornerLow = 0.5;
    bs.CornerHigh = 2;
    Recompute(bs);
    EXPECT_LE(bs.Numerators.size(), std::size_t(kMaxTablePoles));
}

TEST(Recompute, MasterClockMustBePositiveAndFinite)
{
    // NaN needs its own case because every ordered comparison with it is false, so a check for
    // values at or below zero would let it pass. Positive infinity passes such a check as well.
    for (double clock : {0.0, -16000.0, std::numeric_limits<double>::quiet_NaN(),
                         -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}) {
        FilterDesign d;
        // A marker value: finding 7 afterwards shows that the guard returned before the frequency
        // axis was worked out.
        d.TopDecade = 7;
        d.MasterClock = clock;
        RecomputeResult r = Recompute(d);
        EXPECT_FALSE(r.curves) << clock;
        EXPECT_EQ(d.TopDecade, 7) << clock;
    }
    struct Top
    {
        double masterKHz, stop;
        int top;
    };
    // TopDecade is the power of ten, in kHz, at which the axis ends. A stop edge of 0.5 kHz gives
    // 0, an axis up to 1 kHz, and 2 kHz gives 1, up to 10 kHz. An edge of exactly 10 kHz still
    // gives 1 and does not open another decade.
    for (Top t : {Top{16000, 10, 1}, Top{100, 0.5, 0}, Top{100, 2, 1}}) {
        FilterDesign d = lowPass(t.stop / 2, t.stop);
        // The design holds the master clock in Hz, while the table above lists it in kHz.
        d.MasterClock = t.masterKHz * 1000;
        ASSERT_TRUE(ComputeFrequencyTop(d));
        EXPECT_EQ(d.TopDecade, t.top) << t.masterKHz << " " << t.stop;
    }
}

TEST(Recompute, BesselWithABandTypeIsDesignedAsLowPass)
{
    for (int type : {BandPass, BandStop}) {
        FilterDesign d;
        d.FilterType = type;
        d.Approximation = Bessel;
        d.CornerLow = 10;
        d.CornerHigh = 20;
        d.StopLow = type == BandPass ? 5 : 12;
        d.StopHigh = type == BandPass ? 30 : 15;
        RecomputeResult r = Recompute(d);
        ASSERT_TRUE(r.curves) << type;
        // The reference is assembled by hand from the prototype and never goes through Recompute,
        // so the order has to be copied and the stage count set before BuildBesselStages is
        // called.
        FilterDesign lp;
        lp.Approximation = Bessel;
        lp.CornerLow = d.CornerLow;
        lp.Orders[Bessel] = d.Orders[Bessel];
        BesselPrototype p(d.Orders[Bessel], false);
        // The prototype takes its corner in Hz, hence the factor 1000. Only the low corner is
        // used, since the band edges play no part in a low-pass.
        p.ScalePrototype(d.CornerLow * 1000, LowPass);
        // Integer division counts the pole pairs; the single real pole of an odd order is not
        // among them.
        lp.BesselStages.Count = d.Orders[Bessel] / 2;
        BuildBesselStages(lp, p);
        EXPECT_EQ(d.BesselStages.Count, lp.BesselStages.Count);
        for (int k = 0; k < d.BesselStages.Count; ++k)
            EXPECT_NEAR(d.BesselStages.Fo[k], lp.BesselStages.Fo[k], 1e-12) << type;
        // The plan has to agree with the curves: each stage must be a low-pass, although the
        // design still carries its band type.
        for (const PlannedStage& s : BuildStagePlan(d))
            EXPECT_EQ(s.values.filt, LowPass) << type;
    }
}

TEST(StagePlan, ChipsSlotsAndOrder)
{
    FilterDesign five = lowPass(1, 2);
    five.Orders[Butterworth] = 5;
    Recompute(five);
    // Five poles make two second-order sections and one first-order section for the real pole,
    // three stages that fit on the first chip. The bilinear CAM is counted rather than looked up
    // by position, because the sort by key decides where it stands.
    std::vector<PlannedStage> plan = BuildStagePlan(five);
    ASSERT_EQ(plan.size(), 3u);
    int bilinear = 0;
    for (const PlannedStage& s : plan) {
        EXPECT_EQ(s.chip, 0);
        EXPECT_EQ(s.values.filt, 0);
        bilinear += std::string(s.cam) == "FILTERBILINEAR";
    }
    EXPECT_EQ(bilinear, 1);

    // Nine sections: 4 + 4 + 1 on three chips; stages alternate smallest and largest key.
    FilterDesign nine = lowPass(1, 1.58);
    nine.PassbandRipple = 1;
    nine.StopbandAttenuation = 60;
    Recompute(nine);
    // Checks the premise of the rest: 17 or 18 poles make nine sections. With any other count the
    // indices below would test nothing useful or run past the plan.
    ASSERT_EQ((nine.Orders[Butterworth] + 1) / 2, 9) << "order " << nine.Orders[Butterworth];
    plan = BuildStagePlan(nine);
    ASSERT_EQ(plan.size(), 9u);
    // The stages are low-pass, so no hold takes a place and the chips fill up evenly: stage 8
    // lands on chip 8 / 4 = 2 in slot 0.
    for (int s = 0; s < 9; ++s) {
        EXPECT_EQ(plan[s].chip, s / 4);
        EXPECT_EQ(plan[s].slot, s % 4);
    }
    std::vector<double> keys;
    for (const PlannedStage& s : plan)
        keys.push_back(s.values.key);
    // Even positions draw from the small end of the sorted keys and odd positions from the large
    // end. Keys 1 to 9 would come out as 1 9 2 8 3 7 4 6 5.
    for (int s = 2; s < 9; s += 2)
        EXPECT_LE(keys[s - 2], keys[s]) << "smallest keys rise, stage " << s;
    for (int s = 3; s < 9; s += 2)
        EXPECT_GE(keys[s - 2], keys[s]) << "largest keys fall, stage " << s;

    // With small signals the alternation starts at the other end, with the largest key first. The
    // flag acts on the plan, so the design is not recomputed in between.
    nine.SmallSignal = 1;
    std::vector<PlannedStage> small = BuildStagePlan(nine);
    double largest = 0;
    for (double k : keys)
        largest = std::max(largest, k);
    EXPECT_EQ(small[0].values.key, largest);
}

// A chip's last stage whose output changes on both phases reaches the output cell through a
// sample-and-hold, which takes the fourth place; the stages keep their order. Forms by letter: l a
// low-pass (its output held over the period), h a high-pass, n a notch, b a high-pass bilinear.
TEST(StagePlan, ChipsEndInAHoldWhereTheLastStageChangesOnBothPhases)
{
    struct Case
    {
        const char* forms;
        const char* chips; // per stage its chip, then h where the stage is followed by the hold
    } cases[] = {
        {"llll", "0 0 0 0"},
        {"nnnn", "0 0 0h 1h"},
        {"lll", "0 0 0"},
        {"lln", "0 0 0h"},
        {"lnln", "0 0 0 1h"},
        {"llln", "0 0 0 1h"},
        {"lllnl", "0 0 0 1 1"},
        {"nnl", "0 0 0"},
        {"hhhhh", "0 0 0h 1 1h"},
        {"llllnnnnl", "0 0 0 0 1 1 1h 2 2"},
        {"lllb", "0 0 0 1h"},
    };
    // In "lln" the notch comes third and its hold takes the last place. In "llln" the notch would
    // be fourth with no place left for the hold, so it moves to the next chip. In "lllnl" it moves
    // too, but a low-pass follows it and ends that chip, so no hold is needed.
    for (const Case& c : cases) {
        std::vector<PlannedStage> plan;
        for (const char* f = c.forms; *f; ++f) {
            PlannedStage s;
            // The section number records the starting position, which lets the last loop detect
            // any reordering by AssignChips.
            s.section = int(plan.size());
            s.values.form = *f == 'n' ? StageForm::Notch : StageForm::Plain;
            s.values.filt = *f == 'h' || *f == 'b' ? HighPass : *f == 'n' ? BandStop : LowPass;
            s.values.firstOrder = *f == 'b';
            plan.push_back(s);
        }
        AssignChips(plan);
        std::string got;
        // Counts the stages met on each chip so far. Slots must run 0, 1, 2 within a chip, and the
        // hold does not use up a slot number of a stage.
        std::vector<int> filled(32, 0);
        for (const PlannedStage& s : plan) {
            got += (got.empty() ? "" : " ") + std::to_string(s.chip) + (s.hold ? "h" : "");
            const int slot = filled[std::size_t(s.chip)]++;
            EXPECT_EQ(s.slot, slot) << c.forms;
        }
        EXPECT_EQ(got, c.chips) << c.forms;
        for (std::size_t k = 0; k < plan.size(); ++k)
            EXPECT_EQ(plan[k].section, int(k)) << c.forms;
    }
}

TEST(StagePlan, EqualKeysGoToTheHigherIndexAndRowForms)
{
    // The table is written by hand and marked valid because Recompute is not called. Coefficients
    // run from s2 down to s0, so both sections have a pole frequency of 2 and a Q of 2, and
    // therefore the same key.
    FilterDesign twin;
    twin.Orders[Butterworth] = 4;
    twin.Numerators = {{0, 0, 4}, {0, 0, 4}};
    twin.Denominators = {{1, 1, 4}, {1, 1, 4}};
    twin.DesignValid = true;
    std::vector<PlannedStage> plan = BuildStagePlan(twin);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].section, 1);
    EXPECT_EQ(plan[1].section, 0);

    // Inverse Chebyshev low-pass: notch rows; band-pass Butterworth: plain rows with the gain at Fo.
    FilterDesign ic = lowPass(1, 2, InverseChebyshev);
    ic.Orders[InverseChebyshev] = 4;
    Recompute(ic);
    for (const PlannedStage& s : BuildStagePlan(ic)) {
        EXPECT_EQ(s.values.form, StageForm::Notch);
        // The stage type describes the section, not the whole filter: each section has a zero pair
        // on the axis, so it is a notch although the design is a low-pass.
        EXPECT_EQ(s.values.filt, 3);
        const SectionCoefficients& N = ic.Numerators[s.section];
        const SectionCoefficients& D = ic.Denominators[s.section];
        // Order 4 gives two sections, and each takes the square root of the overall gain. Glow is
        // then the section's gain at DC. Ghigh is its gain far above the pole, where the leading
        // denominator coefficient of 1 drops out.
        double K = std::sqrt(std::fabs(ic.GainConstant));
        EXPECT_NEAR(s.values.Glow, K * N.s0 / D.s0, 1e-12);
        EXPECT_NEAR(s.values.Ghigh, K * N.s2, 1e-12);
        EXPECT_NEAR(s.values.key, s.values.Q * s.values.Glow, 1e-12);
    }
    FilterDesign bp;
    bp.FilterType = BandPass;
    bp.CornerLow = 10;
    bp.CornerHigh = 20;
    bp.StopLow = 5;
    bp.StopHigh = 30;
    Recompute(bp);
    for (const PlannedStage& s : BuildStagePlan(bp)) {
        EXPECT_EQ(s.values.form, StageForm::Plain);
        EXPECT_EQ(s.values.filt, 2);
        // The stage gain is the section's own magnitude at its pole frequency.
        const SectionCoefficients& N = bp.Numerators[s.section];
        const SectionCoefficients& D = bp.Denominators[s.section];
        double w = std::sqrt(D.s0);
        // The order is already doubled for the band-pass, so half of it is the section count, and
        // each section carries the m-th root of the overall gain.
        int m = (bp.Orders[Butterworth] + 1) / 2;
        double K = std::pow(std::fabs(bp.GainConstant), 1.0 / m);
        // At the pole frequency D.s0 - w * w vanishes, so the denominator is just w * D.s1. The
        // numerator is evaluated at s = jw, with its real and imaginary parts given to hypot.
        double mag = K * std::hypot(N.s0 - w * w * N.s2, w * N.s1) / std::hypot(D.s0 - w * w, w * D.s1);
        EXPECT_NEAR(s.values.G, mag, 1e-9 * mag);
    }
}

namespace {

// One CAM's magnitude at f Hz as its parameters ask for it.
double stageMagnitude(const PlannedStage& p, double f)
{
    const StageQuantities& q = p.values;
    // f is in Hz and the CAM's Fo in kHz, so the two need different factors to reach rad/s.
    std::complex<double> s(0, kTwoPi * f);
    double w = q.Fo * kRadPerKHz;
    if (q.firstOrder)
        return std::abs((q.filt == LowPass ? q.G * w : q.G * s) / (s + w));
    // The gains mean different things by form. G is the gain at DC for a low-pass, far above Fo
    // for a high-pass and at Fo for a band-pass, where the denominator shrinks to s * w / Q and
    // cancels the rest. A notch goes from Glow at DC to Ghigh at high frequency.
    std::complex<double> den = s * s + s * (w / q.Q) + w * w, num;
    if (q.form == StageForm::Notch)
        num = q.Ghigh * s * s + q.Glow * w * w;
    else if (q.filt == LowPass)
        num = q.G * w * w;
    else if (q.filt == HighPass)
        num = q.G * s * s;
    else
        num = q.G * (w / q.Q) * s;
    return std::abs(num / den);
}

} // namespace

// The stages share the passband gain: the cascade of the plan has the plotted response, gain included.
TEST(StagePlan, CascadeHasThePlottedGain)
{
    struct Edges
    {
        int type;
        double cl, ch, sl, sh;
    } edges[] = {
        {LowPass, 1, 0, 2, 0}, {HighPass, 2, 0, 1, 0}, {BandPass, 10, 20, 5, 40}, {BandStop, 1, 10, 2.5, 4}};
    for (const Edges& e : edges)
        for (int approx = Butterworth; approx <= Bessel; ++approx) {
            // Bessel with a band type is designed as a low-pass, so there is no band response to
            // compare.
            if (approx == Bessel && e.type > HighPass)
                continue;
            for (double gain : {0.0, 6.0}) {
                std::set<std::size_t> seen;
                // Stop edges drawn towards the corners and rising attenuation raise the order.
                for (int step = 0; step < 750 && seen.size() < 4; ++step) {
                    // Each run of 150 steps raises the attenuation from 5 to 79.5 dB at one edge
                    // setting. The exponent t goes 2, 1, 0.5, 0.25, 0.125 over the five runs; for
                    // the low-pass, with 1 and 2 kHz, the stop edge moves from 4 kHz down to about
                    // 1.09 kHz.
                    double as = 5 + (step % 150) * 0.5, t = std::pow(0.5, step / 150 - 1);
                    FilterDesign d;
                    d.FilterType = e.type;
                    d.Approximation = approx;
                    d.CornerLow = e.cl, d.CornerHigh = e.ch;
                    d.StopLow = e.cl * std::pow(e.sl / e.cl, t);
                    d.StopHigh = e.ch > 0 ? e.ch * std::pow(e.sh / e.ch, t) : 0;
                    // With t = 2 the band-stop edges cross: 2.5 squared puts the low one at 6.25
                    // kHz and the high one at 1.6 kHz. Such a step is no valid design and is
                    // passed over.
                    if (e.type == BandStop && d.StopLow >= d.StopHigh)
                        continue;
                    d.PassbandRipple = 1;
                    d.StopbandAttenuation = as;
                    d.PassbandGain = gain;
                    Recompute(d);
                    std::vector<PlannedStage> plan = BuildStagePlan(d);
                    // The first design found for each count of one to four stages is checked and
                    // later ones are skipped. The size test comes before the insert, so larger
                    // plans never enter the set that ends the search.
                    if (plan.empty() || plan.size() > 4 || !seen.insert(plan.size()).second)
                        continue;
                    SCOPED_TRACE(vemo::strFormat("type %d approximation %d G %g, %zu stages", e.type, approx,
                                                 gain, plan.size()));
                    const FrequencyResponse& r = d.Response;
                    int checked = 0;
                    for (int i = 0; i < r.PointCount; ++i) {
                        // Points more than 20 dB below the passband gain are left out, so the
                        // tight 0.01 dB tolerance applies where the shared gain matters.
                        if (r.MagnitudeDb[i] < gain - 20)
                            continue;
                        double cascade = 1;
                        for (const PlannedStage& p : plan)
                            cascade *= stageMagnitude(p, r.Frequency[i]);
                        ASSERT_NEAR(20 * std::log10(cascade), r.MagnitudeDb[i], 0.01)
                            << r.Frequency[i] << " Hz";
                        ++checked;
                    }
                    // Without this a response lying wholly below the limit would pass with nothing
                    // compared.
                    EXPECT_GT(checked, 10);
                }
                // The search must really have reached all four stage counts; the text names those
                // it did not find.
                EXPECT_EQ(seen.size(), 4u) << "type " << e.type << " approximation " << approx << " lacks "
                                           << (seen.count(1) ? "" : "1 ") << (seen.count(2) ? "" : "2 ")
                                           << (seen.count(3) ? "" : "3 ") << (seen.count(4) ? "" : "4");
            }
        }
}
