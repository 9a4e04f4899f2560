#include "cam/McuProgrammable.h"

#include "cam/CamWordStream.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"

#include <algorithm>
#include <cstdint>

namespace {

enum Token {
    tokCCODE = 51,
    tokENDCCODE = 52,
    tokCODEGROUP = 53,
    tokENDCODEGROUP = 54,
    tokFUNCTIONSET = 55,
    tokENDFUNCTIONSET = 56,
    tokFUNCTIONS = 59,
    tokENDFUNCTIONS = 60,
    tokFUNCTION = 61,
    tokENDFUNCTION = 62,
    tokDESCRIPTION = 63,
    tokENDDESCRIPTION = 64,
    tokBODY = 67,
    tokENDBODY = 68,
};

// Stray words tolerated between FUNCTION: and ENDFUNCTION:.
constexpr int kStrayWordsAllowed = 5;
constexpr int kTextLineLimit = 250;
constexpr int kPrototypeLineLimit = 1024;

} // namespace

std::string McuProgrammable::GetCodeGroupName(int index) const
{
    if (index < 0 || index >= GetCodeGroupCount())
        return std::string();
    return myGroups[static_cast<size_t>(index)]->name;
}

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

void McuProgrammable::Fail(const std::string& message)
{
    vemo::reportReadError(myErrorText, *myReader, message);
}

bool McuProgrammable::NextWord(std::string& word)
{
    word.clear();
    if (myAtEnd)
        return false;
    size_t before = myErrorText.size();
    myParser->ReadKeywordLine(word, *myReader, myErrorText, myFirstWord);
    myFirstWord = false;
    if (word.empty() && myErrorText.size() != before) {
        myAtEnd = true;
        return false;
    }
    return true;
}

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
        NextWord(word);
        int code = parser.GetTokenCodeOfString(word);
        if (code == tokENDCCODE) {
            ok = true;
            break;
        }
        if (code == tokCODEGROUP) {
            if (!ParseCodeGroup())
                break;
        } else if (code == tokFUNCTIONS) {
            if (!ParseFunctions())
                break;
        } else {
            Fail(vemo::strFormat(
                "%s is not correctly formatted, expecting tokens %s, %s, or %s at this point.\n",
                parser.GetKeywordText(tokCCODE).c_str(), parser.GetKeywordText(tokENDCCODE).c_str(),
                parser.GetKeywordText(tokCODEGROUP).c_str(), parser.GetKeywordText(tokFUNCTIONS).c_str()));
            break;
        }
    }
    myReader = nullptr;
    myParser = nullptr;
    return ok;
}

bool McuProgrammable::ParseCodeGroup()
{
    auto group = std::make_unique<CodeGroup>();
    NextWord(group->name);
    for (;;) {
        std::string word;
        NextWord(word);
        int code = myParser->GetTokenCodeOfString(word);
        if (code == tokFUNCTIONSET) {
            FunctionSet entry;
            if (!ParseFunctionSet(entry))
                return false;
            group->entries.push_back(entry);
        } else if (code == tokENDCODEGROUP) {
            myGroups.push_back(std::move(group));
            return true;
        } else {
            Fail(vemo::strFormat("File %s:  Expected token %s or %s.", myReader->GetFilePath().c_str(),
                                 myParser->GetKeywordText(tokFUNCTIONSET).c_str(),
                                 myParser->GetKeywordText(tokENDCODEGROUP).c_str()));
            return false;
        }
    }
}

bool McuProgrammable::ParseFunctions()
{
    for (;;) {
        std::string word;
        NextWord(word);
        int code = myParser->GetTokenCodeOfString(word);
        if (code == tokENDFUNCTIONS)
            return true;
        if (code == tokFUNCTION) {
            UtilityFunction f;
            if (!ParseUtilityFunction(f))
                return false;
            myUtilityFunctions.push_back(f);
        } else {
            Fail(vemo::strFormat("File %s:  Expected token %s or %s.", myReader->GetFilePath().c_str(),
                                 myParser->GetKeywordText(tokFUNCTION).c_str(),
                                 myParser->GetKeywordText(tokENDFUNCTIONS).c_str()));
            return false;
        }
    }
}

