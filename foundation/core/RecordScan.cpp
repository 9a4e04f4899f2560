#include "foundation/core/RecordScan.h"

#include "foundation/core/KeywordTable.h"

#include <algorithm>
#include <initializer_list>

namespace kw {

namespace {

// The lines that begin or end a record of the design text itself.
bool isSectionLine(int32_t code)
{
    switch (code) {
    case MODULE:
    case ENDMODULE:
    case START_KP40_WIRE_MESH:
    case END_KP40_WIRE_MESH:
    case BEGIN_VEMO_CHIPSAVE:
    case END_VEMO_CHIPSAVE:
    case BEGIN_VEMO_VIEWSAVE:
    case END_VEMO_VIEWSAVE:
    case BEGIN_MCUSAVE:
    case END_MCUSAVE:
    case BEGIN_STATEDRIVEN_SAVE:
    case END_STATEDRIVEN_SAVE:
        return true;
    default:
        return false;
    }
}

bool among(int32_t code, std::initializer_list<int32_t> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

constexpr const char* kNetValues = "KP40_wire_mesh";
constexpr const char* kChipValues = "KP40_Saved_Chip_information";
constexpr const char* kWireValues = "KP40_compound_wire";
constexpr const char* kNodeValues = "KP40_Saved_Contact";

struct Rule
{
    int32_t start, end;
    const char* startName; // the block a saved-variables record's START line names
    const char* head;      // the block of the record's own values, once in each record
};

Rule ruleOf(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Cam:
        return {MODULE, ENDMODULE, nullptr, nullptr};
    case RecordKind::Net:
        return {START_KP40_WIRE_MESH, END_KP40_WIRE_MESH, nullptr, kNetValues};
    case RecordKind::Chip:
        return {BEGIN_VEMO_CHIPSAVE, END_VEMO_CHIPSAVE, nullptr, kChipValues};
    case RecordKind::View:
        return {BEGIN_VEMO_VIEWSAVE, END_VEMO_VIEWSAVE, nullptr, nullptr};
    case RecordKind::HostCode:
        return {BEGIN_MCUSAVE, END_MCUSAVE, nullptr, nullptr};
    case RecordKind::StateDriven:
        return {BEGIN_STATEDRIVEN_SAVE, END_STATEDRIVEN_SAVE, nullptr, nullptr};
    case RecordKind::Wire:
        return {START_KP40_COMPOUND_WIRES, END_KP40_COMPOUND_WIRES, nullptr, kWireValues};
    case RecordKind::WireNode:
        return {SAVED_VARIABLES, ENDSAVED_VARIABLES, kNodeValues, nullptr};
    }
    return {};
}

// After these a record of the kind that has lost its START line is no longer looked for: the records
// that follow its kind in a design text have begun.
bool endsLookingForLostStart(RecordKind kind, int32_t code)
{
    switch (kind) {
    case RecordKind::Cam:
        return code != MODULE && code != ENDMODULE &&
               (isSectionLine(code) || code == START_KP40_COMPOUND_WIRES);
    case RecordKind::Net:
        return among(
            code, {MODULE, BEGIN_VEMO_CHIPSAVE, BEGIN_VEMO_VIEWSAVE, BEGIN_MCUSAVE, BEGIN_STATEDRIVEN_SAVE});
    case RecordKind::Chip:
        return among(code, {BEGIN_VEMO_VIEWSAVE, BEGIN_MCUSAVE, BEGIN_STATEDRIVEN_SAVE});
    case RecordKind::View:
        return among(code, {BEGIN_MCUSAVE, BEGIN_STATEDRIVEN_SAVE});
    case RecordKind::HostCode:
        return code == BEGIN_STATEDRIVEN_SAVE;
    case RecordKind::StateDriven:
        return false;
    case RecordKind::Wire:
    case RecordKind::WireNode:
        return isSectionLine(code);
    }
    return true;
}

} // namespace

int32_t StartKeyword(RecordKind kind)
{
    return ruleOf(kind).start;
}

int32_t EndKeyword(RecordKind kind)
{
    return ruleOf(kind).end;
}

std::string VariableBlockName(const std::string& line)
{
    if (LineKeyword(line) != SAVED_VARIABLES)
        return std::string();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = 0;
    while (i < line.size() && blank(line[i]))
        ++i;
    while (i < line.size() && !blank(line[i]) && line[i] != '\n' && line[i] != '\r')
        ++i;
    while (i < line.size() && blank(line[i]))
        ++i;
    size_t j = i;
    while (j < line.size() && !blank(line[j]) && line[j] != '\n' && line[j] != '\r')
        ++j;
    return line.substr(i, j - i);
}

RecordSpan FindRecord(const std::vector<std::string>& lines, int from, RecordKind kind, int to)
{
    const Rule r = ruleOf(kind);
    const int count = to < 0 ? int(lines.size()) : std::min(to, int(lines.size()));
    const auto named = [&lines](int i, const char* name) {
        return name && VariableBlockName(lines[size_t(i)]) == name;
    };
    const auto isStart = [&](int i, int32_t code) {
        return code == r.start && (!r.startName || named(i, r.startName));
    };

    RecordSpan span;
    // The START line, passing over what may hold any line; a record without its START line is told by
    // its own values or its END line.
    bool lookForLost = true;
    int32_t passing = 0; // the keyword that ends what is passed over
    int lost = -1;
    bool lostAtValues = false;
    // The lines of a CAM record are many: its end is looked for only on the lines that hold its text.
    const auto camText = [&lines](int k) { return lines[size_t(k)].find("ENDMODULE") != std::string::npos; };
    int i = std::max(from, 0);
    for (; i < count; ++i) {
        if (passing == ENDMODULE && !camText(i))
            continue;
        const int32_t code = LineKeyword(lines[size_t(i)]);
        if (passing) {
            if (code == passing) {
                passing = 0;
                continue;
            }
            // A variable block passed over that has lost its end line ends at the next keyword line.
            if (passing != ENDSAVED_VARIABLES || code <= 0)
                continue;
            passing = 0;
        }
        if (isStart(i, code)) {
            span.start = i;
            break;
        }
        if (kind != RecordKind::Cam && code == MODULE) {
            passing = ENDMODULE;
            continue;
        }
        if (kind == RecordKind::WireNode) {
            if (code == START_KP40_COMPOUND_WIRES) {
                passing = END_KP40_COMPOUND_WIRES;
                continue;
            }
            if (code == SAVED_VARIABLES) {
                passing = ENDSAVED_VARIABLES;
                continue;
            }
        }
        lookForLost = lookForLost && !endsLookingForLostStart(kind, code);
        if (!lookForLost)
            continue;
        if (code == r.end) {
            lost = i;
            break;
        }
        // A record's own values; a CAM record's are the header lines that follow its MODULE: line.
        if ((r.head && code == SAVED_VARIABLES && named(i, r.head)) ||
            (kind == RecordKind::Cam && among(code, {APPROVAL_LVL, MODULE_TYPE, MODULE_NAME, MODULE_ID}))) {
            lost = i;
            lostAtValues = true;
            break;
        }
    }
    if (span.start < 0 && lost < 0)
        return span;

    // The END line, unless the next record of the kind starts first (a variable block's lines are all
    // variables: any keyword line). Without one the record's lines stop at the first line that begins or
    // ends another record; a line of the record's own values met a second time is another record's.
    const int first = span.start >= 0 ? span.start : lost;
    bool seenValues = lostAtValues;
    int stop = -1, other = -1;
    if (span.start < 0 && !lostAtValues) {
        span.end = lost;
    } else {
        for (int k = first + 1; k < count; ++k) {
            if (kind == RecordKind::Cam && !camText(k))
                continue;
            const int32_t code = LineKeyword(lines[size_t(k)]);
            if (code == r.end) {
                span.end = k;
                break;
            }
            if (r.head && code == SAVED_VARIABLES && named(k, r.head)) {
                if (seenValues && span.second < 0)
                    span.second = k;
                seenValues = true;
                continue;
            }
            if (kind == RecordKind::Cam)
                continue; // its texts may hold any line
            if ((kind == RecordKind::WireNode && code > 0) || isStart(k, code)) {
                stop = k;
                break;
            }
            // A line that begins or ends another record.
            if (other < 0 && code != r.end && isSectionLine(code))
                other = k;
        }
    }
    if (span.end < 0 && stop < 0)
        stop = other;
    if (span.start < 0) {
        span.form = RecordSpan::Form::NoStart;
        span.start = lost;
    } else if (span.end < 0) {
        span.form = RecordSpan::Form::NoEnd;
    } else {
        span.form = span.second >= 0 ? RecordSpan::Form::Merged : RecordSpan::Form::Whole;
    }
    span.past = span.end >= 0 ? span.end + 1 : stop >= 0 ? stop : count;
    return span;
}

RecordSpan FindDamagedRecord(const std::vector<std::string>& lines, int from, RecordKind kind)
{
    for (;;) {
        const RecordSpan span = FindRecord(lines, from, kind);
        if (!span.Found() || span.form == RecordSpan::Form::NoStart || span.form == RecordSpan::Form::NoEnd)
            return span;
        from = span.past;
    }
}

} // namespace kw
