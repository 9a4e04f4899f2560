// Waveforms, output modes, the settings summary and the field checks of the signal generator.
#include "simulation/instruments/sigGen.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks the generator without any window: the tests set the fields of a sigGen, call GetValue at
// chosen times and compare with worked values, with a formula written out here or with a second
// generator. GetValue keeps state between calls, so the order of times matters: a repeated time
// returns the stored value and an earlier one starts the run again. Its second argument picks the
// output side, which matters in differential mode. Tests that need a given offset switch to
// single-ended first, since the switch itself moves dcOffset. The rest covers the picture ids, the
// summary text and the field checks, where an empty string means accepted.
struct Case
{
    const char* name;
    int type;
    double frequency, amplitude, dc, phase, duty;
    double t, expected;
};

TEST(SignalGenerator, PeriodicWaveformValues)
{
    // The sine at a quarter period gives 2 * 1 + 0.5 = 2.5. The sawtooth falls from DC +
    // amplitude, so half way through it is at DC, here 1. The triangle at 7T/8 is on its last
    // rise: -4 + 4 * 0.875 = -0.5.
    const Case cases[] = {
        {"sine phase 90 at 0", sigGen::kSine, 1000, 1, 0, 90, 50, 0.0, 1.0},
        {"sine phase -90 at 0", sigGen::kSine, 1000, 1, 0, -90, 50, 0.0, -1.0},
        {"sine phase 270 at 0", sigGen::kSine, 1000, 1, 0, 270, 50, 0.0, -1.0},
        {"sine quarter period", sigGen::kSine, 1000, 2, 0.5, 0, 50, 0.00025, 2.5},
        {"square high at 0.4 ms", sigGen::kSquare, 1000, 1, 0, 0, 50, 0.0004, 1.0},
        {"square low at 0.6 ms", sigGen::kSquare, 1000, 1, 0, 0, 50, 0.0006, -1.0},
        {"square duty 100 at 0.99 ms", sigGen::kSquare, 1000, 1, 0, 0, 100, 0.00099, 1.0},
        {"sawtooth starts high", sigGen::kSawtooth, 1000, 1, 1, 0, 50, 0.0, 2.0},
        {"sawtooth half way", sigGen::kSawtooth, 1000, 1, 1, 0, 50, 0.0005, 1.0},
        {"triangle starts at DC", sigGen::kTriangle, 1000, 1, 0, 0, 50, 0.0, 0.0},
        {"triangle peak at T/4", sigGen::kTriangle, 1000, 1, 0, 0, 50, 0.00025, 1.0},
        {"triangle bottom at 3T/4", sigGen::kTriangle, 1000, 1, 0, 0, 50, 0.00075, -1.0},
        {"triangle at 7T/8", sigGen::kTriangle, 1000, 1, 0, 0, 50, 0.000875, -0.5},
        // A frequency of 0 has no period: the output stays at the DC offset.
        {"sine frequency 0", sigGen::kSine, 0, 1, 0.7, 90, 50, 0.001, 0.7},
        {"square frequency 0", sigGen::kSquare, 0, 1, 0.7, 0, 50, 0.001, 0.7},
    };
    for (const Case& c : cases) {
        sigGen g;
        // Must come before dcOffset is set: leaving differential mode adds the common mode to the
        // offset, which the assignment below then overwrites.
        g.SetDifferential(false);
        g.SetType(c.type);
        g.frequency = c.frequency;
        g.amplitude = c.amplitude;
        g.dcOffset = c.dc;
        g.phase = c.phase;
        g.dutyCycle = c.duty;
        EXPECT_NEAR(g.GetValue(c.t, true), c.expected, 1e-9) << c.name;
    }
}