bool McuProgrammable::ParseFunctionSet(FunctionSet& entry)
{
    std::string line = myReader->GetCurrentLineText();
    std::string keyword = myParser->GetKeywordText(tokFUNCTIONSET);
    size_t at = line.find(keyword);
    entry.name = vemo::trimBlanksAndLineEnds(at == std::string::npos ? std::string()
                                                                     : line.substr(at + keyword.size()));
    return ReadTextBlock(myParser->GetKeywordText(tokENDFUNCTIONSET).c_str(), entry.text);
}

bool McuProgrammable::ParseUtilityFunction(UtilityFunction& f)
{
    std::string line;
    myReader->CopyCurrentLine(line, kPrototypeLineLimit);
    size_t colon = line.find(':');
    f.prototype =
        vemo::trimBlanksAndLineEnds(colon == std::string::npos ? std::string() : line.substr(colon + 1));
    // The first word of the prototype is taken unseen; the rest of the line counts as stray words.
    std::string word;
    NextWord(word);
    int strays = 0;
    for (;;) {
        NextWord(word);
        int code = myParser->GetTokenCodeOfString(word);
        if (code == tokENDFUNCTION)
            return true;
        if (code == tokDESCRIPTION) {
            if (!ReadTextBlock(myParser->GetKeywordText(tokENDDESCRIPTION).c_str(), f.description))
                return false;
        } else if (code == tokBODY) {
            if (!ReadTextBlock(myParser->GetKeywordText(tokENDBODY).c_str(), f.body))
                return false;
        } else if (myAtEnd || ++strays > kStrayWordsAllowed) {
            Fail(vemo::strFormat(
                "%s is not correctly formatted, expecting tokens %s, %s, or %s at this point.\n",
                myParser->GetKeywordText(tokCCODE).c_str(), myParser->GetKeywordText(tokDESCRIPTION).c_str(),
                myParser->GetKeywordText(tokBODY).c_str(), myParser->GetKeywordText(tokENDFUNCTION).c_str()));
            return false;
        }
    }
}

bool McuProgrammable::ReadTextBlock(const char* endKeyword, std::string& text)
{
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

void McuProgrammable::AppendParsed(const McuProgrammable& other, int firstGroup, int firstFunction)
{
    myErrorText.clear();
    for (size_t i = static_cast<size_t>(std::max(firstGroup, 0)); i < other.myGroups.size(); ++i)
        myGroups.push_back(std::make_unique<CodeGroup>(*other.myGroups[i]));
    for (size_t i = static_cast<size_t>(std::max(firstFunction, 0)); i < other.myUtilityFunctions.size(); ++i)
        myUtilityFunctions.push_back(other.myUtilityFunctions[i]);
}

void McuProgrammable::Write(std::vector<std::string>& out) const
{
    ip_parse p(KeywordTable, " \t");
    auto kw = [&p](int code) { return p.GetKeywordText(code); };
    const std::string rule = "//---------------------------------------------\n";
    out.push_back(rule);
    out.push_back(kw(tokCCODE) + "\n");
    for (const auto& g : myGroups) {
        // The group name is one word: one with blanks is quoted so that it reads back.
        const bool quote = g->name.find_first_of(" \t") != std::string::npos;
        std::string s = kw(tokCODEGROUP) + " " + (quote ? "\"" + g->name + "\"" : g->name) + "\n";
        for (const FunctionSet& e : g->entries)
            s += kw(tokFUNCTIONSET) + " " + e.name + "\n" + e.text + kw(tokENDFUNCTIONSET) + "\n";
        s += kw(tokENDCODEGROUP) + "\n";
        out.push_back(s);
    }
    std::string f = kw(tokFUNCTIONS) + "\n";
    for (const UtilityFunction& u : myUtilityFunctions) {
        f += kw(tokFUNCTION) + " " + u.prototype + "\n";
        f += kw(tokDESCRIPTION) + "\n" + u.description + kw(tokENDDESCRIPTION) + "\n";
        f += kw(tokBODY) + "\n" + u.body + kw(tokENDBODY) + "\n";
        f += kw(tokENDFUNCTION) + "\n";
    }
    f += kw(tokENDFUNCTIONS) + "\n";
    out.push_back(f);
    out.push_back(kw(tokENDCCODE) + "\n");
    out.push_back(rule);
}
