/*
 * Cuts a prototype into name, parameters and return type, working from left to right with plain
 * searches. "Set(int v) : void;" gives the name "Set", one parameter of type "int" named "v", and
 * the return type "void". Parse stops at the first missing piece and returns its code, and
 * whatever was found before that stays stored.
 */
#include "mcucode/McuMethod.h"

namespace {

bool isTrimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string trimLeft(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && isTrimmed(s[i]))
        ++i;
    return s.substr(i);
}

std::string trimRight(const std::string& s)
{
    size_t n = s.size();
    while (n > 0 && isTrimmed(s[n - 1]))
        --n;
    return s.substr(0, n);
}

std::string trim(const std::string& s)
{
    return trimRight(trimLeft(s));
}

} // namespace

McuMethod::McuMethod(const std::string& prototype)
{
    Parse(prototype);
}

bool McuMethod::GetParameter(int index, std::string& type, std::string& name) const
{
    if (index < 0 || index >= GetParameterCount())
        return false;
    type = myParameters[static_cast<size_t>(index)].type;
    name = myParameters[static_cast<size_t>(index)].name;
    return true;
}

int McuMethod::Parse(const std::string& prototype)
{
    myName.clear();
    myReturnType.clear();
    myParameters.clear();

    std::string text = trimLeft(prototype);
    size_t open = text.find('(');
    if (text.empty() || open == std::string::npos)
        return myResult = 1;
    myName = trimRight(text.substr(0, open));
    if (myName.empty())
        return myResult = 2;
    text = trimLeft(text.substr(open + 1));
    // The first ")" ends the list, so a parameter type cannot contain brackets of its own.
    size_t close = text.find(')');
    if (text.empty() || close == std::string::npos)
        return myResult = 3;
    int split = ParseParameters(text.substr(0, close));
    if (split != 0)
        return myResult = split;
    text = trimLeft(text.substr(close + 1));
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return myResult = 6;
    std::string rest = text.substr(colon + 1);
    // Semicolons are dropped wherever they stand behind the colon, so ": void;" leaves "void".
    std::string noSemicolons;
    for (char c : rest)
        if (c != ';')
            noSemicolons += c;
    myReturnType = trim(noSemicolons);
    if (myReturnType.empty())
        return myResult = 7;
    return myResult = 0;
}

int McuMethod::ParseParameters(std::string list)
{
    for (;;) {
        std::string paramText;
        size_t comma = list.find(',');
        if (comma != std::string::npos) {
            paramText = trim(list.substr(0, comma));
            list = trim(list.substr(comma + 1));
            // A comma must be followed by another parameter: "int a," fails with 5, while an empty
            // list is valid.
            if (list.empty())
                return 5;
        } else {
            list = trimLeft(list);
            if (list.empty())
                break;
            paramText = list;
            list.clear();
        }
        Parameter p;
        // The last blank parts type and name, so "unsigned int n" gives "unsigned int" and "n"; a
        // single word is taken as a type with no name.
        size_t blank = paramText.rfind(' ');
        if (blank == std::string::npos) {
            p.type = paramText;
        } else {
            p.type = paramText.substr(0, blank);
            p.name = trimLeft(paramText.substr(blank + 1));
        }
        myParameters.push_back(p);
    }
    return 0;
}
