// The mesh sections of the design file: the mesh record, its wire nodes and its routed wires.
#include <QLabel>
#include <QLineEdit>

#include "foundation/EditableText.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/RecordScan.h"
#include "foundation/core/RecordValueHold.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"
#include "wiring/CompoundWire.h"
#include "wiring/ContactTypes.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"

#include <map>

namespace vemo::wiring {
bool readLine(cStdioFileArray& reader, std::string& out, int max);
int firstWordTokenOf(const std::string& line, int max, std::string* second);
} // namespace vemo::wiring

namespace {

using vemo::wiring::firstWordTokenOf;
using vemo::wiring::readLine;

constexpr const char* kPremature = "Premature end of file reached, line %d.  Was expecting %s\n";
constexpr const char* kClamped = "%d wire point(s) outside the sheet were moved to its edge, line %d.\n";
constexpr const char* kLabelClamped =
    "The label of net %s lay outside the sheet and was moved to its edge, line %d.\n";

int tokenOf(const std::string& line, int max = 1000, std::string* second = nullptr)
{
    return firstWordTokenOf(line, max, second);
}

constexpr int kRecordLineLimit = 299;

// A net whose section leaves no mesh is told with its name and the line that made it so.
constexpr const char* kNetDropped = "The net \"%s\" was dropped: %s, line %d.\n";

// The name a net's section gives its net as a message shows it, read from its MeshName line even when
// the record around it cannot be read; empty when there is none.
std::string sectionNetName(const std::vector<std::string>& lines, size_t from, size_t to)
{
    std::vector<std::string> words;
    for (size_t k = from; k < to && k < lines.size(); ++k)
        if (SplitSavedVariableLine(lines[k], words) == 3 && words[0] == "MeshName") {
            GenericVariableCollection v;
            v.ReadFromStringArray({lines[k]});
            std::string name;
            v.GetString("MeshName", name);
            return vemo::shownName(name);
        }
    return std::string();
}

bool emptyOrComment(const std::string& line)
{
    return line.find_first_not_of(" \t\r\n") == std::string::npos ||
           line.compare(line.find_first_not_of(" \t"), 2, "//") == 0;
}

// Whether a line of a net's section is one its records are made of: empty, a comment, a variable, or a
// keyword line of a record block or a routed wire.
bool sectionLine(const std::string& line)
{
    if (emptyOrComment(line) || IsSavedVariableLine(line))
        return true;
    switch (kw::LineKeyword(line)) {
    case kw::SAVED_VARIABLES:
    case kw::ENDSAVED_VARIABLES:
    case kw::START_KP40_COMPOUND_WIRES:
    case kw::END_KP40_COMPOUND_WIRES:
        return true;
    default:
        return false;
    }
}

} // namespace

// A wire node's values that its record could not be written back with, or that no node can have, are
// held (what is no number keeps the node's value), each named with its line.
void WireMeshManager::holdNodeValues(GenericVariableCollection& v, const std::vector<std::string>& block,
                                     int firstLine)
{
    std::string name;
    v.GetString("ContactName", name);
    std::vector<std::string> notes;
    vemo::RecordValueHold hold(v, name.empty() ? "Wire node" : "Wire node " + vemo::shownName(name), block,
                               firstLine, kRecordLineLimit, notes);
    for (const char* coordinate :
         {"Contact_x_Position", "Contact_y_Position", "Contact_x_Offset", "Contact_y_Offset"})
        hold.Range(coordinate, -kSheetCoordinateLimit, kSheetCoordinateLimit);
    hold.Size("Contact_Size", kSheetCoordinateLimit);
    hold.Any("fTextScaleFactor");
    for (const std::string& n : notes)
        m_LoadErrors += n + "\n";
}

void WireMeshManager::SaveAllMeshes(std::vector<std::string>& lines)
{
    for (int i = 0; i < GetMeshCount(); ++i)
        SaveMesh(i, lines);
}

