#pragma once
// A line's words, split at white space.
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream s(line);
    std::string w;
    while (s >> w)
        out.push_back(w);
    return out;
}
