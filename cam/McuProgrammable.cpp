/*
 * Parses the C code section of a CAM into code groups, each a list of named function texts, and
 * utility functions with prototype, description and body, and writes the section back in the same
 * syntax. Parse drives the smaller parsers, which share its reader, parser and end flag through
 * members it sets up first. Keywords are found word by word, while function set names, prototypes
 * and text blocks are copied from the raw lines. For use, a group is picked with SelectCodeGroup
 * and its texts are then stepped through with GetNextFunction.
 */
#include "cam/McuProgrammable.h"

#include "cam/CamWordStream.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"

#include <algorithm>
#include <cstdint>

namespace {

// Stray words tolerated between FUNCTION: and ENDFUNCTION:.
constexpr int kStrayWordsAllowed = 5;
// Checked against the line as fetched, its newline included.
constexpr int kTextLineLimit = 250;
constexpr int kPrototypeLineLimit = 1024;

} // namespace

std::string McuProgrammable::GetCodeGroupName(int index) const
{
    if (index < 0 || index >= GetCodeGroupCount())
        return std::string();
    return myGroups[static_cast<size_t>(index)]->name;
}

// Picks the first group of this name and restarts the iteration. An unknown name leaves no group
// selected, and GetNextFunction then returns false at once.
void McuProgrammable::SelectCodeGroup(const std::string& name)
{
    myCurrentGroup = nullptr;
    myIterationIndex = 0;
    for (auto& g : myGroups) {
        if (g->name == name) {
            myCurrentGroup = g.get();
            break;
        }
    }
}

// Hands out copies of the selected group's next name and text. At the end, or without a selected
// group, it returns false and leaves both arguments untouched.
bool McuProgrammable::GetNextFunction(std::string& name, std::string& text)
{
    if (!myCurrentGroup || myIterationIndex < 0 ||
        myIterationIndex >= static_cast<int>(myCurrentGroup->entries.size()))
        return false;
    const FunctionSet& e = myCurrentGroup->entries[static_cast<size_t>(myIterationIndex++)];
    name = e.name;
    text = e.text;
    return true;
}

McuProgrammable::UtilityFunction McuProgrammable::GetUtilityFunction(int index) const
{
    if (index < 0 || index >= GetUtilityFunctionCount())
        return UtilityFunction();
    return myUtilityFunctions[static_cast<size_t>(index)];
}

// Takes the position from myReader, so it may be called only while Parse runs.
void McuProgrammable::Fail(const std::string& message)
{
    vemo::reportReadError(myErrorText, *myReader, message);
}

// Checks the reader's current line, so it has to be called right after the keyword was read,
// before another word can move the reader on. An empty refusal means the line is acceptable.
bool McuProgrammable::LineHoldsNoControlCharacter()
{
    const int line = myReader->GetLineNumber();
    const std::string refusal =
        kw::ControlCharacterLine(myReader->GetFilePath(), line, myReader->GetLineView(line));
    if (refusal.empty())
        return true;
    Fail(refusal);
    return false;
}

// Reads the next word; false at the end of the input, with the word left empty.
bool McuProgrammable::NextWord(std::string& word)
{
    word.clear();
    if (myAtEnd)
        return false;
    size_t before = myErrorText.size();
    myParser->ReadKeywordLine(word, *myReader, myErrorText, myFirstWord);
    myFirstWord = false;
    // An empty word alone is not the end, as a quoted word may be empty; the end is an empty word
    // together with a new error message. The flag then stops further reads, so that the message is
    // not repeated.
    if (word.empty() && myErrorText.size() != before) {
        myAtEnd = true;
        return false;
    }
    return true;
}

// Reads the section up to its end keyword, with groups and function lists in any order and number.
// Results are added to those already held, and what was completed before an error stays.
bool McuProgrammable::Parse(cStdioFileArray& reader, ip_parse& parser)
{
    myReader = &reader;
    myParser = &parser;
    myFirstWord = true;
    myAtEnd = false;
    myErrorText.clear();

    bool ok = false;
    for (;;) {
        std::string word;
        // The result can be ignored: at the end of the input the word is empty, matches no keyword
        // and is refused in the last branch.
        NextWord(word);
        int code = parser.GetTokenCodeOfString(word);
        if (code == kw::ENDCCODE) {
            ok = true;
            break;
        }
        if (code == kw::CODEGROUP) {
            if (!ParseCodeGroup())
                break;
        } else if (code == kw::FUNCTIONS) {
            if (!ParseFunctions())
                break;
        } else {
            Fail(vemo::strFormat(
                "%s is not correctly formatted, expecting tokens %s, %s, or %s at this point.\n",
                parser.GetKeywordText(kw::CCODE).c_str(), parser.GetKeywordText(kw::ENDCCODE).c_str(),
                parser.GetKeywordText(kw::CODEGROUP).c_str(), parser.GetKeywordText(kw::FUNCTIONS).c_str()));
            break;
        }
    }
    // Both pointers are borrowed from the caller and must not outlive the call, which is why
    // errors break out of the loop instead of returning.
    myReader = nullptr;
    myParser = nullptr;
    return ok;
}

