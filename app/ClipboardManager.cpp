/*
 * Turns selected design objects into a text block on the system clipboard and turns such a block
 * back into objects on the sheet. Copying writes the objects as design file lines, joins and
 * encodes them; cutting does the same and then deletes the objects by id. Pasting decodes and
 * splits the text, parses it into unplaced objects, and then moves, checks and registers them with
 * the chip, CAM and wire managers. The order CAMs, wires, chips runs through writing, parsing and
 * placing, and each stage relies on it. A paste that reports any error is undone as a whole from
 * the ids noted before placing.
 */
#include "app/ClipboardManager.h"

#include "app/ClipboardFormat.h"
#include "app/DesignCeiling.h"
#include "app/DesignFile.h"
#include "app/EditState.h"
#include "app/SelectionManager.h"
#include "app/VEMOView.h"
#include "app/ViewState.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "chip/ChipManager.h"
#include "chip/UniqueNames.h"
#include "chip/chip.h"
#include "foundation/Drawable.h"
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/RecordScan.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextLines.h"
#include "foundation/core/VersionString.h"
#include "wiring/CompoundWire.h"
#include "wiring/ContactTypes.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"
#include "wiring/WiringOperations.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>
#include <set>
#include <sstream>

namespace {

constexpr const char* kNoPasteObjects = "Clipboard contains no valid paste objects.";
constexpr const char* kOnlySomeTypes =
    "Paste Info - Only CAMs, Chips, and wires are able to be pasted at this time.";
constexpr const char* kChipsBlocked =
    "Paste Error - Cannot paste chip(s) at this location, try pasting into open area.";
// A window point far off the sheet's visible part. A paste that the mouse will drop builds its
// group around it, and a plain copy gives it as its origin; PasteLines adds the same 10000 back
// when it works out the drop point.
const POINT kMarker{-10000, -10000};

// Grows a by b. The flag any tells whether a holds anything yet: the first call returns b alone,
// so the zero rectangle the callers start from does not pull the result towards (0, 0). Only b is
// normalized, because a is expected to be the result of an earlier call.
RECT unite(const RECT& a, const RECT& b, bool& any)
{
    RECT n = normalized(b);
    if (!any) {
        any = true;
        return n;
    }
    return RECT{std::min(a.left, n.left), std::min(a.top, n.top), std::max(a.right, n.right),
                std::max(a.bottom, n.bottom)};
}

// True for I/O cells as well as CAMs, and callers cast to CAMg on the strength of it. Code that
// must treat cells differently has to test the object type itself, as PlaceObjects does.
bool isCam(Drawable* d)
{
    return d && (d->GetObjectType() == DRAWABLE_CAMG || d->GetObjectType() == DRAWABLE_IOCELLS);
}

// Null when there is no view, so each caller needs an answer for working without a window mapping.
GrafUtil* viewGrafUtil()
{
    CVEMOView* v = GetVEMOView();
    return v ? v->GetGrafUtil() : nullptr;
}

// Converts a distance, not a position: subtracting the converted origin cancels whatever shift the
// mapping has and leaves the scaled distance. Without a mapping the window units are taken as
// sheet units unchanged.
DPoint sheetOffset(GrafUtil* gu, int dx, int dy)
{
    return gu ? gu->DeviceToLogical(dx, dy, false) - gu->DeviceToLogical(0, 0, false)
              : DPoint(double(dx), double(dy));
}

// The comparisons are strict, so rectangles that only share an edge do not intersect: spans 0 to
// 10 and 10 to 20 fail at 10 < 10. Both are copied and normalized first, so swapped edges in the
// input do no harm.
bool rectsIntersect(const DRect& a, const DRect& b)
{
    DRect p = a, q = b;
    p.NormalizeRect();
    q.NormalizeRect();
    return p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom;
}

// Deletes an object whether or not it has been registered yet, which matters because a paste can
// fail at either stage. An object its manager or the sheet's wire list knows goes through that
// owner, so no list keeps a pointer to it; an object nobody holds is freed directly. Null is
// ignored.
void deleteDrawable(Drawable* d)
{
    if (!d)
        return;
    if (d->GetObjectType() == DRAWABLE_COMPOUNDWIRE) {
        auto* w = static_cast<CompoundWire*>(d);
        if (vemo::sheetHost().IndexOfWire(w) >= 0)
            WiringOperations::DeleteWire(w);
        else
            delete w;
        return;
    }
    if (isCam(d)) {
        auto* cam = static_cast<CAMg*>(d);
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        bool managed = false;
        // The search compares pointers only, so it also works for a CAM that was read from text
        // and never added.
        for (auto it = cams.Begin(); it != cams.End() && !managed; ++it)
            managed = *it == cam;
        if (managed)
            cams.DeleteCAM(cam);
        else
            DrawableDeleter()(cam);
        return;
    }
    if (chip* c = asChip(d)) {
        ChipManager& chips = *Singleton<ChipManager>::Instance();
        if (chips.ContainsChip(c))
            chips.DeleteChip(c);
        else
            delete c;
        return;
    }
    DrawableDeleter()(d);
}

} // namespace

// The window rectangle around the objects, or a zero rectangle when there is no view or nothing
// can be measured. One selected wire counts with its entire mesh, to match BuildSelectionLines,
// which saves whole meshes.
RECT SelectionBounds(const std::vector<Drawable*>& objects)
{
    GrafUtil* gu = viewGrafUtil();
    RECT r{};
    bool any = false;
    if (!gu)
        return r;
    std::set<int> meshes;
    WireMeshManager& mm = *Singleton<WireMeshManager>::Instance();
    for (Drawable* d : objects) {
        if (isCam(d)) {
            r = unite(r, gu->LogicalToDeviceRect(static_cast<CAMg*>(d)->GetExtentRect(), true), any);
        } else if (chip* c = asChip(d)) {
            r = unite(r, c->GetDeviceRect(), any);
        } else if (d && d->GetObjectType() == DRAWABLE_COMPOUNDWIRE) {
            const int m = mm.FindMeshOfObject(d->GetId());
            // The insert succeeds only the first time a mesh is met, so ten selected wires of one
            // net measure that net once. Wires without a mesh have a negative number and are
            // passed over.
            if (m >= 0 && meshes.insert(m).second) {
                for (CompoundWire* w : mm.GetMeshWires(m)) {
                    w->UpdateExtremes();
                    r = unite(r, gu->LogicalToDeviceRect(w->GetDesignRect(), true), any);
                }
            }
        }
    }
    return r;
}

