#pragma once
// Dotted version texts of three numbers ("2.2.3"): parsing and comparison.
#include <string>

// Reads major, minor and patch (words separated by blanks, tabs or dots; each its leading decimal
// number). False when a word is missing or a number is negative; outputs already read stay written.
bool ParseVersionString(std::string text, int& major, int& minor, int& patch);

// 1 when first is newer, -1 when older, 0 when equal, -2 when either does not parse.
int CompareVersionStrings(std::string first, std::string second);