// Reads the group's name and its function sets. The group is stored only at its end keyword, so an
// error inside it discards the whole group.
bool McuProgrammable::ParseCodeGroup()
{
    auto group = std::make_unique<CodeGroup>();
    if (!LineHoldsNoControlCharacter())
        return false;
    NextWord(group->name);
    for (;;) {
        std::string word;
        NextWord(word);
        int code = myParser->GetTokenCodeOfString(word);
        if (code == kw::FUNCTIONSET) {
            FunctionSet entry;
            if (!ParseFunctionSet(entry))
                return false;
            group->entries.push_back(entry);
        } else if (code == kw::ENDCODEGROUP) {
            myGroups.push_back(std::move(group));
            return true;
        } else {
            Fail(vemo::strFormat("File %s:  Expected token %s or %s.", myReader->GetFilePath().c_str(),
                                 myParser->GetKeywordText(kw::FUNCTIONSET).c_str(),
                                 myParser->GetKeywordText(kw::ENDCODEGROUP).c_str()));
            return false;
        }
    }
}

// Each utility function is added as soon as it is complete, so those before a faulty one remain.
bool McuProgrammable::ParseFunctions()
{
    for (;;) {
        std::string word;
        NextWord(word);
        int code = myParser->GetTokenCodeOfString(word);
        if (code == kw::ENDFUNCTIONS)
            return true;
        if (code == kw::FUNCTION) {
            UtilityFunction f;
            if (!ParseUtilityFunction(f))
                return false;
            myUtilityFunctions.push_back(f);
        } else {
            Fail(vemo::strFormat("File %s:  Expected token %s or %s.", myReader->GetFilePath().c_str(),
                                 myParser->GetKeywordText(kw::FUNCTION).c_str(),
                                 myParser->GetKeywordText(kw::ENDFUNCTIONS).c_str()));
            return false;
        }
    }
}

// The name is the rest of the keyword's line without surrounding blanks, so it may hold several
// words. Those words are still in the word stream; ReadTextBlock passes over them on its way to
// the end keyword.
bool McuProgrammable::ParseFunctionSet(FunctionSet& entry)
{
    if (!LineHoldsNoControlCharacter())
        return false;
    std::string line = myReader->GetCurrentLineText();
    std::string keyword = myParser->GetKeywordText(kw::FUNCTIONSET);
    size_t at = line.find(keyword);
    entry.name = vemo::trimBlanksAndLineEnds(at == std::string::npos ? std::string()
                                                                     : line.substr(at + keyword.size()));
    // The selection of the set's functions is saved with a design under the set's name, which the
    // selection's text cannot hold empty.
    if (entry.name.empty()) {
        Fail(vemo::strFormat("File %s line %d:  %s has no name.", myReader->GetFilePath().c_str(),
                             myReader->GetLineNumber(), keyword.c_str()));
        return false;
    }
    return ReadTextBlock(myParser->GetKeywordText(kw::ENDFUNCTIONSET).c_str(), entry.text);
}

// The prototype is what follows the first colon on the line. Description and body may come in
// either order or be absent, and a repeated block replaces the earlier one.
bool McuProgrammable::ParseUtilityFunction(UtilityFunction& f)
{
    if (!LineHoldsNoControlCharacter())
        return false;
    std::string line;
    myReader->CopyCurrentLine(line, kPrototypeLineLimit);
    size_t colon = line.find(':');
    f.prototype =
        vemo::trimBlanksAndLineEnds(colon == std::string::npos ? std::string() : line.substr(colon + 1));
    // Without a prototype the next line's first word would be taken for it, and the function could not
    // be written back.
    if (f.prototype.empty()) {
        Fail(vemo::strFormat("File %s line %d:  %s has no prototype.", myReader->GetFilePath().c_str(),
                             myReader->GetLineNumber(), myParser->GetKeywordText(kw::FUNCTION).c_str()));
        return false;
    }
    // The first word of the prototype is taken unseen; the rest of the line counts as stray words.
    std::string word;
    NextWord(word);
    // Counts over the whole function and is not reset by a block: the sixth stray word raises it
    // above the limit and fails.
    int strays = 0;
    for (;;) {
        NextWord(word);
        int code = myParser->GetTokenCodeOfString(word);
        if (code == kw::ENDFUNCTION)
            return true;
        if (code == kw::DESCRIPTION) {
            if (!ReadTextBlock(myParser->GetKeywordText(kw::ENDDESCRIPTION).c_str(), f.description))
                return false;
        } else if (code == kw::BODY) {
            if (!ReadTextBlock(myParser->GetKeywordText(kw::ENDBODY).c_str(), f.body))
                return false;
        } else if (myAtEnd || ++strays > kStrayWordsAllowed) {
            Fail(vemo::strFormat(
                "%s is not correctly formatted, expecting tokens %s, %s, or %s at this point.\n",
                myParser->GetKeywordText(kw::CCODE).c_str(),
                myParser->GetKeywordText(kw::DESCRIPTION).c_str(), myParser->GetKeywordText(kw::BODY).c_str(),
                myParser->GetKeywordText(kw::ENDFUNCTION).c_str()));
            return false;
        }
    }
}

