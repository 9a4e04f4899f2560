// Drawing, hit tests, repaint rectangles, moving and the context menu of a chip.
#include <array>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <QLineEdit>

#include "chip/chip.h"
#include "foundation/DesignObjectMenu.h"
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "platform/BCMenu.h"

namespace {

constexpr double kCaptionHeight = 2.0 / 3.0;

// The chip pictures: a package seen from above with pins on both sides.
const QImage& chipPicture(bool highlighted)
{
    static const std::array<QImage, 2> images = [] {
        std::array<QImage, 2> out;
        for (int k = 0; k < 2; ++k) {
            QImage img(150, 150, QImage::Format_RGB32);
            img.fill(QColor(0, 0, 0));
            QPainter p(&img);
            QLinearGradient g(0, 0, 150, 150);
            g.setColorAt(0, QColor(90, 90, 96));
            g.setColorAt(1, QColor(30, 30, 34));
            p.fillRect(8, 4, 134, 142, g);
            p.setPen(k ? QColor(255, 0, 0) : QColor(200, 200, 200));
            p.drawRect(8, 4, 133, 141);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(190, 190, 190));
            for (int y = 10; y < 142; y += 12) {
                p.drawRect(0, y, 8, 5);
                p.drawRect(142, y, 8, 5);
            }
            p.setBrush(QColor(15, 15, 15));
            p.drawEllipse(16, 12, 10, 10);
            p.end();
            out[size_t(k)] = img;
        }
        return out;
    }();
    return images[highlighted ? 1 : 0];
}

// Registered at every use, so the whole resource is in place whoever registered it first.
void registerChipMenu()
{
    static bool pictures = false;
    if (!pictures) {
        pictures = true;
        BCMenu::RegisterBitmapResource(chip::kPictureNormal,
                                       [] { return QPixmap::fromImage(chipPicture(false)); });
        BCMenu::RegisterBitmapResource(chip::kPictureHighlighted,
                                       [] { return QPixmap::fromImage(chipPicture(true)); });
    }
    // The whole resource of the design objects' menus; the chip's own is sub-menu 1.
    vemo::registerDesignObjectMenu();
}

} // namespace

bool chip::countsActive() const
{
    vemo::SheetHost& host = vemo::sheetHost();
    // With the active colours preference on, the chip's own highlight flag decides; with it off,
    // being selected does.
    if (host.GetActiveChipColors())
        return highlighted;
    return host.IsSelected(const_cast<chip*>(this));
}

COLORREF chip::textColor() const
{
    return vemo::sheetHost().GetSchemeColor(countsActive() ? "Active chip text" : "Inactive chip text");
}

RECT chip::GetDeviceRect() const
{
    if (!grafUtil)
        return deviceRect;
    // Worked out from the snapped geometry with the arguments Draw uses, so a caller gets the
    // present box even when the chip has moved since its last draw.
    DPoint size = GetSnappedSize();
    return grafUtil->DrawCenteredRect(GetSnappedOrigin() + GetOffset(), size.x, size.y, 1);
}

RECT chip::GetPositionRect() const
{
    // CAM positions are percentages of this area, taken from the device rectangle's corner: the same
    // scale, window pixels.
    return GetDeviceRect();
}

