/*
 * Checks how text is cut into lines and how records are then found among such lines. The line
 * tests feed each text whole and in two pieces, and expect the same result. The record tests run a
 * table of line lists through FindRecord, comparing the indices and the form of damage it reports,
 * and then check that FindDamagedRecord steps over whole records. Both halves rely on one shape of
 * line: each string holds a single line with its newline at the end.
 */
#include "foundation/core/RecordScan.h"
#include "foundation/core/TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Form = kw::RecordSpan::Form;
using Kind = kw::RecordKind;

} // namespace

// One rule for every line end, and for a text fed in pieces cut anywhere (an inflated stream arrives so):
// the same lines as the whole text. A carriage return ends no line; before a line's end it goes.
TEST(TextLines, EveryLineEndsInOneNewline)
{
    // An empty text has no lines, while a last line without an end is given one. All carriage
    // returns right before a line's end go, so "a\r\r\nb" gives "a\n" first; one at the start of a
    // line, as in "\ry", stays.
    const struct
    {
        std::string text;
        Lines lines;
    } rows[] = {
        {"", {}},
        {"a\nb\n", {"a\n", "b\n"}},
        {"a\r\nb\r\n", {"a\n", "b\n"}},
        {"a\rb\r", {"a\rb\n"}},
        {"a\r\r\nb", {"a\n", "b\n"}},
        {"a\n\r\nb", {"a\n", "\n", "b\n"}},
        {"no end", {"no end\n"}},
        {"\n", {"\n"}},
        {"\r", {"\n"}},
        {"x\r\n\n\ry", {"x\n", "\n", "\ry\n"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.text));
        EXPECT_EQ(vemo::SplitTextLines(r.text), r.lines);
        // The cut runs from 0 to the full size, so either piece may be empty, and one cut falls
        // between "\r" and "\n" wherever a text has that pair.
        for (size_t cut = 0; cut <= r.text.size(); ++cut) {
            std::string pending = r.text.substr(0, cut);
            Lines got;
            // Lines arrive here without their end, so it is put back to compare with the table.
            auto take = [&got](std::string_view l) {
                got.push_back(std::string(l) + "\n");
                return true;
            };
            size_t pos = 0;
            // With false, more text may follow, so an unfinished line is not handed over and pos
            // stays at its start. For "a\r\nb\r\n" cut at 2, the piece "a\r" yields nothing yet.
            ASSERT_TRUE(vemo::TakeTextLines(pending, pos, false, take));
            // The unread rest goes in front of the next piece. Dropping it would lose the start of
            // a line, and keeping text before pos would deliver lines twice.
            pending = pending.substr(pos) + r.text.substr(cut);
            pos = 0;
            // With true, the text is complete, so a last line without a newline is handed over
            // too.
            ASSERT_TRUE(vemo::TakeTextLines(pending, pos, true, take));
            EXPECT_EQ(got, r.lines) << "cut at " << cut;
        }
    }
    // A carriage return within a line is allowed; only one right before the newline breaks the
    // rule.
    EXPECT_TRUE(vemo::HoldsOneLineEach({"a\n", "\n", "a\rb\n"}));
    for (const Lines& notLines : {Lines{"a"}, Lines{""}, Lines{"a\nb\n"}, Lines{"a\r\n"}})
        EXPECT_FALSE(vemo::HoldsOneLineEach(notLines)) << testing::PrintToString(notLines);
    // Each piece is split on its own and its last line ended there. Joined first, "b", "c\r" and
    // "\n" would make the single line "bc\n" instead of three. An empty piece adds no line.
    EXPECT_EQ(vemo::LinesOfPieces({"a\nb", "", "c\r", "\n"}), (Lines{"a\n", "b\n", "c\n", "\n"}));
}

