#pragma once
// The edit mode, the default mode of the design view: selecting by click and rubber band, moving the
// selection by dragging (with auto-scroll at the window's edges), the right-drag menu, dragging wire
// segments, probes, generators and labels, double clicks, the context menus, and the placement of new
// chips and CAMs that hang on the mouse until they are dropped at a valid place.
#include "app/ViewState.h"

#include <string>

class CompoundWire;
class Contact;
class EditableText;
class oProbe;
class sProbe;

class EditState : public ViewState
{
public:
    // The view's auto-scroll timers: the delay after entering the band, then the repeated step.
    static constexpr int kScrollDelayTimer = 102;
    static constexpr int kScrollTimer = 101;
    static constexpr int kScrollDelayMs = 500;
    static constexpr int kScrollPeriodMs = 100;
    static constexpr int kScrollBand = 50;
    static constexpr int kDragThreshold = 5;

    explicit EditState(CVEMOView* view);
    ~EditState() override;

    void OnLButtonDown(unsigned flags, int x, int y) override;
    void OnLButtonDblClk(unsigned flags, int x, int y) override;
    void OnLButtonUp(unsigned flags, int x, int y) override;
    void OnMouseMove(unsigned flags, int x, int y) override;
    void OnRButtonDown(unsigned flags, int x, int y) override;
    void OnRButtonUp(unsigned flags, int x, int y) override;
    void OnChar(unsigned, unsigned, unsigned) override {}
    void OnKeyDown(unsigned, unsigned, unsigned) override {}
    void OnKeyUp(unsigned, unsigned, unsigned) override {}
    bool OnCommand(unsigned id, long lParam) override;
    void OnCaptureChanged(QWidget*) override {}
    void BeforeScroll() override;
    // The image of a dragged wire segment.
    void DrawOverlay() override;
    void AfterScroll() override;
    bool EndsOnKillFocus() override;

    // The view's window timers 101 and 102.
    void OnTimer(int id);

    // A chip inserted from the menu hangs on the mouse until it is dropped.
    void BeginNewChipPlacement(chip* c);
    // The clipboard's paste: the CAM or chip at the point becomes the pressed object.
    bool BeginPlacement(int x, int y);
    // A new CAM (or one taken out of its chip) hangs on the mouse after the press at its centre.
    void SetNewCamPlacement(bool on) { newCamPlacement = on; }
    bool IsPlacingNewCam() const { return newCamPlacement; }
    bool IsPlacingNewChip() const { return newChipPlacement; }
    void SetNewProbe(oProbe* probe);
    void SetNewGenerator(sProbe* generator);
    void SetCopyOrigin(const DPoint& p) { copyOrigin = p; }

    // The objects the mode holds (null when none).
    Drawable* GetLeftPressed() const;
    Drawable* GetRightPressed() const;
    CAMg* GetPressedCam() const;
    bool IsRubberBandActive() const { return rubberBand; }
    RECT GetRubberBand() const;

    // The wires with an end on a contact of the object (outside-chip contact types only when asked).
    static void StartWireEndDrags(Drawable* object, bool outsideOnly);
    static void DragWireEnds(Drawable* object, bool outsideOnly);
    static void FinishWireEnds(Drawable* object, bool moved, bool outsideOnly);

private:
    void hangOnMouse(Drawable* d, int& draggedId);
    void highlightChipAt(int x, int y);
    void selectWithChipHighlight(unsigned flags, int x, int y);
    void startRubberBand(unsigned flags, int x, int y);
    void releaseHovered();
    void hover(unsigned flags, int x, int y);
    void setHoverText(const std::string& text);
    void drag(Drawable* object, bool left, unsigned flags, int x, int y);
    void selectionDrag(unsigned flags, int x, int y);
    void autoScrollCheck(int x, int y);
    void scrollStep(int x, int y);
    void stopScrollTimers();
    void clearPressed();
    void reportNewCamEnd(bool dropped);
    void showDragMenu(unsigned flags, int x, int y);

    // Objects as ids: deletions elsewhere may take them away meanwhile.
    int probeTargetId = 0;
    int draggedWireId = 0;
    int pressedCamId = 0;
    int chipUnderCursorId = 0;
    int draggedProbeId = 0;
    int draggedGeneratorId = 0;
    int draggedLabelId = 0;
    int rightPressedId = 0;
    int leftPressedId = 0;
    int hoveredId = 0;
    bool copyStatus = false;
    bool newCamPlacement = false;
    bool enteredWindow = false;
    bool segmentDrag = false;
    std::string hoverText;
    bool newChipPlacement = false;
    bool newCamReported = false;
    bool rubberBand = false;
    int bandX0 = 0, bandY0 = 0, bandX1 = 0, bandY1 = 0;
    POINT pressScroll{};
    int pressX = 0, pressY = 0;
    bool notYetDragged = false;
    bool selectionDragging = false;
};
