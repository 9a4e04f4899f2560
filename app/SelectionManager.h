#pragma once
// The selection. Until the selection is built nothing can be selected, so these operations only keep
// it in step: nothing is ever reported selected and removing does nothing.
class Drawable;

class SelectionManager
{
public:
    SelectionManager() = default;
    virtual ~SelectionManager() = default;

    // True when the drawable is in the current selection list.
    bool IsSelected(Drawable* object) const { return false; }

    // Removes the drawable from the selection (flag 0) or from the secondary paste list (flag set).
    void RemoveFromSelection(Drawable* object, int flag) {}
};
