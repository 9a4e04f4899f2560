// The CAM's design-rule check, its connection report, the feedthrough flag and its tooltip report.
#include "cam/CAMg.h"

#include "cam/CamReports.h"
#include "cam/Contact.h"
#include "cam/Netlist.h"
#include "chip/chip.h"
#include "foundation/SheetHost.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// A chip answers with GetChipName, any other owner with its general name, and a null owner gives
// an empty string, so the message builders can be handed the result without a null test of their
// own.
std::string nameOfChip(Drawable* owner)
{
    if (auto* c = dynamic_cast<chip*>(owner))
        return c->GetChipName();
    return owner ? owner->GetName() : std::string();
}

// The two phase flags (second and third words) of a contact line; a word counts when it reads as 1.
void phaseFlags(const std::string& text, bool& first, bool& second)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        // When the text ends in blanks, i stops at the end with b equal to it; the test i > b then
        // keeps an empty word out of the list.
        const size_t b = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > b)
            words.push_back(text.substr(b, i - b));
    }
    // Traced on "in 1 0": the words are "in", "1" and "0", so first becomes true and second false.
    // A missing word leaves its flag false, because the size is tested before the word is read.
    first = words.size() > 1 && std::atoi(words[1].c_str()) == 1;
    second = words.size() > 2 && std::atoi(words[2].c_str()) == 1;
}

} // namespace

// Returns true without an owner chip, before the error text is cleared, so an unplaced CAM passes
// and keeps whatever text it had. With an owner, the text afterwards holds the messages of this
// run alone.
bool CAMg::DesignRuleCheck()
{
    if (!GetOwnerChip())
        return true;
    myErrorText.clear();
    // All three run, in this order, each adding its own messages.
    const bool clocks = CheckClockConfiguration();
    // Each result is stored in its own variable before they are combined; writing the calls
    // straight into one && expression would skip the later checks, and their messages, after the
    // first failure.
    const bool ratios = CheckClockRatios();
    const bool power = CheckPowerSettings();
    return clocks && ratios && power;
}

// Keeps the outcome as 1 or 0 in myDesignRuleStatus and redraws when it differs from the stored
// one, so repeated checks with the same outcome cause no repaint. GetToolTipText reads this stored
// status.
bool CAMg::UpdateDesignRuleStatus()
{
    const int32_t result = DesignRuleCheck() ? 1 : 0;
    if (result != myDesignRuleStatus) {
        myDesignRuleStatus = result;
        Invalidate();
    }
    return result != 0;
}

// Compares what the CAM stored about each clock when it was configured with what the chip would
// give now. A CAM without a netlist or an owning chip has nothing to compare and passes.
bool CAMg::CheckClockConfiguration()
{
    const Netlist* net = GetCurrentNetlist();
    chip* c = dynamic_cast<chip*>(GetOwnerChip());
    if (!net || !c)
        return true;
    // The names go through rtfName because the label is placed inside text with RTF control words
    // such as \b and \par.
    const std::string label =
        vemo::strFormat("CAM named \"%s/%s\"  ", vemo::rtfName(c->GetChipName()).c_str(),
                        vemo::rtfName(UserVisibleInstanceName).c_str());
    static const char* const kKeys[4] = {"clocka", "clockb", "clockc", "clockd"};
    static const char* const kFrequencies[4] = {"CAMa_ClockA", "CAMa_ClockB", "CAMa_ClockC", "CAMa_ClockD"};
    static const char* const kMessages[4] = {
        "\\b %s\\b0 should be reconfigured due to a change in ClockA frequency\\par",
        "\\b %s\\b0  should be reconfigured due to a change in ClockB frequency\\par",
        "\\b %s\\b0  should be reconfigured due to a change in ClockC frequency\\par",
        "\\b %s\\b0  should be reconfigured due to a change in ClockD frequency\\par"};
    bool ok = true;
    for (int token : net->GetClockTokens()) {
        // The token's distance from CLOCKA indexes the four-element tables below, so other tokens
        // must be dropped first. CLOCKB gives k = 1, which selects "clockb" and "CAMa_ClockB".
        if (token < kw::CLOCKA || token > kw::CLOCKD)
            continue;
        const int k = token - kw::CLOCKA;
        int assignment = 0;
        if (!GetIntVariable(std::string(kKeys[k]) + "_chipClock_assignment", assignment))
            continue;
        double configured = 0.0;
        GetDoubleVariable(kFrequencies[k], configured);
        // An assignment outside the chip's clocks or a zero divisor gives no valid frequency.
        const double divisor = assignment >= 0 && assignment <= 3 ? c->GetClockDivisor(assignment) : 0.0;
        // Starting from false makes a clock with an unusable divisor count as changed, so it is
        // reported.
        bool same = false;
        if (divisor != 0.0 && std::isfinite(divisor)) {
            // What the CAM dialog stores: the chip's system clock over the chip clock's divisor.
            const double expected = c->GetSystemClockFrequency() / divisor * 1000.0;
            // Both sides are rounded to six decimals so that a stored value with fewer digits
            // still matches. With a system clock of 24 and a divisor of 7, expected is
            // 3428.571428571..., which equals a stored 3428.571429 after rounding.
            same = RoundToDecimals(expected, 6) == RoundToDecimals(configured, 6);
            // Beyond the frequency, the divisor the run's counter reloads with must still be the chip
            // clock's (truncated, as the dialog stores it): clocks split anew at the same frequency
            // would otherwise run the CAM at its old rate. A CAM without a stored divisor has no
            // copy to go stale.
            int stored = 0;
            // Traced: a chip divisor of 2.5 truncates to 2, so a stored 2 passes and a stored 3 is
            // reported although the frequency matched.
            if (same && GetIntVariable(std::string(kKeys[k]) + "_systemClock_divisor", stored))
                same = double(stored) == std::trunc(divisor);
        }
        if (!same) {
            ok = false;
            myErrorText += vemo::strFormat(kMessages[k], label.c_str()) + "\n\\par\n";
        }
    }
    return ok;
}

