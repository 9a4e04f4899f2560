#include "mcucode/McuNameChecker.h"

#include "foundation/Singleton.h"
#include "foundation/core/StrFormat.h"
#include "statedriven/McuFileCodeOptions.h"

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
    while (myUsed.count(candidate)) {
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
