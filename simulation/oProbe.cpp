/*
 * Hangs an oscilloscope probe on a contact, draws it there, lets it be dragged to another contact
 * and passes samples to its scope channel. The contact is held by id and looked up at each use
 * through FindContact, which also maps an id that came from a loaded design. Drawing sets the
 * rectangle and corner that hit testing and the start of a drag rely on. A drag runs from
 * BeginDragImage, which fixes the hot spot, through MoveDragImage and TrackDragOver, which use it,
 * to EndDragImage. Highlighting swaps the picture id and redraws.
 */
#include "simulation/oProbe.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <cmath>
#include <map>
#include <mutex>

#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "chip/chip.h"
#include "foundation/DesignObjectMenu.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"
#include "platform/BCMenu.h"
#include "simulation/ui/oScope.h"
#include "wiring/ContactTypes.h"

namespace {

// Bitmap ids by channel: normal, highlighted.
constexpr unsigned kNormalIds[5] = {0, 1064, 1061, 1062, 1063};
constexpr unsigned kHighlightIds[5] = {0, 1143, 1144, 1145, 1146};

int channelOfBitmap(unsigned id, bool& highlighted)
{
    for (int n = 1; n <= 4; ++n) {
        if (kNormalIds[n] == id) {
            highlighted = false;
            return n;
        }
        if (kHighlightIds[n] == id) {
            highlighted = true;
            return n;
        }
    }
    return 0;
}

// The probe picture: a pen-shaped probe from the tip at the bottom-left corner up to the top right,
// in the channel's trace colour, with the channel number; highlighted it gets a white body. Black is
// the transparent colour.
QImage drawProbePicture(int channel, bool highlighted)
{
    const int s = oProbe::kBitmapSize;
    QImage img(s, s, QImage::Format_RGB32);
    img.fill(Qt::black);
    const QColor trace = gdi::toQColor(oScope::ChannelColor(channel));
    QPainter p(&img);
    // Smoothed edges would mix with the black background into dark tones that a mask for exact
    // black doesn't remove.
    p.setRenderHint(QPainter::Antialiasing, false);
    // body along the diagonal
    QPolygon body;
    body << QPoint(7, 19) << QPoint(19, 7) << QPoint(27, 1) << QPoint(30, 4) << QPoint(24, 12)
         << QPoint(12, 24);
    p.setPen(QPen(highlighted ? QColor(Qt::white) : QColor(128, 128, 128), 1));
    p.setBrush(highlighted ? QColor(Qt::white) : trace);
    p.drawPolygon(body);
    // tip
    p.setPen(QPen(QColor(192, 192, 192), 2));
    p.drawLine(QPoint(1, 30), QPoint(9, 22));
    // channel number
    p.setPen(highlighted ? trace : QColor(Qt::white));
    QFont f;
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(18, 16, 14, 14), Qt::AlignCenter, QString::number(channel));
    return img;
}

} // namespace

unsigned oProbe::NormalBitmapId(int channel)
{
    return channel >= 1 && channel <= 4 ? kNormalIds[channel] : 0;
}

unsigned oProbe::HighlightBitmapId(int channel)
{
    return channel >= 1 && channel <= 4 ? kHighlightIds[channel] : 0;
}

QImage oProbe::LoadBitmap(unsigned id)
{
    // Each picture is made once, by whichever thread asks first.
    static std::mutex lock;
    // The lock covers the drawing too, so a picture is never made twice. Callers get a QImage that
    // shares the cached pixels; painting on it gives it pixels of its own and leaves the cache
    // untouched.
    static std::map<unsigned, QImage> made;
    const std::lock_guard<std::mutex> hold(lock);
    auto it = made.find(id);
    if (it != made.end())
        return it->second;
    QImage img(QString(":/bitmaps/%1.bmp").arg(id));
    if (img.isNull()) {
        bool highlighted = false;
        const int channel = channelOfBitmap(id, highlighted);
        if (channel != 0)
            img = drawProbePicture(channel, highlighted);
    }
    // A null image is stored as well, so an id without a picture isn't looked for again.
    made.emplace(id, img);
    return img;
}

void oProbe::DrawPictures()
{
    for (int n = 1; n <= 4; ++n) {
        LoadBitmap(kNormalIds[n]);
        LoadBitmap(kHighlightIds[n]);
    }
}