void WireMeshManager::SaveMesh(int i, std::vector<std::string>& lines)
{
    PruneMesh(i);
    MeshEntry* e = GetMeshEntry(i);
    if (!e || e->memberIds.empty())
        return;
    lines.push_back("\n");
    lines.push_back("START_KP40_WIRE_MESH:\n");
    GenericVariableCollection v;
    if (e->nameLabel)
        vemo::writeLabelRecord(*e->nameLabel, "MeshName", v);
    const COLORREF c = GetMeshColor(i);
    v.SetInt("color_red", gdi::GetRValue(c));
    v.SetInt("color_green", gdi::GetGValue(c));
    v.SetInt("color_blue", gdi::GetBValue(c));
    v.SetInt("ActiveContactId", e->drivingContactId);
    v.SetInt("chip", e->chipId);
    v.WriteToStringArray(lines, "KP40_wire_mesh");
    for (WireNode* n : GetMeshNodes(i))
        n->Save(lines);
    for (CompoundWire* w : GetMeshWires(i))
        w->Save(lines);
    lines.push_back("END_KP40_WIRE_MESH:\n\n\n");
}

bool WireMeshManager::LoadMeshes(const std::vector<std::string>& lines, int& pos, vemo::SheetHost* view)
{
    m_NoMeshFound = true;
    m_DiscardWiresOnPrune = false;
    m_LoadErrors.clear();
    m_DroppedNodeRecords = 0;
    m_NextSectionLine = pos;
    int a = pos;
    bool any = false;
    // A mesh's label is set up by its creation and then by its record: it is measured once, at the end.
    EditableText::MeasureAllOnce measureOnce;
    while (LoadNextMesh(lines, pos, view)) {
        m_NoMeshFound = false;
        m_DiscardWiresOnPrune = false;
        a = pos;
        any = true;
    }
    pos = a < 11 ? 1 : a - 10;
    return any;
}

bool WireMeshManager::dropSectionWithoutStart(const std::vector<std::string>& lines, int& pos, int from,
                                              const kw::RecordSpan& span)
{
    // Its first line that is neither empty nor a comment is where the start line should be.
    int at = span.start;
    for (int k = from; k < span.start; ++k)
        if (!emptyOrComment(lines[size_t(k)])) {
            at = k;
            break;
        }
    m_LoadErrors += vemo::strFormat(kNetDropped, sectionNetName(lines, size_t(at), size_t(span.past)).c_str(),
                                    "its section has no START_KP40_WIRE_MESH: line", at + 1);
    pos = span.past;
    m_NextSectionLine = span.past;
    return true;
}

void WireMeshManager::tellNetsDropped(const std::vector<std::string>& lines, const kw::RecordSpan& span,
                                      const std::string& why)
{
    // The first net at its start line; a second net's record in the same section lost its start line.
    std::vector<int> records;
    for (int k = span.start + 1; k < span.past; ++k)
        if (kw::VariableBlockName(lines[size_t(k)]) == "KP40_wire_mesh")
            records.push_back(k);
    const int firstEnd = records.size() > 1 ? records[1] : span.past;
    m_LoadErrors +=
        vemo::strFormat(kNetDropped, sectionNetName(lines, size_t(span.start), size_t(firstEnd)).c_str(),
                        why.c_str(), span.start + 1);
    for (size_t r = 1; r < records.size(); ++r) {
        const int to = r + 1 < records.size() ? records[r + 1] : span.past;
        m_LoadErrors +=
            vemo::strFormat(kNetDropped, sectionNetName(lines, size_t(records[r]), size_t(to)).c_str(),
                            "its section has no START_KP40_WIRE_MESH: line", records[r] + 1);
    }
}

bool WireMeshManager::LoadNextMesh(const std::vector<std::string>& lines, int& pos, vemo::SheetHost* view)
{
    const int count = int(lines.size());
    // The search starts right after the end line of the section read last: a section that follows it
    // without a blank line keeps its start line.
    const int from = std::max(0, m_NextSectionLine);
    const kw::RecordSpan span = kw::FindRecord(lines, from, kw::RecordKind::Net);
    switch (span.form) {
    case kw::RecordSpan::Form::None:
        return false;
    case kw::RecordSpan::Form::NoStart:
        return dropSectionWithoutStart(lines, pos, from, span);
    case kw::RecordSpan::Form::NoEnd:
    case kw::RecordSpan::Form::Merged: {
        // A section without its end line must not take the next section's members, nor the records
        // after the last section; one that holds a second net's record has lost the end line of the one
        // and the start line of the other: the two nets are not joined.
        PruneMesh(CreateMesh(true));
        if (span.form == kw::RecordSpan::Form::NoEnd) {
            m_LoadErrors +=
                vemo::strFormat(kPremature, span.past + (span.past < count ? 1 : 0), "END_KP40_WIRE_MESH:");
            tellNetsDropped(lines, span, "its section has no END_KP40_WIRE_MESH: line");
        } else {
            tellNetsDropped(lines, span,
                            vemo::strFormat("its section runs on into the next net's record at line %d (the "
                                            "END_KP40_WIRE_MESH: line of the one and the "
                                            "START_KP40_WIRE_MESH: line of the other are missing)",
                                            span.second + 1));
        }
        pos = span.past;
        m_NextSectionLine = span.past;
        return true;
    }
    case kw::RecordSpan::Form::Whole:
        break;
    }
    const int i = CreateMesh(true);
    const int read = ReadMeshSection(lines, span.start, span.end, view, i);
    BuildLabelPaths(i);
    PruneMesh(i);
    const MeshEntry* e = GetMeshEntry(i);
    if (read == 0 && (!e || e->memberIds.empty())) {
        // No routed wire came of the section: told at its first line that is none of its records'.
        int at = span.start;
        for (int k = span.start + 1; k < span.end; ++k)
            if (!sectionLine(lines[size_t(k)])) {
                at = k;
                break;
            }
        m_LoadErrors +=
            vemo::strFormat(kNetDropped, sectionNetName(lines, size_t(span.start), size_t(span.end)).c_str(),
                            "no routed wire of it could be read", at + 1);
    }
    pos = span.past;
    m_NextSectionLine = span.past;
    return true;
}

