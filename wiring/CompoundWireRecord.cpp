// The routed wire's design-file record: a START_KP40_COMPOUND_WIRES: section around a saved-variables
// block named "KP40_compound_wire".
#include "foundation/core/GenericVariable.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/RecordScan.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"
#include "wiring/CompoundWire.h"
#include "wiring/WiringOperations.h"

#include <algorithm>

namespace {

ip_parse& parser()
{
    static ip_parse p(KeywordTable, " \t");
    return p;
}

// The token code of the first word of a line (at most max characters looked at), -1 for no keyword.
int firstWordToken(const std::string& line, int max, std::string* second = nullptr)
{
    std::string text = line.substr(0, size_t(std::max(0, max)));
    int pos = 0;
    std::string word;
    parser().GetNextWordString(text, pos, word);
    if (second) {
        second->clear();
        parser().GetNextWordString(text, pos, *second);
    }
    return word.empty() ? -1 : kw::LineKeyword(text);
}

bool isKeyword(int code)
{
    return code > 0;
}

} // namespace

namespace vemo::wiring {
// The next line of the reader; false at the end of its lines.
bool readLine(cStdioFileArray& reader, std::string& out, int max)
{
    if (reader.GetLocalLineNumber() + 1 > int(reader.size()))
        return false;
    reader.ReadNextLine(out, max);
    return true;
}
int firstWordTokenOf(const std::string& line, int max, std::string* second)
{
    return firstWordToken(line, max, second);
}
} // namespace vemo::wiring

namespace {

} // namespace

void CompoundWire::Save(std::vector<std::string>& lines)
{
    if (!GetSideObject(0) || !GetSideObject(1))
        return;
    GenericVariableCollection v;
    v.SetInt("Side1OfWire", m_SideIds[0]);
    v.SetInt("Side2OfWire", m_SideIds[1]);
    v.SetInt("route_method", m_RouteMethod);
    v.SetInt("connectionCount", m_ConnectionCount);
    const int n = int(m_Points.size());
    v.SetInt("number_of_points", n);
    for (int i = n - 1; i >= 0; --i) {
        v.SetDouble(vemo::strFormat("y_%d", i), m_Points[size_t(i)].y);
        v.SetDouble(vemo::strFormat("x_%d", i), m_Points[size_t(i)].x);
    }
    lines.push_back("\n");
    lines.push_back(parser().GetKeywordText(kw::START_KP40_COMPOUND_WIRES) + "\n");
    v.WriteToStringArray(lines, "KP40_compound_wire");
    lines.push_back(parser().GetKeywordText(kw::END_KP40_COMPOUND_WIRES) + "\n");
}

CompoundWire* ReadCompoundWireRecord(const std::vector<std::string>& lines, const kw::RecordSpan& span)
{
    if (!span.Whole())
        return nullptr;
    auto* w = new CompoundWire(nullptr, "", nullptr);
    int index = span.start;
    w->SetRecordLine(span.start);
    // The record's reader reads no further than its end line: a copy of the rest would make a mesh's
    // load grow with the square of its wires.
    w->ReloadFromRecord(lines, index, span.end);
    return w;
}

CompoundWire* ReadCompoundWireFromStringArray(const std::vector<std::string>& lines, int& position)
{
    const kw::RecordSpan span = kw::FindRecord(lines, position, kw::RecordKind::Wire);
    CompoundWire* w = ReadCompoundWireRecord(lines, span);
    if (w)
        position = span.past; // right after the END line: a record that follows it keeps its START line
    return w;
}

CompoundWire* GetNextCompoundWireFromStringArray(const std::vector<std::string>& lines, int& position)
{
    return ReadCompoundWireFromStringArray(lines, position);
}

int CompoundWire::ReloadFromLines(const std::vector<std::string>& lines, int& position)
{
    return ReloadFromRecord(lines, position, int(lines.size()) - 1);
}

int CompoundWire::ReloadFromRecord(const std::vector<std::string>& lines, int& position, int last)
{
    cStdioFileArray reader;
    // The reader counts lines from 1: line k is lines[k - 1], so the next line read is lines[position + 1].
    // It holds them from lines[position] on: those before may have been let go by the design's reader.
    reader.LoadFromStringArray("reload_circuit.vmo", lines, std::max(position + 1, 1), last + 2);
    reader.SetLineNumber(position + 1);
    if (LoadFromDesignFile(reader) == -1)
        return -1;
    position = reader.GetLineNumber() - 1;
    return 0;
}

int CompoundWire::LoadFromDesignFile(cStdioFileArray& reader)
{
    NoteWireSquaresChanged(this);
    const std::string endText = parser().GetKeywordText(kw::ENDSAVED_VARIABLES);
    auto premature = [&] {
        reader.AddError(vemo::strFormat("Premature end of file reached, line %d.  Was expecting %s\n",
                                        reader.GetLineNumber(), endText.c_str()));
        return -1;
    };
    std::string line, blockName;
    int code = -1;
    for (;;) {
        if (!vemo::wiring::readLine(reader, line, 199))
            return premature();
        code = firstWordToken(line, 199, &blockName);
        if (isKeyword(code))
            break;
    }
    std::vector<std::string> block;
    if (code != kw::ENDSAVED_VARIABLES) {
        for (;;) {
            if (!vemo::wiring::readLine(reader, line, 299))
                return premature();
            if (isKeyword(firstWordToken(line, 199))) {
                block.push_back(line);
                break;
            }
            block.push_back(line);
        }
    }
    if (code != kw::SAVED_VARIABLES || blockName != "KP40_compound_wire")
        return -1;
    GenericVariableCollection v;
    v.ReadFromStringArray(block);
    m_RecordDamaged = !v.IsChecksumValid();
    std::string s;
    int32_t i = 0;
    if (v.GetString("name", s))
        m_Name = s;
    if (v.GetInt("meshId", i))
        m_LoadedMeshId = i;
    if (v.GetInt("meshActiveContactId", i))
        m_ActiveContactId = i;
    if (v.GetInt("Side1OfWire", i))
        setSideId(0, i);
    if (v.GetInt("Side2OfWire", i))
        setSideId(1, i);
    if (v.GetInt("route_method", i))
        SetRouteMethod(i);
    int32_t r = 0, g = 0, b = 0;
    const bool hr = v.GetInt("color_red", r) != 0, hg = v.GetInt("color_green", g) != 0,
               hb = v.GetInt("color_blue", b) != 0;
    if (hr || hg || hb)
        m_Color = COLORREF(r & 0xFF) + COLORREF(g & 0xFF) * 256 + COLORREF(b & 0xFF) * 65536;
    if (v.GetInt("connectionCount", i))
        m_ConnectionCount = i;
    if (v.GetInt("chip", i))
        m_OwnerChipId = i;
    int32_t n = 0;
    v.GetInt("number_of_points", n);
    // A count beyond the block's own variables cannot be right: refuse it instead of reading on.
    if (n < 0 || n > kMaxWireRecordPoints)
        n = 0;
    m_Points.clear();
    m_ClampedCoordinates = 0;
    for (int k = n - 1; k >= 0; --k) {
        double x = 0.0, y = 0.0;
        v.GetDouble(vemo::strFormat("x_%d", k), x);
        v.GetDouble(vemo::strFormat("y_%d", k), y);
        if (!IsSheetCoordinate(x) || !IsSheetCoordinate(y)) {
            x = ClampToSheet(x);
            y = ClampToSheet(y);
            ++m_ClampedCoordinates;
        }
        m_Points.insert(m_Points.begin(), DPoint(x, y));
    }
    UpdateExtremes();
    return 0;
}
