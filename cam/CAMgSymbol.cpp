// The CAM on the design sheet: its symbol images, drawing, extent, contacts and context menu.
#include "cam/CAMg.h"

#include "cam/CamCommands.h"
#include "cam/CamReports.h"
#include "cam/Contact.h"
#include "cam/LineDrawing.h"
#include "cam/Netlist.h"
#include "cam/anbitmap.h"
#include "chip/chip.h"
#include "foundation/Design.h"
#include "foundation/DesignObjectMenu.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextUtils.h"
#include "platform/BCMenu.h"
#include "wiring/CompoundWire.h"
#include "wiring/WiringOperations.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor fromColorRef(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The error mark: a yellow question mark with olive shading on black, 8 x 12 pixels.
const QImage& errorMarkImage()
{
    static const QImage image = [] {
        static const char* const rows[12] = {
            "..YYYY..", ".YYooYY.", "YYo..oYY", "Yo...oYY", ".....YYo", "....YYo.",
            "...YYo..", "...YYo..", "...oo...", "...YY...", "...YYo..", "....o...",
        };
        QImage img(8, 12, QImage::Format_RGB32);
        img.fill(QColor(0, 0, 0));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 8; ++x) {
                if (rows[y][x] == 'Y')
                    img.setPixelColor(x, y, QColor(255, 255, 0));
                else if (rows[y][x] == 'o')
                    img.setPixelColor(x, y, QColor(128, 128, 0));
            }
        return img;
    }();
    return image;
}

bool isSelected(Drawable* d)
{
    return vemo::sheetHost().IsSelected(d);
}

// "  IN1 left" gives "IN1"; an empty or blank text gives an empty string.
std::string firstWord(const std::string& text)
{
    const size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    const size_t e = text.find_first_of(" \t\r\n", b);
    return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

} // namespace

// ---- Drawable ----

void CAMg::Invalidate()
{
    if (!myGrafUtil || !myGrafUtil->GetWindow() || !vemo::sheetHost().HasViewWindow())
        return;
    DRect e = GetExtentRect();
    // Draw puts the error mark a quarter unit inside the right edge, from where it can stick out
    // of the box; the added half unit takes in that strip as well.
    e.right += 0.5;
    myGrafUtil->GetWindow()->InvalidateRect(normalized(myGrafUtil->LogicalToDeviceRect(e, true)));
}

Drawable* CAMg::HitTest(int x, int y)
{
    Contact* hit = nullptr;
    for (const auto& c : myContacts)
        if (c->ContainsPoint(x, y)) {
            hit = c.get();
            break;
        }
    // Tested after the contacts but decides first: where a contact overlaps the body, the body is
    // the hit.
    if (ContainsPoint(x, y))
        return this;
    return hit;
}

// ---- the symbol images ----

const anbitmap* CAMg::GetCurrentBitmap()
{
    // Once chosen, the bitmap stays until myCurrentBitmap is emptied; a change of
    // myCurrentSymbolNames alone does not reach this point.
    if (myCurrentBitmap)
        return myCurrentBitmap.get();
    for (const auto& b : myBitmaps) {
        // A bitmap whose data give no picture is not usable; the default symbol stands in.
        if (myParser->IsWordInList(myCurrentSymbolNames, b->GetName()) && !b->ToImage().isNull()) {
            myCurrentBitmap = b;
            return myCurrentBitmap.get();
        }
    }
    // One default symbol for every CAM.
    static const std::shared_ptr<const anbitmap> defaultBitmap = [this] {
        // Runs once, at the first call that finds no usable bitmap. Since the CAMs then hold the
        // same pointer, they also match in SymbolImages::IsFor and can share scaled images.
        auto b = std::make_shared<anbitmap>("DEFAULT");
        std::vector<std::string> lines;
        WriteDefaultSymbolBitmap(lines);
        b->readBitMapTextFromStringArray(lines);
        return b;
    }();
    // Checked at each call that gets here, because the static keeps its bitmap even when that
    // gives no picture; myCurrentBitmap stays empty then.
    if (!defaultBitmap->IsLoaded() || defaultBitmap->ToImage().isNull())
        return nullptr;
    myCurrentBitmap = defaultBitmap;
    return myCurrentBitmap.get();
}

