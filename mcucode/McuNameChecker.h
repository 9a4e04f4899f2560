#pragma once
// The one registry of generated C identifiers: registering a name puts the option prefix in front,
// makes it a C identifier, cuts it to the length limit and makes it unique among everything
// registered since the last Reset. Reached through McuNames(), Singleton<McuNameChecker>::Instance().
#include "foundation/Singleton.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class McuNameChecker
{
public:
    McuNameChecker() = default;
    McuNameChecker(const McuNameChecker&) = delete;
    McuNameChecker& operator=(const McuNameChecker&) = delete;
    virtual ~McuNameChecker();

    // Takes prefix and length limit from the C-code options and forgets every registration.
    void Reset();
    std::string RegisterName(const std::string& name, int kind, bool makeIdentifier = true);
    // Reserves every identifier of a C text outside comments and string literals, except those after
    // "::" and those in except: words the generated files use already. A registered name equal to a
    // reserved word takes the numbered form, as one does from the Reset on that equals a C keyword, a
    // name of C or of the headers the generated files include, or a generated header's guard, or that
    // begins with "__" or "_" and a capital.
    void ReserveWordsOf(const std::string& text, const std::set<std::string>& except);
    // Takes now the identifiers these names of that kind will register to, in this order, so that
    // nothing registered before them takes one; each name's first registration later gets its own.
    void ClaimNames(const std::vector<std::string>& names, int kind);
    // The identifier of (prefix + name, kind), or "<Not Found: " name ">".
    std::string GetName(const std::string& name, int kind) const;

    const std::string& GetPrefix() const { return myPrefix; }
    int GetTruncateLength() const { return myTruncateLength; }

    // The shortest length limit taken from the options: below it a base cannot take a suffix.
    static constexpr int MinimumTruncateLength = 8;

private:
    // The registered text made an identifier, cut and numbered until nothing holds it.
    std::string uniqueIdentifier(const std::string& registered, bool makeIdentifier) const;

    std::string myPrefix;
    int myTruncateLength = -1;
    std::map<std::pair<std::string, int>, std::string> myNames;
    std::set<std::string> myUsed;
    std::set<std::string> myReserved;
    std::map<std::pair<std::string, int>, std::string> myClaims;
};

// The program's name checker.
inline McuNameChecker& McuNames()
{
    return *Singleton<McuNameChecker>::Instance();
}

// The text made into a C identifier; an empty result becomes "Name_%d" from a counter of the process.
std::string MakeCIdentifier(const std::string& text);

// "<Not Found: " name ">": what a failed look-up writes.
std::string McuNotFoundText(const std::string& name);
// Whether a generated text holds a failed look-up.
bool McuHasNotFound(const std::string& text);