// Every periodic waveform folds its time with the C library's remainder: over a run's times (a running
// sum of half periods of a fast chip clock), over whole periods and the values just beside them, for
// frequencies and phases that make the folded times land anywhere in their period, the generator gives
// bit for bit the formula of each waveform worked out here with std::fmod.
TEST(SignalGenerator, PeriodicValuesFoldTheTimeAsFmodDoes)
{
    const int types[] = {sigGen::kSine, sigGen::kSquare, sigGen::kSawtooth, sigGen::kTriangle};
    const double frequencies[] = {1000, 1010, 2.5e6, 0.3, 123456.789};
    const double phases[] = {0, 90, -33.3, 720.5};
    auto formula = [](int type, double f, double phase, double t) {
        // These have to match the amplitude and dcOffset given to the generator below. Both are
        // exact in binary, so they bring in no rounding of their own.
        const double A = 0.75, DC = 0.125;
        // The factor is 1/360, turning degrees into a part of a period. fmod keeps the sign of the
        // phase, hence the added 1: -33.3 gives -0.0925 and then 0.9075, while 720.5 folds to 0.5
        // degrees.
        double q = std::fmod(phase, 360.0) * 0.002777777777777778;
        if (q < 0)
            q += 1.0;
        const double T = 1.0 / f;
        // The phase becomes a time shift before folding, so d lies from 0 up to but not including
        // T for the times used here.
        const double d = std::fmod(t + q * T, T);
        switch (type) {
        case sigGen::kSine:
            return A * std::sin(d * f * 6.28318530718) + DC;
        case sigGen::kSquare:
            // The order of the operations matters, as the comparison is bit for bit: an equal
            // expression grouped otherwise may round differently.
            return d <= T * 50.0 * 0.01 ? DC + A : DC - A;
        case sigGen::kSawtooth:
            return (1.0 - 2.0 * d * f) * A + DC;
        default:
            // Three straight pieces that meet: at T/4 both sides give DC + A, at 3T/4 both give DC
            // - A, and at T the last one is back at DC.
            if (d < 0.25 * T)
                return DC + 4.0 * f * A * d;
            if (d < 0.75 * T)
                return DC + 2.0 * A - 4.0 * f * A * d;
            return DC - 4.0 * A + 4.0 * f * A * d;
        }
    };
    for (int type : types)
        for (double f : frequencies)
            for (double phase : phases) {
                sigGen g;
                g.SetDifferential(false);
                g.SetType(type);
                g.frequency = f;
                g.amplitude = 0.75;
                g.dcOffset = 0.125;
                g.phase = phase;
                g.dutyCycle = 50;
                std::vector<double> times;
                double t = 0;
                // The step is 1 / 32,000,000 s, or 31.25 ns, so 20000 steps cover 625 µs. Adding
                // up t, instead of multiplying, gathers the rounding a real run would have.
                for (int i = 0; i < 20000; ++i, t += 1.0 / (2.0 * 16000.0 * 1000.0))
                    times.push_back(t);
                // At a whole period the folded time jumps from just under T to 0, so one rounding
                // error there moves the result to the other end of the waveform. For fast
                // frequencies these times also lie before the last one of the running sum; 1 / 2.5
                // MHz is only 0.4 µs.
                for (double k : {1.0, 2.0, 7.0, 1000.0, 123457.0}) {
                    const double whole = k / f;
                    times.insert(times.end(), {std::nextafter(whole, 0.0), whole, std::nextafter(whole, 1e300)});
                }
                int differences = 0;
                for (double time : times) {
                    const double got = g.GetValue(time, true), want = formula(type, f, phase, time);
                    // memcmp also tells 0.0 from -0.0, which == would not. The counter rises only
                    // on a mismatch, and at most three are reported for each combination.
                    if (std::memcmp(&got, &want, sizeof got) != 0 && ++differences < 4)
                        ADD_FAILURE() << "type " << type << " f " << f << " phase " << phase << " at " << time
                                      << ": " << got << " for " << want;
                }
            }
}

TEST(SignalGenerator, PhaseIsFoldedIntoOnePeriod)
{
    sigGen a, b;
    for (sigGen* g : {&a, &b}) {
        g->SetDifferential(false);
        g->dcOffset = 0;
        g->frequency = 1000;
    }
    // -90 / 360 is -0.25, and adding 1 gives 0.75, the same part of a period as 270 / 360.
    a.phase = -90;
    b.phase = 270;
    // The step of 37.1 µs does not divide the period of 1 ms, so the second period is sampled at
    // other points than the first.
    for (double t = 0; t < 0.002; t += 0.0000371)
        EXPECT_NEAR(a.GetValue(t, true), b.GetValue(t, true), 1e-9) << t;
}

