// The stage plan as one text in the automation command language.
#include "filter/design/FilterDesign.h"
#include "foundation/core/ChipTypeNames.h"

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace {

// printf into a string in the C locale, whatever the program's locale.
class CNumbers
{
public:
    // uselocale changes the calling thread only. c_ must be declared before old_, since old_ is
    // initialised from it; if newlocale fails, the current locale stays in force.
    CNumbers() : c_(newlocale(LC_NUMERIC_MASK, "C", nullptr)), old_(c_ ? uselocale(c_) : nullptr) {}
    ~CNumbers()
    {
        if (c_) {
            // The old locale goes back first, because a locale still in use by the thread must not
            // be freed. Nested objects therefore unwind to the outer one's locale.
            uselocale(old_);
            freelocale(c_);
        }
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t c_;
    locale_t old_;
};

[[gnu::format(printf, 2, 3)]] void put(std::string& out, const char* format, ...)
{
    char buf[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0)
        return;
    // n leaves out the terminator, so 511 characters still fit and 512 take the second pass.
    if (n < int(sizeof buf)) {
        out.append(buf, std::size_t(n));
        return;
    }
    std::string big(std::size_t(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.resize(std::size_t(n));
    out += big;
}

// Heights by slot, from the top down. A hold takes the slot after its stage, so a stage with a
// hold can be in slot 2 at most.
const int kSlotY[4] = {83, 62, 41, 20};
const int kChipX[5] = {1, 20, 39, 58, 77};
const int kChipY[4] = {2, 27, 52, 77};

// The notch branch prints under the caller's CNumbers and has none of its own, so a caller needs
// one in scope. A first-order stage has no Q and writes 0 for it.
std::string parameterText(const StageQuantities& q)
{
    std::string t;
    if (q.firstOrder) {
        put(t, " filt %i", q.filt);
        return t + FormatCamValues(q.Fo, q.G, 0);
    }
    if (q.form == StageForm::Notch) {
        put(t, " filt 3 Fo %f Glow %f Ghigh %f Q %f ;", q.Fo, q.Glow, q.Ghigh, q.Q);
        return t;
    }
    put(t, " filt %2i", q.filt);
    return t + FormatCamValues(q.Fo, q.G, q.Q);
}

} // namespace

const char* TargetChipName(int targetChip)
{
    return ClampedChipTypeName(targetChip);
}

std::string CamClockPrefix()
{
    return "ClockA 0\t";
}

std::string FormatCamValues(double Fo, double G, double Q)
{
    CNumbers c;
    std::string t;
    put(t, " Fo %f G %f Q %f ;", Fo, G, Q);
    return t;
}

std::string MakeChipCommands(const FilterDesign& d, int targetChip, int chip)
{
    CNumbers c;
    std::string t;
    put(t, "MakeChip\tChipType %s ", TargetChipName(targetChip));
    // MasterClock is divided down to kHz and printed without decimals, and the point after it is
    // literal: 16000000 becomes "16000.".
    put(t, "ChipInstance Filter%-2i MasterClockFreqInKhz %.0f.\n", chip, d.MasterClock / 1000);
    put(t, "SystemClockDivisor %3i Clock0_Divisor %3i Clock1_Divisor 2 Clock2_Divisor 4 Clock3_Divisor 6 ",
        d.SystemClockDivisor, d.Clock0Divisor);
    // Five chips to a row, then the next row: chip 7 goes to column 2, row 1, which is PosX 39,
    // PosY 27. After 20 chips the positions repeat.
    put(t, "PosX %3i PosY %3i;\n", kChipX[chip % 5], kChipY[(chip / 5) % 4]);
    put(t, "ChangeCAM ChipInstance Filter%-2i CAMInstance InputCell1 diff 0;\n", chip);
    put(t, "ChangeCAM ChipInstance Filter%-2i CAMInstance OutputCell1 diff 0;\n", chip);
    return t;
}

// Wires chip c, which carries k stages; s is one past the number of its last stage. With k = 4 and
// s = 8 the chip holds Stage4 to Stage7: Stage7 feeds the output cell, directly or through the
// hold, and Stage4 takes the input cell.
std::string MakeNetCommands(int c, int k, int s, bool hold)
{
    CNumbers locale;
    std::string t;
    if (hold) {
        put(t, "MakeNet\tOutput%-2i\tFilter%-2i\tOutputCell1\tIn\tFilter%-2i\tHold%-2i\tOut;\n", c, c, c, c);
        put(t, "MakeNet\tHeld%-2i\tFilter%-2i\tHold%-2i\tIn\tFilter%-2i\tStage%-2i\tOut;\n", c, c, c, c, s - 1);
    } else {
        put(t, "MakeNet\tOutput%-2i\tFilter%-2i\tOutputCell1\tIn\tFilter%-2i\tStage%-2i\tOut;\n", c, c, c,
            s - 1);
    }
    // Joins each stage's output to the next one's input, from the back: d runs 6, 5, 4 in the
    // example above. A single stage needs no such net.
    for (int d = s - 2; d >= s - k; --d)
        put(t, "MakeNet\tStage%-2i\tFilter%-2i\tStage%-2i\tIn\tFilter%-2i\tStage%-2i\tOut;\n", d, c, d + 1, c,
            d);
    t += "\n//\tName\tChip\tCAM\tPin\tChip\tCAM\tPin\n";
    put(t, "MakeNet\tInput%-2i\tFilter%-2i\tInputCell4\tOut\tFilter%-2i\tStage%-2i\tIn;\n", c, c, c, s - k);
    // Chips are chained by a differential pair from the previous chip's output cell; chip 0 has no
    // predecessor.
    if (c > 0) {
        put(t,
            "MakeNet\tPos_Chip_%-2i\tFilter%-2i\tInputCell4\t\tIn_A_pos\tFilter%-2i\tOutputCell1\tOut_pos;\n",
            c - 1, c, c - 1);
        put(t,
            "MakeNet\tNeg_Chip_%-2i\tFilter%-2i\tInputCell4\t\tIn_A_neg\tFilter%-2i\tOutputCell1\tOut_neg;\n",
            c - 1, c, c - 1);
    }
    return t;
}

std::string BuildCamCommands(const FilterDesign& d, int targetChip, const std::string& productVersion)
{
    // A design that was not built has no stages: never a text that only clears VEMO's circuit.
    const std::vector<PlannedStage> plan = BuildStagePlan(d);
    if (plan.empty() || PlanChipCount(plan) > kMaxChips)
        return kDesignTooBig;
    CNumbers locale;
    // Collected apart so that the final text creates the chips first, then the CAMs on them, then
    // the nets, which name CAMs of both their own chip and the one before.
    std::string chips, cams, nets;
    for (std::size_t stage = 0; stage < plan.size(); ++stage) {
        const PlannedStage& p = plan[stage];
        // Slot 0 marks the first stage on a chip, so each chip is made once, provided the plan
        // numbers its slots from 0.
        if (p.slot == 0)
            chips += MakeChipCommands(d, targetChip, p.chip);
        put(cams, "MakeCAM ChipInstance Filter%-2i CAMInstance Stage%-2i ", p.chip, int(stage));
        cams += CamClockPrefix() + "CAMType " + p.cam + " ";
        put(cams, "PosX %5i PosY %5i;\n", 50, kSlotY[p.slot]);
        put(cams, "ChangeCAM ChipInstance Filter%-2i CAMInstance Stage%-2i ", p.chip, int(stage));
        cams += parameterText(p.values) + "\n";
        // The size test comes first and keeps plan[stage + 1] inside the plan.
        const bool last = stage + 1 == plan.size() || plan[stage + 1].chip != p.chip;
        if (p.hold) {
            // Sampling on phase 1, where the stage's output is valid, and holding it for the period.
            put(cams, "MakeCAM ChipInstance Filter%-2i CAMInstance Hold%-2i ", p.chip, p.chip);
            cams += CamClockPrefix() + "CAMType SampleHold ";
            put(cams, "PosX %5i PosY %5i;\n", 50, kSlotY[p.slot + 1]);
            put(cams, "ChangeCAM ChipInstance Filter%-2i CAMInstance Hold%-2i isp 0 ;\n", p.chip, p.chip);
        }
        // Only at a chip's last stage are its stage count, slot + 1, and the end of its stage
        // numbers, stage + 1, both known.
        if (last)
            nets += MakeNetCommands(p.chip, p.slot + 1, int(stage) + 1, p.hold);
    }
    std::string t = "//Prototype COM based command interface to Quorlex Designer\n";
    t += "//Generated by QuorlexFilter Version " + productVersion + "\n";
    t += "ClearWorkspaceUnconditional;\n";
    return t + chips + cams + nets + "END;\n";
}