int WireMeshManager::ReadMeshRecord(int i, cStdioFileArray& reader)
{
    const std::string endText = "ENDSAVED_VARIABLES:";
    auto premature = [&] {
        reader.AddError(vemo::strFormat(kPremature, reader.GetLineNumber(), endText.c_str()));
        // The collected errors name the design file's line, not the section's.
        m_LoadErrors += vemo::strFormat(kPremature, m_SectionStart + reader.GetLineNumber(), endText.c_str());
        return -1;
    };
    // A record that cannot be read leaves no mesh: the net is told dropped, with the line.
    auto refused = [&](const std::string& why, int line) {
        std::vector<std::string> section;
        for (int n = 1; n <= int(reader.size()); ++n)
            section.emplace_back(reader.GetLineView(n));
        m_LoadErrors += vemo::strFormat(kNetDropped, sectionNetName(section, 0, section.size()).c_str(),
                                        why.c_str(), m_SectionStart + line);
        return -1;
    };
    std::string line, blockName;
    int code = -1;
    int firstOther = -1; // the first line passed over that is neither empty nor a comment
    for (;;) {
        if (!readLine(reader, line, 199))
            return premature();
        code = tokenOf(line, 199, &blockName);
        if (code > 0)
            break;
        if (firstOther < 0 && !emptyOrComment(line))
            firstOther = reader.GetLineNumber();
    }
    const int headerLine = reader.GetLineNumber();
    std::vector<std::string> block;
    if (code != kw::ENDSAVED_VARIABLES) {
        for (;;) {
            if (!readLine(reader, line, 299))
                return premature();
            block.push_back(line);
            if (tokenOf(line, 299) > 0)
                break;
        }
    }
    if (code != kw::SAVED_VARIABLES || blockName != "KP40_wire_mesh")
        return refused("its record could not be read", firstOther > 0 ? firstOther : headerLine);
    // Each line of the block is a variable up to its end line: a keyword line that is neither cut the
    // block short (its end line is lost), and the values after it would be left out.
    for (size_t k = 0; k < block.size(); ++k)
        if (const std::string why = kw::ControlCharacterRefusal(block[k]); !why.empty())
            return refused("its record " + why, headerLine + 1 + int(k));
    if (const int32_t last = block.empty() ? kw::ENDSAVED_VARIABLES : kw::LineKeyword(block.back());
        last != kw::ENDSAVED_VARIABLES)
        return refused("its record has no ENDSAVED_VARIABLES: line before this " + kw::Keyword(last) +
                           " line",
                       headerLine + int(block.size()));
    for (size_t k = 0; k + 1 < block.size(); ++k)
        if (!IsSavedVariableLine(block[k]))
            return refused("its record holds a line that is no variable", headerLine + 1 + int(k));
    MeshEntry* e = GetMeshEntry(i);
    if (!e)
        return -1;
    GenericVariableCollection v;
    // A record that fails its checksum (a hand-edited label, say) is still read and applied.
    v.ReadFromStringArray(block);
    if (e->nameLabel) {
        vemo::readLabelRecord(*e->nameLabel, "MeshName", v);
        // A label off the sheet is moved to its edge, and the load tells it with the line.
        const DPoint at = e->nameLabel->GetPosition();
        if (!IsSheetCoordinate(at.x) || !IsSheetCoordinate(at.y)) {
            e->nameLabel->SetPosition(DPoint(ClampToSheet(at.x), ClampToSheet(at.y)));
            int line = headerLine + 1;
            for (size_t k = 0; k < block.size(); ++k)
                if (block[k].find("MeshName_x") != std::string::npos ||
                    block[k].find("MeshName_y") != std::string::npos) {
                    line = headerLine + 1 + int(k);
                    break;
                }
            m_LoadErrors += vemo::strFormat(kLabelClamped, vemo::shownName(e->nameLabel->GetText()).c_str(),
                                            m_SectionStart + line);
        }
    }
    int32_t r = 0, g = 0, b = 0;
    const bool hr = v.GetInt("color_red", r) != 0, hg = v.GetInt("color_green", g) != 0,
               hb = v.GetInt("color_blue", b) != 0;
    if ((hr || hg || hb) && e->nameLabel)
        e->nameLabel->SetTextColor(gdi::RGB(r, g, b));
    int32_t x = 0;
    if (v.GetInt("ActiveContactId", x))
        e->drivingContactId = x;
    if (v.GetInt("chip", x))
        e->chipId = x;
    return 0;
}

