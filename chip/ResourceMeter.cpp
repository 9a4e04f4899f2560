/*
 * Shows a chip's resources in a panel that opens and closes, and estimates the chip's power.
 * UpdateResourcesFrom rebuilds the rows from the chip's stock, the CAMs' shopping lists and the
 * power table, and it does so only while the panel is open. Draw then lays out the panel and gives
 * each row its band, and stores the rectangles actually covered. Clicks, tooltips and the cursor
 * are tested against those stored rectangles, so they follow the last drawing. A click on a row
 * selects the CAMs that UpdateResourcesFrom attached to it.
 */
#include "chip/ResourceMeter.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <map>

#include "chip/chip.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/core/StrFormat.h"
#include "platform/BCMenu.h"
#include "platform/Folders.h"

namespace {

// An empty rectangle is ignored instead of pulling the result towards its corner, so a zeroed RECT
// can start an accumulation.
RECT unite(const RECT& a, const RECT& b)
{
    if (a.right <= a.left || a.bottom <= a.top)
        return b;
    if (b.right <= b.left || b.bottom <= b.top)
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Paints the panel's small pictures in code, one for each id; ids without a case of their own are
// treated as cap or opamp icons.
QPixmap drawImage(int id)
{
    using namespace meterres;
    auto pm = [](int w, int h) {
        QPixmap p(w, h);
        p.fill(Qt::black);
        return p;
    };
    switch (id) {
    case kArrowActive:
    case kArrowInactive: {
        QPixmap p = pm(5, 10);
        QPainter g(&p);
        g.setPen(Qt::NoPen);
        g.setBrush(id == kArrowActive ? QColor(255, 0, 0) : QColor(255, 255, 255));
        const QPoint tri[3] = {QPoint(0, 0), QPoint(4, 5), QPoint(0, 9)};
        g.drawPolygon(tri, 3);
        return p;
    }
    case kCloseActive:
    case kCloseInactive: {
        QPixmap p = pm(12, 11);
        QPainter g(&p);
        g.setPen(QPen(id == kCloseActive ? QColor(255, 0, 0) : QColor(160, 160, 160), 2));
        g.drawLine(2, 2, 9, 8);
        g.drawLine(9, 2, 2, 8);
        return p;
    }
    case kTitleActive:
    case kTitleInactive: {
        QPixmap p(87, 11);
        QPainter g(&p);
        QLinearGradient grad(0, 0, 87, 0);
        grad.setColorAt(0, QColor(120, 120, 120));
        grad.setColorAt(1, QColor(40, 40, 40));
        g.fillRect(0, 0, 87, 11, grad);
        QFont f("Sans");
        f.setPixelSize(9);
        g.setFont(f);
        g.setPen(id == kTitleActive ? QColor(255, 255, 255) : QColor(170, 170, 170));
        g.drawText(QRect(1, 0, 86, 11), Qt::AlignVCenter | Qt::AlignLeft, "Resource Panel");
        return p;
    }
    default: {
        // cap and opamp unit icons: free (hollow), used (filled), used by a selected CAM (highlight)
        QPixmap p = pm(8, 8);
        QPainter g(&p);
        QColor c = (id == kCapFree || id == kOpampFree)   ? QColor(0, 160, 0)
                   : (id == kCapUsed || id == kOpampUsed) ? QColor(200, 200, 200)
                                                          : QColor(255, 160, 160);
        g.setPen(c);
        g.setBrush((id == kCapFree || id == kOpampFree) ? Qt::NoBrush : QBrush(c));
        // This relies on the numbering of the ids: the opamp icons must lie at or above kOpampUsed
        // and the cap icons below it. Renumbering them would swap the shapes.
        if (id >= kOpampUsed) {
            const QPoint tri[3] = {QPoint(0, 0), QPoint(7, 3), QPoint(0, 7)};
            g.drawPolygon(tri, 3);
        } else {
            g.drawRect(0, 1, 7, 2);
            g.drawRect(0, 5, 7, 2);
        }
        return p;
    }
    }
}

QImage imageOf(int id)
{
    // Registration comes first so that the lookup finds the id; after the first call it returns at
    // once.
    meterres::registerImages();
    return BCMenu::BitmapResource(id).toImage();
}

// A picture of the panel at its size, in a drawing pair of its own: into the paint's DC, or outside a
// paint into the window's.
RECT drawPicture(GrafUtil* gu, const QImage& image, int x, int y)
{
    gu->BeginDraw();
    const RECT r = gu->DrawBitmapDevice(&image, x, y, image.width(), image.height(), image.width(),
                                        image.height(), false, 4);
    gu->EndDraw();
    return r;
}

} // namespace

void meterres::registerImages()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Each function captures its id by value, since the loop variable is gone once the loop has
    // ended.
    for (int id : {kArrowActive, kCloseActive, kTitleActive, kCloseInactive, kArrowInactive, kTitleInactive,
                   kCapUsed, kCapFree, kCapSelected, kOpampUsed, kOpampFree, kOpampSelected})
        BCMenu::RegisterBitmapResource(id, [id] { return drawImage(id); });
}

