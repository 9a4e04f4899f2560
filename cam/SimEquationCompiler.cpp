// The generator of the precompiled-equation source: each distinct simulation-equation set becomes a
// value function and a recogniser, with one line in chooseEquations and ExecuteEquations each.
#include "cam/EquationStatements.h"

#include "equations/builtins/EqnBuiltins.h"
#include "foundation/core/StrFormat.h"
#include "platform/Folders.h"

#include <cctype>
#include <cstdio>
#include <fstream>

using vemo::strFormat;

namespace {


// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // An empty search text matches at every position while each insertion moves the end along, so
    // the loop would never finish.
    if (from.empty())
        return text;
    for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

bool isIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Replaces the name where it stands as a whole identifier.
std::string replaceIdentifier(const std::string& text, const std::string& from, const std::string& to)
{
    std::string out;
    size_t last = 0;
    for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + from.size())) {
        const bool startOk = p == 0 || !isIdentChar(text[p - 1]);
        const size_t end = p + from.size();
        const bool endOk = end >= text.size() || !isIdentChar(text[end]);
        // A match inside a longer word leaves last alone, so a later append copies it unchanged:
        // with ab to be replaced by Xab, "ab+cab" becomes "Xab+cab".
        if (!startOk || !endOk)
            continue;
        out.append(text, last, p - last);
        out += to;
        last = end;
    }
    out.append(text, last, std::string::npos);
    return out;
}

// A text inside a string literal of the generated source.
std::string escapeLiteral(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// A text inside a line comment: no line ends, and no backslash that could join the next line.
std::string escapeComment(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n' || c == '\r')
            out += ' ';
        else if (c == '\\')
            out += "\\x5C";
        else
            out += c;
    }
    return out;
}

// The position of the "}" that closes the "{" before from, or the last position of the text. String
// and character literals and comments are passed over.
size_t findFunctionEnd(const std::string& text, size_t from, const std::string& traceText, std::string* trace)
{
    // The opening brace lies before from and is already counted, so depth reaches 0 at its own
    // partner.
    int depth = 1;
    size_t i = from;
    auto note = [&](size_t at) {
        if (trace)
            *trace += traceText.substr(0, std::min(traceText.size(), at + 11));
    };
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            // A backslash skips the character after it, so an escaped quote does not end the
            // literal. The loop stops on the closing quote, and the outer increment steps past it.
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\')
                    ++i;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string::npos)
                return text.size() - 1;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            if (i == std::string::npos)
                return text.size() - 1;
            ++i;
            continue;
        }
        if (c == '{') {
            ++depth;
            note(i);
        } else if (c == '}') {
            --depth;
            note(i);
            if (depth == 0)
                return i;
        }
    }
    // Reached when the braces do not balance. The empty case is split off because size() - 1 would
    // wrap round to a huge position.
    return text.empty() ? 0 : text.size() - 1;
}

// Adds to what the log already holds. A log that cannot be opened is passed over, so the
// generation goes on without it.
void appendToLog(const std::string& fileName, const std::string& text)
{
    std::ofstream out(GetProgramLogFolder() + fileName, std::ios::app | std::ios::binary);
    if (out)
        out << text;
}

} // namespace

// Sets still collected when the object goes away are written here. WriteEquationSets empties the
// collection, so sets handled by an earlier explicit call are not written twice. A destructor has
// no result, hence the message on stderr.
SimEquationCompiler::~SimEquationCompiler()
{
    if (mySetCount > 0 && !WriteEquationSets())
        std::fprintf(stderr, "%s", myLastError.c_str());
}

void SimEquationCompiler::Clear()
{
    myTexts.clear();
    myCollections.clear();
    myNames.clear();
    myFunctionTexts.clear();
    myGuardedChooserLines.clear();
    myPlainChooserLines.clear();
    myExecutorLines.clear();
    mySetCount = 0;
}