int WireMeshManager::ReadMeshSection(const std::vector<std::string>& lines, int start, int end,
                                     vemo::SheetHost* view, int i)
{
    if (!view)
        view = &vemo::sheetHost();
    // The section's own lines, from its start line to its end line.
    std::vector<std::string> copy(lines.begin() + start,
                                  lines.begin() + std::min(end + 1, int(lines.size())));
    cStdioFileArray reader;
    m_SectionStart = start;
    reader.LoadFromStringArray("reload_circuit.vmo", copy, 1, int(copy.size()) + 1);
    reader.SetLineNumber(1);
    if (ReadMeshRecord(i, reader) == -1)
        return -1;
    const int afterRecord = reader.GetLineNumber(); // the index in copy of the line after the record
    // A wire node or routed wire whose record has lost a keyword line, or holds a line that would not be
    // read back as it is written, is dropped, and told.
    auto tell = [&](const char* what, const std::string& why, int line) {
        m_LoadErrors +=
            vemo::strFormat("%s of net \"%s\" was dropped: %s, line %d.\n", what,
                            vemo::shownName(GetMeshName(i)).c_str(), why.c_str(), start + line + 1);
    };
    auto dropped = [&](const char* what, const kw::RecordSpan& span, kw::RecordKind kind) {
        const std::string begin = kw::Keyword(kw::StartKeyword(kind)),
                          end = kw::Keyword(kw::EndKeyword(kind));
        if (span.form == kw::RecordSpan::Form::Whole) {
            for (int k = span.start; k <= span.end; ++k)
                if (const std::string why = kw::ControlCharacterRefusal(copy[size_t(k)]); !why.empty()) {
                    tell(what, "its record " + why, k);
                    return true;
                }
            return false;
        }
        if (span.form == kw::RecordSpan::Form::NoStart) {
            // A block without its first line is told where its variables begin.
            int line = span.start;
            while (kind == kw::RecordKind::WireNode && line > 0 &&
                   IsSavedVariableLine(copy[size_t(line - 1)]))
                --line;
            tell(what, "its record has no " + begin + " line", line);
        } else if (span.form == kw::RecordSpan::Form::NoEnd) {
            tell(what, "its record has no " + end + " line", span.start);
        } else {
            tell(what,
                 vemo::strFormat(
                     "its record runs on into the next one's at line %d (the %s line of the one and the "
                     "%s line of the other are missing)",
                     start + span.second + 1, end.c_str(), begin.c_str()),
                 span.start);
            tell(what, "its record has no " + begin + " line", span.second);
        }
        return true;
    };
    for (int from = afterRecord;;) {
        const kw::RecordSpan span = kw::FindRecord(copy, from, kw::RecordKind::WireNode);
        if (!span.Found())
            break;
        from = span.past;
        if (dropped("A wire node", span, kw::RecordKind::WireNode)) {
            ++m_DroppedNodeRecords;
            continue;
        }
        const int firstLine = m_SectionStart + span.start + 2;
        std::vector<std::string> block(copy.begin() + span.start + 1, copy.begin() + span.end + 1);
        GenericVariableCollection v;
        v.ReadFromStringArray(block);
        if (!v.IsChecksumValid())
            m_DiscardWiresOnPrune = true;
        holdNodeValues(v, block, firstLine);
        std::string type;
        if (v.GetString("ContactType", type) && type == GetContactTypeName(NODE_CONTACT_TYPE)) {
            auto* node = new WireNode(view->GetGrafUtil(), 0.0, 0.0, 0.1);
            node->Load(v);
            node->SetMeshId(i);
            node->SetContactType(NODE_CONTACT_TYPE);
            Singleton<WireNodeManager>::Instance()->AddNode(node);
            AddToMesh(node->GetId(), i);
        }
    }
    {
        const bool old = SetSuspendDriverUpdates(true);
        MeshEntry* e = GetMeshEntry(i);
        for (int from = afterRecord;;) {
            const kw::RecordSpan span = kw::FindRecord(copy, from, kw::RecordKind::Wire);
            if (!span.Found())
                break;
            from = span.past;
            if (dropped("A wire", span, kw::RecordKind::Wire))
                continue;
            CompoundWire* w = ReadCompoundWireRecord(copy, span);
            w->SetGrafUtil(view->GetGrafUtil());
            w->SetAvoidanceList(&view->obstacleList.get());
            view->wireList.push_back(w);
            w->SetMeshId(i);
            AddToMesh(w->GetId(), i);
            w->SetColor(GetMeshColor(i));
            w->SetOwnerChipId(e ? e->chipId : -1);
            // A wire record that fails its checksum is kept as read.
            w->SetRecordLine(start + w->GetRecordLine()); // the design file's index
            if (w->GetClampedCoordinates() > 0)
                m_LoadErrors += vemo::strFormat(kClamped, w->GetClampedCoordinates(), w->GetRecordLine() + 1);
        }
        SetSuspendDriverUpdates(old);
    }
    if (m_DiscardWiresOnPrune)
        m_CorruptedWireCount += int(GetMeshWires(i).size());
    return 0;
}