// ResourceData

void ResourceData::SetUsage(const std::string& n, int cab, int cap, int u)
{
    name = n;
    cabNumber = cab;
    capacity = cap;
    used = u;
}

// The block number -1 passed by the meter, together with capacity 0 and the name "Power", is what
// ComposeTexts recognises as the power row.
void ResourceData::SetPower(const std::string& n, int cab, double p)
{
    name = n;
    cabNumber = cab;
    power = p;
    capacity = 0;
    used = 0;
}

// Tells three kinds of row apart by their fields: the power total, a block header (capacity -1 and
// a block number from 1) and an ordinary resource. The order matters, as the last branch takes
// whatever the first two leave.
void ResourceData::ComposeTexts()
{
    if (name == "Power" && cabNumber == -1 && capacity == 0) {
        // The byte B1 is the plus-minus sign in Latin-1, and the margin is 30 percent of the
        // estimate.
        valueText = vemo::strFormat("%.0f\xB1%.0fmW", power, 0.3 * power);
        // A long value gets a shorter label: 100 mW makes an 8-character value and keeps "Power:
        // ", while 1000 mW makes 10 characters and gets "Pow: ".
        labelText = valueText.size() >= 10 ? "Pow: " : "Power: ";
    } else if (capacity == -1 && cabNumber >= 1) {
        valueText = "Clocks";
        // Slots holding 0 or -1 are left out, and the number shown is the slot's index from 0:
        // slots {0, 5, 0, 2} give "Clocks 1 3".
        for (size_t k = 0; k < clockSlots.size(); ++k)
            if (clockSlots[k] != 0 && clockSlots[k] != -1)
                valueText += vemo::strFormat(" %d", int(k));
        labelText = vemo::strFormat("%s %d", name.c_str(), cabNumber);
    } else {
        labelText = vemo::strFormat("  %s: ", name.c_str());
        // A resource that exists once reads better as a state than as a fraction; others show used
        // and total, such as "(3 / 8)".
        if (capacity != 1)
            valueText = vemo::strFormat("(%d / %d)", used, capacity);
        else
            valueText = used != 0 ? "in use" : "available";
    }
}

bool ResourceData::HasSelectedCam() const
{
    for (Drawable* c : cams)
        if (vemo::sheetHost().IsSelected(c))
            return true;
    return false;
}

bool ResourceData::AllCamsSelected() const
{
    // Without this test the loop would report true for a block that holds no CAM, and its header
    // would be drawn as selected.
    if (cams.empty())
        return false;
    for (Drawable* c : cams)
        if (!vemo::sheetHost().IsSelected(c))
            return false;
    return true;
}

bool ResourceData::OnClick(int x, int y)
{
    if (!inRect(rect, x, y))
        return false;
    // Adds to the selection without clearing it; ResourceMeter::OnClick clears it once before it
    // asks the rows. A hit returns true even if the row has no CAMs.
    for (Drawable* c : cams)
        vemo::sheetHost().AddToSelection(c);
    return true;
}