oProbe::oProbe(GrafUtil* util, int channel, oScope* scope)
    : myGrafUtil(util), myScope(scope), myChannel(channel)
{
    SetObjectType(DRAWABLE_OPROBE);
    m_Name = "Oscilloscope Probe";
    myBitmapId = NormalBitmapId(channel);
    myNormalBitmapId = myBitmapId;
}

oProbe::~oProbe()
{
    EndDragImage();
    preDestroy();
}

// ---- contact ----

int oProbe::AttachToContact(Contact* contact)
{
    // The link is kept by id on both sides. The contact held before isn't told, so a move to
    // another one needs Detach first. The answer is 1 even for null.
    if (!contact)
        return 1;
    contact->SetOscilloscopeProbeId(GetId());
    myContactId = contact->GetId();
    myPreviousContactId = 0;
    return 1;
}

int oProbe::Detach()
{
    // The contact the probe now hangs at is the one it leaves.
    myPreviousContactId = myContactId;
    Drawable* d = GetObjectById(myPreviousContactId);
    if (d && d->GetObjectType() == DRAWABLE_CONTACT) {
        auto* c = static_cast<Contact*>(d);
        // Another probe may have been attached there since, and its link must stay.
        if (c->GetOscilloscopeProbe() == this)
            c->SetOscilloscopeProbeId(0);
    }
    myContactId = 0;
    return 1;
}

Contact* oProbe::GetContact()
{
    if (myContactId <= 0)
        return nullptr;
    Drawable* d = GetObjectById(myContactId);
    if (!d || (d->GetObjectType() != DRAWABLE_CONTACT && d->GetObjectType() != DRAWABLE_WIRENODE))
        return nullptr;
    return static_cast<Contact*>(d);
}

Contact* oProbe::FindContact()
{
    if (Contact* c = GetContact())
        return c;
    // An id that finds nothing may still be one from the design file, so it is mapped and tried
    // once more.
    UpdateReferenceIds();
    return GetContact();
}

bool oProbe::IsUnconnected()
{
    Contact* c = FindContact();
    if (!c)
        return true;
    if (c->GetContactType() == NULL_INPUT_IOCELL_OUTSIDECHIP_CONTACT)
        return true;
    return c->FindDrivingContact() == nullptr;
}

int oProbe::SendSample(double value)
{
    if (myChannel > 4 || !myScope)
        return 0;
    return myScope->AddSample(myChannel, value) ? 1 : 0;
}

std::string oProbe::GetPathText()
{
    Contact* c = FindContact();
    if (!c)
        return std::string();
    std::string text;
    CAMg* cam = c->GetOwnerCAM();
    if (cam) {
        Drawable* owner = cam->GetOwner();
        // The chip part is left out when the CAM's owner isn't a chip. Chip U1, CAM Gain and
        // contact IN give U1\Gain\IN.
        if (owner && owner->GetObjectType() == DRAWABLE_CHIP)
            text += static_cast<chip*>(owner)->GetChipName() + "\\";
        text += cam->GetInstanceName() + "\\";
    } else {
        text += "Null_CAMa\\";
    }
    return text + c->GetName();
}

void oProbe::UpdateReferenceIds()
{
    if (IsCreatedWhileLoading()) {
        // Mapped once only: a second pass could take the new id for an old one and lead to another
        // object.
        if (!myIdsMapped) {
            myContactId = MapId(myContactId);
            myIdsMapped = true;
        }
        return;
    }
    // Follows the id from mapping to mapping until it names an existing object or stops changing.
    // The bound ends the search when ids map in a circle.
    for (int i = 0; i < 10; ++i) {
        if (GetObjectById(myContactId))
            return;
        const int mapped = MapId(myContactId);
        if (mapped == myContactId)
            return;
        myContactId = mapped;
    }
}

// ---- drawing ----

QWidget* oProbe::viewWidget() const
{
    return myGrafUtil && myGrafUtil->GetWindow() ? myGrafUtil->GetWindow()->Widget() : nullptr;
}

