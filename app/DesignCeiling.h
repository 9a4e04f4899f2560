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
// The text the editor let in so far (it grows with every insert and paste it lets in, deletions aside).
struct DesignTextMark
{
    size_t bytes = 0, lines = 0;
};
DesignTextMark designTextMark();
// The design's text as measured when the mark was taken (a load, the recovery copy): what the editor
// let in since is counted on top of it. A cleared workspace holds no text.
void noteDesignText(const DesignTextCount& count, const DesignTextMark& at);
void noteEmptyDesignText();
// Why the design's text with the lines added would pass a limit of a design file (naming it, ending
// with the outcome); empty when it keeps within them, and then the lines are counted as let in.
std::string designTextRefusal(const std::vector<std::string>& added, const std::string& outcome);
// Shows in the status bar how much of a ceiling the design holds once it holds 90 % of one.
void tellDesignNearCeiling();
// 90 % of a ceiling: the text of the note, empty below that.
std::string designNearCeilingText();

} // namespace vemo
