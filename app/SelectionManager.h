#pragma once
// The selection of the design sheet. For now it holds the selected objects' ids and the two placement
// validations that the automatic placement and the selection's drag share.
#include <string>
#include <vector>

class CAMg;
class Drawable;
class chip;

class SelectionManager
{
public:
    SelectionManager() = default;
    virtual ~SelectionManager() = default;

    bool IsSelected(const Drawable* object) const;
    bool IsEmpty() const { return selection.empty(); }
    void ClearSelection() { selection.clear(); }

    // The message why the chip cannot move by (dx, dy) window pixels; empty when it can.
    std::string ValidateChipPlacement(chip* c, int dx, int dy, bool exemptSelected) const;
    // The same for a CAM; skipWorkspaceCheck leaves out the test against the sheet's bounds.
    std::string ValidateCamPlacement(CAMg* cam, int dx, int dy, bool skipWorkspaceCheck) const;

    void prepareForExit() { selection.clear(); }

private:
    // Object ids in selection order.
    std::vector<int> selection;
};
