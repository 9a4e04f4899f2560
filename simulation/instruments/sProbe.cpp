/*
 * Puts a signal generator on the design sheet as a picture that feeds one contact, or a pos/neg
 * pair in differential mode. The sigGen owns the signal; the probe holds copies of its type, mode
 * and picture number, and RefreshFromGenerator compares them after a menu command to reattach,
 * rename and redraw. Probe and contact refer to each other by id, so a loaded probe maps its ids
 * before it attaches. Placement starts from the contact and steps whole pictures aside until no
 * other generator is covered. During a drag, the hot spot at the end of the leads selects and
 * highlights the target contact.
 */
#include "simulation/instruments/sProbe.h"

#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "foundation/DesignObjectMenu.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/StrFormat.h"
#include "platform/BCMenu.h"
#include "simulation/instruments/InstrumentPictures.h"

#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr const char* kRecordName = "KP40_Saved_Sprobe";

// Ignores case, so "InPos" and "INPOS" both count. Every other name, including one shorter than
// three characters, is treated as not positive.
bool endsInPos(const std::string& name)
{
    if (name.size() < 3)
        return false;
    std::string tail = name.substr(name.size() - 3);
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == "pos";
}

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The type code is checked before the cast, as an id may belong to some other kind of drawable.
Contact* asContact(Drawable* d)
{
    return d && d->GetObjectType() == DRAWABLE_CONTACT ? static_cast<Contact*>(d) : nullptr;
}

// The partner of the other polarity, null when there is none.
Contact* oppositeOf(Contact* c)
{
    return c ? sProbe::FindPolarityContact(c, !endsInPos(c->GetName())) : nullptr;
}