void WireMeshManager::BuildMeshesFromWireList(const std::vector<CompoundWire*>& wires)
{
    const bool old = SetSuspendDriverUpdates(true);
    std::map<int, int> newOf;
    std::vector<int> created;
    for (CompoundWire* w : wires) {
        if (!w || w->GetLoadedMeshId() == -1)
            continue;
        const int oldMesh = w->GetLoadedMeshId();
        auto it = newOf.find(oldMesh);
        int n;
        if (it == newOf.end()) {
            n = CreateMesh(true);
            newOf[oldMesh] = n;
            created.push_back(n);
        } else {
            n = it->second;
        }
        MeshEntry* e = GetMeshEntry(n);
        if (e && e->drivingContactId == -1) {
            e->drivingContactId = w->GetActiveContactId();
            Drawable* owner = w->GetOwner();
            e->chipId = owner ? owner->GetId() : -1;
            Contact* c = GetActiveContact(n);
            e->driven = c && c->IsOutput();
        }
        if (w->GetName().empty())
            w->SetName("no name");
        if (EditableText* l = GetMeshLabel(n)) {
            l->SetText(w->GetName());
            l->SetTextColor(w->GetColor());
        }
        w->SetMeshId(n);
        AddObjectToMesh(w, n);
    }
    if (m_NoMeshFound)
        for (int n : created)
            PlaceMeshLabel(n, true);
    SetSuspendDriverUpdates(old);
}

void WireMeshManager::CollectLoadedWires(std::vector<Drawable*>& objects)
{
    for (int i = 0; i < GetMeshCount(); ++i)
        PruneMesh(i);
    for (int i = 0; i < GetMeshCount(); ++i)
        for (CompoundWire* w : GetMeshWires(i))
            if (w->IsCreatedWhileLoading())
                objects.push_back(w);
}

int WireMeshManager::RemoveUnresolvedWires()
{
    vemo::SheetHost* view = &vemo::sheetHost();
    std::vector<CompoundWire*> broken;
    for (CompoundWire* w : view->wireList)
        if (!w->HasBothEnds())
            broken.push_back(w);
    for (CompoundWire* w : broken) {
        const int mesh = w->GetMeshId();
        view->loadNotes.push_back(vemo::strFormat(
            "A wire of net \"%s\" was dropped: an object it ends at is missing from the file, line %d.",
            mesh >= 0 ? vemo::shownName(GetMeshName(mesh)).c_str() : "", w->GetRecordLine() + 1));
        view->RemoveWire(w);
        delete w;
    }
    m_CorruptedWireCount += int(broken.size());
    return int(broken.size());
}
