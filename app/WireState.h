#pragma once
// The wire mode: the user draws routed wires from a contact or a point on a wire to another. The loose
// end snaps to the nearest connection point, the connectivity rules decide whether the two nets may be
// joined, and a routed preview follows the mouse; the release creates the wire and its net.
#include "app/ViewState.h"
#include "foundation/GrafUtilTypes.h"

class CompoundWire;
class WireNode;

class WireState : public ViewState
{
public:
    static constexpr COLORREF kPreviewColor = 255;

    explicit WireState(CVEMOView* view);
    ~WireState() override;

    // The mode was entered from a "Connect &Wire" command: after one wire the edit mode returns.
    void SetStartedFromMenu() { startedFromMenu = true; }
    bool IsStartedFromMenu() const { return startedFromMenu; }

    void OnLButtonDown(unsigned flags, int x, int y) override;
    void OnLButtonUp(unsigned flags, int x, int y) override;
    void OnMouseMove(unsigned flags, int x, int y) override;
    void OnRButtonDown(unsigned, int, int) override {}
    void OnRButtonUp(unsigned flags, int x, int y) override;
    void OnChar(unsigned ch, unsigned repeat, unsigned flags) override;
    void OnKeyDown(unsigned, unsigned, unsigned) override {}
    void OnKeyUp(unsigned, unsigned, unsigned) override {}
    bool OnCommand(unsigned, long) override { return false; }
    void OnCaptureChanged(QWidget*) override {}
    void BeforeScroll() override;
    void AfterScroll() override;
    void DrawOverlay() override;

    // The contact or wire point nearest to the window point (a contact hit exactly wins); null when
    // none is within reach.
    Contact* FindTarget(int x, int y, bool* exact = nullptr);
    // Whether a wire from start to target is allowed; the rule's message goes to the status bar.
    bool CanConnect(Contact* from, Contact* to);

    int GetRouteMethod() const { return routeMethod; }
    bool IsDrawing() const { return drawing; }
    bool IsClickPending() const { return clickPending; }
    Contact* GetStart() const { return start; }
    Contact* GetTarget() const { return target; }
    CompoundWire* GetPreview() const { return preview; }

private:
    void setTarget(Contact* c);
    void clearTarget();
    void updatePreview();
    void releasePreviewEnds();
    void finishWire();
    // Why the wire would pass the object limit (its nodes are within it, and ids are left for the wire,
    // the halves of the wires it splits and a new net's label); empty when it fits.
    std::string objectLimitRefusal() const;
    void cleanUp();
    void deleteNode(WireNode*& node);
    void repaint();
    COLORREF newWireColor() const;
    DPoint toSheet(int x, int y) const;

    bool startedFromMenu = false;
    bool clickPending = false;
    bool drawing = false;
    bool previewShown = false;
    bool noTargetCursor = false;
    WireNode* floatingNode = nullptr;
    WireNode* snapNode = nullptr;
    WireNode* startNode = nullptr;
    WireNode* endNode = nullptr;
    Contact* target = nullptr;
    Contact* start = nullptr;
    CompoundWire* startWire = nullptr;
    CompoundWire* endWire = nullptr;
    CompoundWire* preview = nullptr;
    DPoint lastPoint;
    POINT startWindowPoint{0, 0};
    int routeMethod = 2;
};