// Returns 0 when the set was added, 1 when it was already held and -1 when a variable name is no
// identifier. A new set yields a function that computes the value, one that recognises the same
// variables and equations, and the lines that tie both to the set's number.
int SimEquationCompiler::AddEquationSet(const GenericVariableCollection& variables,
                                        const std::string& simEquations, int objectId,
                                        const std::string& moduleName)
{
    if (HasEquationSet(variables, simEquations))
        return 1;
    // The names are checked before any text is built, so a refused set leaves the collection as it
    // was. Index 0 marks the end of the variables.
    for (int i = variables.GetFirstIndex(); i != 0; variables.GetNextIndex(i)) {
        const GenericVariable* v = variables.GetAt(i);
        if (v && !IsValidIdentifier(v->myName)) {
            myLastError = strFormat("The variable name \"%s\" is no identifier; the equations of object %d "
                                    "were not collected.",
                                    v->myName.c_str(), objectId);
            return -1;
        }
    }

    std::string f = strFormat("\n\nCString objectid_%d(GenericVariableCollection & myVar) { \n\n", objectId);
    f += "//Identifier = " + escapeComment(moduleName) + "\n";
    for (int i = variables.GetFirstIndex(); i != 0; variables.GetNextIndex(i)) {
        const GenericVariable* v = variables.GetAt(i);
        // This is a plain text search, so a variable named a is also declared when the equations
        // only contain max. It may declare more than is used.
        if (!v || simEquations.find(v->myName) == std::string::npos)
            continue;
        const char* type = v->myType == kGvInt      ? "int"
                           : v->myType == kGvDouble ? "double"
                           : v->myType == kGvString ? "CString"
                                                    : nullptr;
        // Only a declared variable can be read.
        if (!type)
            continue;
        f += strFormat("%s %s; ", type, v->myName.c_str());
        f += strFormat("\nmyVar.Get(\"%s\", %s);\n", v->myName.c_str(), v->myName.c_str());
    }
    const std::string body = replaceAll(simEquations, "string", "CString");
    f += body + "\n}\n\n\n//---------------------\n";

    f += strFormat("BOOL CompareObjectid%d(GenericVariableCollection & myVar, CString simEquations) {\n",
                   objectId);
    // The normalised text rebuilt from pieces of 80 characters, each escaped after cutting.
    const std::string normal = formDiaglogEqCompareString(body, true);
    f += "\nCString dEq;\n";
    // Cutting before escaping keeps each backslash and the character it protects in one literal. A
    // text of 200 characters gives pieces of 80, 80 and 40.
    for (size_t i = 0; i < normal.size(); i += 80)
        f += "dEq = dEq + \"" + escapeLiteral(normal.substr(i, 80)) + "\";\n";
    f += "\nCString newSimEq = formDiaglogEqCompareString(simEquations, TRUE);\n";
    f += "\n if(newSimEq != dEq) return(FALSE);\n\n";
    f += "\n GenericVariableCollection mySavedVar;\n";
    // Unlike the declarations above, this also takes variables the equations do not mention,
    // because the generated test compares the whole collection.
    for (int i = variables.GetFirstIndex(); i != 0; variables.GetNextIndex(i)) {
        const GenericVariable* v = variables.GetAt(i);
        if (!v)
            continue;
        const std::string type = v->GetTypeName();
        if (type.empty())
            continue; // no cast stands for a double array
        if (v->myType == kGvString)
            f += strFormat("mySavedVar.Add(\"%s\", (%s) \"hi there\");\n", v->myName.c_str(), type.c_str());
        else
            f += strFormat("mySavedVar.Add(\"%s\", (%s) 0);\n", v->myName.c_str(), type.c_str());
    }
    f += "\n if(!(mySavedVar == myVar)) return(FALSE);\n\n";
    f += "\n return(TRUE);\n\n";
    f += "\n }\n\n";

    myFunctionTexts.push_back(f);
    if (mySetCount == 0) {
        myGuardedChooserLines.push_back(
            "int\tchooseEquations(GenericVariableCollection & variables, CString simEquations) {\n");
        myExecutorLines.push_back(
            "int\tExecuteEquations(GenericVariableCollection & variables, int x, char *p1, int p1Size) {\n");
    }
    // Numbers start at 1 because the generated chooseEquations returns 0 when no set matches.
    const int k = ++mySetCount;
    const std::string valueName = strFormat(" objectid_%d", objectId);
    const std::string compareName = strFormat("  CompareObjectid%d", objectId);
    // The generated test uses >= to leave room for the terminating zero: with p1Size 10, at most 9
    // characters are copied. A longer result empties the buffer and returns 0.
    myExecutorLines.push_back(strFormat(" if(x == %d)  {\nCString s = %s(variables);\n"
                                        " if(s.GetLength() >= p1Size) {p1[0] = 0; return 0;}\n"
                                        " strcpy(p1, (LPCSTR) s); return 1;} \n",
                                        k, valueName.c_str()));
    myPlainChooserLines.push_back(strFormat(" if(%s(variables, simEquations)) return(%d);\n", compareName.c_str(), k));
    myGuardedChooserLines.push_back(strFormat(" if(ProximityCheck(%d,simEquations.GetLength(),10)) {if(%s(variables, "
                                              "simEquations)) return(%d);}\n",
                                              int(body.size()), compareName.c_str(), k));
    myCollections.push_back(variables);
    myTexts.push_back(simEquations);
    return 0;
}

// Cuts the text into its outermost functions. Names are appended to the caller's vector, which
// must be empty on entry if names[i] is to belong to entry i.
std::vector<std::string> SimEquationCompiler::SplitFunctions(const std::string& text,
                                                             std::vector<std::string>& names,
                                                             std::string* nestTrace)
{
    std::vector<std::string> entries;
    int pos = 0;
    int start = 0;
    int brace = 0;
    std::string name;
    while (TokenizeStatement(text, pos, start, brace, name) == 1) {
        const size_t end = findFunctionEnd(text, size_t(brace) + 1, text, nestTrace);
        const size_t first = start > 0 ? size_t(start - 1) : 0;
        const size_t last = std::min(text.size() - 1, end + 1);
        entries.push_back(text.substr(first, last - first + 1));
        names.push_back(name);
        // Going on behind the closing brace keeps functions nested in this one inside its entry.
        pos = int(end + 1);
    }
    return entries;
}