// A generator whose phase or frequency changes between two of its times gives exactly what one made with
// the new settings gives: the phase and period it keeps from one time to the next are its own.
TEST(SignalGenerator, ChangedPhaseOrFrequencyTakesEffectAtTheNextTime)
{
    struct Change
    {
        const char* name;
        double phase, frequency;
    };
    // The last entry changes nothing and serves as a control: the earlier call on its own must not
    // alter later values.
    const Change changes[] = {{"phase", 90, 1000}, {"frequency", 0, 250}, {"both", -45, 3000}, {"none", 0, 1000}};
    for (int type : {sigGen::kSine, sigGen::kSquare, sigGen::kSawtooth, sigGen::kTriangle}) {
        for (const Change& c : changes) {
            sigGen kept, fresh;
            for (sigGen* g : {&kept, &fresh}) {
                g->SetDifferential(false);
                g->SetType(type);
                g->frequency = 1000;
            }
            // Makes this generator work out its phase and period from the old settings; the other
            // one is first asked after the change.
            kept.GetValue(0.0001, true);
            kept.phase = fresh.phase = c.phase;
            kept.frequency = fresh.frequency = c.frequency;
            // The times rise and all lie after 0.0001, so the kept generator neither restarts nor
            // returns a stored value, either of which could hide a stale period.
            for (double t : {0.0002, 0.00031, 0.0011})
                EXPECT_EQ(kept.GetValue(t, true), fresh.GetValue(t, true)) << c.name << " type " << type << " at " << t;
        }
    }
}

// Runs a generator over the times and gives the outputs.
std::vector<double> run(sigGen& g, double from, double to, double step)
{
    std::vector<double> out;
    // Half a step of slack keeps the last point in when the summed t lands slightly above the end.
    for (double t = from; t <= to + step / 2; t += step)
        out.push_back(g.GetValue(t, true));
    return out;
}

TEST(SignalGenerator, SinglePulseWithoutPeriod)
{
    sigGen g;
    g.SetDifferential(false);
    g.SetType(sigGen::kPulse);
    g.dcOffset = 0;
    g.amplitude = 1;
    g.pulseDelay = 0.001;
    g.pulseWidth = 0.002;
    g.pulsePeriod = 0;
    const std::vector<double> out = run(g, 0.0, 0.006, 0.0005);
    for (size_t k = 0; k < out.size(); ++k) {
        const double t = k * 0.0005;
        // Both ends of the pulse count as high: with samples every 0.5 ms those are k = 2 to 6.
        // The margin covers the difference between k * 0.0005 and the summed time used in run().
        const bool high = t >= 0.001 - 1e-12 && t <= 0.003 + 1e-12;
        EXPECT_EQ(out[k], high ? 1.0 : 0.0) << "t = " << t;
    }
}

TEST(SignalGenerator, NarrowPulseIsSeenOncePerPeriod)
{
    sigGen g;
    g.SetDifferential(false);
    g.SetType(sigGen::kPulse);
    g.dcOffset = 0;
    g.amplitude = 1;
    g.pulseDelay = 1e-6;
    // The pulse is 1 ns wide and the samples are 10 µs apart, so a plain test of the time against
    // the pulse would miss it.
    g.pulseWidth = 1e-9;
    g.pulsePeriod = 1e-3;
    int highs = 0;
    // Times have to rise, since whether a sample is the first after the delay depends on the ones
    // before it. Over 3 ms the high ones are k = 1, 101 and 201.
    for (int k = 0; k <= 300; ++k) {
        const double t = k * 1e-5;
        const double v = g.GetValue(t, true);
        const double d = std::fmod(t, 1e-3);
        // The first evaluation after the delay in each period is high.
        const bool first = d > 1e-6 && d - 1e-5 <= 1e-6;
        EXPECT_EQ(v, first ? 1.0 : 0.0) << "step " << k;
        highs += v == 1.0;
    }
    EXPECT_EQ(highs, 3);
}

