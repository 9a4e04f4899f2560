#include "mcucode/McuNameChecker.h"

#include "foundation/Singleton.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuFileCodeOptions.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_';
}

int nameCounter = 0;

// The keywords of C89 and C99.
const char* const kCKeywords[] = {
    "auto",   "break",    "case",     "char",     "const",     "continue", "default",  "do",
    "double", "else",     "enum",     "extern",   "float",     "for",      "goto",     "if",
    "int",    "long",     "register", "return",   "short",     "signed",   "sizeof",   "static",
    "struct", "switch",   "typedef",  "union",    "unsigned",  "void",     "volatile", "while",
    "inline", "restrict", "_Bool",    "_Complex", "_Imaginary"};

std::string guardOf(const std::string& baseName)
{
    std::string s = baseName + "_H";
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

} // namespace

std::string McuNotFoundText(const std::string& name)
{
    return "<Not Found: " + name + ">";
}

bool McuHasNotFound(const std::string& text)
{
    return text.find("<Not Found: ") != std::string::npos;
}

std::string MakeCIdentifier(const std::string& text)
{
    std::string s = text;
    for (char& c : s)
        if (c == ' ')
            c = '_';
    if (!s.empty() && isDigit(s[0]))
        s.insert(s.begin(), '_');
    for (char& c : s) {
        switch (c) {
        case '!':
            c = 'l';
            break;
        case '@':
            c = 'a';
            break;
        case '$':
            c = 'S';
            break;
        case '*':
            c = 'x';
            break;
        case '+':
            c = 't';
            break;
        case '\\':
            c = '_';
            break;
        default:
            break;
        }
    }
    for (size_t i = s.size(); i-- > 0;)
        if (!isIdentifierChar(s[i]))
            s.erase(i, 1);
    // A removed first character can leave a digit in front.
    if (!s.empty() && isDigit(s[0]))
        s.insert(s.begin(), '_');
    if (s.empty())
        s = vemo::strFormat("Name_%d", ++nameCounter);
    return s;
}

McuNameChecker::~McuNameChecker()
{
    myNames.clear();
    myUsed.clear();
}

void McuNameChecker::Reset()
{
    McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
    myPrefix = options.GetPrefix();
    myTruncateLength = -1;
    if (options.IsTruncate()) {
        myTruncateLength = options.GetTruncateCount();
        // A damaged design file can bring in any length; below this one a suffix would not fit.
        if (myTruncateLength < MinimumTruncateLength)
            myTruncateLength = MinimumTruncateLength;
    }
    myNames.clear();
    myUsed.clear();
    myReserved.clear();
    for (const char* k : kCKeywords)
        myReserved.insert(k);
    // Defined by the generated headers themselves (their guards) or by the C library they include.
    const McuFileSettings files = options.GetFileSettings();
    myReserved.insert(guardOf(files.apiH));
    myReserved.insert(guardOf(files.modH));
    myReserved.insert("NULL");
}

void McuNameChecker::ReserveWordsOf(const std::string& text, const std::set<std::string>& except)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            const size_t end = text.find('\n', i);
            i = end == std::string::npos ? n : end;
        } else if (c == '"' || c == '\'') {
            for (++i; i < n && text[i] != c && text[i] != '\n'; ++i)
                if (text[i] == '\\')
                    ++i;
            ++i;
        } else if (isIdentifierChar(c) && !isDigit(c)) {
            size_t e = i;
            while (e < n && isIdentifierChar(text[e]))
                ++e;
            const bool scoped = i >= 2 && text[i - 1] == ':' && text[i - 2] == ':';
            const std::string word = text.substr(i, e - i);
            if (!scoped && !except.count(word))
                myReserved.insert(word);
            i = e;
        } else if (isDigit(c)) {
            while (i < n && isIdentifierChar(text[i]))
                ++i;
        } else {
            ++i;
        }
    }
}

std::string McuNameChecker::RegisterName(const std::string& name, int kind, bool makeIdentifier)
{
    const std::string registered = myPrefix + name;
    std::string candidate = registered;
    if (makeIdentifier)
        candidate = MakeCIdentifier(candidate);
    const int limit = myTruncateLength;
    if (limit != -1 && int(candidate.size()) > limit)
        candidate.resize(size_t(limit));
    const std::string base = candidate;
    int n = 1;
    while (myUsed.count(candidate) || myReserved.count(candidate)) {
        const std::string suffix = vemo::strFormat("_%d", n++);
        candidate = base;
        const int room = limit - int(suffix.size());
        if (limit != -1 && int(base.size()) > room)
            candidate.resize(size_t(room > 0 ? room : 0));
        candidate += suffix;
    }
    myUsed.insert(candidate);
    myNames[{registered, kind}] = candidate;
    return candidate;
}

std::string McuNameChecker::GetName(const std::string& name, int kind) const
{
    auto it = myNames.find({myPrefix + name, kind});
    if (it == myNames.end())
        return McuNotFoundText(name);
    return it->second;
}