// Each record kind found by its keyword lines alone, with no count of the lines around it: whole, and
// with its START line, its END line, or its END line and the next one's START line missing. A CAM
// record's texts hold any line.
TEST(RecordScan, RecordsAreFoundByTheirKeywordLines)
{
    // ENDSAVED_VARIABLES: closes the values of every kind alike, so it does not tell on its own
    // whose values ended. A node has no START or END line: its own SAVED_VARIABLES: line and this
    // closing line are its bounds.
    const std::string net = "START_KP40_WIRE_MESH:\n", netEnd = "END_KP40_WIRE_MESH:\n",
                      netValues = "SAVED_VARIABLES: KP40_wire_mesh\n", vars = "ENDSAVED_VARIABLES:\n",
                      wire = "START_KP40_COMPOUND_WIRES:\n", wireEnd = "END_KP40_COMPOUND_WIRES:\n",
                      wireValues = "SAVED_VARIABLES: KP40_compound_wire\n",
                      node = "SAVED_VARIABLES: KP40_Saved_Contact\n", chip = "BEGIN_VEMO_CHIPSAVE: \"C\"\n",
                      chipEnd = "END_VEMO_CHIPSAVE:\n",
                      chipValues = "SAVED_VARIABLES: KP40_Saved_Chip_information\n",
                      view = "BEGIN_VEMO_VIEWSAVE:\n", viewEnd = "END_VEMO_VIEWSAVE:\n",
                      mcu = "BEGIN_MCUSAVE:\n", mcuEnd = "END_MCUSAVE:\n", sd = "BEGIN_STATEDRIVEN_SAVE:\n",
                      sdEnd = "END_STATEDRIVEN_SAVE:\n", module = "MODULE:\n", moduleEnd = "ENDMODULE: \n",
                      var = "ID1 1 INTEGER_VARIABLE:\n", blank = "\n", rule = "//----\n";
    // Damage is reported where it stands, even when a whole record of the same kind follows.
    // Without its start line a record begins at its values line, or, if that is missing too, at
    // its END line, so start equals end. Without its end line it reaches to the next line that
    // cannot belong to it: a net followed by a wire and a chip keeps the wire at 3 and 4 and ends
    // before the chip, with past 5.
    const struct
    {
        const char* what;
        Lines lines;
        Kind kind;
        // Index of the first line searched. Starting at 5, just behind a whole net, must find the
        // next net at 5 and not the earlier one.
        int from;
        Form form;
        // Line indices, with -1 for a line that is not there. end is the END line itself and past
        // the index after the record. second is set only for two records run together: in the
        // merged nets the second one's values begin at 7, while end 9 and past 10 belong to the
        // pair.
        int start, end, second, past;
        // Index after the last line searched, or -1 for the whole list. The row that sets 3 shuts
        // out the wire's END line at 3, so the wire counts as having no end.
        int to = -1;
    } rows[] = {
        // clang-format off
        {"a net right after another", {net, netValues, var, vars, netEnd, net, netValues, vars, netEnd},
         Kind::Net, 5, Form::Whole, 5, 8, -1, 9},
        {"a net after blank lines", {blank, blank, rule, net, netValues, vars, netEnd, blank, blank},
         Kind::Net, 0, Form::Whole, 3, 6, -1, 7},
        {"no net", {blank, chip, chipValues, vars, chipEnd}, Kind::Net, 0, Form::None, -1, -1, -1, -1},
        {"a net without its start line", {blank, netValues, var, vars, netEnd, net, netEnd},
         Kind::Net, 0, Form::NoStart, 1, 4, -1, 5},
        {"a net without its start line nor its values", {blank, wire, wireEnd, netEnd, net, netEnd},
         Kind::Net, 0, Form::NoStart, 3, 3, -1, 4},
        {"a net without its end line before the next", {net, netValues, vars, net, netValues, vars, netEnd},
         Kind::Net, 0, Form::NoEnd, 0, -1, -1, 3},
        {"a net without its end line before the chips", {net, netValues, vars, wire, wireEnd, chip, chipEnd},
         Kind::Net, 0, Form::NoEnd, 0, -1, -1, 5},
        {"the last net without its end line", {net, netValues, vars}, Kind::Net, 0, Form::NoEnd, 0, -1, -1, 3},
        {"two nets without the end and start lines between them",
         {net, netValues, vars, wire, wireValues, vars, wireEnd, netValues, vars, netEnd, net, netEnd},
         Kind::Net, 0, Form::Merged, 0, 9, 7, 10},
        {"a net's values after the chips began are none", {chip, chipEnd, netValues, vars, netEnd},
         Kind::Net, 0, Form::None, -1, -1, -1, -1},
        {"a record's keyword line in a net's values", {net, netValues, chip, view, vars, netEnd, chipEnd},
         Kind::Net, 0, Form::Whole, 0, 5, -1, 6},
        {"a chip keyword line in a CAM's text", {module, chip, moduleEnd, chip, chipValues, vars, chipEnd},
         Kind::Chip, 0, Form::Whole, 3, 6, -1, 7},
        {"a chip right after another", {chip, chipValues, vars, chipEnd, chip, chipValues, vars, chipEnd},
         Kind::Chip, 4, Form::Whole, 4, 7, -1, 8},
        {"a chip without its end line before the view block", {chip, chipValues, vars, view, viewEnd},
         Kind::Chip, 0, Form::NoEnd, 0, -1, -1, 3},
        {"a chip without its begin line", {netEnd, blank, chipValues, var, vars, chipEnd},
         Kind::Chip, 0, Form::NoStart, 2, 5, -1, 6},
        {"two chips without the end and begin lines between them",
         {chip, chipValues, vars, chipValues, vars, chipEnd, view}, Kind::Chip, 0, Form::Merged, 0, 5, 3, 6},
        {"a chip's values after the view block began are none", {view, chipValues, vars, viewEnd},
         Kind::Chip, 0, Form::None, -1, -1, -1, -1},
        {"the view block", {chipEnd, view, var, viewEnd, mcu, mcuEnd}, Kind::View, 0, Form::Whole, 1, 3, -1, 4},
        {"the view block without its end line", {view, var, mcu, mcuEnd}, Kind::View, 0, Form::NoEnd, 0, -1, -1, 2},
        {"the view block without its end line and the next without its begin line",
         {view, var, mcuEnd, sd, sdEnd}, Kind::View, 0, Form::NoEnd, 0, -1, -1, 2},
        {"the host-code block without its begin line", {view, viewEnd, var, mcuEnd, sd, sdEnd},
         Kind::HostCode, 2, Form::NoStart, 3, 3, -1, 4},
        {"the state-driven block without its end line", {sd, var}, Kind::StateDriven, 0, Form::NoEnd, 0, -1, -1, 2},
        {"a CAM with record lines in its texts", {rule, module, netEnd, chip, moduleEnd, rule},
         Kind::Cam, 0, Form::Whole, 1, 4, -1, 5},
        {"a CAM without its end line", {module, var, chip}, Kind::Cam, 0, Form::NoEnd, 0, -1, -1, 3},
        {"a CAM without its MODULE: line", {rule, " MODULE_TYPE: \"x\"\n", var, moduleEnd, module, moduleEnd},
         Kind::Cam, 0, Form::NoStart, 1, 3, -1, 4},
        {"a CAM's END line alone", {moduleEnd, module, moduleEnd}, Kind::Cam, 0, Form::NoStart, 0, 0, -1, 1},
        {"the CAMs have ended", {net, netEnd, moduleEnd}, Kind::Cam, 0, Form::None, -1, -1, -1, -1},
        {"a wire right after another", {wire, wireValues, vars, wireEnd, wire, wireValues, vars, wireEnd},
         Kind::Wire, 4, Form::Whole, 4, 7, -1, 8},
        {"a wire without its start line", {netValues, vars, wireValues, vars, wireEnd, netEnd},
         Kind::Wire, 2, Form::NoStart, 2, 4, -1, 5},
        {"a wire without its end line", {wire, wireValues, vars, wire, wireValues, vars, wireEnd},
         Kind::Wire, 0, Form::NoEnd, 0, -1, -1, 3},
        {"the last wire of a net without its end line", {wire, wireValues, vars, netEnd},
         Kind::Wire, 0, Form::NoEnd, 0, -1, -1, 3},
        {"two wires without the end and start lines between them",
         {wire, wireValues, vars, wireValues, vars, wireEnd, netEnd}, Kind::Wire, 0, Form::Merged, 0, 5, 3, 6},
        {"a wire within the range only", {wire, wireValues, vars, wireEnd},
         Kind::Wire, 0, Form::NoEnd, 0, -1, -1, 3, 3},
        {"a node after the net's values", {net, netValues, vars, node, var, vars, wire, wireEnd},
         Kind::WireNode, 0, Form::Whole, 3, 5, -1, 6},
        {"a node after a wire", {wire, node, wireEnd, node, vars}, Kind::WireNode, 0, Form::Whole, 3, 4, -1, 5},
        {"a node without its end line", {node, var, wire, wireEnd}, Kind::WireNode, 0, Form::NoEnd, 0, -1, -1, 2},
        {"a node without its start line", {netValues, vars, var, vars, netEnd},
         Kind::WireNode, 0, Form::NoStart, 3, 3, -1, 4},
        // clang-format on
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const kw::RecordSpan s = kw::FindRecord(r.lines, r.from, r.kind, r.to);
        // Compared as int, a failed check prints plain numbers.
        EXPECT_EQ(int(s.form), int(r.form));
        EXPECT_EQ(s.start, r.start);
        EXPECT_EQ(s.end, r.end);
        EXPECT_EQ(s.second, r.second);
        // When nothing is found, past is left unchecked, so the -1 in those rows promises nothing;
        // start, end and second must still be -1.
        if (r.form != Form::None)
            EXPECT_EQ(s.past, r.past);
    }
    // The first damaged record: the whole ones before it are passed.
    const Lines chips = {chip, chipValues, vars, chipEnd, chipValues, vars, chipEnd, chip, vars};
    const kw::RecordSpan damaged = kw::FindDamagedRecord(chips, 0, Kind::Chip);
    EXPECT_EQ(int(damaged.form), int(Form::NoStart));
    EXPECT_EQ(damaged.start, 4);
    // Starting at 7 skips the damaged chip as well, leaving the last one, which opens but has no
    // END line.
    EXPECT_EQ(int(kw::FindDamagedRecord(chips, 7, Kind::Chip).form), int(Form::NoEnd));
    // With only the whole chip in the list, nothing is damaged and the search reports that nothing
    // was found.
    EXPECT_FALSE(kw::FindDamagedRecord(Lines(chips.begin(), chips.begin() + 4), 0, Kind::Chip).Found());
}