ClipboardManager::ClipboardManager() = default;

ClipboardManager::~ClipboardManager() = default;

bool ClipboardManager::RegisterFormat()
{
    // Qt names formats by MIME type: the private type stands for the registered name.
    std::string name = kFormatName;
    if (name.size() > 255)
        name.resize(255);
    // The hash modulo 0x3FFF gives 0 to 0x3FFE, so the id lies between 0xC000 and 0xFFFE, within
    // the range Windows uses for registered clipboard formats. Zero is left to mean that there is
    // no format.
    formatId = name.empty() ? 0u : 0xC000u + unsigned(qHash(QByteArray(vemo::clip::kMimeType)) % 0x3FFFu);
    return formatId != 0;
}

// Looks only at whether the private format is offered. The contents are not decoded here, so Paste
// can still refuse what this accepts.
bool ClipboardManager::CanPaste() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(vemo::clip::kMimeType);
}

void ClipboardManager::beep()
{
    CVEMOView* v = GetVEMOView();
    if (v && v->GetPreferences().displayPage.enableSound)
        QApplication::beep();
}

void ClipboardManager::status(const std::string& text)
{
    vemo::sheetHost().SetStatusBarText(text);
}

// Asks whether the selection manager exists before using it, so a mere query does not create one;
// without it the selection is empty.
std::vector<Drawable*> ClipboardManager::SelectedObjects() const
{
    // The selection in its order (a chip with its cells, contents and wires).
    if (Singleton<SelectionManager>::Exists())
        return Singleton<SelectionManager>::Instance()->GetSelection();
    return std::vector<Drawable*>();
}

bool ClipboardManager::startPlacement(int x, int y)
{
    // The edit mode grabs the group at the window point.
    CVEMOView* v = GetVEMOView();
    auto* edit = v ? dynamic_cast<EditState*>(v->GetViewState()) : nullptr;
    return edit && edit->BeginPlacement(x, y);
}

// Tells whether the current mode is the edit mode, not whether it will accept a group.
// startPlacement can still fail afterwards, and PasteLines then takes the paste back.
bool ClipboardManager::HasPlacement() const
{
    CVEMOView* v = GetVEMOView();
    return v && dynamic_cast<EditState*>(v->GetViewState()) != nullptr;
}

// Writes the version line, then CAMs and cells, then wire meshes, then chips. ParseObjects reads
// with one position that moves forward through the lines, so a change of this order must be made
// in both places.
void ClipboardManager::BuildSelectionLines(const std::vector<Drawable*>& objects,
                                           std::vector<std::string>& lines)
{
    CVEMOView* v = GetVEMOView();
    lines.push_back(DesignVersionLine(v ? v->Model().GetFileFormatVersion()
                                        : std::string(VEMOViewModel::kFileFormatVersion)));
    for (Drawable* d : objects)
        if (isCam(d))
            d->Save(lines);
    WireMeshManager& mm = *Singleton<WireMeshManager>::Instance();
    std::vector<int> meshes;
    for (Drawable* d : objects) {
        if (!d || d->GetObjectType() != DRAWABLE_COMPOUNDWIRE)
            continue;
        const int m = mm.FindMeshOfObject(d->GetId());
        // The linear search keeps the meshes in the order they are first met and writes each once,
        // however many of its wires are selected. Copying a single wire therefore copies its whole
        // net.
        if (m >= 0 && std::find(meshes.begin(), meshes.end(), m) == meshes.end()) {
            meshes.push_back(m);
            mm.SaveMesh(m, lines);
        }
    }
    for (Drawable* d : objects)
        if (asChip(d))
            d->Save(lines);
}

bool ClipboardManager::GetSelectionText(std::string& text)
{
    text.clear();
    const std::vector<Drawable*> objects = SelectedObjects();
    if (objects.empty())
        return false;
    std::vector<std::string> lines;
    BuildSelectionLines(objects, lines);
    text = vemo::clip::JoinLines(lines);
    return true;
}

