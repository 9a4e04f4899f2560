#pragma once
// Model of a CAM definition's CCODE: section: named code groups of function sets and the utility
// functions with their prototype, description and body.
#include <memory>
#include <string>
#include <vector>

class cStdioFileArray;
class ip_parse;

class McuProgrammable
{
public:
    struct FunctionSet
    {
        std::string name;
        std::string text; // raw source lines, each with its line end
    };
    struct CodeGroup
    {
        std::string name;
        std::vector<FunctionSet> entries;
    };
    struct UtilityFunction
    {
        std::string prototype;
        std::string description;
        std::string body;
    };

    McuProgrammable() = default;
    McuProgrammable(const McuProgrammable&) = delete;
    McuProgrammable& operator=(const McuProgrammable&) = delete;
    virtual ~McuProgrammable() = default;

    // Reads the section after the CCODE: line up to ENDCCODE:; true on success.
    bool Parse(cStdioFileArray& reader, ip_parse& parser);
    // What a Parse of the section other read last adds: copies of its code groups from firstGroup on
    // and of its utility functions from firstFunction on, appended; the error text emptied.
    void AppendParsed(const McuProgrammable& other, int firstGroup, int firstFunction);
    void Write(std::vector<std::string>& out) const;
    std::string GetErrorText() const { return myErrorText; }

    int GetCodeGroupCount() const { return static_cast<int>(myGroups.size()); }
    std::string GetCodeGroupName(int index) const;
    const CodeGroup& GetCodeGroup(int index) const { return *myGroups[static_cast<size_t>(index)]; }
    void SelectCodeGroup(const std::string& name);
    bool GetNextFunction(std::string& name, std::string& text);

    int GetUtilityFunctionCount() const { return static_cast<int>(myUtilityFunctions.size()); }
    UtilityFunction GetUtilityFunction(int index) const;

private:
    bool ParseCodeGroup();
    bool ParseFunctions();
    bool ParseFunctionSet(FunctionSet& entry);
    bool ParseUtilityFunction(UtilityFunction& f);
    // Lines after the current one up to the line before the end keyword, at most 250 characters each.
    bool ReadTextBlock(const char* endKeyword, std::string& text);
    bool NextWord(std::string& word);
    void Fail(const std::string& message);
    // False, after the message, when the reader's current line (a name's) holds a control character.
    bool LineHoldsNoControlCharacter();

    std::string myErrorText;
    std::vector<std::unique_ptr<CodeGroup>> myGroups;
    std::vector<UtilityFunction> myUtilityFunctions;
    CodeGroup* myCurrentGroup = nullptr;
    int myIterationIndex = 0;

    // Set only while Parse runs.
    cStdioFileArray* myReader = nullptr;
    ip_parse* myParser = nullptr;
    bool myFirstWord = false;
    bool myAtEnd = false;
};