TEST(SignalGenerator, DifferentialSidesSwingInAntiphase)
{
    sigGen g; // differential by default, common mode 2
    g.SetType(sigGen::kSine);
    g.frequency = 1000;
    g.amplitude = 1;
    g.dcOffset = 0;
    // Each side carries half the amplitude around the common mode: at a quarter period 2 + 0.5 and
    // 2 - 0.5, whose difference is the full 1 V.
    const std::vector<std::pair<double, double>> expected = {{0.0, 2.0}, {0.00025, 2.5}, {0.00075, 1.5}};
    for (auto [t, pos] : expected) {
        EXPECT_NEAR(g.GetValue(t, true), pos, 1e-9) << t;
        // The sides mirror each other around 2, so their sum is 4. Asking for the second side at
        // the same time must not advance the generator.
        EXPECT_NEAR(g.GetValue(t, false), 4.0 - pos, 1e-9) << t;
    }
}

TEST(SignalGenerator, OutputModeShiftsTheOffset)
{
    sigGen g;
    EXPECT_TRUE(g.IsDifferential());
    EXPECT_EQ(g.GetOutputRadioIndex(), 0);
    // The common mode of 2 goes into the offset, 0 + 2, and switching back takes it out again, 2 -
    // 2.
    g.SetDifferential(false);
    EXPECT_DOUBLE_EQ(g.dcOffset, 2.0);
    EXPECT_EQ(g.GetOutputRadioIndex(), 1);
    g.SetDifferential(false); // no change, no shift
    EXPECT_DOUBLE_EQ(g.dcOffset, 2.0);
    g.SetDifferential(true);
    EXPECT_DOUBLE_EQ(g.dcOffset, 0.0);
}

TEST(SignalGenerator, SameTimeIsNotRecomputedAndEarlierTimeRestarts)
{
    sigGen g;
    g.SetDifferential(false);
    g.SetType(sigGen::kSine);
    g.dcOffset = 0;
    g.frequency = 1000;
    const double v = g.GetValue(0.0001, true);
    g.amplitude = 5; // a repeated time keeps the value computed for it
    EXPECT_EQ(g.GetValue(0.0001, true), v);
    EXPECT_NEAR(g.GetValue(0.00025, true), 5.0, 1e-9);

    sigGen p;
    p.SetDifferential(false);
    p.SetType(sigGen::kPulse);
    p.dcOffset = 0;
    // The period is left at its default of 0, so there is one pulse per run, from 1 to 2 ms.
    p.pulseDelay = 0.001;
    p.pulseWidth = 0.001;
    // Leaves the generator at 5 ms with its pulse spent, so the next run from 0 works only if the
    // step back in time resets it.
    run(p, 0.0, 0.005, 0.0005);
    // A second run from 0 sees the pulse again.
    EXPECT_EQ(run(p, 0.0, 0.005, 0.0005), run(p, 0.0, 0.005, 0.0005));
    // The last sample, at 1.5 ms, is in the middle of the pulse.
    EXPECT_EQ(run(p, 0.0, 0.0015, 0.0005).back(), 1.0);
}

TEST(SignalGenerator, UnknownTypeGivesZero)
{
    sigGen g;
    g.SetDifferential(false);
    g.SetType(0);
    // A nonzero offset shows that an unknown type gives a plain 0 and not the DC level, which a
    // frequency of 0 would give.
    g.dcOffset = 3;
    EXPECT_EQ(g.GetValue(0.001, true), 0.0);
    EXPECT_EQ(g.GetBitmapId(), 0u);
}