void ResourceData::Draw(GrafUtil* gu, const RECT& band, bool selectedText, COLORREF textColor,
                        COLORREF selectedColor)
{
    // Composed before the check of gu, so the texts are up to date even when nothing can be drawn.
    ComposeTexts();
    if (!gu)
        return;
    const bool header = capacity == -1 && cabNumber >= 1;
    const COLORREF colour = selectedText ? selectedColor : textColor;
    LogPen old = gu->SetPen(colour, 1, gdi::PS_SOLID);
    LogFont font = gu->GetLogFont();
    if (header) {
        LogFont bold = font;
        bold.weight = gdi::FW_BOLD;
        gu->SetLogFont(bold);
    }
    // Expresses the font height as a multiple of the base height at the current zoom: -12 with
    // base 12 and zoom 2 gives 0.5. The absolute value is needed because the meter sets a negative
    // height. A font height of zero, or a base height or zoom that is not positive, falls back to
    // 0.5, which also avoids a division by zero.
    const double height = font.height != 0 && gu->GetBaseFontHeight() > 0 && gu->GetZoom() > 0
                              ? std::abs(font.height) / (gu->GetBaseFontHeight() * gu->GetZoom())
                              : 0.5;
    const int midY = (band.top + band.bottom) / 2;
    RECT covered{};
    RECT r = gu->DrawText(gu->DeviceToLogical(band.left + 2, midY, true), labelText, height, 1, true, false);
    covered = unite(covered, r);
    int x = r.right;
    if (header) {
        // Only the block's label is bold, so the ordinary font returns before the clock list. That
        // list is built here, for example "CLK: 0,2"; the value text from ComposeTexts is not
        // drawn for a header.
        gu->SetLogFont(font);
        std::string clk = "CLK: ";
        bool first = true;
        for (size_t k = 0; k < clockSlots.size(); ++k)
            if (clockSlots[k] != 0 && clockSlots[k] != -1) {
                clk += (first ? "" : ",") + std::to_string(k);
                first = false;
            }
        covered =
            unite(covered, gu->DrawText(gu->DeviceToLogical(x + 4, midY, true), clk, height, 1, true, false));
    } else if (name == "cap" || name == "opamp") {
        const bool cap = name == "cap";
        // Clamped at 0, because a negative count converted to size_t would ask for an enormous
        // vector.
        const int freeCount = std::max(0, capacity - used);
        std::vector<int> icons(size_t(freeCount), cap ? meterres::kCapFree : meterres::kOpampFree);
        int left = used;
        // Hands the used units out to the CAMs in order, never more than remain, so the icons
        // agree with the stock even if the CAMs' counts add up to more. A CAM without a matching
        // count gets none.
        for (size_t i = 0; i < cams.size() && left > 0; ++i) {
            int n = std::min(left, i < counts.size() ? counts[i] : 0);
            bool sel = vemo::sheetHost().IsSelected(cams[i]);
            for (int k = 0; k < n; ++k)
                icons.push_back(sel ? (cap ? meterres::kCapSelected : meterres::kOpampSelected)
                                    : (cap ? meterres::kCapUsed : meterres::kOpampUsed));
            left -= n;
        }
        // Units in use that the listed CAMs do not account for are still shown, as plain used
        // icons.
        for (; left > 0; --left)
            icons.push_back(cap ? meterres::kCapUsed : meterres::kOpampUsed);
        x += 2;
        for (int id : icons) {
            QImage img = imageOf(id);
            covered = unite(covered, drawPicture(gu, img, x, midY - img.height() / 2));
            x += img.width() + 1;
        }
        // Replaces the fraction with one letter per icon. With capacity 8, 5 used, a selected CAM
        // holding 2 and an unselected one holding 2, the text is "ooo**xxx": three free, two
        // selected, two used and one left over.
        valueText.clear();
        for (int id : icons)
            valueText += (id == meterres::kCapFree || id == meterres::kOpampFree)           ? 'o'
                         : (id == meterres::kCapSelected || id == meterres::kOpampSelected) ? '*'
                                                                                            : 'x';
    } else {
        covered = unite(covered,
                        gu->DrawText(gu->DeviceToLogical(x, midY, true), valueText, height, 1, true, false));
    }
    if (header)
        gu->SetLogFont(font);
    gu->SetLogPen(old);
    // The area really drawn, label included, becomes the click area that OnClick tests.
    rect = covered;
}

// ResourceMeter

ResourceMeter::ResourceMeter()
{
    SetObjectType(DRAWABLE_RESOURCEMETER);
}

ResourceMeter::~ResourceMeter()
{
    preDestroy();
}

chip* ResourceMeter::GetChip() const
{
    // Gives null without an owner or with an owner that is not a chip, so callers check the result
    // before using it.
    return dynamic_cast<chip*>(m_Owner);
}

