#pragma once
// The delete mode: a click deletes the object under the cursor. The class also carries the deletion
// operations that the whole program uses, through a quiet mode made on the stack for one call.
#include "app/ViewState.h"

class CAMg;
class CompoundWire;
class WireNode;
class oProbe;
class sProbe;

class DeleteState : public ViewState
{
public:
    // Quiet: status text, cursor and window stay as they are (one deletion call).
    DeleteState(CVEMOView* view, bool quiet);

    void OnLButtonDown(unsigned flags, int x, int y) override;
    void OnLButtonUp(unsigned flags, int x, int y) override;
    void OnMouseMove(unsigned flags, int x, int y) override;
    void OnRButtonDown(unsigned, int, int) override {}
    void OnRButtonUp(unsigned flags, int x, int y) override;
    void OnChar(unsigned, unsigned, unsigned) override {}
    void OnKeyDown(unsigned, unsigned, unsigned) override {}
    void OnKeyUp(unsigned, unsigned, unsigned) override {}
    bool OnCommand(unsigned, long) override { return false; }
    void OnCaptureChanged(QWidget*) override {}
    bool EndsOnKillFocus() override { return false; }

    void DeleteWire(CompoundWire* wire);
    void DeleteWireNode(WireNode* node);
    void RemoveUnneededWireNodes(bool includeDragged);
    void DeleteDanglingWires();
    void DeleteCAM(CAMg* cam);
    void DeleteChip(chip* c);
    // False when the probe is not in the view's list; keep leaves it attached and alive.
    bool DeleteProbe(oProbe* probe, bool keep);
    bool DeleteGenerator(sProbe* generator, bool keep);
    void DeleteDetachedProbes();

    // The object marked under the cursor, null for none.
    Drawable* GetMarked() const;

private:
    void mark(Drawable* d, bool on);

    // Kept as ids: a deletion elsewhere may take them away meanwhile.
    int pressedId = 0;
    int markedId = 0;
};