bool CAMg::CreateSymbolDeviceBitmap()
{
    const anbitmap* b = GetCurrentBitmap();
    return b && !b->ToImage().isNull();
}

// Merges the drawings named in myCurrentSymbolNames and notes each in myCombinedSources, which
// later serves as part of the key of the shared images. GetCombinedLineDrawing calls it only while
// there is no combined drawing, which keeps that list in step with what was merged.
void CAMg::BuildCurrentLineDrawing()
{
    myCombinedSources.clear();
    for (const auto& d : myLineDrawings) {
        // A negative position means that the name is not among the current symbol names.
        if (FindWordInLine(d->GetName(), myCurrentSymbolNames) < 0)
            continue;
        if (!myCombinedLineDrawing)
            myCombinedLineDrawing = std::make_unique<LineDrawing>(this, "DefaultPolyLineName");
        // Merge reads the old combined drawing before the assignment replaces it.
        myCombinedLineDrawing = LineDrawing::Merge(*myCombinedLineDrawing, *d);
        myCombinedSources.push_back(d);
    }
}

LineDrawing* CAMg::GetCombinedLineDrawing()
{
    // When no drawing matches, the pointer stays null and the next call searches again.
    if (!myCombinedLineDrawing)
        BuildCurrentLineDrawing();
    return myCombinedLineDrawing.get();
}

void CAMg::DrawCurrentLineDrawing()
{
    LineDrawing* d = GetCombinedLineDrawing();
    if (!d)
        return;
    DPoint topLeft, centre;
    double h = 0, w = 0;
    GetSymbolCentre(topLeft, centre, h, w);
    d->display(topLeft.x, topLeft.y, 1);
}

namespace {

// The images of a symbol at one scale, and what they were made from: every CAM that draws the same
// picture and lines at that scale, through the same drawing utility at the same zoom and place, shares
// them.
struct SymbolImages
{
    // The fields down to drawings are the key; the two images at the end are what was made from
    // it.
    const GrafUtil* grafUtil = nullptr;
    double zoom = 0, scale = 0;
    DPoint origin;
    // Part of the key because the selected image is tinted with it: a new selection colour needs
    // new images.
    COLORREF selectedColour = 0;
    // Held as shared pointers, so the sources outlive the entry's use of them and a new bitmap
    // cannot turn up at the address of one still compared here.
    std::shared_ptr<const anbitmap> bitmap;
    std::vector<std::shared_ptr<const LineDrawing>> drawings;
    QImage normal, selected;

    bool IsFor(const SymbolImages& o) const
    {
        // Zoom, scale and origin are compared exactly, so the slightest difference makes new
        // images. The drawings match when the same objects stand in the same order.
        return grafUtil == o.grafUtil && zoom == o.zoom && scale == o.scale && origin.x == o.origin.x &&
               origin.y == o.origin.y && selectedColour == o.selectedColour && bitmap == o.bitmap &&
               drawings == o.drawings;
    }
};

// The images made last; emptied when it would hold more (the CAMs keep the images they took).
std::vector<SymbolImages>& keptSymbolImages()
{
    static std::vector<SymbolImages> kept;
    return kept;
}
constexpr size_t kKeptSymbolImages = 64;

} // namespace