void ResourceMeter::SetOwner(Drawable* owner)
{
    // The power table depends on the chip's type and is loaded as soon as a chip becomes the
    // owner; until then each estimate would come out as 0.
    if (chip* c = dynamic_cast<chip*>(owner))
        powerData.SetChipType(c->GetChipType());
    Drawable::SetOwner(owner);
    m_Owner = owner;
}

void ResourceMeter::Invalidate()
{
    chip* c = GetChip();
    GrafUtil* gu = c ? c->GetGrafUtil() : nullptr;
    if (!gu || !gu->GetWindow())
        return;
    // Covers both shapes of the panel, because after opening or closing the old one must be erased
    // as well as the new one drawn. The margin of 4 on each side widens the area beyond the stored
    // edges.
    RECT r = unite(openRect, closedRect);
    r.left -= 4;
    r.top -= 4;
    r.right += 4;
    r.bottom += 4;
    gu->GetWindow()->InvalidateRect(r);
}

bool ResourceMeter::ContainsPoint(int x, int y)
{
    return inRect(open ? openRect : closedRect, x, y);
}

void ResourceMeter::Open()
{
    if (open)
        return;
    // Set before UpdateResources, which returns without doing anything while the panel is closed.
    open = true;
    UpdateResources();
    Invalidate();
}

void ResourceMeter::Close()
{
    if (!open)
        return;
    // The rows are kept while the panel is closed; Open rebuilds them.
    open = false;
    Invalidate();
}

void ResourceMeter::OnClick(int x, int y)
{
    // The toggle is tested first and ends the click, so opening or closing the panel never changes
    // the selection.
    if (inRect(toggleRect, x, y)) {
        if (open)
            Close();
        else
            Open();
        return;
    }
    if (open && GetChip() && inRect(contentRect, x, y)) {
        // Cleared once, before the rows add their CAMs. A click between the rows therefore just
        // empties the selection.
        vemo::sheetHost().ClearSelection();
        for (auto& row : rows)
            row->OnClick(x, y);
    }
}

void ResourceMeter::MoveBy(int dx, int dy)
{
    // The rows' own rectangles are not among these; each is set anew when its row is drawn.
    for (RECT* r : {&openRect, &closedRect, &titleRect, &contentRect, &toggleRect}) {
        r->left += dx;
        r->right += dx;
        r->top += dy;
        r->bottom += dy;
    }
}

void ResourceMeter::SetBaseRects(const RECT& openR, const RECT& closedR)
{
    // Only the outer rectangles are given from outside. Draw derives the title, content and toggle
    // rectangles from them.
    openRect = openR;
    closedRect = closedR;
}

bool ResourceMeter::chipCountsActive() const
{
    chip* c = GetChip();
    if (!c)
        return false;
    // With active chip colours switched on, the highlighted chip counts as active; otherwise the
    // chip must be selected on the sheet.
    if (vemo::sheetHost().GetActiveChipColors())
        return c->IsHighlighted();
    return vemo::sheetHost().IsSelected(c);
}

std::string ResourceMeter::GetToolTipText()
{
    chip* c = GetChip();
    GrafUtil* gu = c ? c->GetGrafUtil() : nullptr;
    if (!gu || !gu->GetWindow() || !gu->GetWindow()->Widget())
        return {};
    // The cursor position is global, while the panel's rectangles are in the window's coordinates,
    // so it is converted before the test.
    QPoint p = gu->GetWindow()->Widget()->mapFromGlobal(QCursor::pos());
    return GetToolTipTextAt(p.x(), p.y());
}

std::string ResourceMeter::GetToolTipTextAt(int x, int y)
{
    if (!GetChip())
        return {};
    if (open)
        return inRect(toggleRect, x, y) ? "Click here to close the resource panel..."
                                        : "Click on resources in this panel to select the corresponding CAMs "
                                          "using those resources.";
    return inRect(toggleRect, x, y) ? "Click here to open the resource panel...." : "Resource Meter";
}

