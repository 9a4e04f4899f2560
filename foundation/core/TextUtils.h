#pragma once
// Small text and file helpers: word search in a line, trimming, sorting, equation comments, a folder
// tree search, file titles and reading a text or design file into lines.
#include <string>
#include <vector>

// Position just after the first word of the line (blank and tab separated, quotes and "//" as the
// tokenizer reads them) that equals word; -1 when none does before the end of the line.
int FindWordInLine(std::string word, std::string line);

// Removes trailing blanks, tabs and newlines (a carriage return stops it); when the removed run began
// with a newline one "\n" is put back. Returns the number of characters removed.
int TrimTrailingWhitespace(std::string& text);

// Sorts by byte comparison, greatest first; returns the number of elements.
int SortStringArray(std::vector<std::string>& lines);

// Drops every "//" comment up to (not including) its newline; quotes are not recognised.
std::string StripEquationComments(const std::string& text);

// Searches the current working folder and, depth first, its subfolders for an entry whose name equals
// fileName without regard to case, only in folders whose path contains folderFilter (all when empty).
// Returns the full path or an empty text. The working folder is not changed; a folder reached twice
// (a link loop) is searched once.
std::string FindFileInFolderTree(std::string fileName, std::string folderFilter);

// The path without folder (up to the last backslash or slash) and without extension.
std::string GetFileTitleFromPath(std::string path);
// The path without folder (up to the last slash or backslash).
std::string GetFileNameFromPath(const std::string& path);

// Reads a plain or compressed file through the line reader and appends its lines (each with its
// newline). 0 on success; -1 after a message when the name is empty, the file cannot be found or it
// cannot be read.
int ReadTextFileLines(std::string path, std::vector<std::string>& lines);

// The arguments of a call whose opening bracket ends before at: end is just past its closing bracket
// (the text's end when it has none), lastStart where its last argument begins (at when it has one).
struct CallBrackets
{
    size_t end;
    size_t lastStart;
};
CallBrackets ScanCallBrackets(const std::string& text, size_t at);