// Makes the normal and the selected image for the present zoom, or takes them from the shared
// list, then draws the normal one, which also brings myBoundingRect up to date. Answers false,
// with the old images kept, when there is no drawing utility or no usable bitmap.
bool CAMg::BuildScaledSymbolBitmaps(bool force)
{
    if (!myGrafUtil)
        return false;
    const double zoom = myGrafUtil->GetZoom();
    // The images of this CAM are good as long as the zoom is the same. With force set the CAM
    // looks again, but a matching entry in the shared list is still taken rather than drawn anew.
    if (myScaledBitmap && myScaledSelectedBitmap && zoom == myBitmapZoom && !force)
        return true;
    const anbitmap* source = GetCurrentBitmap();
    if (!source) {
        vemo::showMessage(
            vemo::MessageKind::Error,
            vemo::strFormat("Runtime error: The CAM %s did not specify a valid bitmap\n", m_Name.c_str()));
        return false;
    }
    const QImage src = source->ToImage();
    if (src.isNull())
        return false;
    // Noted only after the source proved usable: had it been set before a failure, the next call
    // would take the old images for current.
    myBitmapZoom = zoom;
    // With a zoom of 2 and a symbol scale of 0.5 the factor is 1, and the bitmap keeps its own
    // size.
    myEffectiveScale = zoom * mySymbolScale;
    // Must come before myCombinedSources is copied into the key below, since this call is what
    // fills that list.
    LineDrawing* lines = GetCombinedLineDrawing();
    SymbolImages made;
    made.grafUtil = myGrafUtil;
    made.zoom = zoom;
    made.scale = myEffectiveScale;
    // The logical place of device point 0, 0. The lines are displayed from there, so that they
    // start at the top left corner of the work image, and a different place means a different key.
    made.origin = myGrafUtil->DeviceToLogical(0, 0, true);
    made.selectedColour = vemo::sheetHost().GetSelectedItemColor();
    made.bitmap = myCurrentBitmap;
    made.drawings = myCombinedSources;
    std::vector<SymbolImages>& kept = keptSymbolImages();
    auto found = std::find_if(kept.begin(), kept.end(), [&made](const SymbolImages& k) { return k.IsFor(made); });
    if (found == kept.end()) {
        // A size that rounds to nothing still keeps one pixel.
        const int w = std::max(1, RoundToInt(src.width() * myEffectiveScale));
        const int h = std::max(1, RoundToInt(src.height() * myEffectiveScale));
        QImage work(w, h, QImage::Format_RGB32);
        made.normal = QImage(w, h, QImage::Format_RGB32);
        made.selected = QImage(w, h, QImage::Format_RGB32);
        work.fill(Qt::black);
        made.normal.fill(Qt::black);
        made.selected.fill(fromColorRef(made.selectedColour));
        {
            // The block ends the painting on the work image before that image is read as a source
            // below.
            CDC dc(&work);
            dc.Painter()->drawImage(QRect(0, 0, w, h), src);
            if (lines) {
                // The drawing utility draws into the work image while the lines go in, in the
                // colours of the screen also when the symbol is built for the printout.
                myGrafUtil->SetTargetDC(&dc);
                const bool paper = myGrafUtil->SetPaperColours(false);
                lines->display(made.origin.x, made.origin.y, 1);
                myGrafUtil->SetPaperColours(paper);
                // The device context dies with this block, so the drawing utility must let go of
                // it here; the paper colours are put back for the same reason of leaving the
                // utility as it was.
                myGrafUtil->SetTargetDC(nullptr);
            }
        }
        {
            QPainter p(&made.normal);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, work);
        }
        {
            QPainter p(&made.selected);
            // Each pixel is the bitwise AND of the picture and the selection colour: white parts
            // take on the selection colour, black parts stay black.
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            p.drawImage(0, 0, made.normal);
        }
        // The whole list goes, not the oldest entry. It is checked before the push, so the list
        // never holds more than 64 entries.
        if (kept.size() >= kKeptSymbolImages)
            kept.clear();
        kept.push_back(std::move(made));
        // Clearing and pushing invalidate the iterator, so it is taken again from the end, where
        // the new entry stands.
        found = kept.end() - 1;
    }
    // The CAM takes a QImage of its own, which shares the pixels until one side changes them;
    // emptying the list therefore leaves it intact.
    myScaledBitmap = std::make_unique<QImage>(found->normal);
    myScaledSelectedBitmap = std::make_unique<QImage>(found->selected);
    ++myScaledBuildCount;
    DrawSymbolBitmap(myScaledBitmap.get(), m_Origin, DPoint(0.0, 0.0));
    return true;
}

