#pragma once
// The interaction mode of the design view: the view hands every mouse, keyboard, scroll, capture and
// command message to its one mode. The base also carries what the modes, the placement and the
// selection share: the hit test of the object under a window point, the finders, the obstacle list
// and the rerouting of wires.
#include "foundation/core/DPoint.h"

#include <QCursor>

class CAMg;
class CVEMOView;
class Contact;
class Drawable;
class EditableText;
class QWidget;
class chip;

// Key and button flags of the mouse messages.
inline constexpr unsigned MK_LBUTTON = 0x0001;
inline constexpr unsigned MK_RBUTTON = 0x0002;
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;
inline constexpr unsigned MK_MBUTTON = 0x0010;

class ViewState
{
public:
    explicit ViewState(CVEMOView* view);
    virtual ~ViewState();
    ViewState(const ViewState&) = delete;
    ViewState& operator=(const ViewState&) = delete;

    virtual void OnLButtonDown(unsigned flags, int x, int y) = 0;
    virtual void OnLButtonDblClk(unsigned flags, int x, int y) { OnLButtonDown(flags, x, y); }
    virtual void OnLButtonUp(unsigned flags, int x, int y) = 0;
    virtual void OnMouseMove(unsigned flags, int x, int y) = 0;
    virtual void OnRButtonDown(unsigned flags, int x, int y) = 0;
    virtual void OnRButtonUp(unsigned flags, int x, int y) = 0;
    virtual void OnChar(unsigned ch, unsigned repeat, unsigned flags) = 0;
    virtual void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) = 0;
    virtual void OnKeyUp(unsigned key, unsigned repeat, unsigned flags) = 0;
    // True when the mode took the command.
    virtual bool OnCommand(unsigned id, long lParam) = 0;
    virtual void OnCaptureChanged(QWidget* window) = 0;
    virtual void BeforeScroll() {}
    virtual void AfterScroll() {}
    virtual bool EndsOnKillFocus() { return true; }
    // Draws what the mode shows over the sheet (a preview, a band) at the end of each paint.
    virtual void DrawOverlay() {}

    // The first object under the window point: resource meter, signal generator, oscilloscope probe,
    // wire, label, CAM contact, CAM, chip; null when none.
    Drawable* HitTest(int x, int y, bool chipBorderOnly);
    Drawable* ResourceMeterAt(int x, int y);
    Drawable* GeneratorAt(int x, int y);
    Drawable* ProbeAt(int x, int y);
    Drawable* WireAt(int x, int y);
    EditableText* LabelAt(int x, int y);
    Contact* CamContactAt(int x, int y);
    CAMg* CamAt(int x, int y);
    chip* ChipAt(int x, int y, bool borderOnly);

    // CAM bodies, chip border bands and the corners of the routed wires.
    void BuildObstacleList();
    // The wires attached to the drawable, or every wire whose route is no longer valid when null.
    void RerouteWiresOf(Drawable* drawable);
    // Outlines every obstacle rectangle in white.
    void ShowObstacleRectangles();

    CVEMOView* GetView() const { return myView; }
    DPoint GetCopyOrigin() const { return copyOrigin; }
    // Where the clipboard anchors a paste (sheet units); set by a cut.
    void SetCopyOrigin(const DPoint& p) { copyOrigin = p; }
    const QCursor& GetCursor() const { return cursor; }
    bool IsAutoScrolling() const { return autoScroll; }

protected:
    // The status-bar text and cursor of a mode, set when the view's window exists.
    void SetStatusAndCursor(const std::string& text, const QCursor& c);

    CVEMOView* myView;
    DPoint copyOrigin;
    QCursor cursor;
    bool autoScroll = false;
};