int oProbe::DrawBitmap(int mode)
{
    Contact* c = FindContact();
    if (!c || myContactId <= 0 || !myGrafUtil)
        return 0;
    GrafUtil& gu = *myGrafUtil;
    const POINT w = gu.LogicalToDevice(c->GetLocation(), true);
    const DPoint p = gu.DeviceToLogical(w.x, w.y, true);
    const DPoint upp = gu.GetUnitsPerPixel();
    const double half = 0.5 * kBitmapSize * gu.GetZoom();
    const double ox = upp.x * half, oy = upp.y * half;
    m_LocationX = p.x + ox;
    m_LocationY = p.y - oy;
    // This works out as p.x and p.y less the full height, so the bottom-left corner, where the tip
    // is, stands at the contact. The location members hold the middle of the picture.
    const DPoint corner(m_LocationX - ox, m_LocationY - oy);
    myCorner = gu.LogicalToDevice(corner, true);

    QImage img = LoadBitmap(myBitmapId);
    if (!img.isNull()) {
        myBitmapWidth = img.width();
        myBitmapHeight = img.height();
        if (vemo::sheetHost().IsSelected(this)) {
            // tinted with the colour selected objects are drawn in
            QPainter tp(&img);
            // A bitwise AND leaves black as black, so the transparent part stays transparent.
            tp.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            tp.fillRect(img.rect(), gdi::toQColor(vemo::sheetHost().GetSelectedItemColor()));
        }
    }
    myBitmapRect = gu.DrawBitmap(&img, corner, DPoint(1.0, 1.0), mode != 5, 4);
    // Drawing renews the link on both sides, which also clears myPreviousContactId; code that
    // needs that id has to read it before the next drawing.
    AttachToContact(c);
    return 1;
}

const QImage& oProbe::GetScaledBitmap(bool force)
{
    const double zoom = myGrafUtil ? myGrafUtil->GetZoom() : 1.0;
    if (myScaledBitmap.isNull() || force || zoom != myScaledZoom || myScaledId != myBitmapId) {
        QImage img = LoadBitmap(myBitmapId);
        if (!img.isNull()) {
            const int w = std::max(1, RoundToInt(img.width() * zoom));
            const int h = std::max(1, RoundToInt(img.height() * zoom));
            // No smoothing here either, because the mask in BeginDragImage looks for exact black.
            myScaledBitmap = img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        } else {
            myScaledBitmap = QImage();
        }
        myScaledZoom = zoom;
        myScaledId = myBitmapId;
    }
    return myScaledBitmap;
}

void oProbe::redrawBitmap()
{
    if (!myGrafUtil)
        return;
    const int previous = myGrafUtil->SetDrawMode(gdi::R2_XORPEN);
    DrawBitmap(gdi::R2_XORPEN);
    myGrafUtil->SetDrawMode(gdi::R2_COPYPEN);
    DrawBitmap(gdi::R2_COPYPEN);
    myGrafUtil->SetDrawMode(previous);
}

void oProbe::SetHighlight(bool on)
{
    // Needed for more than speed: a second call with true would store the highlighted id as the
    // normal one, and the probe would then keep its highlighted picture.
    if (on == myHighlighted)
        return;
    myHighlighted = on;
    if (on) {
        myNormalBitmapId = myBitmapId;
        myBitmapId = HighlightBitmapId(myChannel);
    } else {
        myBitmapId = myNormalBitmapId;
    }
    redrawBitmap();
}

bool oProbe::HitTestBitmap(int x, int y) const
{
    return x >= myBitmapRect.left && x < myBitmapRect.right && y >= myBitmapRect.top &&
           y < myBitmapRect.bottom;
}

void oProbe::Invalidate()
{
    if (myGrafUtil && myGrafUtil->GetWindow())
        myGrafUtil->GetWindow()->InvalidateRect(myBitmapRect);
}

// ---- dragging ----