// Forces a rebuild even at the same zoom, for when the picture rather than the scale has changed.
void CAMg::RefreshSymbol()
{
    CreateSymbolDeviceBitmap();
    BuildScaledSymbolBitmaps(true);
    Invalidate();
}

// Draws the image and keeps myBoundingRect, which the extent, the contact layout and the error
// mark read. Without a drawing utility or an image the box stays as it was.
RECT CAMg::DrawSymbolBitmap(const QImage* bitmap, const DPoint& place, const DPoint& scale)
{
    if (!myGrafUtil || !bitmap)
        return myBoundingRect;
    // A copy, not a reference: the next line overwrites the box, and noteBoxChange needs both.
    const RECT was = myBoundingRect;
    myBoundingRect = myGrafUtil->DrawBitmap(bitmap, place, scale, false, 4);
    // A CAM that is not approved gets a blue frame on the outermost pixels of the image; the
    // former pen is put back afterwards.
    if (!IsApproved()) {
        LogPen old = myGrafUtil->SetPen(gdi::RGB(0, 0, 255), 1, gdi::PS_SOLID);
        myGrafUtil->DrawRectDevice(myBoundingRect.left, myBoundingRect.top, myBoundingRect.right - 1,
                                   myBoundingRect.bottom - 1, 2);
        myGrafUtil->SetLogPen(old);
    }
    // The stored box ends on the last pixel: an image drawn from 10 to 50 is kept as 10 to 49, the
    // column the frame uses.
    myBoundingRect.right -= 1;
    myBoundingRect.bottom -= 1;
    noteBoxChange(was);
    return myBoundingRect;
}

// Takes a snapshot of the box, the scroll and the contact rectangles and has the design hold the
// notes for this CAM. The destructor compares the snapshot with the end state, so steps that move
// things and bring them back are not reported as a change.
CAMg::LayoutNotes::LayoutNotes(CAMg& cam) : myCam(cam)
{
    myDesign = vemo::Design::IfExists();
    // Without a design there is nothing to hold, and the null pointer tells the destructor to do
    // nothing.
    if (!myDesign)
        return;
    myBox = cam.myBoundingRect;
    myScroll = cam.myBoxScroll;
    for (const auto& c : cam.myContacts)
        myContacts.push_back(c->GetRect());
    myPrevious = myDesign->HoldNotes(cam.GetId());
}

CAMg::LayoutNotes::~LayoutNotes()
{
    // The design may have gone or been replaced while the object lived; a hold taken on another
    // design must not be released on this one.
    if (!myDesign || myDesign != vemo::Design::IfExists())
        return;
    if (!myDesign->ReleaseNotes(myPrevious))
        return;
    // Noted on the way: the body counts as changed when it ended up elsewhere.
    const RECT& b = myCam.myBoundingRect;
    const POINT s = myCam.myBoxScroll;
    // Window position plus scroll is the place on the sheet. A box at 100 with scroll 20 that ends
    // at 90 with scroll 30 stands at 120 both times and has not moved.
    bool moved = b.left + s.x != myBox.left + myScroll.x || b.top + s.y != myBox.top + myScroll.y ||
                 b.right + s.x != myBox.right + myScroll.x || b.bottom + s.y != myBox.bottom + myScroll.y ||
                 myCam.myContacts.size() != myContacts.size();
    // Different contact counts have already set moved, so the index is in range for both lists.
    for (size_t i = 0; !moved && i < myContacts.size(); ++i) {
        const DRect r = myCam.myContacts[i]->GetRect(), &was = myContacts[i];
        moved = r.left != was.left || r.top != was.top || r.right != was.right || r.bottom != was.bottom;
    }
    if (moved)
        vemo::noteObstacleChange(myCam.GetId());
}