bool McuProgrammable::ReadTextBlock(const char* endKeyword, std::string& text)
{
    // Must be computed before the first NextWord moves the reader. Words after the start keyword
    // on its own line are not part of the text.
    int firstLine = myReader->GetLineNumber() + 1;
    std::string word;
    for (;;) {
        if (!NextWord(word)) {
            Fail(
                vemo::strFormat("File %s:  Expected token %s.", myReader->GetFilePath().c_str(), endKeyword));
            return false;
        }
        if (word == endKeyword)
            break;
    }
    int endLine = myReader->GetLineNumber();
    text.clear();
    // The end keyword's line is excluded, along with anything that stands before the keyword on
    // it.
    for (int n = firstLine; n < endLine; ++n) {
        std::string l;
        myReader->GetLineText(l, INT32_MAX, n);
        // A longer line would lose its end, and its newline, when the block is read back.
        if (l.size() > size_t(kTextLineLimit)) {
            Fail(vemo::strFormat("File %s:  line %d is longer than %d characters.",
                                 myReader->GetFilePath().c_str(), n, kTextLineLimit));
            return false;
        }
        text += l;
    }
    return true;
}

// Appends copies of the other object's groups and functions from the given indices on. A negative
// index counts as 0, and one past the end adds nothing. Groups are cloned, so the two objects
// share none, and a selected group here stays valid.
void McuProgrammable::AppendParsed(const McuProgrammable& other, int firstGroup, int firstFunction)
{
    myErrorText.clear();
    for (size_t i = static_cast<size_t>(std::max(firstGroup, 0)); i < other.myGroups.size(); ++i)
        myGroups.push_back(std::make_unique<CodeGroup>(*other.myGroups[i]));
    for (size_t i = static_cast<size_t>(std::max(firstFunction, 0)); i < other.myUtilityFunctions.size(); ++i)
        myUtilityFunctions.push_back(other.myUtilityFunctions[i]);
}

// Writes all groups first and then one function list, even if that list is empty. The stored texts
// carry their own newlines, so the end keywords follow them directly, while names and prototypes
// were trimmed and need one added.
void McuProgrammable::Write(std::vector<std::string>& out) const
{
    const std::string rule = "//---------------------------------------------\n";
    out.push_back(rule);
    out.push_back(kw::Keyword(kw::CCODE) + "\n");
    for (const auto& g : myGroups) {
        // The group name is one word, quoted when it would not read back bare (an empty one too).
        std::string s = kw::Keyword(kw::CODEGROUP) + " " + kw::WrittenWord(g->name) + "\n";
        for (const FunctionSet& e : g->entries)
            s += kw::Keyword(kw::FUNCTIONSET) + " " + e.name + "\n" + e.text +
                 kw::Keyword(kw::ENDFUNCTIONSET) + "\n";
        s += kw::Keyword(kw::ENDCODEGROUP) + "\n";
        out.push_back(s);
    }
    std::string f = kw::Keyword(kw::FUNCTIONS) + "\n";
    for (const UtilityFunction& u : myUtilityFunctions) {
        f += kw::Keyword(kw::FUNCTION) + " " + u.prototype + "\n";
        f += kw::Keyword(kw::DESCRIPTION) + "\n" + u.description + kw::Keyword(kw::ENDDESCRIPTION) + "\n";
        f += kw::Keyword(kw::BODY) + "\n" + u.body + kw::Keyword(kw::ENDBODY) + "\n";
        f += kw::Keyword(kw::ENDFUNCTION) + "\n";
    }
    f += kw::Keyword(kw::ENDFUNCTIONS) + "\n";
    out.push_back(f);
    out.push_back(kw::Keyword(kw::ENDCCODE) + "\n");
    out.push_back(rule);
}