// A COLORREF keeps red in its lowest byte: 0x000080FF becomes red 255, green 128, blue 0.
QColor colorOf(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

sProbe::sProbe(GrafUtil* grafUtil) : myGrafUtil(grafUtil)
{
    m_TypeCode = DRAWABLE_SPROBE;
    // The sheet runs from 0 to 100, so an unattached probe starts well outside it.
    m_LocationX = -100.0;
    m_LocationY = -100.0;
    myGenerator = std::make_unique<sigGen>(GetId());
    myTypeCopy = myGenerator->GetType();
    myDifferential = myGenerator->IsDifferential();
    myPictureId = myGenerator->GetBitmapId();
    myScaledZoom = myGrafUtil ? myGrafUtil->GetZoom() : 1.0;
    m_Name = NameForType(myTypeCopy);
    vemo::registerGeneratorPictures();
}

sProbe::~sProbe()
{
    preDestroy();
    // No contact keeps a reference to a probe that is gone.
    for (int id : {myContactId, myPosContactId, myNegContactId})
        if (Contact* c = asContact(GetObjectById(id)))
            if (c->GetSignalGenerator() == this)
                c->SetSignalGeneratorId(0);
    myGenerator.reset();
}

std::string sProbe::NameForType(int type)
{
    switch (type) {
    case sigGen::kSine:
        return "Sine Generator";
    case sigGen::kSquare:
        return "Square Generator";
    case sigGen::kTriangle:
        return "Triangle Generator";
    case sigGen::kSawtooth:
        return "Sawtooth Generator";
    case sigGen::kPulse:
        return "Pulse Generator";
    case sigGen::kDataFile:
        return "Data File Generator";
    default:
        return std::string();
    }
}

// ---- attaching

Drawable* sProbe::LookupObject(int& id)
{
    // The id comes in by reference because UpdateReferenceIds may rewrite the very member it
    // refers to; the second lookup then sees the new number. With a copy it would repeat the
    // failed one.
    if (id == 0)
        return nullptr;
    Drawable* d = GetObjectById(id);
    if (!d) {
        UpdateReferenceIds();
        d = GetObjectById(id);
    }
    return d;
}

Contact* sProbe::GetContact()
{
    return asContact(LookupObject(myContactId));
}

Drawable* sProbe::GetContactChip()
{
    Contact* c = GetContact();
    return c ? c->GetOwnerChip() : nullptr;
}

// Returns the contact itself when it already has the wanted polarity; otherwise swaps the mark in
// its name and searches the same CAM, so "INneg" leads to "INpos". A name without either mark
// counts as negative and is its own answer when the negative side is wanted.
Contact* sProbe::FindPolarityContact(Contact* contact, bool wantPositive)
{
    if (!contact)
        return nullptr;
    const std::string name = contact->GetName();
    if (endsInPos(name) == wantPositive)
        return contact;
    CAMg* cam = contact->GetOwnerCAM();
    if (!cam)
        return nullptr;
    const std::string partner =
        wantPositive ? replaceAll(name, "neg", "pos") : replaceAll(name, "pos", "neg");
    // A name without the other polarity's mark has no partner (it would find the contact itself).
    if (partner == name)
        return nullptr;
    return cam->FindContactByName(partner);
}

bool sProbe::IsUsableInputContact(Drawable* object)
{
    Contact* c = asContact(object);
    return c && c->IsOutsideChipInput() && !c->HasDrivingContact();
}

void sProbe::clearHighlights(Contact* contact)
{
    if (!contact)
        return;
    contact->SetHighlight(false);
    if (myDifferential)
        if (Contact* neg = FindPolarityContact(contact, false))
            neg->SetHighlight(false);
}

// Links the contact, or the pair, to this probe and then looks for a free place for the picture.
// The return value tells whether the link was complete; the placing is done either way.
bool sProbe::AttachToContact(Contact* contact, bool noRedraw)
{
    if (!contact)
        return false;
    clearHighlights(contact);
    const bool ok = myDifferential ? AttachDifferential(contact) : AttachSingle(contact);
    // The first call marks the old place for repainting and the second the new one. UpdateBitmap
    // asks for no redraw, since invalidating from within drawing would request the next drawing.
    if (!noRedraw) {
        Invalidate();
        PlaceClearOfOthers();
        Invalidate();
    }
    return ok;
}

bool sProbe::AttachSingle(Contact* contact)
{
    if (!contact)
        return false;
    contact->SetSignalGeneratorId(GetId());
    myContactId = contact->GetId();
    return true;
}

// Either side of a pair may be passed in; the positive contact becomes the main one. False without
// a positive partner changes nothing, while false for a missing negative one leaves the positive
// side linked.
bool sProbe::AttachDifferential(Contact* contact)
{
    Contact* pos = FindPolarityContact(contact, true);
    if (!pos)
        return false;
    pos->SetSignalGeneratorId(GetId());
    myContactId = myPosContactId = pos->GetId();
    Contact* neg = FindPolarityContact(contact, false);
    if (!neg)
        return false;
    neg->SetSignalGeneratorId(GetId());
    myNegContactId = neg->GetId();
    return true;
}

// Unlinks the contacts and zeroes all three ids. The result tells whether a contact was found,
// even one that already belongs to another generator and is therefore left alone.
bool sProbe::Detach()
{
    bool detached = false;
    auto release = [&](int& id) {
        if (Contact* c = asContact(LookupObject(id))) {
            if (c->GetSignalGenerator() == this)
                c->SetSignalGeneratorId(0);
            detached = true;
        }
    };
    if (myDifferential) {
        release(myPosContactId);
        release(myNegContactId);
        // The main contact is normally the positive one and has just been released; it needs its
        // own release only when the ids differ.
        if (myContactId != myPosContactId)
            release(myContactId);
    } else {
        release(myContactId);
    }
    myContactId = myPosContactId = myNegContactId = 0;
    if (detached)
        Invalidate();
    return detached;
}

bool sProbe::IsPositiveSide(const std::string& contactName)
{
    return endsInPos(contactName);
}

double sProbe::GetSourceVoltage(double t, const std::string& contactName)
{
    return myGenerator->GetValue(t, endsInPos(contactName));
}

// ---- record

void sProbe::RestoreConnections(const GenericVariableCollection& vars, int fallbackType,
                                std::vector<std::string>* problems)
{
    int32_t id = 0;
    if (vars.GetInt("SG_ConnectionObject", id)) {
        myContactId = id;
    } else if (vars.GetInt("ConnectionObject", id)) {
        myContactId = id;
        // A record that has just this key is taken as single-ended, unless SG_differentialSignal
        // says otherwise further on.
        myGenerator->SetDifferential(false);
        myDifferential = false;
    } else {
        myContactId = 0;
    }
    int32_t pos = 0, neg = 0;
    vars.GetInt("SG_PosDrawableID", pos);
    vars.GetInt("SG_NegDrawableID", neg);
    myPosContactId = pos;
    myNegContactId = neg;
    // Remembered apart from the id, because mapping may turn the id into 0 and AttachRestored must
    // still know that the record named a connection.
    myConnectionRestored = myContactId != 0;
    if (myContactId != 0)
        RestoreGeneratorSettings(vars, fallbackType, problems);
}

// Every entry is optional: one that is absent or refused leaves the generator's present value.
// Refusals are collected as text when the caller passes a list, and do not stop the rest from
// being read.
void sProbe::RestoreGeneratorSettings(const GenericVariableCollection& vars, int fallbackType,
                                      std::vector<std::string>* problems)
{
    sigGen& g = *myGenerator;
    auto refuse = [&](const std::string& text) {
        if (problems)
            problems->push_back(text);
    };
    std::string s;
    if (vars.GetString("SG_name", s))
        m_Name = s;
    int32_t i = 0;
    if (vars.GetInt("SG_signalType", i)) {
        if (sigGen::IsValidType(i))
            g.SetType(i);
        else
            refuse(vemo::strFormat("SG_signalType %d is not a signal type (1 to 6)", i));
    }
    if (vars.GetInt("SG_differentialSignal", i))
        g.SetDifferential(i == 1);
    myDifferential = g.IsDifferential();
    struct Field
    {
        const char* name;
        double* value;
    } fields[] = {{"SG_commonModeOffset", &g.commonModeOffset},
                  {"SG_amplitude", &g.amplitude},
                  {"SG_dutyCycle", &g.dutyCycle},
                  {"SG_phase", &g.phase},
                  {"SG_frequency", &g.frequency},
                  {"SG_DCOffset", &g.dcOffset},
                  {"SG_pulseDelay", &g.pulseDelay},
                  {"SG_pulseWidth", &g.pulseWidth},
                  {"SG_pulsePeriod", &g.pulsePeriod}};
    for (const Field& f : fields) {
        double v = 0.0;
        if (!vars.GetDouble(f.name, v))
            continue;
        if (std::isfinite(v))
            *f.value = v;
        else
            refuse(vemo::strFormat("%s is not a finite number", f.name));
    }
    if (vars.GetString("SG_signalFileName", s))
        g.SetDataFile(s, fallbackType);
    // Copied last, after both SetType and SetDataFile have run, so that the copies agree with the
    // generator's final state.
    myTypeCopy = g.GetType();
    myPictureId = g.GetBitmapId();
}

// Writes the keys that RestoreConnections and RestoreGeneratorSettings read back; a key renamed
// here must be renamed there too. The contact ids are written as they are now and are mapped to
// new ones on loading.
void sProbe::Save(std::vector<std::string>& lines)
{
    const sigGen& g = *myGenerator;
    GenericVariableCollection vars;
    vars.SetInt("SG_ConnectionObject", myContactId);
    vars.SetInt("SG_PosDrawableID", myPosContactId);
    vars.SetInt("SG_NegDrawableID", myNegContactId);
    vars.SetString("SG_name", m_Name);
    vars.SetInt("SG_signalType", g.GetType());
    vars.SetInt("SG_differentialSignal", g.IsDifferential() ? 1 : 0);
    vars.SetDouble("SG_commonModeOffset", g.commonModeOffset);
    vars.SetDouble("SG_amplitude", g.amplitude);
    vars.SetDouble("SG_dutyCycle", g.dutyCycle);
    vars.SetDouble("SG_phase", g.phase);
    vars.SetDouble("SG_frequency", g.frequency);
    vars.SetDouble("SG_DCOffset", g.dcOffset);
    vars.SetDouble("SG_pulseDelay", g.pulseDelay);
    vars.SetDouble("SG_pulseWidth", g.pulseWidth);
    vars.SetDouble("SG_pulsePeriod", g.pulsePeriod);
    vars.SetString("SG_signalFileName", g.GetDataFileName());
    lines.push_back("\n");
    vars.WriteToStringArray(lines, kRecordName);
    lines.push_back("\n");
}

void sProbe::UpdateReferenceIds()
{
    if (myContactId == 0)
        return;
    if (IsCreatedWhileLoading()) {
        // While loading, the ids are mapped just once, since a second pass would treat an id that
        // is already new as one from the file.
        if (!myIdsMapped) {
            MapContactIds();
            myIdsMapped = true;
        }
        return;
    }
    // Outside loading the mapping is repeated until the id leads to an object. Ten rounds bound
    // the search for an id that leads nowhere.
    for (int k = 0; k < 10 && !GetObjectById(myContactId); ++k)
        MapContactIds();
}

void sProbe::MapContactIds()
{
    if (myDifferential) {
        // The positive id is derived from the main id, so its own former value is not used.
        myContactId = myPosContactId = MapId(myContactId);
        myNegContactId = MapId(myNegContactId);
    } else {
        myContactId = MapId(myContactId);
    }
}

bool sProbe::AttachRestored()
{
    // A record that named a connection must find its contact; a negative id, which the load's own
    // mapping of the ids already turned into none, names no contact, as an id that no object has.
    if (!myConnectionRestored)
        return true;
    // The contacts exist now: their ids of the file map to the ids they have.
    MapContactIds();
    // Keeps a later lookup during the load from mapping the ids again through UpdateReferenceIds.
    myIdsMapped = true;
    Contact* c = asContact(GetObjectById(myContactId));
    if (!c)
        return false;
    AttachToContact(c);
    return true;
}

std::string sProbe::GetToolTipText()
{
    return m_Name + myGenerator->GetSummaryText();
}

// ---- placing and drawing

QImage sProbe::pictureImage() const
{
    return vemo::generatorPicture(myPictureId);
}

// Measures where the picture would lie without moving the probe; the rectangle is empty when there
// is no sheet or no picture.
RECT sProbe::placedRect(const DPoint& origin) const
{
    if (!myGrafUtil)
        return RECT{};
    QImage img = pictureImage();
    if (img.isNull())
        return RECT{};
    // Mode 0 places without drawing.
    return myGrafUtil->DrawBitmap(&img, origin, DPoint(1.0, 1.0), false, 0);
}

// Recomputes origin and rectangle from the contact's location, or from the last known location
// when no contact is found, and then applies myPlaceStep. It must run after anything that changes
// the zoom, the picture or the step.
void sProbe::Reposition()
{
    if (myContactId != 0)
        if (Contact* c = GetContact()) {
            const DPoint at = c->GetLocation();
            m_LocationX = at.x;
            m_LocationY = at.y;
        }
    DPoint offset(0.0, 0.0);
    if (myGrafUtil) {
        // Puts the end of the leads on the contact: the lower right corner of the 32 x 31 single
        // picture, or the middle of the right edge of the 32 x 22 differential one. The distance
        // is multiplied by the zoom because the picture grows with it.
        offset = myGrafUtil->DeviceToLogical(-32, myDifferential ? -11 : -31, false);
        const double zoom = myGrafUtil->GetZoom();
        offset = DPoint(offset.x * zoom, offset.y * zoom);
    }
    myOrigin = DPoint(m_LocationX + offset.x, m_LocationY + offset.y);
    myPictureRect = placedRect(myOrigin);
    if (myGrafUtil && (myPlaceStep.x != 0 || myPlaceStep.y != 0)) {
        // Whole pictures away from the place at the contact, on whole pixels, so that neighbours
        // touch without covering each other at every zoom.
        const int w = int(myPictureRect.right - myPictureRect.left);
        const int h = int(myPictureRect.bottom - myPictureRect.top);
        // A step of (-1, 1) with a picture 32 wide and 31 high moves 32 pixels to the left and 31
        // down.
        const DPoint step =
            myGrafUtil->DeviceToLogical(int(myPlaceStep.x) * w, int(myPlaceStep.y) * h, false);
        const DPoint snapped = myGrafUtil->SnapToPixel(myOrigin);
        myOrigin = DPoint(snapped.x + step.x, snapped.y + step.y);
        myPictureRect = placedRect(myOrigin);
    }
}

void sProbe::PlaceClearOfOthers()
{
    // The generators of this sheet are found through the contacts they feed (of the CAMs it holds).
    std::vector<sProbe*> others;
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (Contact* c : Contact::ContactsWithGenerator()) {
        if (!cams.Holds(c->GetOwnerCAM()))
            continue;
        Drawable* d = c->GetSignalGenerator();
        auto* g = d && d->GetObjectType() == DRAWABLE_SPROBE ? static_cast<sProbe*>(d) : nullptr;
        // A differential generator turns up once for each of its two contacts, so duplicates are
        // filtered out. Sharing the same GrafUtil is what counts as being on the same sheet.
        if (g && g != this && g->myGrafUtil == myGrafUtil && std::find(others.begin(), others.end(), g) == others.end())
            others.push_back(g);
    }
    std::vector<RECT> taken;
    // Measured afresh from each origin, as a stored rectangle dates from that probe's last placing
    // or drawing.
    for (sProbe* g : others)
        taken.push_back(g->placedRect(g->myOrigin));
    PlaceClearOf(taken);
}

void sProbe::PlaceClearOf(const std::vector<RECT>& taken)
{
    RescalePicture(false);
    // The search starts from the place at the contact, so an earlier step has to be cleared before
    // measuring.
    myPlaceStep = POINT{0, 0};
    Reposition();
    const RECT at = myPictureRect;
    if (!myGrafUtil || at.right <= at.left || at.bottom <= at.top)
        return;
    const DPoint size = myGrafUtil->DeviceToLogical(int(at.right - at.left), int(at.bottom - at.top), false);
    // The tolerance keeps a picture that ends exactly at the sheet's edge from being refused for a
    // rounding error.
    constexpr double kEdge = 1e-9;
    auto onSheet = [&](double from, double extent) {
        return from >= -kEdge && from + extent <= 100.0 + kEdge;
    };
    auto covered = [&] {
        const RECT& p = myPictureRect;
        return std::any_of(taken.begin(), taken.end(), [&p](const RECT& r) {
            // Strict comparisons let pictures share an edge: columns 0..32 and 32..64 do not cover
            // each other.
            return p.left < r.right && r.left < p.right && p.top < r.bottom && r.top < p.bottom;
        });
    };
    // At the contact unless that is covered; else one picture further out to the left for as long as
    // that stays on the sheet, then the same on the rows below and above (the cell's own pads stay in
    // sight); only then to the right, over the cell.
    const int rows = int(taken.size()) + 1;
    for (int direction : {-1, 1})
        for (int n = 0; n <= 2 * rows; ++n) {
            // Rows are tried in the order 0, 1, -1, 2, -2 and so on. With one picture in the way
            // rows is 2, so n runs to 4 and the search reaches two rows to either side.
            const int row = n % 2 ? (n + 1) / 2 : -(n / 2);
            // To the right it starts at 1, because column 0 was already tried on the way left. The
            // loop has no bound of its own: it ends when a free place is found or a step leaves
            // the sheet.
            for (int k = direction < 0 ? 0 : 1;; ++k) {
                myPlaceStep = POINT{direction * k, row};
                Reposition();
                // The place at the contact itself is exempt from the sheet test, so it is tried
                // even if it overhangs the edge.
                if ((k != 0 && !onSheet(myOrigin.x, size.x)) || (row != 0 && !onSheet(myOrigin.y, size.y)))
                    break;
                if (!covered())
                    return;
            }
        }
    // No free place on the sheet: at the contact.
    myPlaceStep = POINT{0, 0};
    Reposition();
}

// Moves only the picture and returns the former origin so that the caller can put it back. The
// location is unchanged, so the next Reposition returns the picture to its place at the contact.
DPoint sProbe::MoveTo(const DPoint& sheetPoint)
{
    const DPoint previous = myOrigin;
    myOrigin = myGrafUtil ? myGrafUtil->SnapToPixel(sheetPoint) : sheetPoint;
    myPictureRect = placedRect(myOrigin);
    return previous;
}

void sProbe::MoveByScreenOffset(POINT offset)
{
    if (!myGrafUtil)
        return;
    // A distance is converted with false and a position, as in MoveToWindowPoint, with true.
    const DPoint d = myGrafUtil->DeviceToLogical(offset.x, offset.y, false);
    MoveTo(DPoint(myOrigin.x + d.x, myOrigin.y + d.y));
}

void sProbe::MoveToWindowPoint(POINT p)
{
    if (myGrafUtil)
        MoveTo(myGrafUtil->DeviceToLogical(p.x, p.y, true));
}

bool sProbe::HitTestPicture(int x, int y) const
{
    const RECT& r = myPictureRect;
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void sProbe::Invalidate()
{
    if (myGrafUtil && myGrafUtil->GetWindow())
        myGrafUtil->GetWindow()->InvalidateRect(myPictureRect);
}

void sProbe::RescalePicture(bool force)
{
    const double zoom = myGrafUtil ? myGrafUtil->GetZoom() : 1.0;
    // The zoom alone does not reveal a new type or mode, which is why RefreshFromGenerator forces
    // the rescaling.
    if (!myScaledPicture.isNull() && zoom == myScaledZoom && !force)
        return;
    myScaledZoom = zoom;
    myPictureId = myGenerator->GetBitmapId();
    const QImage img = pictureImage();
    myScaledWidth = int(img.width() * zoom);
    myScaledHeight = int(img.height() * zoom);
    // At a very small zoom a side can be cut down to 0 pixels; there is then no scaled picture.
    if (img.isNull() || myScaledWidth <= 0 || myScaledHeight <= 0)
        myScaledPicture = QImage();
    else
        myScaledPicture = img.scaled(myScaledWidth, myScaledHeight);
    Reposition();
}

void sProbe::UpdateBitmap()
{
    QImage img = pictureImage();
    if (img.isNull() || !myGrafUtil)
        return;
    RescalePicture(false);
    if (vemo::sheetHost().IsSelected(this)) {
        // Painting detaches this image from the shared cached one, so the tint does not stay in
        // the cache. Multiplying leaves black pixels black, and with them the ground that counts
        // as transparent.
        img = img.convertToFormat(QImage::Format_RGB32);
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.fillRect(img.rect(), colorOf(vemo::sheetHost().GetSelectedItemColor()));
    }
    // Mode 4 draws, unlike the mode 0 of placedRect, and the rectangle it returns is the one later
    // used for hit tests.
    myPictureRect = myGrafUtil->DrawBitmap(&img, myOrigin, DPoint(1.0, 1.0), false, 4);
    if (Contact* c = GetContact())
        AttachToContact(c, true);
}

// ---- dragging

void sProbe::BeginDragImage(int x, int y)
{
    myTrackedContactId = 0;
    RescalePicture(false);
    // ToggleDifferentialWhileDragging sets this flag so that the picture stays under the cursor at
    // the point where it was grabbed. Otherwise an attached probe is held where it was clicked,
    // and one without a contact at its centre.
    if (!myKeepGrabPoint) {
        if (myContactId != 0)
            myDragOffset = POINT{x - myPictureRect.left, y - myPictureRect.top};
        else
            myDragOffset = POINT{myScaledWidth / 2, myScaledHeight / 2};
    }
    myDragging = true;
    myDragPosition = POINT{x, y};
    if (myGrafUtil && myGrafUtil->GetWindow())
        myGrafUtil->GetWindow()->Invalidate(false);
}

void sProbe::MoveDragImage(int x, int y)
{
    if (!myDragging)
        return;
    myDragPosition = POINT{x, y};
    if (myGrafUtil && myGrafUtil->GetWindow())
        myGrafUtil->GetWindow()->Invalidate(false);
}

void sProbe::CancelDragImage()
{
    if (!myDragging)
        return;
    myDragging = false;
    if (myGrafUtil && myGrafUtil->GetWindow())
        myGrafUtil->GetWindow()->Invalidate(false);
}

// Finds the end of the leads from the cursor: back to the picture's corner, across its size, and
// slightly inwards. With the cursor at (100, 100), a grab at (10, 10) and a 32 x 31 picture, the
// result is (120, 118). A differential picture, 22 high, goes up by half its height, which gives
// (120, 98).
POINT sProbe::GetDragHotSpot(int x, int y) const
{
    const double hx = double(x) - myDragOffset.x - 2 + myScaledWidth;
    double hy = double(y) - myDragOffset.y - 3 + myScaledHeight;
    if (myDifferential)
        hy -= myScaledHeight / 2.0;
    return POINT{int(std::trunc(hx)), int(std::trunc(hy))};
}

// Looked up by id on every call, so a contact that no longer exists comes back as null and not as
// a stale pointer.
Contact* sProbe::GetTrackedContact() const
{
    return myTrackedContactId ? asContact(GetObjectById(myTrackedContactId)) : nullptr;
}

// A usable contact directly under the point wins at once, even over a nearer candidate from an
// earlier CAM; otherwise the closest one within maxDistance is taken. In differential mode the
// answer is the positive contact of a pair whose two sides are both usable.
Contact* sProbe::FindTargetContact(int x, int y, double maxDistance)
{
    if (!myGrafUtil)
        return nullptr;
    const DPoint p = myGrafUtil->DeviceToLogical(x, y, true);
    double best = 100.0;
    Contact* candidate = nullptr;
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it) {
        CAMg* cam = *it;
        Contact* hit = asContact(cam->HitTest(x, y));
        if (hit && IsUsableInputContact(hit)) {
            if (!myDifferential)
                return hit;
            if (IsUsableInputContact(oppositeOf(hit)))
                return FindPolarityContact(hit, true);
            continue;
        }
        for (const auto& owned : cam->GetContacts()) {
            Contact* c = owned.get();
            if (!IsUsableInputContact(c))
                continue;
            if (myDifferential) {
                if (!IsUsableInputContact(oppositeOf(c)))
                    break;
                // Not null here, because the test above has just found the partner. Distances are
                // taken to the positive side, whichever side the loop has reached.
                c = FindPolarityContact(c, true);
            }
            const DPoint at = c->GetLocation();
            // Both points are in sheet coordinates, so the reach is a distance on the sheet and
            // not a number of pixels.
            const double d = std::hypot(at.x - p.x, at.y - p.y);
            if (d < best && d < maxDistance) {
                best = d;
                candidate = c;
            }
        }
    }
    return candidate;
}

// Moves the highlight to the contact under the hot spot and returns that contact, or null. The old
// one is cleared before the new one is lit, and nothing is repainted while the target stays the
// same.
Contact* sProbe::TrackDragOver(int x, int y)
{
    const POINT hot = GetDragHotSpot(x, y);
    Contact* target = FindTargetContact(hot.x, hot.y);
    bool changed = false;
    Contact* tracked = GetTrackedContact();
    if (tracked && tracked != target) {
        clearHighlights(tracked);
        myTrackedContactId = 0;
        changed = true;
    }
    if (!GetTrackedContact() && target) {
        myTrackedContactId = target->GetId();
        target->SetHighlight(true);
        if (myDifferential)
            if (Contact* neg = FindPolarityContact(target, false))
                neg->SetHighlight(true);
        changed = true;
    }
    if (changed && myDragging)
        MoveDragImage(x, y);
    return GetTrackedContact();
}

void sProbe::ToggleDifferentialWhileDragging(int x, int y)
{
    CancelDragImage();
    // Tracks a point outside the window before the mode changes, because clearHighlights reads
    // myDifferential to know whether a partner is lit as well.
    TrackDragOver(-100, -100);
    OnContextMenuCommand(kCmdToggleOutput);
    myKeepGrabPoint = true;
    BeginDragImage(x, y);
    myKeepGrabPoint = false;
}

// ---- context menu

namespace {

struct TypeCommand
{
    unsigned command;
    int type;
};
// Serves both the check marks in BuildContextMenu and the handling in OnContextMenuCommand, so a
// new type needs its entry here alone for both.
constexpr TypeCommand kTypeCommands[] = {{36003, sigGen::kDataFile}, {36007, sigGen::kPulse},
                                         {36004, sigGen::kSawtooth}, {36002, sigGen::kSine},
                                         {36006, sigGen::kSquare},   {36005, sigGen::kTriangle}};

} // namespace

// Fills the menu and returns the position of the submenu to show, or -1 when there is no menu or
// submenu.
int sProbe::BuildContextMenu(BCMenu* menu)
{
    if (!menu)
        return -1;
    vemo::registerDesignObjectMenu();
    menu->LoadMenuById(vemo::kDesignObjectMenuId);
    BCMenu* popup = menu->GetSubMenuAt(kMenuPosition);
    if (!popup)
        return -1;
    popup->LoadToolbarImages(vemo::kDesignObjectToolbarId);
    for (const TypeCommand& t : kTypeCommands)
        popup->CheckItem(int(t.command), t.type == myTypeCopy);
    // The label names the mode that the command switches to, not the current one.
    popup->ModifyItem(int(kCmdToggleOutput), myDifferential ? "Single-ended" : "Differential");
    UpdateContextMenu(popup);
    return kMenuPosition;
}

void sProbe::UpdateContextMenu(BCMenu* popup)
{
    if (!popup)
        return;
    popup->EnableItem(36003, !myGenerator->GetDataFileName().empty());
    // Turning differential needs a partner contact that is an undriven chip input; without a
    // contact the test is false and the item is disabled.
    if (!myDifferential)
        popup->EnableItem(int(kCmdToggleOutput), IsUsableInputContact(oppositeOf(GetContact())));
}

// Each command changes the generator first and leaves the probe's copies alone, since
// RefreshFromGenerator detects a change by the difference. False means that the command is not one
// of the probe's.
bool sProbe::OnContextMenuCommand(unsigned int commandId)
{
    if (commandId == kCmdSettings) {
        if (!myDifferential)
            myGenerator->differentialAllowed = IsUsableInputContact(oppositeOf(GetContact()));
        QWidget* parent = myGrafUtil && myGrafUtil->GetWindow() ? myGrafUtil->GetWindow()->Widget() : nullptr;
        myGenerator->DoModal(parent);
        RefreshFromGenerator();
        return true;
    }
    if (commandId == kCmdToggleOutput) {
        myGenerator->SetDifferential(!myDifferential);
        RefreshFromGenerator();
        return true;
    }
    for (const TypeCommand& t : kTypeCommands)
        if (t.command == commandId) {
            myGenerator->SetType(t.type);
            RefreshFromGenerator();
            return true;
        }
    return false;
}

void sProbe::RefreshFromGenerator()
{
    const bool modeChanged = myGenerator->IsDifferential() != myDifferential;
    if (modeChanged) {
        // Fetched before Detach, which zeroes the ids.
        Contact* c = GetContact();
        Detach();
        // Updated only after Detach, which still needs the old mode to release both contacts of a
        // pair.
        myDifferential = myGenerator->IsDifferential();
        if (c)
            AttachToContact(c);
    }
    const bool typeChanged = myGenerator->GetType() != myTypeCopy;
    if (typeChanged) {
        myTypeCopy = myGenerator->GetType();
        // A change of type also replaces a name that came from a record.
        m_Name = NameForType(myTypeCopy);
    }
    if (modeChanged || typeChanged) {
        // The new picture may need another place among the generators beside it.
        Invalidate();
        RescalePicture(true);
        if (GetContact())
            PlaceClearOfOthers();
        Invalidate();
    }
    // Marks the sheet as modified even when type and mode are the same, because settings such as
    // the amplitude are not compared here.
    vemo::sheetHost().SetModified();
}