void CAMg::Draw()
{
    if (IsCreatedWhileLoading() || !myGrafUtil)
        return;
    // Lives to the end of the function. Drawing sets the box and LayOutContact notes a change for
    // each contact, even an unmoved one; this reduces them to one note, and only if something
    // ended up elsewhere.
    LayoutNotes notes(*this);
    if (!BuildScaledSymbolBitmaps(false))
        return;
    const QImage* image = isSelected(this) ? myScaledSelectedBitmap.get() : myScaledBitmap.get();
    // Drawn even when the build above has just drawn the normal image, because the selected one
    // may be the one wanted.
    DrawSymbolBitmap(image, m_Origin, DPoint(0.0, 0.0));
    if (!myDesignRuleStatus) {
        const RECT r = normalized(myBoundingRect);
        const DRect s = myGrafUtil->DeviceToLogicalRect(r.left, r.top, r.right, r.bottom, true);
        myGrafUtil->DrawBitmap(&errorMarkImage(), DPoint(s.right - 0.25, s.top), DPoint(0.0, 0.0), false, 4);
    }
    // Comes last because the contacts are laid against the edges of the box that the drawing above
    // has set.
    CreateAndDrawContacts();
}

DRect CAMg::GetExtentRect()
{
    const RECT r = normalized(myBoundingRect);
    // Without a drawing utility the device numbers are taken as logical ones.
    DRect e = myGrafUtil ? myGrafUtil->DeviceToLogicalRect(r.left, r.top, r.right, r.bottom, true)
                         : DRect(r.left, r.top, r.right, r.bottom);
    bool left = false, right = false, top = false, bottom = false;
    for (const auto& c : myContacts) {
        // Each side widens the box once: with all four done the rest change nothing.
        if (left && right && top && bottom)
            break;
        const DRect cr = c->GetRect();
        // A rectangle may run in either direction, so the sizes are taken without sign.
        const double w = std::abs(cr.right - cr.left), h = std::abs(cr.bottom - cr.top);
        const std::string& side = c->GetOrientation();
        if (side == "left" && !left) {
            left = true;
            // The first contact found on a side decides for that side: one 0.45 wide moves the
            // left edge out by 0.675.
            e.left -= 1.5 * w;
        } else if (side == "right" && !right) {
            right = true;
            e.right += 1.5 * w;
        } else if (side == "top" && !top) {
            top = true;
            e.top -= 1.5 * h;
        } else if (side == "bottom" && !bottom) {
            bottom = true;
            e.bottom += 1.5 * h;
        }
    }
    return e;
}

// ---- moving ----

DPoint CAMg::MoveByOffset(const DPoint& offset)
{
    return MoveTo(DPoint(m_Origin.x + offset.x, m_Origin.y + offset.y));
}

DPoint CAMg::MoveByDeviceOffset(POINT offset)
{
    // An offset is a distance and is converted with false; MoveToDevicePoint converts a place and
    // passes true.
    const DPoint d =
        myGrafUtil ? myGrafUtil->DeviceToLogical(offset.x, offset.y, false) : DPoint(offset.x, offset.y);
    return MoveByOffset(d);
}

DPoint CAMg::MoveToDevicePoint(POINT p)
{
    const DPoint d = myGrafUtil ? myGrafUtil->DeviceToLogical(p.x, p.y, true) : DPoint(p.x, p.y);
    return MoveTo(d);
}

// ---- lookups ----

const LineDrawing* CAMg::FindLineDrawing(const std::string& name) const
{
    for (const auto& d : myLineDrawings)
        if (d->GetName() == name)
            return d.get();
    return nullptr;
}

