/*
 * Loads the circuits of every device group, finds the configuration positions where the circuits
 * of a group differ, and has each circuit build its streams from those runs. TransitionRunBuilder
 * holds one cursor, bank and byte, which differs reads and BuildTransitionRuns moves over 24 banks
 * of 32 bytes. The steps depend on each other: the runs compare loaded bytes, and the streams need
 * the finished runs.
 */
#include "statedriven/StateDrivenPrepare.h"

#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/StrFormat.h"
#include "statedriven/Circuit.h"

// Compares each circuit with the first one at the cursor, so the group must not be empty.
bool TransitionRunBuilder::differs(const CircuitManager::Group& group) const
{
    const uint8_t first = group.front()->GetConfigByte(bank, byte);
    for (const Circuit* c : group)
        if (c->GetConfigByte(bank, byte) != first)
            return true;
    return false;
}

void TransitionRunBuilder::BuildTransitionRuns(const CircuitManager::Group& group)
{
    runs.clear();
    if (group.size() < 2)
        return;
    bank = 0;
    byte = 0;
    auto ended = [this] { return bank >= 24; };
    auto advance = [this] {
        if (++byte == 32) {
            byte = 0;
            ++bank;
        }
    };
    while (true) {
        while (!ended() && !differs(group))
            advance();
        if (ended())
            return;
        ConfigurationRun run;
        run.bank = uint8_t(bank);
        run.byte = uint8_t(byte);
        int covered = 0, trailing = 0;
        // With differences at bytes 0 and 3 and none at 4 to 7, the loop covers 8 positions, ends
        // with 4 trailing and records a count of 4. The next search starts at byte 8.
        do {
            trailing = differs(group) ? 0 : trailing + 1;
            ++covered;
            advance();
        } while (!ended() && trailing < 4 && covered < 256);
        run.count = uint8_t((covered - trailing) & 0xFF);
        runs.push_back(run);
    }
}

bool PrepareCircuits()
{
    const std::string closing = "\n\\par }";
    std::string loadReport = std::string(kStateDrivenRtfPrologue) + kStateDrivenErrorTitle;
    std::string identicalReport =
        std::string(kStateDrivenRtfPrologue) +
        "\\b \\fs20 The circuits in each of the following devices are identical:\\par\n\\par\n\\fs20 " +
        "\\b0 \\cf13 The primary configuration for these devices will be generated, but the transitions will "
        "not.\\cf0 \\par\n\\par\n";
    bool loadError = false, identical = false;
    CircuitManager& manager = *Singleton<CircuitManager>::Instance();
    TransitionRunBuilder builder;
    for (int g = 0; g < manager.GetGroupCount(); ++g) {
        const CircuitManager::Group& group = manager.GetGroup(g);
        for (Circuit* c : group)
            if (!c->Load()) {
                // The loop goes on after a failure so that one report names every circuit that
                // could not load.
                loadError = true;
                loadReport += c->GetName() + "\\par\n" + "   " + c->GetErrorText() + "\\par\n\\par\n";
            }
        builder.BuildTransitionRuns(group);
        if (builder.GetRuns().empty()) {
            identicalReport += vemo::strFormat("  Device %3d", group.front()->GetDeviceId()) + "\\par\n";
            identical = true;
        }
        for (Circuit* c : group)
            c->PrepareStreams(builder.GetRuns());
    }
    // A load error takes the place of the identical-devices report, and identical devices alone
    // still return true.
    if (loadError)
        VMMsgBox::Show((loadReport + closing).c_str(), nullptr, "Circuit Load Error",
                       MB_OK | MB_ICONEXCLAMATION, true, "");
    else if (identical)
        VMMsgBox::Show((identicalReport + closing).c_str(), nullptr, "Code Generation",
                       MB_OK | MB_ICONEXCLAMATION, true, "");
    return !loadError;
}