// Puts the supported objects on the clipboard and reports failure in the status bar. The clipboard
// is replaced only in the last step, so a copy that fails leaves its earlier contents in place.
bool ClipboardManager::copy(const std::vector<Drawable*>& objects)
{
    std::vector<Drawable*> copied;
    for (Drawable* d : objects) {
        const int t = d ? d->GetObjectType() : -1;
        if (t == DRAWABLE_CAMG || t == DRAWABLE_IOCELLS || t == DRAWABLE_COMPOUNDWIRE || t == DRAWABLE_CHIP)
            copied.push_back(d);
    }
    if (copied.empty()) {
        status("Copy error - unable to copy objects to clipboard.");
        return false;
    }
    std::vector<std::string> lines;
    BuildSelectionLines(copied, lines);
    std::string block;
    const std::string text = vemo::clip::JoinLines(lines);
    // The joined text already holds every line, so the strings of the separate lines are released
    // before compression rather than kept beside it.
    lines = {};
    // EncodeBlock refuses the same length, but its plain false could not tell the user how large
    // the text is and what the limit is.
    if (text.size() > vemo::clip::kMaxTextLength) {
        status(vemo::strFormat("Copy error - the selection's clipboard text would be %zu bytes, more than the %zu "
                               "bytes the clipboard data may hold.",
                               text.size(), vemo::clip::kMaxTextLength));
        return false;
    }
    if (!vemo::clip::EncodeBlock(text, block)) {
        status("Copy error - unable to copy objects to clipboard.");
        return false;
    }
    // Created only after the last check that can return early, so no path leaks it. setMimeData
    // takes ownership, and the object must not be used or deleted here after that call.
    auto* data = new QMimeData;
    data->setData(vemo::clip::kMimeType, QByteArray(block.data(), int(block.size())));

    CVEMOView* v = GetVEMOView();
    GrafUtil* gu = viewGrafUtil();
    const RECT bounds = SelectionBounds(copied);
    if (v && gu) {
        POINT origin = kMarker;
        // A cut records the centre of what it removes, while a copy leaves the marker. CutObjects
        // sets the flag before it calls CopyObjects, which is why the flag has to be set for the
        // whole operation.
        if (cutting)
            origin = POINT{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
        if (ViewState* mode = v->GetViewState())
            mode->SetCopyOrigin(gu->DeviceToLogical(origin.x, origin.y, true));
        // The picture of the copied objects, drawn as the drag image is: whole, also where the window
        // does not show them, with nothing else of the sheet.
        const QImage picture = Singleton<SelectionManager>::Instance()->RenderBitmap(objects);
        if (!picture.isNull())
            data->setImageData(picture);
    }
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

// The override cursor is a stack, so the set and restore calls must stay paired; copy returns
// normally on its failures, which keeps them so. On failure the status text is left alone, because
// copy has already put its reason there.
bool ClipboardManager::CopyObjects(const std::vector<Drawable*>& objects)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    status("Copying objects to clipboard, please wait...");
    const bool ok = copy(objects);
    QApplication::restoreOverrideCursor();
    if (ok)
        status("Copy successful.");
    return ok;
}

// Deletes nothing unless the copy succeeded, so a failed copy cannot lose objects. Returns true
// once the copy is on the clipboard, whatever the Delete command then does with the selection.
bool ClipboardManager::CutObjects(const std::vector<Drawable*>& objects)
{
    cutting = true;
    if (!CopyObjects(objects)) {
        cutting = false;
        return false;
    }
    // Ids are noted instead of pointers because deleting one object can take others with it. An id
    // whose object has gone is simply not found later, whereas a stored pointer would dangle.
    std::vector<int> ids, unselected;
    for (Drawable* d : objects)
        if (d) {
            ids.push_back(d->GetId());
            if (!vemo::sheetHost().IsSelected(d))
                unselected.push_back(d->GetId());
        }
    // The view's Delete command deletes the selection (asking for chips); copied objects it cannot
    // reach, or all of them with no mode or view to take it, are deleted here.
    CVEMOView* v = GetVEMOView();
    if (!(v && v->OnCommand(kCmdDelete)))
        deleteObjects(ids);
    else if (!unselected.empty())
        deleteObjects(unselected);
    cutting = false;
    if (v)
        v->viewport()->update();
    return true;
}

bool ClipboardManager::CopySelection()
{
    return CopyObjects(SelectedObjects());
}

bool ClipboardManager::CutSelection()
{
    return CutObjects(SelectedObjects());
}

// Deletes the objects behind the ids and tidies the wiring afterwards. Each id is looked up again
// just before use, so ids of objects that went with an earlier one, or that a failed paste already
// removed, are skipped.
void ClipboardManager::deleteObjects(const std::vector<int>& ids)
{
    // Wires first, then CAMs and cells, then chips (which take their remaining CAMs with them).
    for (int pass = 0; pass < 3; ++pass)
        for (int id : ids) {
            Drawable* d = Drawable::GetObjectById(id);
            if (!d)
                continue;
            const bool wireObj = d->GetObjectType() == DRAWABLE_COMPOUNDWIRE;
            if ((pass == 0 && wireObj) || (pass == 1 && isCam(d)) || (pass == 2 && asChip(d)))
                deleteDrawable(d);
        }
    // The order matters: removing dangling wires can leave nodes without a purpose, and the
    // obstacle list is built last so that it describes what remains.
    WiringOperations::DeleteDanglingWires();
    WiringOperations::RemoveUnneededWireNodes(false);
    WiringOperations::BuildObstacleList();
}

// Each way out restores the wait cursor exactly once. Data of zero length is not decoded, so the
// text stays empty and goes down the normal path with no lines.
bool ClipboardManager::Paste(POINT point)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    status("Pasting objects from clipboard, please wait...");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(vemo::clip::kMimeType)) {
        QApplication::restoreOverrideCursor();
        beep();
        status("Paste error - no valid objects on clipboard.");
        return false;
    }
    const QByteArray bytes = data->data(vemo::clip::kMimeType);
    std::string text, error;
    // A block that does not hold what its header says is refused before anything is parsed.
    if (!bytes.isEmpty() &&
        !vemo::clip::DecodeBlock(std::string(bytes.constData(), size_t(bytes.size())), text, error)) {
        QApplication::restoreOverrideCursor();
        beep();
        status("Paste error - no valid objects on clipboard.");
        vemo::showMessage(vemo::MessageKind::Warning, "The clipboard data cannot be pasted: " + error + ".");
        return false;
    }
    const bool ok = PasteText(text, point);
    QApplication::restoreOverrideCursor();
    return ok;
}

bool ClipboardManager::PasteText(const std::string& text, POINT point)
{
    return PasteLines(vemo::clip::SplitLines(text), point);
}

namespace {

// A paste that would give the design more objects than it may hold.
std::string pasteTooLarge()
{
    // Ids run from kFirstId to the limit with both ends included, hence the + 1: with 1 and 1000
    // the message would say 1000 objects.
    return vemo::strFormat("Paste Error - the design would hold more than the %d objects a design may hold; "
                           "nothing was pasted.",
                           id_table::Global()->GetIdLimit() - id_table::kFirstId + 1);
}

} // namespace

