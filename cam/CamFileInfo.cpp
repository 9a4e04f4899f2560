/*
 * Reads a CAM definition file as plain text and picks its facts out by keyword search. Load
 * fetches the text once through ReadWholeFile and hands that same text to each reader;
 * GetChangesSince later works on the revision entries that Load stored.
 */
#include "cam/CamFileInfo.h"

#include "cam/CAMg.h"
#include "foundation/core/VersionString.h"
#include "foundation/core/cStdioFileArray.h"
#include "platform/Folders.h"

#include <algorithm>

namespace {

std::string trimWhite(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    // Blank-only input must leave here, because substr with npos as its start would throw.
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string headerValue(const std::string& text, const char* keyword)
{
    // The value runs from the keyword's first occurrence to the end of that line: "MODULE_NAME:
    // Foo " gives "Foo". A last line without its newline gives an empty value, just as a missing
    // keyword does.
    size_t k = text.find(keyword);
    if (k == std::string::npos)
        return "";
    size_t from = k + std::char_traits<char>::length(keyword);
    size_t nl = text.find('\n', from);
    if (nl == std::string::npos)
        return "";
    return trimWhite(text.substr(from, nl - from));
}

} // namespace

bool CamFileInfo::Load(const std::string& camName, const std::string& libraryName)
{
    std::string name = camName;
    // The size test keeps size() - 4 from wrapping below zero. Only a name ending in ".cam" is
    // stripped, and then of every ".cam" in it: "a.cam.cam" becomes "a", while "a.camb" stays
    // whole.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".cam") == 0) {
        size_t p;
        while ((p = name.find(".cam")) != std::string::npos)
            name.erase(p, 4);
    }
    // The library folder ends in a separator; the library and the file are joined by one.
    std::string path = GetLibrariesFolder() + libraryName + "/" + name + ".cam";
    std::string text = ReadWholeFile(path);
    if (text.empty())
        return false;
    myCamName = name;
    myModuleName = ReadModuleName(text);
    myModuleVersion = ReadModuleVersion(text);
    myApproved = CheckApproval(text);
    myRevisions = ReadRevisionEntries(text);
    return true;
}

std::vector<std::pair<std::string, std::string>> CamFileInfo::ReadRevisionEntries(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> out;
    const std::string begin = "IP_REVISION_ENTRY:", end = "END_IP_REVISION_ENTRY:";
    for (size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at)) {
        // "END_IP_REVISION_ENTRY:" holds the keyword too: only a line's first word begins an entry.
        const size_t line = at == 0 ? 0 : text.find_last_of('\n', at - 1) + 1;
        // With no newline before the keyword, npos + 1 has wrapped line to 0, the start of the
        // text. An end marker leaves "END_" here and is skipped.
        if (!trimWhite(text.substr(line, at - line)).empty()) {
            at += begin.size();
            continue;
        }
        const size_t nl = text.find('\n', at);
        const size_t stop = nl == std::string::npos ? std::string::npos : text.find(end, nl);
        // An entry without its end marker ends the scan; the entries collected so far are still
        // returned.
        if (stop == std::string::npos)
            break;
        std::string version = trimWhite(text.substr(at + begin.size(), nl - at - begin.size()));
        // Two characters are required so that a lone quote is not taken for both the opening and
        // the closing one.
        if (version.size() >= 2 && version.front() == '"' && version.back() == '"')
            version = version.substr(1, version.size() - 2);
        std::string words;
        for (size_t from = nl + 1; from < stop;) {
            // Clamping e to stop keeps the end marker out of the words, and from = e + 1 then ends
            // the loop.
            size_t e = text.find('\n', from);
            if (e == std::string::npos || e > stop)
                e = stop;
            const std::string l = trimWhite(text.substr(from, e - from));
            if (!l.empty())
                words += (words.empty() ? "" : " ") + l;
            from = e + 1;
        }
        out.emplace_back(version, words);
        at = stop + end.size();
    }
    return out;
}

std::string CamFileInfo::GetChangesSince(const std::string& version) const
{
    std::vector<std::pair<std::string, std::string>> newer;
    for (const auto& entry : myRevisions)
        if (CompareVersionStrings(entry.first, version) == 1)
            newer.push_back(entry);
    // The sort is stable, so entries with equal versions keep their file order.
    std::stable_sort(newer.begin(), newer.end(),
                     [](const auto& a, const auto& b) { return CompareVersionStrings(a.first, b.first) == 1; });
    std::string out;
    for (const auto& [v, text] : newer)
        out += (out.empty() ? "" : "\n\n") + v + ": " + text;
    return out;
}

std::string CamFileInfo::ReadWholeFile(const std::string& path)
{
    cStdioFileArray reader;
    if (reader.Open(path) != 1)
        return "";
    std::string text;
    std::string line;
    while (reader.ReadNextLine(line, 7000) > 0)
        text += line;
    std::string out;
    out.reserve(text.size());
    // Dropping carriage returns makes CRLF and LF line ends read alike, so the checksum does not
    // depend on which the file uses.
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

std::string CamFileInfo::ReadModuleName(const std::string& text)
{
    return headerValue(text, "MODULE_NAME:");
}

std::string CamFileInfo::ReadModuleVersion(const std::string& text)
{
    return headerValue(text, "MODULE_VERSION:");
}

bool CamFileInfo::CheckApproval(const std::string& text)
{
    size_t module = text.find("MODULE:");
    if (module == std::string::npos)
        return false;
    // Text ahead of "MODULE:" is neither searched nor summed. For "MODULE: a\nIPCHECKSUM: 5\nb"
    // the stored value is "5" and the summed text is "MODULE: a\nb".
    size_t k = text.find("IPCHECKSUM:", module);
    if (k == std::string::npos)
        return false;
    // 11 is the length of "IPCHECKSUM:" and must follow the keyword if that changes.
    size_t from = k + 11;
    size_t nl = text.find('\n', from);
    if (nl == std::string::npos)
        return false; // a value without its line end never matches
    std::string stored = trimWhite(text.substr(from, nl - from));
    // The keyword, its value and its newline are left out of the sum.
    std::string summed = text.substr(module, k - module) + text.substr(nl + 1);
    return stored == CamChecksumDigestOfSum(CamChecksumCharacterSum(summed));
}
