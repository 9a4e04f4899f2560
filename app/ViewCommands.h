#pragma once
// The design view's command table: every command the view answers once its mode has declined it,
// with the rule that enables its menu item and the handler that carries it out. A command whose
// handler is not there yet is in the table all the same: its item follows its rule, and the view
// declines it, so the frame reports that it is not available yet.
#include <string>
#include <vector>

class CVEMOView;

namespace vemo {

// What the enable rules look at.
struct ViewCommandState
{
    bool hasChip = false;
    bool scopeChannelFree = false;
    bool selectionEmpty = true;
    int selectedChipCount = 0;
    bool canPaste = false;
};

enum class EnableRule {
    Always,              // no update handler of its own
    Never,               // Undo and Redo
    Selection,           // the selection is not empty
    Paste,               // the clipboard holds something to paste
    Chip,                // the design has a chip
    ChipAndFreeChannel,  // a chip, and an oscilloscope channel is free
    ChipAndSelectedChip, // a chip, and a chip is selected
};

using ViewCommandHandler = void (*)(CVEMOView& view, unsigned id);

struct ViewCommand
{
    unsigned first;
    unsigned last;
    EnableRule rule;
    // Null while the command's work does not exist yet.
    ViewCommandHandler handler;
};

const std::vector<ViewCommand>& ViewCommandTable();
// The entry holding the id, null when the view has no such command.
const ViewCommand* FindViewCommand(unsigned id);
bool IsRuleMet(EnableRule rule, const ViewCommandState& state);
ViewCommandState CurrentViewCommandState(CVEMOView& view);
// The menu text an update handler sets ("Undo Unavailable", "Redo Unavailable"); empty for others.
std::string CommandUpdateText(unsigned id);

enum class CommandResult {
    NotInTable,
    Disabled,     // nothing done
    NotAvailable, // in the table, its work not built yet
    Done,
};
CommandResult RunViewCommand(CVEMOView& view, unsigned id);

} // namespace vemo