TEST(SignalGenerator, PictureIds)
{
    const int types[] = {1, 2, 3, 4, 5, 6};
    for (int t : types) {
        // The ids form two adjoining runs in type order: 4095 to 4100 for false and 4101 to 4106
        // for true.
        EXPECT_EQ(sigGen::BitmapIdFor(t, false), unsigned(4094 + t));
        EXPECT_EQ(sigGen::BitmapIdFor(t, true), unsigned(4100 + t));
    }
    EXPECT_EQ(sigGen::BitmapIdFor(7, false), 0u);
}

TEST(SignalGenerator, SummaryByTypeAndMode)
{
    sigGen g; // differential sine
    EXPECT_EQ(g.GetSummaryText(),
              "\n  Output: Differential\n  Peak Amplitude: 1 V\n  Frequency: 20 kHz\n  Phase: "
              "0 Degrees\n  Differential Offset: 0 V\n  Common Mode Offset: 2 V");
    // The switch changes three lines of the summary: the output, the offset's label and value (0 V
    // becomes 2 V), and the common mode, which disappears.
    g.SetDifferential(false);
    g.SetType(sigGen::kSquare);
    EXPECT_EQ(g.GetSummaryText(),
              "\n  Output: Single Ended\n  Peak Amplitude: 1 V\n  Frequency: 20 kHz\n  Phase: "
              "0 Degrees\n  Duty Cycle: 50 Percent\n  DC Offset: 2 V");
    g.SetType(sigGen::kPulse);
    // Shown as 1 µs, with the micro sign as the single byte B5 and not as UTF-8. The s after it is
    // no hex digit, so it ends the escape.
    g.pulseDelay = 1e-6;
    EXPECT_EQ(g.GetSummaryText(),
              "\n  Output: Single Ended\n  Peak Amplitude: 1 V\n  Delay: 1 \xB5s\n  Width: "
              "0 s\n  Period: 0 s\n  DC Offset: 2 V");
    g.SetType(sigGen::kDataFile);
    // Only the part after the last slash appears in the summary.
    g.SetDataFilePath("/data/wave.csv");
    EXPECT_EQ(g.GetSummaryText(), "\n  Output: Single Ended\n  Filename: wave.csv\n  DC Offset: 2 V");
    g.SetType(9);
    EXPECT_EQ(g.GetSummaryText(), "");
}

TEST(SignalGenerator, FieldChecks)
{
    EXPECT_EQ(sigGen::CheckFrequency(0.0), "Enter a value greater than 0.000000.");
    EXPECT_EQ(sigGen::CheckFrequency(1.0), "");
    EXPECT_EQ(sigGen::CheckDutyCycle(100.5), "Please enter a number between 0 and 100.");
    // The upper limit itself is allowed, while for the frequency the limit of 0 is refused.
    EXPECT_EQ(sigGen::CheckDutyCycle(100.0), "");
    EXPECT_EQ(sigGen::CheckNonNegative(-1e-9), "Enter a value greater than or equal to 0.000000.");

    sigGen g;
    g.pulseDelay = 0.002;
    g.pulseWidth = 0.002;
    g.pulsePeriod = 0; // without a period any timing goes
    EXPECT_EQ(g.CheckPulseTiming(sigGen::kPulseDelay), "");
    // 2 ms of delay and 2 ms of width no longer fit. The argument picks the field to name and its
    // limit: 3 - 2 = 1 ms for delay or width, 2 + 2 = 4 ms for the period.
    g.pulsePeriod = 0.003;
    EXPECT_EQ(g.CheckPulseTiming(sigGen::kPulseDelay),
              "Pulse delay must be less than or equal to period - width (1 ms).");
    EXPECT_EQ(g.CheckPulseTiming(sigGen::kPulseWidth),
              "Pulse width must be less than or equal to period - delay (1 ms).");
    EXPECT_EQ(g.CheckPulseTiming(sigGen::kPulsePeriod),
              "Pulse period must be greater than or equal to delay + width (4 ms).");
    // With a message already up the same bad timing gives an empty text, so the check cannot raise
    // a second one on top of it.
    g.pulseMessageShowing = true;
    EXPECT_EQ(g.CheckPulseTiming(sigGen::kPulsePeriod), "");
}

} // namespace
