/*
 * Helpers for words, whitespace, comments and brackets in a text, and for finding and reading
 * files. The tree search starts at the working folder and recurses with one set of visited
 * folders, stopping at the first match. Reading a file first probes that it can be opened, then
 * lets cStdioFileArray decode it and copies the lines out one by one, so the caller's vector grows
 * only after a successful open.
 */
#include "foundation/core/TextUtils.h"

#include "foundation/core/KeywordTable.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

int FindWordInLine(std::string word, std::string line)
{
    if (line.empty() || word.empty())
        return -1;
    ip_parse parser(KeywordTable, " \t");
    int position = 0;
    char buffer[300];
    for (;;) {
        parser.GetNextWord(line, position, buffer, sizeof buffer);
        if (buffer[0] == '\0')
            return -1;
        // GetNextWord moves position along the line, so at a match it already stands behind the
        // word.
        if (word == buffer)
            return position;
    }
}

int TrimTrailingWhitespace(std::string& text)
{
    size_t keep = text.size();
    while (keep > 0 && (text[keep - 1] == ' ' || text[keep - 1] == '\t' || text[keep - 1] == '\n'))
        --keep;
    int removed = static_cast<int>(text.size() - keep);
    if (removed == 0)
        return 0;
    // text[keep] is the first character of the removed run. "a\n \n" becomes "a\n" and returns 3,
    // the newline put back not being subtracted; "a \n" becomes "a", as its run begins with a
    // blank.
    bool newlineFirst = text[keep] == '\n';
    text.erase(keep);
    if (newlineFirst)
        text += '\n';
    return removed;
}

int SortStringArray(std::vector<std::string>& lines)
{
    std::stable_sort(lines.begin(), lines.end(), std::greater<std::string>());
    return static_cast<int>(lines.size());
}

std::string StripEquationComments(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // The newline found lies at least two past i, behind both slashes, so nl - 1 cannot
            // wrap and the loop's ++i lands on the newline.
            size_t nl = text.find('\n', i);
            if (nl == std::string::npos)
                break;
            i = nl - 1; // the newline is copied next
            continue;
        }
        out += text[i];
    }
    return out;
}

namespace {

// Changes A to Z alone, whatever the locale; bytes of a UTF-8 letter stay as they are, so accented
// letters are compared with their case.
std::string lowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

using FolderId = std::pair<dev_t, ino_t>;

// Takes entries in the order readdir gives them and enters a subfolder as soon as it is met, so a
// match deeper down can win over a later one in this folder. A folder that fails the filter is
// still entered, because a longer path below it may contain the filter text. Any kind of entry can
// match, a folder too.
std::string searchFolder(const std::string& folder, const std::string& wantedLower, const std::string& filter,
                         std::set<FolderId>& visited)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::string();
    // Device and inode identify a folder whatever path led to it, which ends the recursion on link
    // loops.
    if (!visited.insert({st.st_dev, st.st_ino}).second)
        return std::string(); // reached again through a link

    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return std::string();
    const bool eligible = filter.empty() || folder.find(filter) != std::string::npos;
    std::string found;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = joinPath(folder, name);
        if (eligible && lowerAscii(name) == wantedLower) {
            found = path;
            break;
        }
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems report no type, and a link's type says nothing about its target; stat
        // follows the link and settles both.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat target;
            isFolder = stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        }
        if (isFolder) {
            found = searchFolder(path, wantedLower, filter, visited);
            if (!found.empty())
                break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

std::string FindFileInFolderTree(std::string fileName, std::string folderFilter)
{
    if (fileName.empty())
        return std::string();
    std::string cwd;
    {
        std::vector<char> buf(4096);
        // The buffer doubles from 4096 bytes while getcwd fails. Giving up above 1 MiB also ends
        // the loop for an error that more room cannot cure, such as a removed folder.
        while (!getcwd(buf.data(), buf.size())) {
            if (buf.size() > (1u << 20))
                return std::string();
            buf.resize(buf.size() * 2);
        }
        cwd = buf.data();
    }
    std::set<FolderId> visited;
    return searchFolder(cwd, lowerAscii(fileName), folderFilter, visited);
}

// The folder is cut first, so that a dot in a folder name is not taken for the extension:
// "a.b/file" gives "file". Only the last extension goes: "x.tar.gz" gives "x.tar".
std::string GetFileTitleFromPath(std::string path)
{
    size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos)
        path.erase(0, slash + 1);
    size_t dot = path.rfind('.');
    if (dot != std::string::npos)
        path.erase(dot);
    return path;
}

std::string GetFileNameFromPath(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int ReadTextFileLines(std::string path, std::vector<std::string>& lines)
{
    if (path.empty()) {
        vemo::showMessage(vemo::MessageKind::Error,
                          std::string("Error detected:   ") + "You did not specify an input file name.\n");
        return -1;
    }
    // A folder is refused by stat, since fopen can succeed on one for reading.
    struct stat st;
    FILE* probe =
        stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? std::fopen(path.c_str(), "rb") : nullptr;
    if (!probe) {
        vemo::showMessage(vemo::MessageKind::Warning,
                          "Warning:   " + vemo::strFormat("Cannot find file:  %s \n", path.c_str()));
        return -1;
    }
    std::fclose(probe);

    cStdioFileArray reader;
    if (reader.Open(path) != 1) {
        vemo::showMessage(vemo::MessageKind::Error,
                          vemo::strFormat("Can't open file %s error code = %s\n", path.c_str(),
                                          reader.GetErrorText().c_str()));
        return -1;
    }
    // Lines arrive whole (a plain-text line longer than the reader's limit comes as several pieces).
    const int count = reader.GetLineCount() - 1;
    std::string line;
    for (int k = 0; k < count; ++k) {
        reader.ReadNextLine(line);
        lines.push_back(line);
    }
    return 0;
}

// Counts from depth 1, the bracket before at being open already, and takes commas at that depth
// alone. In "f(a,g(b,c),d)" with at 2, the comma at 7 is at depth 2 and skipped, the one at 10
// sets lastStart to 11, and the final bracket gives end 13.
CallBrackets ScanCallBrackets(const std::string& text, size_t at)
{
    int depth = 1;
    size_t start = at;
    size_t i = at;
    for (; i < text.size() && depth > 0; ++i) {
        if (text[i] == '(')
            ++depth;
        else if (text[i] == ')')
            --depth;
        else if (text[i] == ',' && depth == 1)
            start = i + 1;
    }
    return {i, start};
}
