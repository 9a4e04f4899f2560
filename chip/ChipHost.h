#pragma once
// What a chip and its resource panel use of the design view, the preferences, the document and the
// selection. The view installs its implementation; without one the defaults of a new program apply
// (no drawing window, preference defaults, nothing selected).
#include <string>

#include "foundation/GrafUtilTypes.h"

class chip;
class Drawable;
class GrafUtil;

namespace vemo {

class ChipHost
{
public:
    virtual ~ChipHost() = default;

    // Drawing utilities of the one view, or null when there is no view.
    virtual GrafUtil* GetGrafUtil() { return nullptr; }
    // Whether the view exists and has a window.
    virtual bool HasViewWindow() { return false; }
    // Preference "Default frequency for new chips:" (kHz).
    virtual double GetDefaultFrequency() { return 16000.0; }
    // 1 outline style, 0 picture style.
    virtual int GetChipDisplayMode() { return 1; }
    virtual bool GetActiveChipColors() { return true; }
    // A colour of the colour scheme by its name.
    virtual COLORREF GetSchemeColor(const std::string& name);

    virtual void SetModifiedFlag() {}
    virtual void UpdateMainWindow() {}
    virtual void SetStatusBarText(const std::string& text) {}

    // Selection.
    virtual bool IsSelected(Drawable* object) { return false; }
    virtual void ClearSelection() {}
    virtual void AddToSelection(Drawable* object) {}
    virtual void SelectChipContents(chip* c) {}

    // Removes probes, generators and wires left unattached after a chip went (a quiet delete mode).
    virtual void RemoveUnattachedAfterChipDeletion() {}
};

// The installed host (a default one when none is installed); never null.
ChipHost& chipHost();
// Installs a host (null restores the default); returns the previous one.
ChipHost* setChipHost(ChipHost* host);

// Colour-scheme defaults by name (black for an unknown name).
COLORREF defaultSchemeColor(const std::string& name);

} // namespace vemo