void ResourceMeter::UpdateCursorAndHelpText(int x, int y)
{
    chip* c = GetChip();
    if (!c)
        return;
    const bool overToggle = inRect(toggleRect, x, y);
    const int want = overToggle ? meterres::kHandCursor : 0;
    // Mouse moves arrive in quick succession; cursor and status text are touched only when the
    // pointer enters or leaves the toggle.
    if (want == cursorShape_)
        return;
    cursorShape_ = want;
    if (GrafUtil* gu = c->GetGrafUtil())
        if (gu->GetWindow() && gu->GetWindow()->Widget())
            gu->GetWindow()->Widget()->setCursor(overToggle ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (overToggle)
        vemo::sheetHost().SetStatusBarText(open ? "Click here to close the resource panel."
                                                : "Click here to open the resource panel.");
    else
        vemo::sheetHost().SetStatusBarText("This panel displays details about available chip resources.");
}

void ResourceMeter::ResetHelpText()
{
    // The value -1 differs from the 0 stored for the rest of the panel, so the next move there
    // sets cursor and status text again.
    cursorShape_ = -1;
    vemo::sheetHost().SetStatusBarText("For Help, Press F1.");
}

void ResourceMeter::Draw()
{
    chip* c = GetChip();
    GrafUtil* gu = c ? c->GetGrafUtil() : nullptr;
    if (!gu)
        return;
    vemo::SheetHost& host = vemo::sheetHost();
    const bool active = chipCountsActive();
    const bool selected = host.IsSelected(c);
    LogPen oldPen = gu->SetPen(host.GetSchemeColor(active ? "Active chip border" : "Inactive chip border"), 1,
                               gdi::PS_SOLID);
    LogBrush oldBrush = gu->SetBrushColor(
        host.GetSchemeColor(selected ? "Selected chip background" : "Unselected chip background"));
    const bool hl = c->IsHighlighted();
    if (!open) {
        QImage arrow = imageOf(hl ? meterres::kArrowActive : meterres::kArrowInactive);
        int y = (closedRect.top + closedRect.bottom - arrow.height()) / 2;
        // Closed, the panel is just the arrow, placed at the right edge and centred vertically.
        // The area it covers serves both as the panel and as its toggle.
        closedRect = toggleRect = drawPicture(gu, arrow, closedRect.right - arrow.width(), y);
    } else {
        LogFont oldFont = gu->GetLogFont();
        int dpi = 96;
        if (gu->GetWindow() && gu->GetWindow()->Widget())
            dpi = gu->GetWindow()->Widget()->logicalDpiY();
        // Converts 8 points to pixels, rounded to the nearest whole number by adding half of 72:
        // at 96 dpi, (768 + 36) / 72 gives 11, passed as -11.
        gu->SetFontByFace(0, 0, vemo::kMeterFace, -((8 * dpi + 36) / 72));
        QImage closeImg = imageOf(hl ? meterres::kCloseActive : meterres::kCloseInactive);
        auto drawClose = [&] {
            return drawPicture(gu, closeImg, openRect.right - closeImg.width(), openRect.top);
        };
        // Drawn first to learn its size, from which the height of the title bar is taken below.
        toggleRect = drawClose();
        openRect = gu->DrawRectDevice(openRect.left, openRect.top, openRect.right, openRect.bottom, 4);
        titleRect = openRect;
        titleRect.bottom = openRect.top + (toggleRect.bottom - toggleRect.top) + 1;
        contentRect = RECT{openRect.left + 2, titleRect.bottom + 2, openRect.right - 2, openRect.bottom - 2};
        gu->DrawRectDevice(titleRect.left, titleRect.top, titleRect.right, titleRect.bottom, 4);
        QImage title = imageOf(hl ? meterres::kTitleActive : meterres::kTitleInactive);
        drawPicture(gu, title, titleRect.left + 1, titleRect.top + 1);
        // Drawn a second time because the frame and the title bar were painted after the first
        // one, and because openRect may have been changed by the drawing of the frame.
        toggleRect = drawClose();
        COLORREF text =
            host.GetSchemeColor(active ? "Active resource panel text" : "Inactive resource panel text");
        COLORREF sel = host.GetSchemeColor("Selected resource panel item text");
        const int n = int(rows.size());
        const int H = contentRect.bottom - contentRect.top;
        for (int i = 0; i < n; ++i) {
            // Multiplying before dividing spreads the rounding over the bands and lets the last
            // one end exactly at the bottom: a height of 100 with 3 rows gives edges at 0, 33, 66
            // and 100. With no rows the loop does not run, so n is never 0 here.
            RECT band{contentRect.left, contentRect.top + i * H / n, contentRect.right,
                      contentRect.top + (i + 1) * H / n};
            ResourceData& row = *rows[size_t(i)];
            const bool header = row.capacity == -1 && row.cabNumber >= 1;
            // A header is marked only when all CAMs of its block are selected, while for a
            // resource row one selected CAM is enough.
            row.Draw(gu, band, header ? row.AllCamsSelected() : row.HasSelectedCam(), text, sel);
        }
        gu->SetLogFont(oldFont);
    }
    gu->SetLogBrush(oldBrush);
    gu->SetLogPen(oldPen);
}

void ResourceMeter::UpdateResources()
{
    chip* c = GetChip();
    // Collecting the CAMs is skipped while the panel is closed, as no rows would be built from
    // them.
    if (!open || !c || !vemo::sheetHost().GetGrafUtil())
        return;
    UpdateResourcesFrom(vemo::collectMeterCams(c));
}

void ResourceMeter::UpdateResourcesFrom(const std::vector<MeterCam>& cams)
{
    chip* c = GetChip();
    if (!open || !c)
        return;
    PowerData& pd = powerData;
    const std::string name = c->GetChipName();
    pd.OpenReport(GetProgramLogFolder() + "power_data_" + name + ".csv");
    pd.WriteLine("*** Power consumption for chip - " + name + "\n");
    pd.WriteLine("\nResource, mA, mW, freq (MHz)\n\n");
    pd.WriteLine("\nGlobal Resources\n");
    // The total is a running sum in mW, to which each section below adds its share.
    double total = pd.GlobalPower();
    rows.clear();

    // The factor 0.001 brings the clocks to MHz, the unit PowerAtFreq expects, so a stored 16000
    // becomes 16.
    const double s = c->systemClock * 0.001, h = c->chopperClock * 0.001;
    total += pd.PowerAtFreq("chopper_divider", h);
    double f[4];
    for (int i = 0; i < 4; ++i) {
        const double d = c->GetClockDivisor(i);
        // A divisor of 0 stands for no frequency instead of dividing by zero. A system clock of 16
        // MHz with divisor 4 gives 4 MHz, and its divider then adds (0.02 * 4 + 0.1) * 5 = 0.9 mW.
        f[i] = d == 0.0 ? 0.0 : s / d;
        total += pd.PowerAtFreq("ABCD_divider", f[i]);
    }
    auto skipped = [](const std::string& n) { return n == "swap" || n == "CABbus"; };

    ChipData& stock = c->GetChipData();
    for (const ComponentType* e : stock.globalComponents.Ordered()) {
        // Skipped resources get no row and add no power.
        if (skipped(e->name))
            continue;
        auto row = std::make_unique<ResourceData>();
        const int used = e->count - e->available;
        row->SetUsage(e->name, -1, e->count, used);
        // Charged once for each unit in use according to the stock; a name that the power table
        // lacks adds 0.
        for (int u = 0; u < used; ++u)
            total += pd.Power(e->name);
        for (const MeterCam& m : cams) {
            if (!m.ordinary)
                continue;
            // Entry j of both vectors belongs to the same shopping list, so the shorter one sets
            // the limit.
            const size_t n = std::min(m.claimedCabs.size(), m.currentLists.size());
            // cams and counts grow together and must stay parallel, because ResourceData::Draw
            // reads them by the same index. A CAM with two matching lists appears twice, each time
            // with that list's count.
            for (size_t j = 0; j < n; ++j)
                if (const ComponentType* want = m.currentLists[j].Find(e->name)) {
                    row->cams.push_back(m.cam);
                    row->counts.push_back(want->count);
                }
        }
        rows.push_back(std::move(row));
    }

    for (int b = 1; b <= stock.GetCabCount(); ++b) {
        const CAB& cab = *stock.GetCab(b);
        pd.WriteLine(vemo::strFormat("\nCAB %d Resources\n", b));
        // Capacity is not set here, yet ComposeTexts and Draw know a header by capacity -1; the
        // recognition rests on the field's initial value.
        auto header = std::make_unique<ResourceData>();
        header->name = "CAB";
        header->cabNumber = b;
        cab.GetSlots(header->clockSlots);
        for (size_t k = 0; k < header->clockSlots.size(); ++k) {
            const int v = header->clockSlots[k];
            if (v == 0 || v == -1)
                continue;
            pd.WriteLine("NOL ");
            // Only the first four slots have a divider frequency; a later one is charged at 0 MHz.
            // A slot at 4 MHz adds 0.04 * 4 * 5 = 0.8 mW.
            total += pd.PowerAtFreq("clock", k < 4 ? f[k] : 0.0);
        }
        // Holds pointers into cams, which stay valid because that vector is not changed during the
        // run.
        std::vector<const MeterCam*> blockCams;
        for (const MeterCam& m : cams)
            if (m.ordinary &&
                std::find(m.claimedCabs.begin(), m.claimedCabs.end(), b) != m.claimedCabs.end()) {
                blockCams.push_back(&m);
                header->cams.push_back(m.cam);
                // A header counts no units; the 0 keeps counts parallel to cams.
                header->counts.push_back(0);
            }
        rows.push_back(std::move(header));
        for (const ComponentType* e : cab.Components().Ordered()) {
            if (skipped(e->name))
                continue;
            auto row = std::make_unique<ResourceData>();
            row->SetUsage(e->name, b, e->count, e->count - e->available);
            for (const MeterCam* m : blockCams) {
                const size_t n = std::min(m->claimedCabs.size(), m->currentLists.size());
                for (size_t j = 0; j < n; ++j) {
                    // A CAM may spread its lists over several blocks, so just the lists claimed
                    // from this block are counted.
                    if (m->claimedCabs[j] != b)
                        continue;
                    const ComponentType* want = m->currentLists[j].Find(e->name);
                    if (!want)
                        continue;
                    std::string key = e->name;
                    // The table has no plain "opamp" entry, so the chip's power mode picks one;
                    // the unchanged name would add nothing.
                    if (key == "opamp")
                        key = c->lowPower ? "opamp_00" : "opamp_11";
                    bool any = false;
                    double fmin = 0, fmax = 0;
                    for (int k : m->chipClocks) {
                        if (k < 0 || k > 3)
                            continue;
                        fmin = any ? std::min(fmin, f[k]) : f[k];
                        fmax = any ? std::max(fmax, f[k]) : f[k];
                        any = true;
                    }
                    // An opamp is charged at the slowest of the CAM's clocks, other resources at
                    // the fastest: with 1 and 4 MHz, 1 for the opamp and 4 for a comparator. Clock
                    // indices outside 0..3 are ignored, and if none is left the frequency is 0.
                    const double freq = e->name.find("opamp") != std::string::npos ? fmin : fmax;
                    for (int u = 0; u < want->count; ++u)
                        total += pd.PowerAtFreq(key, freq);
                    row->cams.push_back(m->cam);
                    row->counts.push_back(want->count);
                }
            }
            rows.push_back(std::move(row));
        }
    }

    pd.WriteLine("\nIOcell Resources\n");
    for (const MeterCam& m : cams) {
        if (m.ordinary)
            continue;
        const std::string mode = "11";
        // A direction other than 0 or 1 leaves the prefix empty; the keys built from it are not in
        // the table and add 0.
        const std::string dir = m.direction == 0 ? "input" : m.direction == 1 ? "output" : "";
        for (const auto& list : m.subNetTexts)
            for (const std::string& t : list) {
                // The tests are independent, so one text can add several shares. For an input, a
                // text with both "filter" and "chopper" adds 36.5 and 41 mW.
                if (t.find("voltage") != std::string::npos) {
                    total += pd.Power(dir + "_d2s_" + mode);
                    total += pd.Power(dir + "_d2s_" + mode);
                }
                if (t.find("filter") != std::string::npos)
                    total += pd.Power(dir + "_filter");
                if (t.find("buffer") != std::string::npos)
                    total += pd.Power(dir + "_filter");
                if (t.find("chopper") != std::string::npos)
                    total += pd.Power(dir + "_chopper");
                if (t.find("amp") != std::string::npos)
                    total += pd.Power(dir + "_chopper");
            }
    }
    pd.totalPower = total;
    // The factor 0.2 is 1 / 5 V and turns mW back into mA, so 100 mW is written as 20. It has to
    // change together with the table's "voltage" entry.
    pd.WriteLine(vemo::strFormat("\nTotal Power, %f, %f\n\n", total * 0.2, total));
    pd.CloseReport();
    auto powerRow = std::make_unique<ResourceData>();
    powerRow->SetPower("Power", -1, total);
    // The total is known only after the other rows are built, so its row is put in front at the
    // end.
    rows.insert(rows.begin(), std::move(powerRow));
}