// The box comes first, then outline or picture, then the labels and the resource meter, which are
// placed from the rectangles stored before them. Without drawing utilities nothing is drawn, yet
// the result is 1 as well.
int chip::Draw()
{
    GrafUtil* gu = grafUtil;
    if (!gu)
        return 1;
    vemo::SheetHost& host = vemo::sheetHost();
    DPoint centre = GetSnappedOrigin() + GetOffset();
    DPoint size = GetSnappedSize();
    const RECT was = deviceRect;
    deviceRect = gu->DrawCenteredRect(centre, size.x, size.y, 1);
    // The border bands follow the drawn box where it stands on the sheet (the scroll added): a scroll
    // alone changes nothing.
    const POINT now = gu->GetScrollPosition(), then = deviceRectScroll;
    deviceRectScroll = now;
    // A box whose left edge was 100 at scroll 0 stands at 70 after scrolling by 30: 70 + 30 equals
    // 100 + 0, so no change is announced.
    if (deviceRect.left + now.x != was.left + then.x || deviceRect.top + now.y != was.top + then.y ||
        deviceRect.right + now.x != was.right + then.x || deviceRect.bottom + now.y != was.bottom + then.y)
        vemo::noteObstacleChange(GetId());
    const bool active = countsActive();
    const bool selected = host.IsSelected(this);
    if (host.GetChipDisplayMode() == 1) {
        LogPen oldPen = gu->SetPen(
            host.GetSchemeColor(active ? "Active chip border" : "Inactive chip border"), 1, gdi::PS_SOLID);
        LogBrush oldBrush = gu->SetBrushColor(
            host.GetSchemeColor(selected ? "Selected chip background" : "Unselected chip background"));
        if (nameLabel)
            nameLabel->SetTextColor(textColor());
        gu->DrawCenteredRect(centre, size.x, size.y, 4);
        const double W = size.x, H = size.y;
        struct Caption
        {
            std::string text;
            RECT* rect;
            double dx, twFactor;
        };
        // dx is measured from the chip's centre and twFactor adds a share of the text's own width.
        // With W = 20 and texts 3 wide, the captions are placed at x = -1.5, -10.9, -7.5 and 4.3
        // from the centre.
        Caption captions[] = {{GetChipTypeNameText(), &typeCaptionRect, 0.0, -0.5},
                              {GetId1Caption(), &id1CaptionRect, -0.47 * W, -0.5},
                              {GetId2Caption(), &id2CaptionRect, -0.3 * W, -0.5},
                              {GetLoadOrderCaption(), &loadOrderCaptionRect, 0.2 * W, 0.1}};
        LogPen textPen = gu->SetPen(textColor(), 1, gdi::PS_SOLID);
        for (Caption& c : captions) {
            DPoint ts = gu->GetTextSize(c.text, kCaptionHeight, 1, false);
            DPoint place = centre + DPoint(c.dx + c.twFactor * ts.x, -H / 2 - 0.75 * ts.y);
            *c.rect = gu->DrawText(place, c.text, kCaptionHeight, 1, true, false);
        }
        // From here on the caption rectangles are filled in, so LayoutIdLabels further down can
        // place the number labels in this same draw.
        captionsLaidOut_ = true;
        // Undone in reverse order: textPen holds the border pen and oldPen the caller's, so
        // swapping the two would leave the border pen selected.
        gu->SetLogPen(textPen);
        gu->SetLogBrush(oldBrush);
        gu->SetLogPen(oldPen);
    } else {
        DrawBitmap();
    }
    UpdateNameLabelRect();
    LayoutIdLabels();
    // The last argument false converts a length instead of a position. At 20 pixels a unit these
    // are 100, 40 and 15 pixels, so a chip with its right edge at 600 gives the meter one strip
    // from 600 to 700 beside the box and one from 585 to 600 inside it.
    const int w5 = gu->LogicalToDevice(DPoint(5.0, 0.0), false).x;
    const int h2 = gu->LogicalToDevice(DPoint(0.0, 2.0), false).y;
    const int w075 = gu->LogicalToDevice(DPoint(0.75, 0.0), false).x;
    const RECT& d = deviceRect;
    resourceMeter.SetBaseRects(RECT{d.right, d.top + h2, d.right + w5, d.bottom - h2},
                               RECT{d.right - w075, d.top + h2, d.right, d.bottom - h2});
    resourceMeter.Draw();
    return 1;
}

void chip::DrawBitmap()
{
    const QImage& img = chipPicture(highlighted);
    const double z = grafUtil->GetZoom();
    if (z <= 0 || img.width() == 0 || img.height() == 0)
        return;
    // Logical units per picture pixel: a box 300 pixels wide at zoom 10 gives 300 / (10 * 150) =
    // 0.2.
    DPoint scale((deviceRect.right - deviceRect.left) / (z * img.width()),
                 (deviceRect.bottom - deviceRect.top) / (z * img.height()));
    DPoint place = grafUtil->DeviceToLogical(deviceRect.left, deviceRect.top, true);
    grafUtil->DrawBitmap(&img, place, scale, false, 4);
}

