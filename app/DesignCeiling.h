#pragma once
// The ceilings of a design as the editor holds them: the objects a design may hold (each takes an id)
// and the text a design file may hold. An insert or paste that would pass one is refused with its
// message; a design near one is told so in the status bar.
#include "app/DesignFile.h"

#include <string>
#include <vector>

namespace vemo {

// Whether an object made since took an id past the limit (an insert that passed it).
bool objectsPastLimit();
// The design's text as the recovery copy last measured it; forgotten when the workspace is cleared.
void noteDesignText(const DesignTextCount& count);
void forgetDesignText();
// Why the design's text with the lines added would pass a limit of a design file (naming it, ending
// with the outcome); empty when it keeps within them, or when the design's text was not measured.
std::string designTextRefusal(const std::vector<std::string>& added, const std::string& outcome);
// Shows in the status bar how much of a ceiling the design holds once it holds 90 % of one.
void tellDesignNearCeiling();
// 90 % of a ceiling: the text of the note, empty below that.
std::string designNearCeilingText();

} // namespace vemo
