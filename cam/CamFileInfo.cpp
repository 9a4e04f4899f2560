#include "cam/CamFileInfo.h"

#include "cam/CAMg.h"
#include "foundation/core/cStdioFileArray.h"
#include "platform/Folders.h"

namespace {

std::string trimWhite(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string headerValue(const std::string& text, const char* keyword)
{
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
    return true;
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
    size_t k = text.find("IPCHECKSUM:", module);
    if (k == std::string::npos)
        return false;
    size_t from = k + 11;
    size_t nl = text.find('\n', from);
    if (nl == std::string::npos)
        return false; // a value without its line end never matches
    std::string stored = trimWhite(text.substr(from, nl - from));
    // The keyword, its value and its newline are left out of the sum.
    std::string summed = text.substr(module, k - module) + text.substr(nl + 1);
    return stored == CamChecksumDigestOfSum(CamChecksumCharacterSum(summed));
}