// Snaps from the exact origin and size each time, so rounding does not add up over repeated calls;
// Draw reads only the snapped copies.
void chip::RefreshGeometry()
{
    if (grafUtil) {
        SetSnappedOrigin(grafUtil->SnapToPixel(GetOrigin()));
        SetSnappedSize(grafUtil->SnapToPixel(GetSize()));
    }
    Draw();
}

void chip::UpdateNameLabelRect()
{
    if (!nameLabel || !grafUtil)
        return;
    RECT r = nameLabel->GetBoundingRect(grafUtil);
    // Kept to notice a change of the upper or lower edge; a name that only grows sideways is not
    // announced.
    const DRect was = nameLabelRect;
    nameLabelRect = grafUtil->DeviceToLogicalRect(r.left, r.top, r.right, r.bottom, true);
    // The lower band reaches below the name.
    if (nameLabelRect.top != was.top || nameLabelRect.bottom != was.bottom)
        vemo::noteObstacleChange(GetId());
}

void chip::PositionIdLabels()
{
    // Before the first outline draw the captions have no boxes yet: the labels stay where they are.
    if (!captionsLaidOut_ || !grafUtil)
        return;
    auto anchor = [this](const RECT& caption, int midTop, int midBottom) {
        return grafUtil->DeviceToLogical(caption.right, (midTop + midBottom) / 2, true) + DPoint(0.1, 0.0);
    };
    id1Label->SetPosition(anchor(id1CaptionRect, id1CaptionRect.top, id1CaptionRect.bottom));
    // ID2 takes its height from the ID1 caption, which keeps both numbers on one line.
    id2Label->SetPosition(anchor(id2CaptionRect, id1CaptionRect.top, id1CaptionRect.bottom));
    loadOrderLabel->SetPosition(
        anchor(loadOrderCaptionRect, loadOrderCaptionRect.top, loadOrderCaptionRect.bottom));
}

void chip::LayoutIdLabels()
{
    // The one test stands for all three number labels: id1Label and id2Label are used below
    // untested, so they must exist whenever loadOrderLabel does.
    if (!loadOrderLabel || !grafUtil)
        return;
    PositionIdLabels();
    COLORREF c = textColor();
    for (EditableText* l : {id1Label, id2Label, loadOrderLabel})
        l->SetTextColor(c);
    RECT r1 = id1Label->GetBoundingRect(grafUtil);
    id1LabelRect = grafUtil->DeviceToLogicalRect(r1.left, r1.top, r1.right, r1.bottom, true);
    RECT r2 = id2Label->GetBoundingRect(grafUtil);
    id2LabelRect = grafUtil->DeviceToLogicalRect(r2.left, r2.top, r2.right, r2.bottom, true);
    loadOrderLabel->GetBoundingRect(grafUtil);
}

int chip::GetBorderWidth() const
{
    if (vemo::sheetHost().GetChipDisplayMode() == 1)
        return 2;
    // A fifteenth of the width: 300 pixels give 20, and under 15 pixels the whole-number division
    // gives 0.
    return (deviceRect.right - deviceRect.left) / 15;
}

bool chip::HitTestBorder(int x, int y) const
{
    // Four strips, each reaching 2 pixels outside the box and b inside. The 2 by 2 squares outside
    // the corners belong to none: with a box starting at (100, 100) the point (99, 99) misses.
    const int b = GetBorderWidth();
    const RECT& d = deviceRect;
    return inRect(RECT{d.left, d.top - 2, d.right, d.top + b}, x, y) ||
           inRect(RECT{d.left - 2, d.top, d.left + b, d.bottom}, x, y) ||
           inRect(RECT{d.right - b, d.top, d.right + 2, d.bottom}, x, y) ||
           inRect(RECT{d.left, d.bottom - b, d.right, d.bottom + 2}, x, y);
}