const Netlist* CAMg::FindNetlist(const std::string& name) const
{
    for (const auto& n : myNetlists)
        if (n->GetName() == name)
            return n.get();
    return nullptr;
}

// The first contact of that name, still owned by the CAM; null when there is none.
// setUpContactFromIpString uses it to tell an existing contact from a new one.
Contact* CAMg::FindContactByName(const std::string& name) const
{
    for (const auto& c : myContacts)
        if (c->GetName() == name)
            return c.get();
    return nullptr;
}

// ---- contacts ----

void CAMg::AddContact(ContactPtr contact)
{
    myContacts.push_back(std::move(contact));
    vemo::noteObstacleChange(GetId());
}

void CAMg::noteBoxChange(const RECT& was)
{
    // The box where it stands on the sheet (window pixels with the scroll added): a scroll alone
    // changes nothing.
    const POINT now = myGrafUtil ? myGrafUtil->GetScrollPosition() : POINT{};
    // The old box goes with the scroll noted at that time, the new box with the present one. The
    // new scroll is stored even if nothing moved, ready for the next comparison.
    const POINT then = myBoxScroll;
    myBoxScroll = now;
    const RECT& r = myBoundingRect;
    if (r.left + now.x != was.left + then.x || r.top + now.y != was.top + then.y ||
        r.right + now.x != was.right + then.x || r.bottom + now.y != was.bottom + then.y)
        vemo::noteObstacleChange(GetId());
}

void CAMg::CreateAndDrawContacts()
{
    CreateContacts();
    for (const auto& c : myContacts)
        c->Draw();
}

void CAMg::RecreateContacts()
{
    DeleteContacts();
    CreateContacts();
    // Forced, so the box is set anew before Draw lays the contacts against it.
    BuildScaledSymbolBitmaps(true);
    Draw();
}

void CAMg::CreateContacts()
{
    if (IsCreatedWhileLoading())
        return;
    // The contacts are made once; from then on a call only lays them out again, which is what Draw
    // relies on at each repaint.
    if (myContactsCreated) {
        for (const auto& c : myContacts)
            LayOutContact(c.get());
        return;
    }
    // Without the current netlist nothing is made and myContactsCreated stays unset, so a later
    // call tries again.
    const Netlist* net = FindNetlist(myCurrentNetlistName);
    if (!net)
        return;

    // Saved ids of contacts that the current netlist does not have go.
    std::set<std::string> current;
    for (const auto& in : net->GetInputs())
        current.insert(firstWord(in->myText));
    for (const auto& out : net->GetOutputs())
        current.insert(firstWord(out->myText));
    // Goes through all netlists, the current one included, whose names are kept. If another
    // netlist has IN1 and IN2 and the current one IN1 and OUT1, IN2.unique_id is removed and
    // IN1.unique_id stays.
    for (const auto& n : myNetlists) {
        auto prune = [&](const std::string& text) {
            const std::string name = firstWord(text);
            if (!current.count(name))
                myGenericVariables.Remove(name + ".unique_id");
        };
        for (const auto& in : n->GetInputs())
            prune(in->myText);
        for (const auto& out : n->GetOutputs())
            prune(out->myText);
    }

    // The numbers are the contact types that carriesSimulationVariables sorts: 0 and 1 for the
    // input side, 8, 10 and 11 for the output side.
    int type = 0;
    for (const auto& in : net->GetInputs()) {
        if (in->myType == kw::INPUT)
            type = 0;
        else if (in->myType == kw::COMP1_INPUT)
            type = 1;
        setUpContactFromIpString(in->myText, 2.0, type);
    }
    for (const auto& out : net->GetOutputs()) {
        if (out->myType == kw::OUTPUT)
            type = 8;
        else if (out->myType == kw::SAR_OUTPUT)
            type = 11;
        else if (out->myType == kw::VDC_OUTPUT)
            type = 10;
        setUpContactFromIpString(out->myText, 2.0, type);
    }
    // Set after both loops, when each contact of the netlist exists; the wires are then attached
    // to all of them in one call.
    myContactsCreated = 1;
    attachWiresToContacts();
}