void oProbe::BeginDragImage(int x, int y)
{
    myDragContact = nullptr;
    const QImage& img = GetScaledBitmap();
    // An attached probe is held at the point where the mouse grabbed it. A new one hangs with its
    // bottom-left tip at the mouse, since the label goes to the mouse point less the hot spot.
    if (myContactId > 0)
        myHotSpot = POINT{x - myCorner.x, y - myCorner.y};
    else
        myHotSpot = POINT{0, img.isNull() ? 0 : img.height()};
    myDragging = true;
    if (QWidget* w = viewWidget(); w && !img.isNull()) {
        QPixmap pm = QPixmap::fromImage(img);
        pm.setMask(pm.createMaskFromColor(Qt::black));
        if (!myDragLabel) {
            myDragLabel = new QLabel(w);
            // Without this the label under the mouse would take the events that the view needs to
            // go on with the drag.
            myDragLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        myDragLabel->setPixmap(pm);
        myDragLabel->resize(pm.size());
    }
    MoveDragImage(x, y);
    if (myDragLabel)
        myDragLabel->show();
}

void oProbe::MoveDragImage(int x, int y)
{
    if (myDragLabel)
        myDragLabel->move(x - myHotSpot.x, y - myHotSpot.y);
}

void oProbe::EndDragImage()
{
    if (!myDragging)
        return;
    myDragging = false;
    if (myDragLabel)
        delete myDragLabel.data();
}

Contact* oProbe::FindTargetContact(const DPoint& tip) const
{
    if (!myGrafUtil || !Singleton<CAMManager>::Exists())
        return nullptr;
    const POINT w = myGrafUtil->LogicalToDevice(tip, true);
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    // A contact that already has a probe is passed over, as is the one this probe comes from.
    auto offered = [this](Contact* c) { return c->GetId() != myContactId && !c->GetOscilloscopeProbe(); };
    for (auto it = cams.Begin(); it != cams.End(); ++it) {
        Drawable* hit = (*it)->HitTest(w.x, w.y);
        if (hit && hit->GetObjectType() == DRAWABLE_CONTACT && offered(static_cast<Contact*>(hit)))
            return static_cast<Contact*>(hit);
    }
    // No usable contact was hit, so the nearest one counts, measured in sheet units and so
    // whatever the zoom. The first of equally near ones wins.
    Contact* best = nullptr;
    double bestDistance = 100.0;
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        for (const auto& c : (*it)->GetContacts()) {
            if (!offered(c.get()))
                continue;
            const DPoint at = c->GetLocation();
            const double d = std::hypot(at.x - tip.x, at.y - tip.y);
            if (d < bestDistance) {
                bestDistance = d;
                best = c.get();
            }
        }
    return bestDistance < kTargetDistance ? best : nullptr;
}

Contact* oProbe::TrackDragOver(int x, int y)
{
    if (!myGrafUtil)
        return nullptr;
    // The picture's top-left corner is the mouse point less the hot spot; the tip is taken 2
    // pixels left of it and 3 above the picture's bottom. Mouse (100, 200), hot spot (0, 32) and
    // height 32 give (98, 197).
    const int tipX = x - myHotSpot.x - 2;
    const int tipY =
        y - myHotSpot.y - 3 + (myScaledBitmap.isNull() ? myBitmapHeight : myScaledBitmap.height());
    Contact* target = FindTargetContact(myGrafUtil->DeviceToLogical(tipX, tipY, true));
    if (target != myDragContact) {
        if (myDragLabel)
            myDragLabel->hide();
        if (myDragContact && GetObjectById(myDragContact->GetId()) == myDragContact)
            myDragContact->SetHighlight(false);
        myDragContact = target;
        if (target)
            target->SetHighlight(true);
        // repaint paints at once, so the changed highlights are on screen before the label, hidden
        // above, is shown again.
        if (QWidget* w = viewWidget())
            w->repaint();
        if (myDragLabel && myDragging)
            myDragLabel->show();
    }
    return myDragContact;
}

// ---- menu and record ----

int oProbe::BuildContextMenu(BCMenu* menu)
{
    if (!menu)
        return -1;
    vemo::registerDesignObjectMenu();
    menu->LoadMenuById(vemo::kDesignObjectMenuId);
    if (BCMenu* popup = menu->GetSubMenuAt(kMenuPosition))
        popup->LoadToolbarImages(vemo::kDesignObjectToolbarId);
    return kMenuPosition;
}

bool oProbe::OnContextMenuCommand(unsigned int)
{
    // The view handles both commands of the menu.
    return false;
}

void oProbe::Save(std::vector<std::string>& lines)
{
    GenericVariableCollection vars;
    // The id goes into the record as it stands now; after a load UpdateReferenceIds maps it to the
    // new one.
    vars.SetInt("saved_drawable_id", myContactId);
    vars.SetInt("myProbeChannelNumber", myChannel);
    vars.WriteToStringArray(lines, kRecordName);
}

int oProbe::RestoreFromRecord(const GenericVariableCollection& record)
{
    int32_t id = myContactId;
    if (record.GetInt("saved_drawable_id", id))
        myContactId = id;
    int32_t channel = myChannel;
    // Without a channel the answer is 0, though a contact id in the record has been taken by then.
    if (!record.GetInt("myProbeChannelNumber", channel))
        return 0;
    myChannel = channel;
    myBitmapId = NormalBitmapId(channel);
    // SetHighlight goes back to this id when it turns the highlight off, so it has to follow the
    // channel.
    myNormalBitmapId = myBitmapId;
    return 1;
}
