/*
 * Models a pin of a CAM on the sheet: its rectangle, its wire, probe and generator links, drawing,
 * saved record and context menu. The location and size are the source from which UpdateRect
 * derives the logical rectangle, while PlaceAgainstEdge sets that rectangle directly against a
 * body edge. Either way a changed rectangle is reported for the owner's obstacle, so routing can
 * follow. Wires, probes and generators are held as object ids and looked up when needed, and a
 * design-wide set tracks the contacts that name a generator. Net queries walk the connected
 * objects and sort the contacts found into outputs and inputs.
 */
#include "cam/Contact.h"

#include "cam/CAMg.h"
#include "cam/ClockedVariables.h"
#include "foundation/DesignObjectMenu.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/StrFormat.h"
#include "platform/BCMenu.h"
#include "wiring/CompoundWire.h"
#include "wiring/ContactTypes.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WiringOperations.h"

#include <cmath>
#include <cstdlib>

namespace {

int s_contactCounter = 0;

// Puts red in the lowest byte, then green, then blue: (0, 255, 255) becomes 255 * 256 + 255 *
// 65536 = 16776960. unpackColor reverses this and ignores the top byte.
int32_t packColor(const RgbColor& c)
{
    return c.GetRed() + c.GetGreen() * 256 + c.GetBlue() * 65536;
}

RgbColor unpackColor(int32_t v)
{
    return RgbColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

} // namespace

Contact::Contact(GrafUtil* grafUtil)
{
    // Runs before the other assignments in every constructor, because it resets the location and
    // size to defaults.
    Initialize();
    m_GrafUtil = grafUtil;
}

Contact::Contact(GrafUtil* grafUtil, double x, double y, double size)
{
    Initialize();
    m_GrafUtil = grafUtil;
    // Must follow the assignment of m_GrafUtil: UpdateRect returns without building a rectangle
    // when there is none.
    Contact::SetGeometry(x, y, size);
}

Contact::Contact(const CreationRecord& record)
{
    Initialize();
    m_GrafUtil = record.grafUtil;
    Contact::SetGeometry(record.x, record.y, record.size);
    m_Name = record.name;
    m_OwnerCAM = record.owner;
}

namespace {

// The contacts of the design that name a generator.
struct GeneratorContacts
{
    static constexpr vemo::DesignRank kDesignRank = vemo::DesignRank::Indexes;
    std::unordered_set<Contact*> contacts;
};

std::unordered_set<Contact*>& contactsWithGenerator()
{
    return vemo::Design::Current().Get<GeneratorContacts>().contacts;
}

} // namespace

Contact::~Contact()
{
    // A contact that outlives its design is in no list.
    const vemo::Design* design = vemo::Design::IfExists();
    // The set holds plain pointers, so the entry has to go before the object does.
    if (GeneratorContacts* named = design ? design->Find<GeneratorContacts>() : nullptr)
        named->contacts.erase(this);
    preDestroy();
}

void Contact::SetSignalGeneratorId(int id)
{
    // An id of 0 means no generator. The set is updated in the same call, so members should not be
    // changed by writing m_SignalGeneratorId alone; naming another generator leaves a single
    // entry.
    m_SignalGeneratorId = id;
    if (id)
        contactsWithGenerator().insert(this);
    else
        contactsWithGenerator().erase(this);
}

const std::unordered_set<Contact*>& Contact::ContactsWithGenerator()
{
    return contactsWithGenerator();
}

void Contact::CachedValue::Restart(std::pmr::memory_resource* memory)
{
    // With memory given, the value lives there and is not freed here; otherwise it lives in the
    // object. Either way the former value is dropped and it starts at 0.
    myPlace = myHome = memory ? static_cast<double*>(memory->allocate(sizeof(double), alignof(double))) : &myOwn;
    *myPlace = 0.0;
}

void Contact::CachedValue::Leave()
{
    // Copies the value home before the pointers are turned back, so the run's memory must still be
    // valid at this call.
    myOwn = *myPlace;
    myPlace = myHome = &myOwn;
}

void Contact::Initialize()
{
    m_Serial = ++s_contactCounter;
    m_TypeCode = DRAWABLE_CONTACT;
    // The size and the location (50, 50) set here produce no rectangle by themselves; m_Rect
    // follows with the first UpdateRect.
    m_ContactSize = 5.0;
    NormalColor = RgbColor(255, 0, 0);
    HighLightColor = RgbColor(0, 255, 255);
    OutLineColor = RgbColor(255, 0, 0);
    myTextColor = RgbColor(0, 0, 0);
    DisplayhighLightColor = 0;
    DisplayPinNumber = 0;
    m_ContactType = 0;
    myPinNumber = 99;
    fTextScaleFactor = 1.0;
    PinDisplayPosition = 2;
    m_PinTextOffset = DPoint(0.0, 0.0);
    m_LocationX = 50.0;
    m_LocationY = 50.0;
}

void Contact::Invalidate()
{
    vemo::SheetHost* v = &vemo::sheetHost();
    if (!v->HasViewWindow() || !m_GrafUtil || !m_GrafUtil->GetWindow())
        return;
    RECT r = GetDeviceRect();
    // Repaints 3 device pixels beyond each side, the same margin that ContainsPoint accepts for a
    // hit.
    m_GrafUtil->GetWindow()->InvalidateRect(RECT{r.left - 3, r.top - 3, r.right + 3, r.bottom + 3});
}

Drawable* Contact::HitTest(int x, int y)
{
    return ContainsPoint(x, y) ? this : nullptr;
}

bool Contact::ContainsPoint(int x, int y)
{
    if (!m_GrafUtil)
        return false;
    RECT r = GetDeviceRect();
    m_WindowRect = r;
    // The converted rectangle may have its sides swapped, so they are ordered before the margin is
    // added. The right and bottom limits are exclusive: a rectangle from 10 to 20 is hit from 7 to
    // 22.
    const int l = std::min(r.left, r.right) - 3, rr = std::max(r.left, r.right) + 3;
    const int t = std::min(r.top, r.bottom) - 3, b = std::max(r.top, r.bottom) + 3;
    return x >= l && x < rr && y >= t && y < b;
}

RECT Contact::GetDeviceRect() const
{
    if (!m_GrafUtil)
        return RECT{};
    return m_GrafUtil->LogicalToDeviceRect(m_Rect, true);
}

void Contact::UpdateRect()
{
    if (!m_GrafUtil)
        return;
    const double r = m_GrafUtil->GetAspectRatio();
    const double s = m_ContactSize;
    double w, h;
    // Shrinks one side by the aspect ratio so that the longer one equals the contact size. With
    // size 5, a ratio of 2 gives 5 by 2.5 and a ratio of 0.5 gives 2.5 by 5.
    if (r >= 1.0) {
        w = s;
        h = s / r;
    } else {
        w = r * s;
        h = s;
    }
    // Kept for the comparison below, so that a recalculation that changes nothing does not report
    // an obstacle change.
    const DRect was = m_Rect;
    m_Rect = DRect(m_LocationX - w / 2, m_LocationY - h / 2, m_LocationX + w / 2, m_LocationY + h / 2);
    m_WindowRect = RECT{vemo::truncToInt32(m_Rect.left), vemo::truncToInt32(m_Rect.top),
                        vemo::truncToInt32(m_Rect.right), vemo::truncToInt32(m_Rect.bottom)};
    if (m_Rect.left != was.left || m_Rect.top != was.top || m_Rect.right != was.right ||
        m_Rect.bottom != was.bottom)
        noteOwnerObstacle();
}

void Contact::noteOwnerObstacle() const
{
    // The owner's body in the routers' obstacle list reaches past its contacts.
    if (m_OwnerCAM)
        vemo::noteObstacleChange(m_OwnerCAM->GetId());
}

void Contact::SetGeometry(double x, double y, double size)
{
    m_LocationX = x;
    m_LocationY = y;
    m_ContactSize = size;
    UpdateRect();
}

void Contact::SetPosition(double x, double y)
{
    m_LocationX = x;
    m_LocationY = y;
    UpdateRect();
}

void Contact::SetSize(double size)
{
    m_ContactSize = size;
    UpdateRect();
}

DPoint Contact::GetPosition()
{
    // Asking for the position also rebuilds the rectangle around the location, which replaces one
    // set by PlaceAgainstEdge.
    UpdateRect();
    return DPoint(m_LocationX, m_LocationY);
}

bool Contact::DetachWireNode(int id)
{
    // Only the node that is attached can be detached; a stale or foreign id leaves the link alone
    // and answers false.
    if (m_HasWireNode && m_WireNodeId == id) {
        m_HasWireNode = false;
        m_WireNodeId = 0;
        return true;
    }
    return false;
}

int Contact::AttachWireNode(int id)
{
    // A contact takes one wire node. Attaching the same id again succeeds, while another id is
    // refused until the first is detached. The flag, not the id, tells whether a node is attached.
    if (m_HasWireNode && m_WireNodeId != id)
        return 0;
    m_WireNodeId = id;
    m_HasWireNode = true;
    return 1;
}

bool Contact::CanAttachWireNode(int id)
{
    return !m_HasWireNode || m_WireNodeId == id;
}

Drawable* Contact::GetOwnerChip()
{
    return m_OwnerCAM ? m_OwnerCAM->GetOwner() : nullptr;
}

bool Contact::IsOutput() const
{
    return IsOutputContactType(unsigned(m_ContactType));
}

void Contact::SetHighlight(bool on)
{
    // An unchanged state returns early and so causes no repaint.
    if (int(on) == DisplayhighLightColor)
        return;
    DisplayhighLightColor = on ? 1 : 0;
    Invalidate();
}

void Contact::SetPinTextOffset(double dx, double dy)
{
    m_PinTextOffset = DPoint(dx, dy);
    // Position 5 is the one for which Draw applies the offset; with the others it would have no
    // effect.
    PinDisplayPosition = 5;
}

std::string Contact::SetOrientation(const std::string& text)
{
    std::string old = m_Orientation;
    m_Orientation = text;
    if (old != text)
        noteOwnerObstacle();
    return old;
}

bool Contact::SetWireMeshName(const std::string& name)
{
    // The name goes to the whole mesh of the attached wire, not to this contact. It fails without
    // a node, when the node's id finds no object, or when that object's mesh is not valid.
    if (!m_HasWireNode)
        return false;
    Drawable* w = GetObjectById(m_WireNodeId);
    if (!w)
        return false;
    WireMeshManager* mm = Singleton<WireMeshManager>::Instance();
    const int mesh = w->GetMeshId();
    if (!mm->IsValidMesh(mesh))
        return false;
    mm->SetMeshName(mesh, name);
    return true;
}

Drawable* Contact::GetSignalGenerator() const
{
    return m_SignalGeneratorId ? GetObjectById(m_SignalGeneratorId) : nullptr;
}

std::string Contact::GetToolTipText()
{
    std::string t = "Name = " + m_Name + "\n";
    if (DisplayPinNumber)
        t += vemo::strFormat("pin = %d\n", myPinNumber);
    return t;
}

void Contact::Draw()
{
    if (!m_GrafUtil)
        return;
    const RgbColor& fill = DisplayhighLightColor ? HighLightColor : NormalColor;
    // The former brush and pen are kept and put back after the rectangle, so that the shared
    // GrafUtil is left as it was found. The text below does the same.
    LogBrush oldBrush = m_GrafUtil->SetBrushColor(gdi::RGB(fill.GetRed(), fill.GetGreen(), fill.GetBlue()));
    LogPen oldPen = m_GrafUtil->SetPen(
        gdi::RGB(OutLineColor.GetRed(), OutLineColor.GetGreen(), OutLineColor.GetBlue()), 1, gdi::PS_SOLID);
    // The rectangle as laid out (a CAM places it against its edge); not recomputed here.
    m_WindowRect = m_GrafUtil->DrawRectLogical(m_Rect, 3);
    m_GrafUtil->SetLogBrush(oldBrush);
    m_GrafUtil->SetLogPen(oldPen);
    if (DisplayPinNumber) {
        // Pin numbers below 10 get a leading zero, so 7 is shown as "07".
        const std::string text =
            myPinNumber > 9 ? vemo::strFormat("%d", myPinNumber) : vemo::strFormat("0%d", myPinNumber);
        // The text grows with the contact: size 5 and scale 1 give a height of 3.5.
        const double height = fTextScaleFactor * m_ContactSize * 0.7;
        DPoint ext = m_GrafUtil->GetTextSize(text, height, 0, false);
        DPoint o(m_LocationX, m_LocationY);
        // 0 and 1 centre the text across the contact at its top or bottom edge, 2 starts it at the
        // right edge, 3 ends it at the left edge, 4 centres it on the location and 5 shifts it by
        // the user offset. An unknown value leaves it at the location.
        switch (PinDisplayPosition) {
        case 0:
            o = DPoint(o.x - ext.x / 2, m_Rect.top - ext.y / 2);
            break;
        case 1:
            o = DPoint(o.x - ext.x / 2, m_Rect.bottom + ext.y / 2);
            break;
        case 2:
            o.x = m_Rect.right;
            break;
        case 3:
            o.x = m_Rect.left - ext.x;
            break;
        case 4:
            o.x = o.x - ext.x / 2;
            break;
        case 5:
            o = o + m_PinTextOffset;
            break;
        default:
            break;
        }
        LogBrush ob = m_GrafUtil->SetBrushColor(0);
        LogPen op = m_GrafUtil->SetPen(
            gdi::RGB(myTextColor.GetRed(), myTextColor.GetGreen(), myTextColor.GetBlue()), 1, gdi::PS_SOLID);
        m_GrafUtil->DrawText(o, text, height, 0, true, false);
        m_GrafUtil->SetLogBrush(ob);
        m_GrafUtil->SetLogPen(op);
    }
}

void Contact::Save(std::vector<std::string>& lines)
{
    GenericVariableCollection v;
    // The keys are the contract with Load, which reads the same ones; a key changed on one side
    // alone is no longer found.
    v.SetString("ContactName", m_Name);
    v.SetInt("ContactObjectId", m_Id);
    v.SetString("ContactType", GetContactTypeText());
    v.SetDouble("Contact_x_Position", m_LocationX);
    v.SetDouble("Contact_y_Position", m_LocationY);
    v.SetDouble("Contact_x_Offset", m_Offset.x);
    v.SetDouble("Contact_y_Offset", m_Offset.y);
    v.SetDouble("Contact_Size", m_ContactSize);
    v.SetString("Contact_Orientation", m_Orientation);
    v.SetInt("MeshId", m_MeshId);
    v.SetInt("myPinNumber", myPinNumber);
    v.SetDouble("fTextScaleFactor", fTextScaleFactor);
    v.SetInt("DisplayhighLightColor", DisplayhighLightColor);
    v.SetInt("DisplayPinNumber", DisplayPinNumber);
    v.SetInt("PinDisplayPosition", PinDisplayPosition);
    v.SetLong("NormalColor", packColor(NormalColor));
    v.SetLong("HighLightColor", packColor(HighLightColor));
    v.SetLong("OutLineColor", packColor(OutLineColor));
    v.SetLong("myTextColor", packColor(myTextColor));
    lines.push_back("\n");
    v.WriteToStringArray(lines, "KP40_Saved_Contact");
    lines.push_back("\n");
}

void Contact::Load(const GenericVariableCollection& v)
{
    // Apart from the position, a field missing from the record keeps the member's present value,
    // so records with fewer keys still load. The name is read before the type because the problem
    // message quotes it.
    std::string s;
    if (v.GetString("ContactName", s))
        SetName(s);
    int32_t oldId = 0;
    const bool haveId = v.GetInt("ContactObjectId", oldId) != 0;
    if (v.GetString("ContactType", s)) {
        m_ContactType = GetContactTypeFromName(s);
        m_UnknownTypeName.clear();
        m_LoadProblem.clear();
        // An unknown name stays 36 (neither output nor outside-chip, never a simulation type) and keeps
        // its text, so the record is written back as it was read.
        if (m_ContactType == kUnknownContactType) {
            m_UnknownTypeName = s;
            m_LoadProblem = vemo::strFormat("Contact \"%s\" has the unknown contact type \"%s\".",
                                            m_Name.c_str(), s.c_str());
        }
    }
    double x = 0.0, y = 0.0;
    v.GetDouble("Contact_x_Position", x);
    v.GetDouble("Contact_y_Position", y);
    SetPosition(x, y);
    double d = 0.0;
    if (v.GetDouble("Contact_Size", d))
        SetSize(d);
    if (v.GetString("Contact_Orientation", s)) {
        m_Orientation = s;
        noteOwnerObstacle();
    }
    // Starts from the present offset so that a record with only one of the two coordinates changes
    // only that one.
    DPoint off = GetOffset();
    if (v.GetDouble("Contact_x_Offset", d))
        off.x = d;
    if (v.GetDouble("Contact_y_Offset", d))
        off.y = d;
    SetOffset(DPoint(off.x, off.y));
    int32_t i = 0;
    if (v.GetInt("MeshId", i))
        m_MeshId = i;
    if (v.GetInt("myPinNumber", i))
        myPinNumber = i;
    if (v.GetDouble("fTextScaleFactor", d))
        fTextScaleFactor = d;
    if (v.GetInt("DisplayhighLightColor", i))
        DisplayhighLightColor = i;
    if (v.GetInt("DisplayPinNumber", i))
        DisplayPinNumber = i;
    if (v.GetInt("PinDisplayPosition", i))
        PinDisplayPosition = i;
    if (v.GetLong("NormalColor", i))
        NormalColor = unpackColor(i);
    if (v.GetLong("HighLightColor", i))
        HighLightColor = unpackColor(i);
    if (v.GetLong("OutLineColor", i))
        OutLineColor = unpackColor(i);
    if (v.GetLong("myTextColor", i))
        myTextColor = unpackColor(i);
    // The saved id does not become m_Id here; it is only passed on, after all fields are in place,
    // and only when the record has one.
    if (haveId)
        RegisterOldId(oldId);
}

std::vector<Contact*> Contact::CollectNetContacts(Contact** driver)
{
    std::vector<Drawable*> objects;
    CollectConnectedObjects(this, vemo::sheetHost().wireList, objects);
    std::vector<Contact*> outputs, inputs;
    for (Drawable* d : objects) {
        // The type code is what makes the cast below valid. Contacts without an owner CAM are
        // skipped too.
        if (!d || d->GetObjectType() != DRAWABLE_CONTACT)
            continue;
        Contact* c = static_cast<Contact*>(d);
        if (!c->GetOwnerCAM())
            continue;
        // Outputs are tested first, so a type that has both clocked sets counts as an output and
        // is listed once.
        if (HasClockedOutputSet(c->GetContactType()))
            outputs.push_back(c);
        else if (HasClockedInputSet(c->GetContactType()))
            inputs.push_back(c);
    }
    // With several outputs the last one found is the driver, and null tells that there is none.
    // Outputs A and B with input C give the list A, B, C and the driver B.
    if (driver)
        *driver = outputs.empty() ? nullptr : outputs.back();
    outputs.insert(outputs.end(), inputs.begin(), inputs.end());
    return outputs;
}

Drawable* Contact::FindDrivingContact()
{
    // A hit in the net answers the contact, even when it drives only through its generator. The
    // fallback after the loop answers the generator object itself, so the caller cannot assume
    // that the result is a Contact.
    for (Contact* c : CollectNetContacts()) {
        if (c->IsOutput())
            return c;
        if (c->GetSignalGenerator())
            return c;
    }
    if (Drawable* g = GetSignalGenerator())
        return g;
    return IsOutput() ? this : nullptr;
}

std::string Contact::GetContactTypeText() const
{
    // Gives back the text that Load kept for an unknown type, which Save then writes unchanged.
    if (m_ContactType == kUnknownContactType && !m_UnknownTypeName.empty())
        return m_UnknownTypeName;
    return GetContactTypeName(m_ContactType);
}

Drawable* Contact::GetOscilloscopeProbe() const
{
    return m_OscilloscopeProbeId ? GetObjectById(m_OscilloscopeProbeId) : nullptr;
}

int Contact::GetDeviceWidth() const
{
    const RECT r = GetDeviceRect();
    return std::abs(r.right - r.left);
}

int Contact::GetDeviceHeight() const
{
    const RECT r = GetDeviceRect();
    return std::abs(r.bottom - r.top);
}

double Contact::GetSheetWidth() const
{
    if (!m_GrafUtil)
        return std::fabs(m_Rect.right - m_Rect.left);
    const RECT r = GetDeviceRect();
    // Measures the rectangle after its conversion to whole device pixels and back, so the result
    // is the size as displayed and can differ slightly from that of m_Rect.
    const DRect s = m_GrafUtil->DeviceToLogicalRect(r.left, r.top, r.right, r.bottom, true);
    return std::fabs(s.right - s.left);
}

double Contact::GetSheetHeight() const
{
    if (!m_GrafUtil)
        return std::fabs(m_Rect.bottom - m_Rect.top);
    const RECT r = GetDeviceRect();
    const DRect s = m_GrafUtil->DeviceToLogicalRect(r.left, r.top, r.right, r.bottom, true);
    return std::fabs(s.bottom - s.top);
}

void Contact::PlaceAgainstEdge(const std::string& orientation, int v)
{
    if (!m_GrafUtil)
        return;
    const RECT r = GetDeviceRect();
    const int w = std::abs(r.right - r.left), h = std::abs(r.bottom - r.top);
    RECT n = r;
    // v is the device coordinate of the body edge, and the contact is put outside it with its size
    // kept. With v = 100 and a 10 by 10 contact, "top" spans 90 to 100, "bottom" and "right" 101
    // to 111, and "left" 89 to 99.
    if (orientation == "top") {
        n.top = v - h;
        n.bottom = v;
    } else if (orientation == "bottom") {
        n.top = v + 1;
        n.bottom = v + 1 + h;
    } else if (orientation == "right") {
        n.left = v + 1;
        n.right = v + 1 + w;
    } else if (orientation == "left") {
        n.left = v - 1 - w;
        n.right = v - 1;
    } else {
        // Any other orientation collapses the rectangle to the single point at its left and top.
        n.right = n.left;
        n.bottom = n.top;
    }
    m_WindowRect = n;
    // Only the rectangles move: the location stays, so a later UpdateRect centres the contact on
    // it again.
    const DRect was = m_Rect;
    m_Rect = m_GrafUtil->DeviceToLogicalRect(n.left, n.top, n.right, n.bottom, true);
    if (m_Rect.left != was.left || m_Rect.top != was.top || m_Rect.right != was.right ||
        m_Rect.bottom != was.bottom)
        noteOwnerObstacle();
}

int Contact::BuildContextMenu(BCMenu* menu)
{
    if (!menu)
        return -1;
    // The menu has to be registered before it is loaded by its id.
    vemo::registerDesignObjectMenu();
    menu->LoadMenuById(kMenuId);
    BCMenu* popup = menu->GetSubMenuAt(kMenuPosition);
    if (!popup)
        return -1;
    popup->LoadToolbarImages(kToolbarId);
    // Each entry is enabled only while its link is free. A probe also needs a free scope channel,
    // and a generator is offered only on outside-chip contacts that are not outputs.
    popup->EnableItem(int(kCmdConnectWire), !m_HasWireNode);
    const bool channelFree = vemo::sheetHost().IsScopeChannelFree();
    popup->EnableItem(int(kCmdAttachProbe), !GetOscilloscopeProbe() && channelFree);
    popup->EnableItem(int(kCmdAttachGenerator), !GetSignalGenerator() && !IsOutput() &&
                                                    IsOutsideChipContactType(unsigned(m_ContactType)));
    return kMenuPosition;
}

bool Contact::OnContextMenuCommand(unsigned int commandId)
{
    // Without a GrafUtil the truncated sheet location serves as the point; otherwise it is
    // replaced by the device position.
    POINT p{vemo::truncToInt32(m_LocationX), vemo::truncToInt32(m_LocationY)};
    if (m_GrafUtil)
        p = m_GrafUtil->LogicalToDevice(DPoint(m_LocationX, m_LocationY), true);
    switch (commandId) {
    case kCmdConnectWire:
        // With a wire attached there is nothing to start, but the command is still handled.
        if (!m_HasWireNode)
            vemo::sheetHost().StartWireAtPoint(p);
        return true;
    case kCmdAttachProbe:
        vemo::sheetHost().DropNewObjectAt(vemo::kCmdCreateProbe, p);
        return true;
    case kCmdAttachGenerator:
        vemo::sheetHost().DropNewObjectAt(vemo::kCmdCreateGenerator, p);
        return true;
    default:
        // False tells the caller that the command is not one of the contact's own.
        return false;
    }
}