// Tests each ratio the netlist asks for between two of its clocks. The chip serves just to name
// the CAM in the message, so this check also runs without an owner, where nameOfChip gives an
// empty name.
bool CAMg::CheckClockRatios()
{
    const Netlist* net = GetCurrentNetlist();
    if (!net)
        return true;
    bool ok = true;
    for (const auto& r : net->GetClockRatios()) {
        double ratio = 0.0;
        if (vemo::clockRatioHolds(GetClockFrequency(r->myFirstClock), GetClockFrequency(r->mySecondClock),
                                  r->myRatio, ratio))
            continue;
        ok = false;
        myErrorText +=
            vemo::clockRatioMessage(GetClockTokenName(r->myFirstClock), GetClockTokenName(r->mySecondClock),
                                    nameOfChip(GetOwnerChip()), UserVisibleInstanceName, ratio, r->myRatio);
    }
    return ok;
}

// Compares the gain-bandwidth value stored in the CAM with the chip's value for its present power
// mode. A difference counts only where a cell depends on it: an "opamp" component in a CAM, or a
// sub-net line containing "voltage" in IO cells. Other object types pass.
bool CAMg::CheckPowerSettings()
{
    chip* c = dynamic_cast<chip*>(GetOwnerChip());
    if (!c)
        return true;
    const std::string label =
        vemo::strFormat("CAM named \"%s/%s\"  ", vemo::rtfName(c->GetChipName()).c_str(),
                        vemo::rtfName(UserVisibleInstanceName).c_str());
    // Without a gain-bandwidth setting there is nothing to compare.
    double camGbw = 0.0;
    if (!GetDoubleVariable("GBW_MHz", camGbw))
        return true;
    const double chipGbw = c->GetPowerData().GetGbwMHz(c->lowPower ? "00" : "11");
    const std::string message =
        vemo::strFormat("\\b %s\\b0  should be reconfigured due to a change in power settings\\par",
                        label.c_str()) +
        "\n\\par\n";
    bool ok = true;
    if (GetObjectType() == DRAWABLE_CAMG) {
        // GetShoppingLists hands over a newly allocated array, so the unique_ptr is what frees it.
        std::unique_ptr<ShoppingListArray> needs(GetShoppingLists());
        // Cells are looked at only as far as blocks are claimed for them. Three needed cells with
        // no claimed block give n = 0, so an unplaced CAM passes.
        const size_t n = std::min(needs->size(), myClaimedCabs->size());
        for (size_t i = 0; i < n; ++i)
            for (const ComponentType& t : (*needs)[i].components)
                if (t.name == "opamp" && chipGbw != camGbw) {
                    // The break leaves the component loop but not the cell loop: a cell with
                    // several opamps adds one message, two cells with opamps add two.
                    myErrorText += message;
                    ok = false;
                    break;
                }
    } else if (GetObjectType() == DRAWABLE_IOCELLS) {
        std::vector<std::string>* lines = nullptr;
        std::vector<int>* loads = nullptr;
        // Cells count from 1, and GetCellSubNetList returns false past the last one, which ends
        // the loop. The lines belong to the CAM and are replaced by the next call, so they must
        // not be kept across cells.
        for (int cell = 1; GetCellSubNetList(cell, lines, loads) && lines; ++cell)
            for (const std::string& line : *lines)
                if (line.find("voltage") != std::string::npos && chipGbw != camGbw) {
                    myErrorText += message;
                    ok = false;
                    break;
                }
    }
    return ok;
}