bool chip::HitTestFrame(int x, int y, int mode) const
{
    if (mode == 1)
        return HitTestBorder(x, y);
    const RECT& d = deviceRect;
    return inRect(RECT{d.left - 2, d.top - 2, d.right + 2, d.bottom + 2}, x, y);
}

chip* chip::HitTestNameLabel(int x, int y)
{
    if (!grafUtil)
        return nullptr;
    // nameLabelRect is kept in logical units, so the window point is converted to match. It is as
    // fresh as the last UpdateNameLabelRect.
    DPoint p = grafUtil->DeviceToLogical(x, y, true);
    const DRect& r = nameLabelRect;
    return (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) ? this : nullptr;
}

double chip::GetFamilyTextExtent()
{
    if (!grafUtil)
        return 0.0;
    return grafUtil->GetTextSize(GetChipTypeNameText(), kCaptionHeight, 1, false).y;
}

RECT chip::GetRedrawRect()
{
    RECT r = deviceRect;
    int typeHeight = typeCaptionRect.bottom - typeCaptionRect.top;
    int nameHeight = nameLabel ? nameLabel->GetRect().bottom - nameLabel->GetRect().top : 0;
    // With a type caption 18 pixels high and a name of 16, a box from 100 to 300 grows to 77 at
    // the top and 321 at the bottom.
    r.top -= typeHeight + 5;
    r.bottom += nameHeight + 5;
    r.left -= 5;
    r.right += 5;
    return r;
}

void chip::Invalidate()
{
    if (grafUtil && grafUtil->GetWindow()) {
        RECT r = deviceRect;
        // Only the caption's height is used, since its rectangle stays behind after MoveBy until
        // the next outline draw. The name below the box is left to its own Invalidate.
        r.top -= (typeCaptionRect.bottom - typeCaptionRect.top) + 5;
        r.left -= 5;
        r.right += 5;
        r.bottom += 5;
        grafUtil->GetWindow()->InvalidateRect(r);
    }
    for (EditableText* l : {nameLabel, id1Label, id2Label, loadOrderLabel})
        if (l)
            l->Invalidate();
    resourceMeter.Invalidate();
}

void chip::MoveBy(int dx, int dy)
{
    if (!grafUtil)
        return;
    DPoint move = grafUtil->DeviceToLogical(dx, dy, false);
    deviceRect.left += dx;
    deviceRect.right += dx;
    deviceRect.top += dy;
    deviceRect.bottom += dy;
    // Announced here because the next Draw compares with this already shifted box and would find
    // nothing changed.
    if (dx || dy)
        vemo::noteObstacleChange(GetId());
    // The offset alone carries the move; the origin and its snapped copy stay as they were.
    SetOffset(GetOffset() + move);
    if (nameLabel)
        nameLabel->SetPosition(nameLabel->GetPosition() + move);
    resourceMeter.MoveBy(dx, dy);
    CreateNameLabelPaths();
}

int chip::BuildContextMenu(BCMenu* menu)
{
    if (!menu)
        return -1;
    registerChipMenu();
    menu->LoadMenuById(kMenuId);
    if (BCMenu* sub = menu->GetSubMenuAt(1)) {
        sub->LoadToolbarImages(kToolbarId);
        sub->LoadToolbarImages(kToolbarId2);
    }
    // The check mark means the name is hidden, so a visible name leaves the item unchecked.
    if (nameLabel && !nameLabel->IsVisible())
        menu->CheckItem(kCmdHideName, true);
    return 1;
}

// True tells the caller that the command was handled here; ids other than these two give false.
bool chip::OnContextMenuCommand(unsigned int commandId)
{
    if (commandId == kCmdHideName) {
        if (nameLabel) {
            nameLabel->SetVisible(!nameLabel->IsVisible());
            nameLabel->Invalidate();
        }
        vemo::sheetHost().SetModified();
        return true;
    }
    if (commandId == kCmdSelectAll) {
        vemo::sheetHost().SelectChipContents(this);
        return true;
    }
    return false;
}