// Parses the lines, places the objects and either finishes at once or hands the group to the
// mouse. A negative coordinate in point means that no place was given. Returns true with pasting
// still set when the edit mode holds the group, so that CancelPaste can still remove it.
bool ClipboardManager::PasteLines(const std::vector<std::string>& lines, POINT point)
{
    const bool hasPoint = point.x >= 0 && point.y >= 0;
    // The wanted place is kept aside because point is overwritten twice: by the marker or the
    // window's middle, and then by PlaceObjects with the grab point.
    const POINT at = point;
    CVEMOView* v = GetVEMOView();
    // The edit mode drops the group built off the sheet; without it the group is placed at once, at
    // the point or in the middle of the window.
    const bool byMouse = HasPlacement();
    if (byMouse) {
        point = kMarker;
    } else if (!hasPoint) {
        const QSize client = v ? v->viewport()->size() : QSize(0, 0);
        point = POINT{client.width() / 2, client.height() / 2};
    }
    std::vector<Drawable*> objects;
    // Text the design file could not hold is not pasted.
    std::string error = vemo::designTextRefusal(lines, "nothing was pasted");
    if (error.empty())
        error = ParseObjects(lines, objects);
    if (!error.empty()) {
        beep();
        status(error);
        return false;
    }
    // From here CancelPaste has something to undo. The ids are taken before placing, because
    // PlaceObjects deletes the objects it refuses and reading them afterwards would be too late.
    pasting = true;
    pastedIds.clear();
    for (Drawable* d : objects)
        pastedIds.push_back(d->GetId());
    error = PlaceObjects(point, objects);
    // The contacts and labels made for the pasted objects need ids too.
    if (error.empty() && id_table::Global()->PassedLimit()) {
        beep();
        status(pasteTooLarge());
        CancelPaste();
        return false;
    }
    // Any text from PlaceObjects undoes the whole paste, even one that says only some objects
    // failed. Objects already placed are removed as well.
    if (!error.empty()) {
        beep();
        status(error);
        CancelPaste();
        if (v)
            v->viewport()->repaint();
        // A paste at a given point is tried once more without one, parsing the lines afresh
        // because the first objects are gone. The second call has hasPoint false and so returns
        // false on failure, which limits this to a single retry.
        return hasPoint ? PasteLines(lines, POINT{-1, -1}) : false;
    }
    // Without the edit mode nothing is left to confirm. Clearing the flag makes the paste final: a
    // later CancelPaste returns without touching these objects.
    if (!byMouse) {
        pasting = false;
        status("Paste successful.");
        if (v) {
            v->Model().SetModified();
            v->viewport()->update();
        }
        return true;
    }
    // Here point is the grab point PlaceObjects chose, not the marker, so the edit mode takes hold
    // where a pasted object actually lies.
    if (!startPlacement(point.x, point.y)) {
        status("Paste Error -- unable to select objects for placement.");
        beep();
        CancelPaste();
        return false;
    }
    if (!hasPoint) {
        status("Paste successful - you may now place the pasted items.");
    } else if (v) {
        // Moves the grabbed point so that the group's centre lands on the wanted place. With the
        // wanted place (300, 200) and the grab at (-10020, -10050), the drop is (280, 150): the
        // shift is (10300, 10200), which takes the centre from (-10000, -10000) to (300, 200).
        const QPointF drop(at.x + point.x + 10000, at.y + point.y + 10000);
        const QPointF global(v->viewport()->mapToGlobal(drop));
        // The move reports the left button as held, so that it continues the drag, and the release
        // then ends it. Posted events are owned by Qt and are delivered in this order by the event
        // loop, after this function has returned.
        QCoreApplication::postEvent(
            v->viewport(),
            new QMouseEvent(QEvent::MouseMove, drop, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(v->viewport(),
                                    new QMouseEvent(QEvent::MouseButtonRelease, drop, global, Qt::LeftButton,
                                                    Qt::NoButton, Qt::NoModifier));
    }
    return true;
}

namespace {

// The records of a clipboard text that still end, by the element holding each end line (an element may
// hold several lines): CAMs, wire meshes, the wires in them and chips.
struct RecordEnds
{
    std::vector<int> cams, meshes, wires, chips;
};

// Counts what the text claims to contain, independently of the readers, so that leftOut can
// compare it with what they produced. Between a MODULE line and its ENDMODULE line all other
// keywords are ignored, so a text inside a CAM that looks like a chip's end is not counted as one.
RecordEnds recordEnds(const std::vector<std::string>& lines)
{
    RecordEnds ends;
    bool inCam = false; // the texts of a CAM record may hold any line
    for (size_t e = 0; e < lines.size(); ++e) {
        std::istringstream in(lines[e]);
        std::string line;
        while (std::getline(in, line)) {
            const int32_t first = kw::LineKeyword(line);
            if (first == kw::ENDMODULE) {
                ends.cams.push_back(int(e));
                inCam = false;
            } else if (inCam || first == kw::MODULE) {
                inCam = true;
            } else if (first == kw::END_KP40_WIRE_MESH) {
                ends.meshes.push_back(int(e));
            } else if (first == kw::SAVED_VARIABLES) {
                // Such a line can introduce different kinds of saved data. Only its second word,
                // KP40_compound_wire, marks it as a wire to be counted.
                std::istringstream words(line);
                std::string keyword, name;
                words >> keyword >> name;
                if (name == "KP40_compound_wire")
                    ends.wires.push_back(int(e));
            } else if (first == kw::END_VEMO_CHIPSAVE) {
                ends.chips.push_back(int(e));
            }
        }
    }
    return ends;
}

// The records whose end lies in none of the element ranges [first, past) that were read.
std::vector<int> unread(const std::vector<int>& ends, const std::vector<std::pair<int, int>>& read)
{
    // The end of a range is excluded: a record ending at element 12 is covered by the range (5,
    // 13) but not by (5, 12).
    std::vector<int> left;
    for (int e : ends)
        if (std::none_of(read.begin(), read.end(), [e](const auto& r) { return e >= r.first && e < r.second; }))
            left.push_back(e);
    return left;
}

// "the CAM records ending at lines 12, 40" for the records left out.
std::string namedRecords(const char* kind, const std::vector<int>& ends)
{
    std::string text = vemo::strFormat("the %s record%s ending at line%s ", kind, ends.size() == 1 ? "" : "s",
                                       ends.size() == 1 ? "" : "s");
    // Elements count from 0 and the message counts lines from 1, so ends 11 and 39 are shown as
    // "12, 40".
    for (size_t i = 0; i < ends.size(); ++i)
        text += (i ? ", " : "") + std::to_string(ends[i] + 1);
    return text;
}

// What of the text could not be read, "" when every record that ends gave its object.
std::string leftOut(const RecordEnds& ends, const std::vector<std::pair<int, int>>& camsRead,
                    const std::vector<std::pair<int, int>>& chipsRead, size_t meshesRead, size_t wiresRead,
                    int nodesDropped)
{
    std::vector<std::string> parts;
    if (const std::vector<int> cams = unread(ends.cams, camsRead); !cams.empty())
        parts.push_back(namedRecords("CAM", cams));
    // Only the coarsest loss is named, since a missing mesh also explains its missing wires and
    // nodes. With 3 meshes in the text and 2 read the message says "1 of the 3 wire meshes" and
    // the wires are not compared. Each subtraction follows a test that the first count is larger,
    // so the unsigned difference cannot wrap.
    if (meshesRead == 0 && !ends.meshes.empty())
        parts.push_back(namedRecords("wire mesh", ends.meshes));
    else if (ends.meshes.size() > meshesRead)
        parts.push_back(vemo::strFormat("%d of the %d wire meshes", int(ends.meshes.size() - meshesRead),
                                        int(ends.meshes.size())));
    else if (ends.wires.size() > wiresRead)
        parts.push_back(vemo::strFormat("%d of the %d wires", int(ends.wires.size() - wiresRead),
                                        int(ends.wires.size())));
    else if (nodesDropped > 0)
        parts.push_back(vemo::strFormat("%d wire node record%s", nodesDropped, nodesDropped == 1 ? "" : "s"));
    if (const std::vector<int> chips = unread(ends.chips, chipsRead); !chips.empty())
        parts.push_back(namedRecords("chip", chips));
    std::string text;
    // Three parts join as "A, B and C": nothing before the first, a comma before the second, and
    // "and" before the last.
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

} // namespace

// Builds objects from the text and returns an empty string, or a reason. It is all or nothing: on
// failure the objects made so far are deleted and the list is left empty. On success the list
// holds CAMs and cells first, then wires, then chips, which is the layout PlaceObjects depends on.
std::string ClipboardManager::ParseObjects(const std::vector<std::string>& pieces,
                                           std::vector<Drawable*>& objects)
{
    objects.clear();
    // Every reader takes lines as the design file's reader cuts them: one line each, with its newline.
    const std::vector<std::string> lines = vemo::LinesOfPieces(pieces);
    const std::string version = FindVersionInLines(lines);
    if (version.empty())
        return kNoPasteObjects;
    int major = 0, minor = 0, patch = 0;
    if (!ParseVersionString(version, major, minor, patch) ||
        CompareVersionStrings(version, vemo::kOldestDesignVersion) < 0)
        return "Clipboard data is corrupted and / or not compatible with the current version of "
               "QuorlexDesigner.";
    CVEMOView* v = GetVEMOView();
    const std::string own = v ? v->Model().GetFileFormatVersion() : VEMOViewModel::kFileFormatVersion;
    // The accepted range runs from the oldest design version to the version this program writes,
    // both included. The refusals up to here come before BeginPaste, so they have nothing to clean
    // up.
    if (CompareVersionStrings(version, own) > 0)
        return vemo::strFormat(
            "Clipboard data must be used with QuorlexDesigner2 version %s or later.  You are "
            "currently running version %s.",
            version.c_str(), v ? v->Model().GetProgramVersion().c_str() : own.c_str());

    GrafUtil* gu = viewGrafUtil();
    // Each return below this line must be preceded by FinishPaste, including the error returns
    // inside the CAM loop.
    Drawable::BeginPaste();
    int pos = vemo::findVersionLine(lines) + 1;
    // The element ranges each CAM and chip was read from.
    std::vector<std::pair<int, int>> camsRead, chipsRead;
    for (;;) {
        const int before = pos;
        CAMg* cam = GetNextCAMaFromStringArray(lines, pos);
        if (!cam) {
            // The reader gives null both when no CAM is left and when a record is broken. This
            // search tells the two apart, so that a cut-off record stops the paste instead of
            // passing for the end of the CAMs.
            const kw::RecordSpan cut = kw::FindDamagedRecord(lines, pos, kw::RecordKind::Cam);
            if (!cut.Found())
                break;
            for (Drawable* d : objects)
                deleteDrawable(d);
            objects.clear();
            Drawable::FinishPaste();
            if (cut.form == kw::RecordSpan::Form::NoStart)
                return vemo::strFormat(
                    "Paste Error - the CAM record at line %d of the clipboard text has no %s line.",
                    cut.start + 1, kw::Keyword(kw::MODULE).c_str());
            return vemo::strFormat(
                "Paste Error - the CAM record that starts at line %d of the clipboard text "
                "never ends.",
                cut.start + 1);
        }
        // Anything but zero counts as a failed load. The CAM and those read before it are dropped,
        // because a circuit lacking one of its parts must not be pasted as if it were complete.
        // The error text is taken while the CAM still exists, since the message is built after its
        // deletion.
        if (cam->myDefinitionLoaded != 0) {
            const std::string errors = cam->GetAndClearLoadErrors();
            cam->WriteLoadErrorFile("paste.err");
            DrawableDeleter()(cam);
            for (Drawable* d : objects)
                deleteDrawable(d);
            objects.clear();
            Drawable::FinishPaste();
            return vemo::strFormat(
                "Paste Error - the CAM record that starts at line %d: %s (see \"paste.err\" for "
                "furter details)",
                kw::FindRecord(lines, before, kw::RecordKind::Cam).start + 1, errors.c_str());
        }
        if (gu)
            cam->SetGrafUtil(gu);
        objects.push_back(cam);
        camsRead.emplace_back(before, pos);
        // Ends the loop if a reader returned an object without moving forward; otherwise the same
        // record would be read again without end. The chip loop has the same guard.
        if (pos <= before)
            break;
    }
    WireMeshManager& mm = *Singleton<WireMeshManager>::Instance();
    vemo::SheetHost* host = &vemo::sheetHost();
    // The mesh reader puts its wires straight into the sheet's own list, so the new ones are those
    // from this index on. They are on the sheet before they are placed, which is why a failed
    // paste must remove them through deleteDrawable.
    const size_t wiresBefore = host->wireList.size();
    std::set<int> meshes;
    const int camsEnd = pos;
    const bool anyMesh = mm.LoadMeshes(lines, pos, host);
    // The chips are looked for after the CAM records, whose texts may hold a line that begins with any
    // keyword.
    pos = std::max(pos, camsEnd);
    if (anyMesh)
        for (size_t i = wiresBefore; i < host->wireList.size(); ++i) {
            objects.push_back(host->wireList[i]);
            meshes.insert(host->wireList[i]->GetMeshId());
        }
    const size_t wiresRead = host->wireList.size() - wiresBefore;
    std::string damagedChip;
    // A chip record that never ends or never starts would be left out without a word; it is named by
    // what it lacks (not once more by its end line).
    if (const kw::RecordSpan cut = kw::FindDamagedRecord(lines, pos, kw::RecordKind::Chip); cut.Found()) {
        damagedChip = cut.form == kw::RecordSpan::Form::NoEnd
                          ? vemo::strFormat("the chip record that starts at line %d and has no %s line",
                                            cut.start + 1, kw::Keyword(kw::END_VEMO_CHIPSAVE).c_str())
                          : vemo::strFormat("the chip record at line %d, which has no %s line", cut.start + 1,
                                            kw::Keyword(kw::BEGIN_VEMO_CHIPSAVE).c_str());
        // Marks just the damaged record's end line as read: an end at element 30 gives the range
        // 30 to 31, and unread then leaves it out of its own list.
        if (cut.end >= 0)
            chipsRead.emplace_back(cut.end, cut.end + 1);
    }
    while (pos < int(lines.size())) {
        const int before = pos;
        chip* c = chip::CreateFromStringArray(lines, &pos);
        if (!c)
            break;
        objects.push_back(c);
        chipsRead.emplace_back(before, pos);
        // A chip whose record is damaged lacks what follows the damage (its place, the id its cells
        // name), as the design file's reader would refuse it.
        if (c->corrupted && damagedChip.empty())
            damagedChip =
                vemo::strFormat("the chip record ending at line %d (%s)", pos, c->corruptedLine.c_str());
        if (pos <= before)
            break;
    }
    // A record damaged inside that still ends is not left out without a word: nothing is pasted.
    std::string missing =
        leftOut(recordEnds(lines), camsRead, chipsRead, meshes.size(), wiresRead, mm.GetDroppedNodeRecords());
    if (!damagedChip.empty())
        missing = missing.empty() ? damagedChip : missing + " and " + damagedChip;
    Drawable::FinishPaste();
    // Tested after FinishPaste so that the cleanup runs on objects whose references are settled.
    // PasteLines tests again after placing, as that creates further objects.
    if (id_table::Global()->PassedLimit()) {
        for (Drawable* d : objects)
            deleteDrawable(d);
        objects.clear();
        return pasteTooLarge();
    }
    // A routed wire whose record could not be read has no point and no ends: it would be lost at the
    // next save.
    for (size_t i = wiresBefore; missing.empty() && i < host->wireList.size(); ++i)
        if (host->wireList[i]->Points().empty())
            missing = vemo::strFormat("the routed wire at line %d", host->wireList[i]->GetRecordLine() + 1);
    if (!missing.empty()) {
        // After the references were mapped, so that a pasted wire takes only its own mesh with it.
        for (Drawable* d : objects)
            deleteDrawable(d);
        objects.clear();
        // What the mesh reader told of the nets it dropped names their lines.
        std::string told = mm.GetLoadErrors();
        std::replace(told.begin(), told.end(), '\n', ' ');
        while (!told.empty() && told.back() == ' ')
            told.pop_back();
        return "Paste Error - the clipboard data is damaged: " + missing + " could not be read." +
               (told.empty() ? "" : " " + told);
    }
    return std::string();
}

// Tells whether a chip, at the place it has now, keeps clear of everything outside the pasted
// group. It must be called after the chip was moved. Without a window mapping nothing can be
// measured and the place counts as free.
bool ClipboardManager::isChipAreaFree(chip* c, const std::vector<Drawable*>& group)
{
    GrafUtil* gu = viewGrafUtil();
    if (!gu)
        return true;
    WiringOperations::BuildObstacleList();
    const RECT d = normalized(c->GetDeviceRect());
    DRect area = gu->DeviceToLogicalRect(d.left, d.top, d.right, d.bottom, true);
    area.NormalizeRect();
    // The margins are in sheet units, added after the conversion, so they do not change with the
    // zoom. Sides of 10 and 20 become 8.25 and 21.75; above and below, the room for the family
    // text and the outline height come on top of 1.45.
    area.left -= 1.75;
    area.right += 1.75;
    area.top -= c->GetFamilyTextExtent() + 1.45;
    area.bottom += c->GetOutlineHeight() + 1.45;
    // Bodies of the same paste are ignored because they keep their distances to each other. Wires
    // do not block, and neither does a part owned by something else, since its owner is tested in
    // its own right.
    return !WiringOperations::FirstBodyObstacle(area, [&](Drawable* body, const DRect& rect) {
        const int t = body->GetObjectType();
        return body != c && std::find(group.begin(), group.end(), body) == group.end() && t != DRAWABLE_WIRE &&
               !(t != DRAWABLE_CHIP && body->GetOwner()) && rectsIntersect(area, rect);
    });
}

// Moves the group so that its centre lies on point, registers what fits and deletes the rest. On
// return point is the place to grab the group by. The list is used up afterwards, since entries of
// refused objects are null or no longer valid, so callers must work from ids noted earlier. An
// empty return means success.
std::string ClipboardManager::PlaceObjects(POINT& point, std::vector<Drawable*>& objects)
{
    if (objects.empty())
        return kOnlySomeTypes;
    GrafUtil* gu = viewGrafUtil();
    vemo::SheetHost& host = vemo::sheetHost();
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    WireMeshManager& mm = *Singleton<WireMeshManager>::Instance();

    // The group's centre.
    RECT group{};
    bool any = false;
    for (Drawable* d : objects) {
        // Cells add nothing to the group's rectangle: they are not moved by the offset but set
        // into their chip later by PlaceMeInChip.
        if (d->GetObjectType() == DRAWABLE_CAMG) {
            auto* cam = static_cast<CAMg*>(d);
            cam->CreateContacts();
            if (gu)
                group = unite(group, gu->LogicalToDeviceRect(cam->GetExtentRect(), true), any);
        } else if (d->GetObjectType() == DRAWABLE_COMPOUNDWIRE) {
            auto* w = static_cast<CompoundWire*>(d);
            w->UpdateExtremes();
            if (gu)
                group = unite(group, gu->LogicalToDeviceRect(w->GetDesignRect(), true), any);
        } else if (chip* c = asChip(d); c && gu) {
            // The frame's window rectangle, as the cut measured it.
            c->SetGrafUtil(gu);
            c->RefreshGeometry();
            group = unite(group, c->GetDeviceRect(), any);
        }
    }
    // For a group from (100, 50) to (300, 150) the centre is (200, 100); with the marker as target
    // the shift is (-10200, -10100). Chips and CAMs take it in window units, while meshes take the
    // same shift converted to sheet units.
    const int cx = (group.left + group.right) / 2, cy = (group.top + group.bottom) / 2;
    const int dx = point.x - cx, dy = point.y - cy;
    const DPoint offset = sheetOffset(gu, dx, dy);

    int pasted = 0, failed = 0, failedChips = 0, failedWires = 0, unsupported = 0;
    std::string lastCamError;
    std::vector<Drawable*> kept;
    std::set<Drawable*> failedChipSet;

    // Chips, from the end of the list.
    std::vector<chip*> pastedChips;
    // Splits the list at its first trailing chip. Chips are handled first because CAMs, cells and
    // wires look for a registered chip to belong to.
    size_t firstChip = objects.size();
    while (firstChip > 0 && asChip(objects[firstChip - 1]))
        --firstChip;
    for (size_t i = objects.size(); i > firstChip; --i) {
        chip* c = asChip(objects[i - 1]);
        c->MoveBy(dx, dy);
        if (!isChipAreaFree(c, objects)) {
            ++failed;
            ++failedChips;
            // A refused chip is remembered but not deleted yet: CAMs later in this function still
            // point to it as their owner and are compared with this set.
            failedChipSet.insert(c);
            continue;
        }
        chips.AddChip(c);
        if (!IsChipNameValid(c->GetChipName(), c->GetId()))
            c->SetChipName(MakeUniqueChipName("chip", c->GetId()));
        c->CreateNameLabelPaths();
        // An id out of range is treated like one in use and gets replaced. The first id may be 1
        // to 254 and the second 1 to 255, so 255 is kept only as a second id. Ids that no other
        // chip uses are left as they were copied.
        bool id1Taken = c->GetId1() <= 0 || c->GetId1() >= 255,
             id2Taken = c->GetId2() <= 0 || c->GetId2() > 255;
        for (auto it = chips.Begin(); it != chips.End(); ++it) {
            if (*it == c)
                continue;
            id1Taken = id1Taken || (*it)->GetId1() == c->GetId1();
            id2Taken = id2Taken || (*it)->GetId2() == c->GetId2();
        }
        if (id1Taken)
            c->SetId1(c->FindUnusedId1());
        if (id2Taken)
            c->SetId2(c->FindUnusedId2());
        if (!c->IsLoadOrderAvailable(c->GetLoadOrder()))
            c->SetLoadOrder(c->GetNextLoadOrder());
        // Must follow the choice of ids and load order, since it prepares the display of those
        // very values.
        c->setupChipIdsAndLoadOrderDisplayInfo();
        c->RefreshGeometry();
        host.AddToSelection(c);
        c->GetResourceMeter().UpdateResources();
        pastedChips.push_back(c);
        ++pasted;
    }
    // True when the sheet has no chip even after the chip pass. CAMs, cells and wires are then all
    // refused, and the message at the end asks for a chip or says that the chips were blocked.
    const bool emptyWorkspace = pastedChips.empty() && chips.IsEmpty();

    // CAMs and cells, from the front.
    size_t k = 0;
    for (; k < firstChip && isCam(objects[k]); ++k) {
        auto* cam = static_cast<CAMg*>(objects[k]);
        Drawable* owner = cam->GetOwner();
        // A CAM whose chip was refused goes with it instead of being placed on whatever lies
        // below. It leaves no text in lastCamError, because a refused chip already decides the
        // message.
        if (emptyWorkspace || (owner && failedChipSet.count(owner))) {
            DrawableDeleter()(cam);
            objects[k] = nullptr;
            ++failed;
            continue;
        }
        if (cam->GetObjectType() == DRAWABLE_IOCELLS) {
            chip* c = asChip(owner);
            // A cell cannot stand on its own, so it needs an owner the chip manager holds. Cells
            // copied without their chip count as unsupported rather than failed, which leads to a
            // different message.
            if (!c || !chips.ContainsChip(c)) {
                DrawableDeleter()(cam);
                objects[k] = nullptr;
                ++unsupported;
                continue;
            }
            cam->SetGrafUtil(gu);
            cams.AddCAM(cam);
            cam->PlaceMeInChip(c);
            cam->Draw();
            host.AddToSelection(cam);
            ++pasted;
            continue;
        }
        cam->MoveByDeviceOffset(POINT{dx, dy});
        chip* c = nullptr;
        // A CAM belongs to the chip under its centre after the move, which need not be the chip it
        // was copied from. With no chip there it stays without an owner and gives up its chip
        // resources below.
        if (gu) {
            const POINT centre = gu->LogicalToDevice(cam->GetLocation(), true);
            c = chips.FindChip(ChipFromPoint(DPoint(double(centre.x), double(centre.y)), 0));
        }
        std::string message;
        if (c && !c->CanAccommodateCAM(cam)) {
            message = vemo::strFormat("Chip '%s' does not have enough resources to paste CAM '%s'.",
                                      vemo::shownName(c->GetChipName()).c_str(),
                                      vemo::shownName(cam->GetInstanceName()).c_str());
        } else {
            cam->SetOwner(c);
            message = Singleton<SelectionManager>::Instance()->ValidateCamPlacement(cam, 0, 0, true);
            // Turns "cannot be placed" into "cannot be pasted". The search goes on five characters
            // further, behind the replaced word.
            for (size_t at = message.find("place"); at != std::string::npos;
                 at = message.find("place", at + 5))
                message.replace(at, 5, "paste");
        }
        if (!message.empty()) {
            if (gu) {
                // Frames the refused CAM on the screen while its extent can still be read, then
                // gives the mapping its old pen back so that later drawing is unaffected.
                LogPen old = gu->SetPen(0xFFFFFF, 2, gdi::PS_SOLID);
                gu->DrawRectLogical(cam->GetExtentRect(), 2);
                gu->SetLogPen(old);
            }
            lastCamError = message;
            DrawableDeleter()(cam);
            objects[k] = nullptr;
            ++failed;
            continue;
        }
        cams.AddCAM(cam);
        if (c)
            cam->PlaceMeInChip(c);
        else
            cam->deallocateAllChipResourcesThatI_Use();
        cam->Draw();
        cam->UpdateDesignRuleStatus();
        host.AddToSelection(cam);
        ++pasted;
    }
    // The meters were first computed before any CAM was set into the chips, so those figures would
    // miss the CAMs pasted along with them.
    for (chip* c : pastedChips)
        c->GetResourceMeter().UpdateResources();

    // The grab point: the highest centre of the pasted chips and CAMs.
    bool haveGrab = false;
    POINT grab = point;
    auto consider = [&](POINT centre) {
        // Window y grows downwards, so the smallest y is the highest centre; on a tie the first
        // one stays. If only wires were pasted nothing is considered and point remains the group's
        // centre.
        if (!haveGrab || centre.y < grab.y) {
            grab = centre;
            haveGrab = true;
        }
    };
    if (gu) {
        for (size_t i = 0; i < k; ++i)
            if (objects[i])
                consider(gu->LogicalToDevice(objects[i]->GetLocation(), true));
        for (chip* c : pastedChips) {
            const RECT r = normalized(c->GetDeviceRect());
            consider(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        }
    }
    if (haveGrab)
        point = grab;

    // Routed wires: every remaining object.
    std::set<int> movedMeshes;
    for (size_t i = k; i < firstChip; ++i) {
        Drawable* d = objects[i];
        if (!d)
            continue;
        if (d->GetObjectType() != DRAWABLE_COMPOUNDWIRE) {
            deleteDrawable(d);
            objects[i] = nullptr;
            ++unsupported;
            continue;
        }
        auto* w = static_cast<CompoundWire*>(d);
        Contact* a = w->GetSideContact(0);
        Contact* b = w->GetSideContact(1);
        // A wire needs a contact at both ends, and both must accept it. An end whose CAM was
        // refused above therefore takes the wire down too.
        bool ok =
            !emptyWorkspace && a && b && a->CanAttachWireNode(w->GetId()) && b->CanAttachWireNode(w->GetId());
        const int mesh = w->GetMeshId();
        Drawable* wireChip = nullptr;
        if (ok) {
            const bool outside = IsOutsideChipContactType(unsigned(a->GetContactType())) ||
                                 IsOutsideChipContactType(unsigned(b->GetContactType()));
            const bool nodes =
                a->GetObjectType() == DRAWABLE_WIRENODE && b->GetObjectType() == DRAWABLE_WIRENODE;
            auto ownerChip = [](Contact* c) -> Drawable* {
                CAMg* cam = c->GetObjectType() == DRAWABLE_CONTACT ? c->GetOwnerCAM() : nullptr;
                return cam ? cam->GetOwner() : nullptr;
            };
            // Decides which chip the wire belongs to. An end on an outside contact means none, two
            // nodes follow their mesh, and otherwise the chip of the contact's CAM counts. Two
            // contacts on different chips are refused, because one wire cannot belong to both.
            if (outside) {
                wireChip = nullptr;
            } else if (nodes) {
                wireChip = mm.GetMeshChip(mesh);
            } else {
                Drawable* ca = a->GetObjectType() == DRAWABLE_CONTACT ? ownerChip(a) : nullptr;
                Drawable* cb = b->GetObjectType() == DRAWABLE_CONTACT ? ownerChip(b) : nullptr;
                if (a->GetObjectType() == DRAWABLE_CONTACT && b->GetObjectType() == DRAWABLE_CONTACT &&
                    ca != cb)
                    ok = false;
                wireChip = ca ? ca : cb;
            }
        }
        if (ok && mm.IsValidMesh(mesh)) {
            // The mesh is moved, given its chip and renamed only when its first accepted wire
            // comes by; moving it per wire would shift a net of three wires three times. Later
            // wires of the mesh must arrive at the same chip or are refused.
            if (movedMeshes.insert(mesh).second) {
                mm.MoveMesh(mesh, offset);
                mm.SetMeshChip(mesh, wireChip);
                const std::string name = mm.GetMeshName(mesh);
                if (!mm.IsMeshNameUnique(name, mesh))
                    mm.SetMeshName(mesh, mm.MakeMeshNameUnique(name));
            } else if (mm.GetMeshChip(mesh) != wireChip) {
                ok = false;
            }
        }
        if (!ok) {
            deleteDrawable(w);
            objects[i] = nullptr;
            ++failed;
            ++failedWires;
            continue;
        }
        w->SetAvoidanceList(&host.obstacleList.get());
        w->SetOwner(wireChip);
        w->SetOwnerChipId(wireChip ? wireChip->GetId() : -1);
        w->AttachToEndContacts();
        host.AddToSelection(w);
        if (EditableText* label = mm.GetMeshLabel(mesh))
            host.AddToSelection(label);
        ++pasted;
    }

    // The order of the tests is the priority of the messages, and any text makes PasteLines undo
    // everything. Three refused wires beside five pasted objects give failed 3 and failedWires 3,
    // so the text stays empty and the paste stands without them. Two refused CAMs beside the same
    // five give the "not all objects" text and cancel it.
    std::string message;
    if (emptyWorkspace)
        message = failedChips == 0 ? "Unable to paste into empty workspace, please add a chip first."
                                   : kChipsBlocked;
    else if (failedChips > 0)
        message = kChipsBlocked;
    else if (pasted == 0 && failed > 0)
        message = failed == failedWires ? "Paste Error - Unable to paste wires."
                  : failed > 1          ? "Paste Error - Unable to paste circuit."
                                        : lastCamError;
    else if (failed > 1 && failed > failedWires)
        message = "Paste Info - Check circuit, not all objects were able to be pasted.";
    else if (unsupported > 0 && pasted == 0)
        message = kOnlySomeTypes;
    else
        message = lastCamError;

    // Safe to free only now that the CAM and wire passes no longer compare owners with these
    // chips. They were never added to the chip manager, so they are deleted directly.
    for (Drawable* d : failedChipSet)
        delete static_cast<chip*>(d);

    // Refused objects can leave loose wires and needless nodes behind. The obstacle list comes
    // last so that it reflects the final positions.
    WiringOperations::DeleteDanglingWires();
    WiringOperations::RemoveUnneededWireNodes(false);
    WiringOperations::BuildObstacleList();
    return message;
}

// Removes the objects of a paste that is still open and does nothing once it is final, so it may
// be called at any time.
void ClipboardManager::CancelPaste()
{
    if (!pasting)
        return;
    pasting = false;
    // The pasted objects go directly: a Delete command would reach whatever mode is current.
    std::vector<int> ids;
    // The swap empties the member before anything is deleted, so these ids cannot be used for a
    // second removal.
    ids.swap(pastedIds);
    deleteObjects(ids);
    vemo::sheetHost().ClearSelection();
}
