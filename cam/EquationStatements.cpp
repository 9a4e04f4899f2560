/*
 * Finds function definitions in equation text, turns declaration lines back into variables, tells
 * whether an equation set is already held, and appends wrapped text to files. Two keyword tables
 * serve two parsers: the shared compiler object knows punctuation marks and type words, the
 * declaration reader only the semicolon and the type words. TokenizeStatement keeps its place in
 * the caller's position, so repeated calls can step through a text.
 */
#include "cam/EquationStatements.h"

#include "cam/CAMg.h"
#include "platform/Folders.h"

#include <cstdlib>

namespace {

// The null entry ends the table and must stay last. The type words also stand in the declaration
// table and in isTypeWord, so a new type belongs in all three.
const KeywordEntry kStatementTable[] = {
    {";", 156, "", 0},      {":", 157, "", 0},
    {",", 158, "", 0},      {"[", 159, "", 0},
    {"]", 160, "", 0},      {"(", 161, "", 0},
    {")", 162, "", 0},      {"/", 163, "", 0},
    {"\\", 164, "", 0},     {"=", 165, "", 0},
    {"!", 166, "", 0},      {"-", 168, "", 0},
    {"+", 169, "", 0},      {"~", 171, "", 0},
    {"*", 172, "", 0},      {"{", 173, "", 0},
    {"}", 174, "", 0},      {"%", 175, "", 0},
    {"#", 176, "", 0},      {"@", 177, "", 0},
    {"$", 178, "", 0},      {"^", 179, "", 0},
    {"&", 180, "", 0},      {">", 181, "", 0},
    {"<", 182, "", 0},      {".", 183, "", 0},
    {"?", 184, "", 0},      {"|", 185, "", 0},
    {"`", 186, "", 0},      {"double", 136, "", 0},
    {"int", 137, "", 0},    {"long", 138, "", 0},
    {"float", 139, "", 0},  {"CString", 140, "", 0},
    {"string", 141, "", 0}, {"BOOL", 92, "", 0},
    {"bool", 92, "", 0},    {nullptr, kKeywordTableEndCode, "", 0},
};

// Minus and point are no keywords here, so a value such as -1.5 is not split at them.
const KeywordEntry kDeclarationTable[] = {
    {";", 156, "", 0},      {"double", 136, "", 0},
    {"int", 137, "", 0},    {"long", 138, "", 0},
    {"float", 139, "", 0},  {"CString", 140, "", 0},
    {"string", 141, "", 0}, {"BOOL", 92, "", 0},
    {"bool", 92, "", 0},    {nullptr, kKeywordTableEndCode, "", 0},
};

bool isTypeWord(const std::string& w)
{
    return w == "double" || w == "int" || w == "long" || w == "float" || w == "CString" || w == "string" ||
           w == "BOOL" || w == "bool";
}

} // namespace

SimEquationCompiler::SimEquationCompiler()
{
    myTokenizer = std::make_unique<ip_parse>(kStatementTable, " \t");
    myTokenizer->mySingleCharKeywordMode = true;
}

SimEquationCompiler& GetSimEquationCompiler()
{
    static SimEquationCompiler compiler;
    return compiler;
}

bool SimEquationCompiler::HasEquationSet(const GenericVariableCollection& collection,
                                         const std::string& simEquations) const
{
    // The index ties a text to its collection. The first equal text settles the answer, even when
    // its collection is not contained.
    for (size_t i = 0; i < myTexts.size() && i < myCollections.size(); ++i)
        if (myTexts[i] == simEquations)
            return myCollections[i].IsContainedIn(collection) != 0;
    return false;
}

// For "double f(int a) {" the words before the brace are double, f, (, int, a and ). The walk back
// from a stops at "(", index 2, so f is the name and double the type. On success position stays
// past the brace, ready for the next call.
int SimEquationCompiler::TokenizeStatement(const std::string& text, int& position, int& definitionStart,
                                           int& bracePosition, std::string& functionName)
{
    ip_parse& p = *myTokenizer;
    p.ReserveBufferSize(static_cast<int>(text.size()));
    std::vector<std::string> words;
    std::vector<int> starts;
    const int len = static_cast<int>(text.size());
    while (position < len) {
        int before = position;
        std::string w = p.ExtractNextWord(text, position);
        // Without this step an extraction that consumes nothing would keep the loop going for
        // ever.
        if (position == before)
            ++position;
        if (w.empty())
            continue;
        if (w.size() > 1000)
            w.resize(1000);
        // Taken before the next extraction replaces it; starts runs in step with words.
        const int wordStart = p.myLastWordStart;
        if (w == "{" && words.size() >= 5) {
            size_t n = words.size();
            if (words[n - 1] == ")") {
                // Walk back over the parameters to "(".
                long i = static_cast<long>(n) - 2;
                bool ok = false;
                while (i >= 0) {
                    const std::string& x = words[static_cast<size_t>(i)];
                    if (x == "(") {
                        ok = true;
                        break;
                    }
                    // Keywords and identifiers may stand between the parentheses; any other word
                    // ends the walk without a match.
                    if (p.GetTokenCode(x.c_str()) == -1 && !IsValidIdentifier(x))
                        break;
                    --i;
                }
                // An index of at least 2 leaves room for a name and a type before "(". In "; if (a
                // > b) {" a semicolon stands where the type should, so the brace is passed over.
                if (ok && i >= 2) {
                    const std::string& name = words[static_cast<size_t>(i - 1)];
                    const std::string& type = words[static_cast<size_t>(i - 2)];
                    if (p.GetTokenCode(name.c_str()) == -1 && IsValidIdentifier(name) && isTypeWord(type)) {
                        functionName = name;
                        bracePosition = position - 1;
                        definitionStart = starts[static_cast<size_t>(i - 2)];
                        return 1;
                    }
                }
            }
            continue;
        }
        words.push_back(w);
        starts.push_back(wordStart);
    }
    // Nothing found: the whole text is used up and the other output arguments keep their values.
    position = len;
    return 0;
}

// Dropping "=" puts name and value side by side: "int n = 3;" reads as int, n, 3 and ";". Only
// double, int and string store a variable; other words are passed over, and an empty word ends the
// loop.
void ParseVariableDeclarations(const std::string& text, GenericVariableCollection& collection)
{
    static ip_parse parser(kDeclarationTable, " \t");
    std::string copy;
    copy.reserve(text.size());
    // A line end parts words: the declaration lines of a prologue carry no blank after their ";".
    for (char c : text)
        if (c == '\n')
            copy += ' ';
        else if (c != '=')
            copy += c;
    int pos = 0;
    auto next = [&]() { return parser.ExtractNextWord(copy, pos); };
    for (;;) {
        std::string w = next();
        if (w.empty())
            break;
        if (w == "double") {
            std::string name = next();
            std::string value = next();
            collection.SetDouble(name, std::strtod(value.c_str(), nullptr));
        } else if (w == "int") {
            std::string name = next();
            std::string value = next();
            collection.SetInt(name, static_cast<int32_t>(std::atol(value.c_str())));
        } else if (w == "string") {
            std::string name = next();
            std::string value = next();
            collection.SetString(name, value);
        }
    }
}

void AppendWrappedTextToFile(const std::string& path, const std::string& text)
{
    AppendStringToFile(path, WrapText(text, 80));
}

std::string AppendToLogFile(std::string& path, const std::string& text, const std::string& fileName)
{
    // The incoming path is overwritten. No separator is added, so the folder text must end with
    // one.
    path = GetProgramLogFolder() + fileName;
    AppendWrappedTextToFile(path, text);
    return path;
}