// Works in two passes: contacts of types 9, 24 and 25 that drive something, then contacts of types
// 2, 3 and 17 without a driving contact. A message is added only when both lists have entries; an
// undriven input is no problem while none of those outputs is in use.
bool CAMg::ReportConnectionProblems()
{
    std::vector<vemo::DrivingOutput> outputs;
    for (const auto& c : myContacts) {
        const int t = c->GetContactType();
        if (t != 9 && t != 24 && t != 25)
            continue;
        // The wire is tested first, so a contact with both a wire and a probe is listed once, as
        // driving a wire.
        if (c->HasWireNode())
            outputs.push_back({c->GetName(), "is driving a wire"});
        else if (c->GetOscilloscopeProbe())
            outputs.push_back({c->GetName(), "is driving an Oscillscope Probe"});
    }
    if (outputs.empty())
        return true;
    std::vector<std::string> unconnected;
    for (const auto& c : myContacts) {
        const int t = c->GetContactType();
        if ((t == 2 || t == 3 || t == 17) && !c->FindDrivingContact())
            unconnected.push_back(c->GetName());
    }
    if (unconnected.empty())
        return true;
    myErrorText += vemo::connectionProblemMessage(nameOfChip(GetOwnerChip()), UserVisibleInstanceName,
                                                  outputs, unconnected);
    return false;
}

// Sets myFeedthrough when some input and some output share a phase. Input "in 1 0" with output
// "out 0 1" gives 0; with "out 1 1" it gives 1. Without a netlist or inputs it returns true and
// leaves the stored flag untouched.
bool CAMg::ComputeFeedthroughFlag()
{
    const Netlist* net = GetCurrentNetlist();
    if (!net || net->GetInputs().empty())
        return true;
    bool inFirst = false, inSecond = false, outFirst = false, outSecond = false;
    for (const auto& in : net->GetInputs()) {
        bool a = false, b = false;
        phaseFlags(in->myText, a, b);
        inFirst = inFirst || a;
        inSecond = inSecond || b;
    }
    for (const auto& out : net->GetOutputs()) {
        bool a = false, b = false;
        phaseFlags(out->myText, a, b);
        outFirst = outFirst || a;
        outSecond = outSecond || b;
    }
    myFeedthrough = ((inSecond && outSecond) || (inFirst && outFirst)) ? 1 : 0;
    return myFeedthrough != 0;
}

std::string CAMg::GetToolTipText()
{
    std::string text;
    // The stored status holds just the combined result, so a failing one makes the three checks
    // run again to learn which of them to warn about.
    if (!myDesignRuleStatus) {
        const bool clocks = CheckClockConfiguration();
        const bool ratios = CheckClockRatios();
        const bool power = CheckPowerSettings();
        text += vemo::toolTipWarnings(clocks, ratios, power);
    }
    text += "Name = " + UserVisibleInstanceName + "\n";
    text += myCurrentDialogItemList.GetParameterSummary();
    static const char kLetters[4] = {'A', 'B', 'C', 'D'};
    for (int k = 0; k < 4; ++k) {
        // Relies on the four clock tokens being consecutive, as CheckClockConfiguration does: k =
        // 2 gives the token of clock C and the letter 'C'.
        const int token = kw::CLOCKA + k;
        if (!IsClockUsed(token))
            continue;
        text += vemo::toolTipClockLine(kLetters[k], GetClockFrequency(token),
                                       GetChipClockAssignment(std::string(1, kLetters[k])));
    }
    Drawable* owner = GetOwnerChip();
    if (owner && vemo::sheetHost().IsDebugModeOn()) {
        AppendCapacitorReport(text);
        if (auto* c = dynamic_cast<chip*>(owner)) {
            c->RouteCircuit();
            // The index runs over two lists filled separately, the claimed blocks and myCellCabs,
            // so it must stay inside the shorter one.
            for (size_t i = 0; i < myClaimedCabs->size() && i < myCellCabs.size(); ++i)
                text += c->GetCabLocationReport(myCellCabs[i]);
        }
    }
    text += "\n" + GetApprovalText();
    return text;
}
