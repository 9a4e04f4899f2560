/*
 * Stores one selection value per set and function name, combines several values into one, and
 * turns the whole into text and back. Value 2 arises where values disagree, in GetCombinedState
 * and MergeFrom; SetAllStates and ApplyFrom ignore it as input, so a mixed result does not
 * overwrite single selections there. Write encodes blanks because Read splits its words at white
 * space.
 */
#include "mcucode/McuMethodState.h"

#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"

#include <cstdlib>

namespace {

std::string encodeBlanks(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

std::string decodeBlanks(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 3, "%20") == 0) {
            out += ' ';
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Next white-space separated word, at most 127 characters kept (the rest of a longer word is skipped).
std::string nextWord(const std::string& text, size_t& pos)
{
    while (pos < text.size() && vemo::isSpaceByte(text[pos]))
        ++pos;
    std::string w;
    while (pos < text.size() && !vemo::isSpaceByte(text[pos])) {
        if (w.size() < 127)
            w += text[pos];
        ++pos;
    }
    return w;
}

} // namespace

void McuMethodState::SetState(const std::string& setName, const std::string& functionName, int value)
{
    myStates[VarAssoc(setName, functionName)] = value;
}

int McuMethodState::GetState(const std::string& setName, const std::string& functionName) const
{
    auto it = myStates.find(VarAssoc(setName, functionName));
    return it == myStates.end() ? -1 : it->second;
}

// Equal values give that value, 1 and 0 give 2, and an empty map gives -1. Once running is 2 it
// stays 2, as a different value only sets it to 2 again.
int McuMethodState::GetCombinedState() const
{
    int running = -1;
    for (const auto& [key, v] : myStates) {
        if (running == -1)
            running = v;
        else if (running != v)
            running = 2;
    }
    return running;
}

void McuMethodState::SetAllStates(int value)
{
    if (value == 2)
        return;
    for (auto& entry : myStates)
        entry.second = value;
}

// Only keys already present here are merged; extra keys of the other state are dropped. An entry
// at -1 takes the other's value, 1 with 1 stays 1, and 1 with 0 becomes 2.
void McuMethodState::MergeFrom(const McuMethodState& other)
{
    for (const auto& [key, v] : other.myStates) {
        auto it = myStates.find(key);
        if (it == myStates.end())
            continue;
        it->second = (it->second == -1 || it->second == v) ? v : 2;
    }
}

void McuMethodState::ApplyFrom(const McuMethodState& other)
{
    for (const auto& [key, v] : other.myStates) {
        auto it = myStates.find(key);
        if (it != myStates.end() && v != 2)
            it->second = v;
    }
}

void McuMethodState::Write(std::string& text) const
{
    text += vemo::strFormat("%d\n", static_cast<int>(myStates.size()));
    for (const auto& [key, v] : myStates)
        text += vemo::strFormat("%s %s %d\n", encodeBlanks(key.first).c_str(),
                                encodeBlanks(key.second).c_str(), v);
}

// Entries are added to those present, and one with the same key is overwritten. A missing or
// non-numeric count reads as 0, so nothing is taken; a count that is too large stops at the end of
// the text.
void McuMethodState::Read(const std::string& text)
{
    size_t pos = 0;
    int n = std::atoi(nextWord(text, pos).c_str());
    for (int i = 0; i < n && pos < text.size(); ++i) {
        std::string setName = decodeBlanks(nextWord(text, pos));
        std::string functionName = decodeBlanks(nextWord(text, pos));
        int state = std::atoi(nextWord(text, pos).c_str());
        // A mend of the reading rule, which stores an entry with two empty names: a count larger
        // than the entries gives no such entry, so that the record reads back as it was written.
        if (setName.empty() && functionName.empty())
            continue;
        myStates[VarAssoc(setName, functionName)] = state;
    }
}
