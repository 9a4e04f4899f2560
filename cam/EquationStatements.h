#pragma once
// Text services of the CAM's simulation equations: the finder of function definitions, the reader of
// simple variable declarations, the collector object of the equation functions and the log files of
// the equation runners.
#include "foundation/core/GenericVariable.h"
#include "foundation/core/ip_parse.h"

#include <memory>
#include <string>
#include <vector>

class SimEquationCompiler
{
public:
    SimEquationCompiler();
    ~SimEquationCompiler();

    // True when a collected function has exactly this name and its stored collection is contained in
    // the given one; the first name match decides.
    bool HasEquationSet(const GenericVariableCollection& collection, const std::string& name) const;
    // 1 when a function definition (type, name, parameters, "{") follows the position; the position is
    // left after "{". 0 at the end of the text.
    int TokenizeStatement(const std::string& text, int& position, int& definitionStart, int& bracePosition,
                          std::string& functionName);

    std::vector<std::string> myTexts;
    std::vector<GenericVariableCollection> myCollections;
    std::vector<std::string> myNames;
    std::vector<std::string> myFourth;
    std::unique_ptr<ip_parse> myTokenizer;
    std::vector<std::string> mySourceParts[6];
    std::string myText;
};

// The one collector of the program.
SimEquationCompiler& GetSimEquationCompiler();

// Adds the double, int and string declarations of a text to the collection.
void ParseVariableDeclarations(const std::string& text, GenericVariableCollection& collection);
// Appends the text, wrapped at 80 columns, to the file ("a+"); nothing when it cannot be opened.
void AppendWrappedTextToFile(const std::string& path, const std::string& text);
// Appends the text to fileName in the program's log folder; path receives the full path.
std::string AppendToLogFile(std::string& path, const std::string& text, const std::string& fileName);
