#include "app/ViewState.h"

#include "app/VEMOView.h"
#include "cam/CAMFinder.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Drawable.h"
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "wiring/CompoundWire.h"
#include "wiring/WiringOperations.h"

ViewState::ViewState(CVEMOView* view) : myView(view)
{
    if (GrafUtil* gu = view ? view->GetGrafUtil() : nullptr)
        copyOrigin = gu->DeviceToLogical(-10000, -10000, true);
    BuildObstacleList();
}

ViewState::~ViewState()
{
    if (myView && myView->viewport())
        myView->setFocus(Qt::OtherFocusReason);
}

void ViewState::SetStatusAndCursor(const std::string& text, const QCursor& c)
{
    cursor = c;
    if (!myView)
        return;
    myView->Model().SetStatusBarText(text);
    myView->viewport()->setCursor(c);
}

Drawable* ViewState::HitTest(int x, int y, bool chipBorderOnly)
{
    if (Drawable* d = ResourceMeterAt(x, y))
        return d;
    if (Drawable* d = GeneratorAt(x, y))
        return d;
    if (Drawable* d = ProbeAt(x, y))
        return d;
    if (Drawable* d = WireAt(x, y))
        return d;
    if (EditableText* d = LabelAt(x, y))
        return d;
    if (Contact* d = CamContactAt(x, y))
        return d;
    if (CAMg* d = CamAt(x, y))
        return d;
    return ChipAt(x, y, chipBorderOnly);
}

Drawable* ViewState::ResourceMeterAt(int x, int y)
{
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    for (auto it = chips.Begin(); it != chips.End(); ++it)
        if ((*it)->GetResourceMeter().ContainsPoint(x, y))
            return &(*it)->GetResourceMeter();
    return nullptr;
}

Drawable* ViewState::GeneratorAt(int x, int y)
{
    if (!myView)
        return nullptr;
    for (Drawable* g : myView->Model().generatorList)
        if (g->ContainsPoint(x, y))
            return g;
    return nullptr;
}

Drawable* ViewState::ProbeAt(int x, int y)
{
    if (!myView)
        return nullptr;
    for (Drawable* p : myView->Model().probeList)
        if (p->ContainsPoint(x, y))
            return p;
    return nullptr;
}

Drawable* ViewState::WireAt(int x, int y)
{
    if (!myView)
        return nullptr;
    Drawable* hit = nullptr;
    for (CompoundWire* w : myView->Model().wireList)
        if (w->HitTestWire(x, y))
            hit = w;
    return hit;
}

EditableText* ViewState::LabelAt(int x, int y)
{
    return Singleton<CNameEdit>::Instance()->FindTextAt(x, y);
}

Contact* ViewState::CamContactAt(int x, int y)
{
    GrafUtil* gu = myView ? myView->GetGrafUtil() : nullptr;
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it) {
        CAMg* cam = *it;
        if (gu)
            cam->SetGrafUtil(gu);
        Drawable* d = cam->HitTest(x, y);
        if (d && d->GetObjectType() == DRAWABLE_CONTACT)
            return static_cast<Contact*>(d);
    }
    return nullptr;
}

CAMg* ViewState::CamAt(int x, int y)
{
    CAMFromPoint finder{DPoint(double(x), double(y))};
    return Singleton<CAMManager>::Instance()->FindCAM(finder);
}

chip* ViewState::ChipAt(int x, int y, bool borderOnly)
{
    return Singleton<ChipManager>::Instance()->FindChip(
        ChipFromPoint(DPoint(double(x), double(y)), borderOnly ? 1 : 0));
}

void ViewState::BuildObstacleList()
{
    WiringOperations::BuildObstacleList();
}

void ViewState::RerouteWiresOf(Drawable* drawable)
{
    WiringOperations::RerouteWiresOf(drawable);
}

void ViewState::ShowObstacleRectangles()
{
    GrafUtil* gu = myView ? myView->GetGrafUtil() : nullptr;
    if (!gu)
        return;
    LogPen old = gu->SetPen(0xFFFFFF, 1, gdi::PS_SOLID);
    for (const AvoidanceObject& o : myView->Model().obstacleList)
        gu->DrawRectLogical(o.rect, 2);
    gu->SetLogPen(old);
}
