#pragma once
// What the design file's option blocks share: the begin/end keywords around saved-variable blocks.
#include "foundation/core/GenericVariable.h"
#include "foundation/core/RecordScan.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace designblock {

// The line that follows each block's end keyword.
extern const char* const kSeparator;

// The keyword line of a block.
std::string KeywordLine(int token);

int IntOr(const GenericVariableCollection& vars, const std::string& name, int fallback);
std::string StringOr(const GenericVariableCollection& vars, const std::string& name,
                     const std::string& fallback = "");

// The indexes below count that have a variable "<prefix><index>_..." in the block, ascending, so a
// damaged count costs nothing.
std::set<int> PresentIndexes(const GenericVariableCollection& vars, const std::string& prefix, int count);

// Finds the block of the kind from `position` (begin line to end line), hands each saved-variable block
// to `apply` with its name, and sets `position` to the line after the end line. False, nothing applied
// and `position` unchanged, when the block is missing or has lost its begin or end line.
bool Load(const std::vector<std::string>& lines, int& position, kw::RecordKind kind,
          const std::function<void(const std::string&, const GenericVariableCollection&)>& apply);

} // namespace designblock
