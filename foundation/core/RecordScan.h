#pragma once
// The one scanner of the records of a design text (a design file's lines or a clipboard text's): where
// the next record of a kind starts and ends, found from its keyword lines alone, and how it is damaged
// when a line is missing. Every reader takes its record's lines from it and reads only those; the
// search for the next record starts where the last one's lines stop.
#include <cstdint>
#include <string>
#include <vector>

namespace kw {

enum class RecordKind : uint8_t {
    Cam,         // MODULE: ... ENDMODULE: (a CAM or an input/output cell)
    Net,         // START_KP40_WIRE_MESH: ... END_KP40_WIRE_MESH:
    Chip,        // BEGIN_VEMO_CHIPSAVE: ... END_VEMO_CHIPSAVE:
    View,        // BEGIN_VEMO_VIEWSAVE: ... END_VEMO_VIEWSAVE:
    HostCode,    // BEGIN_MCUSAVE: ... END_MCUSAVE:
    StateDriven, // BEGIN_STATEDRIVEN_SAVE: ... END_STATEDRIVEN_SAVE:
    Wire,        // START_KP40_COMPOUND_WIRES: ... END_KP40_COMPOUND_WIRES:, in a net or on its own
    WireNode,    // SAVED_VARIABLES: KP40_Saved_Contact ... ENDSAVED_VARIABLES:, in a net
};

struct RecordSpan
{
    enum class Form : uint8_t {
        None,    // no record nor part of one before the end of the search
        Whole,   // its START and END lines
        NoStart, // the lines of a record without its START line: from its own values or its END line
        NoEnd,   // its START line, and no END line before the next record's line or the end
        Merged,  // START and END lines with a second record's values between them: the END line of
                 // one and the START line of the next are missing
    };
    Form form = Form::None;
    int start = -1;  // the START line; for NoStart the first line of the record found (its values or END)
    int end = -1;    // the END line, -1 when there is none
    int second = -1; // Merged (and NoEnd when it also holds one): the first line of the second record
    int past = -1;   // the first line after the record's lines: where the next search starts

    bool Found() const { return form != Form::None; }
    bool Whole() const { return form == Form::Whole; }
};

// The next record of the kind in the lines from..to - 1 (to -1: all). The search passes over the
// records that may hold any line in their texts (CAM records, for every other kind) and, for a wire
// node, over routed wires and other variable blocks. It finds:
// - the START line; a record's END line or its own values before any START line make the record
//   NoStart (only before the records that follow its kind in a design text have begun);
// - the END line after it. The next record of the kind starting first (for a variable block: any
//   keyword line) makes it NoEnd, and so does the end of the lines: its lines then stop at the first
//   line that begins or ends another record. Its own values met twice make it Merged.
RecordSpan FindRecord(const std::vector<std::string>& lines, int from, RecordKind kind, int to = -1);

// The first record of the kind at or after from that has lost its START or its END line (NoStart or
// NoEnd); None when every one there has both.
RecordSpan FindDamagedRecord(const std::vector<std::string>& lines, int from, RecordKind kind);

// The keyword of a record's START and END line.
int32_t StartKeyword(RecordKind kind);
int32_t EndKeyword(RecordKind kind);
// The block name of a SAVED_VARIABLES: line (its second word); empty for any other line.
std::string VariableBlockName(const std::string& line);

} // namespace kw
