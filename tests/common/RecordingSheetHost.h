#pragma once
// A sheet host for tests: settable answers, a selection list, and a record of the notifications and
// mode requests the design objects send.
#include "foundation/SheetHost.h"
#include "foundation/core/HookSlot.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vemo::test {

struct RecordingSheetHost : SheetHost
{
    GrafUtil* gu = nullptr;
    bool hasWindow = false;
    double frequency = 16000.0;
    int displayMode = 1;
    bool activeColors = true;
    bool scopeChannelFree = false;
    bool debugMode = false;
    int modified = 0;
    std::vector<Drawable*> selected;

    // Mode and selection requests, in order: "wire x y", "drop <command> x y", "wire-menu",
    // "select chip contents".
    std::vector<std::string> requests;
    std::vector<std::string> statusTexts;
    std::vector<std::string> sounds;

    GrafUtil* GetGrafUtil() override { return gu; }
    bool HasViewWindow() override { return hasWindow; }
    double GetDefaultFrequency() override { return frequency; }
    int GetChipDisplayMode() override { return displayMode; }
    bool GetActiveChipColors() override { return activeColors; }
    bool IsScopeChannelFree() override { return scopeChannelFree; }
    bool IsDebugModeOn() override { return debugMode; }
    void SetModified() override { ++modified; }
    void SetStatusBarText(const std::string& text) override { statusTexts.push_back(text); }
    void PlaySoundFile(const std::string& name) override { sounds.push_back(name); }

    bool IsSelected(Drawable* o) override
    {
        return std::find(selected.begin(), selected.end(), o) != selected.end();
    }
    int GetSelectionCount() override { return int(selected.size()); }
    void AddToSelection(Drawable* o) override { selected.push_back(o); }
    void RemoveFromSelection(Drawable* o, int) override
    {
        selected.erase(std::remove(selected.begin(), selected.end(), o), selected.end());
    }
    void ClearSelection() override { selected.clear(); }
    void SelectChipContents(chip*) override { requests.push_back("select chip contents"); }

    bool StartWireAtPoint(POINT p) override
    {
        requests.push_back("wire " + std::to_string(p.x) + " " + std::to_string(p.y));
        return true;
    }
    bool DropNewObjectAt(unsigned command, POINT p) override
    {
        requests.push_back("drop " + std::to_string(command) + " " + std::to_string(p.x) + " " +
                           std::to_string(p.y));
        return true;
    }
    bool StartWireModeFromMenu() override
    {
        requests.push_back("wire-menu");
        return true;
    }

    // "place outside" (answered with placeOutsideAnswer, the CAM kept in placedOutside), "post <command>",
    // "delete detached probes", "cam dialog open" / "cam dialog closed".
    bool placeOutsideAnswer = true;
    CAMg* placedOutside = nullptr;
    bool PlaceCamOutsideChips(CAMg* cam) override
    {
        requests.push_back("place outside");
        if (placeOutsideAnswer)
            placedOutside = cam;
        return placeOutsideAnswer;
    }
    bool PostViewCommand(unsigned command) override
    {
        requests.push_back("post " + std::to_string(command));
        return true;
    }
    void DeleteDetachedProbes() override { requests.push_back("delete detached probes"); }
    void SetCamDialogOpen(bool open) override
    {
        SheetHost::SetCamDialogOpen(open);
        requests.push_back(open ? "cam dialog open" : "cam dialog closed");
    }
};

// Installs a host for the scope of a test and puts the previous one back.
struct InstalledHost : ScopedHook<SheetHost>
{
    explicit InstalledHost(SheetHost& host) : ScopedHook(setSheetHost, &host) {}
};

} // namespace vemo::test