void CAMg::attachWiresToContacts()
{
    std::vector<const Drawable*> made;
    for (const auto& c : myContacts)
        made.push_back(c.get());
    WiringOperations::AttachWiresToContacts(made);
}

// Reads one netlist line by position: the first word is the name, the next two are passed over,
// then come the side, x and y. An existing contact of that name is updated and a new one is made
// otherwise. The contact stays owned by the CAM.
Contact* CAMg::setUpContactFromIpString(const std::string& line, double size, int contactType)
{
    int pos = 0;
    auto word = [&] {
        std::string w = myParser->ExtractNextWord(line, pos);
        // Longer words are cut to 100 characters.
        if (w.size() > 100)
            w.resize(100);
        return w;
    };
    const std::string name = word();
    word();
    word();
    const std::string side = word();
    // The fraction is dropped, so "12.7" gives 12; a word that is no number gives 0.
    const int x = vemo::truncToInt32(std::atof(word().c_str()));
    const int y = vemo::truncToInt32(std::atof(word().c_str()));

    // The callers pass 2.0, which makes a contact of 0.45.
    const double contactSize = size * 0.225;
    const std::string key = name + ".unique_id";
    int32_t oldId = 0;
    // True when an id was saved under this name, by an earlier contact or with the design;
    // CreateContacts has kept such ids for the names of the current netlist.
    const bool named = GetLongVariable(key, oldId);
    Contact* c = FindContactByName(name);
    if (c) {
        // The 50, 50 is provisional, since LayOutContact sets the real place below; the size is
        // what counts here.
        c->SetGeometry(50.0, 50.0, contactSize);
    } else {
        Contact::CreationRecord record;
        record.grafUtil = myGrafUtil;
        record.size = contactSize;
        record.name = name;
        record.owner = this;
        // Made after a load or paste, the contact takes the id its connection reserved, which the
        // wires read with it name, when the ids run short: the load needs no more than one for each
        // object.
        if (named)
            Drawable::HandOutReservedIdNext(oldId);
        ContactPtr made(new Contact(record));
        // Taken before the pointer is moved into the list; the contact itself stays at the same
        // address when the list grows.
        c = made.get();
        c->SetContactType(contactType);
        AddContact(std::move(made));
        c->SetGeometry(50.0, 50.0, contactSize);
    }
    // Whatever still refers to the contact by its saved id can find it under the new one. This
    // must happen before the variable is overwritten below.
    if (named && oldId != c->GetId())
        c->RegisterOldId(oldId);
    SetLongVariable(key, c->GetId());
    c->SetHighlight(myContactHighlight);
    // The raw place and the side must be set before LayOutContact, which reads both.
    c->SetRawPlace(x, y);
    c->SetOrientation(side);
    LayOutContact(c);
    // The body's obstacle reaches past its contacts.
    vemo::noteObstacleChange(GetId());
    return c;
}

// Turns the raw place into a place on the sheet, counted from the symbol's top left corner, then
// sets the contact against the matching edge of the box. It needs a current myBoundingRect and
// does nothing without a drawing utility.
void CAMg::LayOutContact(Contact* contact)
{
    if (!contact || !myGrafUtil)
        return;
    const double zoom = myGrafUtil->GetZoom();
    const DPoint raw = myGrafUtil->DeviceToLogical(contact->GetRawX(), contact->GetRawY(), false);
    DPoint topLeft, centre;
    double h = 0, w = 0;
    GetSymbolCentre(topLeft, centre, h, w);
    DPoint p(topLeft.x + raw.x * zoom, topLeft.y + raw.y * zoom);
    const DRect r = contact->GetRect();
    const double cw = std::abs(r.right - r.left), ch = std::abs(r.bottom - r.top);
    const std::string side = contact->GetOrientation();
    // Moves the middle of the contact outward by half its size, so that it stands outside the
    // body: a width of 0.45 on the right side adds 0.225 to x. A side that is not top, bottom or
    // right is treated as left, here and for the edge below.
    if (side == "top")
        p.y -= ch / 2;
    else if (side == "bottom")
        p.y += ch / 2;
    else if (side == "right")
        p.x += cw / 2;
    else
        p.x -= cw / 2;
    contact->SetPosition(p.x, p.y);
    const RECT b = myBoundingRect;
    const int edge = side == "top" ? b.top : side == "bottom" ? b.bottom : side == "right" ? b.right : b.left;
    contact->PlaceAgainstEdge(side, edge);
    vemo::noteObstacleChange(GetId());
}