// C++ allows no function defined inside another, so nested ones are moved in front of the one that
// holds them. Each gets the outer name as a prefix, which keeps it apart from those of other sets:
// calc inside objectid_7 becomes objectid_7calc.
std::string SimEquationCompiler::MoveNestedFunctions(const std::string& entry, const std::string& name)
{
    int pos = 0;
    int start = 0;
    int brace = 0;
    std::string found;
    // The first match is the outer function itself. It is only stepped over, so that the loop
    // below collects what comes after its header.
    if (TokenizeStatement(entry, pos, start, brace, found) != 1)
        return entry;
    struct Nested
    {
        size_t start, end;
        std::string name;
    };
    std::vector<Nested> nested;
    while (TokenizeStatement(entry, pos, start, brace, found) == 1) {
        const size_t end = findFunctionEnd(entry, size_t(brace) + 1, entry, nullptr);
        nested.push_back({size_t(start), end, found});
        pos = int(end + 1);
    }
    if (nested.empty())
        return entry;
    std::string moved;
    for (const Nested& n : nested) {
        const size_t first = n.start > 0 ? n.start - 1 : 0;
        const size_t last = std::min(entry.size() - 1, n.end + 1);
        moved += replaceIdentifier(entry.substr(first, last - first + 1), n.name, name + n.name);
    }
    std::string rest = entry;
    // Erasing from the back keeps the recorded positions of the earlier functions valid.
    for (auto it = nested.rbegin(); it != nested.rend(); ++it)
        rest.erase(it->start, it->end - it->start + 1);
    // The calls left in the outer body must follow the renaming.
    for (const Nested& n : nested)
        rest = replaceIdentifier(rest, n.name, name + n.name);
    return moved + rest;
}

// Joins the collected pieces, then splits them again so that nested functions can be lifted out.
// The sets themselves stay collected, and the intermediate texts go to log files.
std::string SimEquationCompiler::BuildSourceText()
{
    if (mySetCount < 1)
        return "";
    std::string joined;
    for (const std::string& t : myFunctionTexts)
        joined += t;
    // The first guarded line holds the header of chooseEquations, so these lines must precede the
    // plain ones. The generated function thus tries the sets with the length check first and then
    // again without it.
    for (const std::string& t : myGuardedChooserLines)
        joined += t;
    for (const std::string& t : myPlainChooserLines)
        joined += t;
    joined += "return 0;\n}\n";
    for (const std::string& t : myExecutorLines)
        joined += t;
    // Any other set number leaves no answer and fails.
    joined += "p1[0] = 0;\nreturn(0);\n}\n";
    appendToLog("simulator_comp_unprocessed.txt", joined);

    std::string nestTrace;
    myNames.clear();
    std::vector<std::string> entries = SplitFunctions(joined, myNames, &nestTrace);
    appendToLog("simulator_nestlevel_trace.txt", nestTrace);
    std::string compTrace;
    for (size_t i = 0; i < entries.size(); ++i)
        compTrace += strFormat("Got function named %s \n", myNames[i].c_str()) + entries[i];
    appendToLog("simulator_comp_trace.txt", compTrace);

    std::string adjusted = "Dump adjusted functions now\n";
    std::string source;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string e = MoveNestedFunctions(entries[i], myNames[i]);
        adjusted += strFormat("function set %d now\n", int(i + 1)) + e;
        source += e;
    }
    appendToLog("simulator_adjusted_trace.txt", adjusted);
    return source;
}

bool SimEquationCompiler::WriteEquationSets()
{
    myLastError.clear();
    if (mySetCount < 1)
        return true;
    const std::string source = BuildSourceText();
    const std::string path = myOutputFileName.empty() ? std::string("compliedsimequations.cpp") : myOutputFileName;
    // Source and path are already taken, so the sets can go. They are dropped whether or not the
    // file can then be written.
    Clear();
    // Written anew: two appended copies would define every function twice.
    const std::string temporary = path + ".part";
    bool ok = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) {
            out << source;
            // Closing first flushes the buffer, so a write that fails only then is also seen by
            // fail().
            out.close();
            ok = !out.fail();
        }
    }
    // The target is replaced only after a complete write, so a failed one leaves an earlier file
    // in place.
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        myLastError = "Error detected:   " + strFormat("Can't open output file %s\n", path.c_str());
    }
    return ok;
}

// Adds to the end of an existing file. No line ends are written, so each line must bring its own.
bool WriteLinesToFile(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (!out)
        return false;
    for (const std::string& line : lines)
        out << line;
    return bool(out);
}