// ---- context menu ----

int CAMg::BuildContextMenu(BCMenu* menu)
{
    // A result of -1 means that there is no menu to show; otherwise it is the position of the
    // submenu to open.
    if (!menu)
        return -1;
    // The registration comes first, so that the menu can be found by its number in the next line.
    vemo::registerDesignObjectMenu();
    menu->LoadMenuById(kMenuId);
    BCMenu* popup = menu->GetSubMenuAt(kMenuPosition);
    if (!popup)
        return -1;
    popup->LoadToolbarImages(kToolbarId);
    // IO cells cannot be deleted, cut or copied from the menu.
    if (GetObjectType() == DRAWABLE_IOCELLS) {
        popup->EnableItem(int(kCmdDelete), false);
        popup->EnableItem(int(kCmdCut), false);
        popup->EnableItem(int(kCmdCopy), false);
    }
    return kMenuPosition;
}

bool CAMg::OnContextMenuCommand(unsigned int commandId)
{
    switch (commandId) {
    case kCmdDocumentation:
        vemo::showCamDocumentation(*this);
        return true;
    case kCmdCodeFunctions:
        return vemo::showCamCodeFunctions(*this);
    case kCmdDelete:
        // The view deletes the selection.
        return true;
    case kCmdSettings: {
        // A negative result leaves the design untouched and answers false. 5 moves the CAM out of
        // its chip, 2 updates the contacts without the clean-up, and other results do both.
        const int result = vemo::runCamSettingsDialog(*this);
        if (result < 0)
            return false;
        vemo::SheetHost& host = vemo::sheetHost();
        // Fetched before SetOwner can clear it: the resource update and the failure message still
        // need the former chip.
        chip* owner = dynamic_cast<chip*>(GetOwnerChip());
        auto cleanUp = [&] {
            WiringOperations::DeleteDanglingWires();
            host.DeleteDetachedProbes();
            if (owner)
                owner->GetResourceMeter().UpdateResources();
        };
        if (result == 5) {
            // The settings no longer fit the chip: the CAM goes outside it and the user places it.
            const bool placed = host.PlaceCamOutsideChips(this);
            if (placed)
                SetOwner(nullptr);
            // Runs after the owner is cleared, so the chip's resources are updated when the CAM no
            // longer belongs to it.
            cleanUp();
            if (!placed) {
                const std::string document = vemo::placementFailureDocument(
                    owner ? owner->GetChipName() : std::string("NULL"), GetInstanceName());
                VMMsgBox::Show(document.c_str(), nullptr, "", MB_OK | MB_ICONERROR, true, "");
                // The settings are asked for again after the message, so that the user can choose
                // values that fit.
                host.PostViewCommand(kCmdSettings);
            }
        } else {
            // With the contacts already made this lays them out again; the compound wires then
            // update the ids they refer to.
            CreateContacts();
            TellObjectsToUpdateReferenceIds(DRAWABLE_COMPOUNDWIRE);
            if (result != 2)
                cleanUp();
        }
        if (myGrafUtil && myGrafUtil->GetWindow())
            myGrafUtil->GetWindow()->Invalidate(true);
        return true;
    }
    default:
        return false;
    }
}
