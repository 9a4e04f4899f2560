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
    // Writes what is still unwritten (see WriteEquationSets); errors then go to standard error.
    ~SimEquationCompiler();

    // True when a set with exactly this equation text was collected and its stored collection is
    // contained in the given one; the first text match decides.
    bool HasEquationSet(const GenericVariableCollection& collection, const std::string& simEquations) const;
    // 1 when a function definition (type, name, parameters, "{") follows the position; the position is
    // left after "{". 0 at the end of the text.
    int TokenizeStatement(const std::string& text, int& position, int& definitionStart, int& bracePosition,
                          std::string& functionName);

    // Collects one CAM's simulation equations as a value function and a recogniser: 1 when an equal
    // set was collected before, 0 after adding the set, -1 when a variable name is no identifier (the
    // set is refused, the reason in GetLastError).
    int AddEquationSet(const GenericVariableCollection& variables, const std::string& simEquations,
                       int objectId, const std::string& moduleName);
    // Writes the collected sets to the output file (the file is written anew, beside the target and
    // renamed) with the trace files in the log folder, and forgets them. True when nothing was to be
    // written or the file was written; false with the message in GetLastError.
    bool WriteEquationSets();
    // The source text the collected sets give, in final form; empty without a set.
    std::string BuildSourceText();
    // The text split into functions (each from its type word to its closing brace); names gets their
    // names.
    std::vector<std::string> SplitFunctions(const std::string& text, std::vector<std::string>& names,
                                            std::string* nestTrace = nullptr);
    // The entry with its nested functions moved in front of it under names prefixed with the entry's
    // own name.
    std::string MoveNestedFunctions(const std::string& entry, const std::string& name);

    void SetOutputFileName(const std::string& name) { myOutputFileName = name; }
    const std::string& GetOutputFileName() const { return myOutputFileName; }
    int GetSetCount() const { return mySetCount; }
    const std::string& GetLastError() const { return myLastError; }
    // Forgets every collected set (tests).
    void Clear();

    // Equation texts and variable collections of the collected sets, in order.
    std::vector<std::string> myTexts;
    std::vector<GenericVariableCollection> myCollections;
    // Filled while the text is split into functions.
    std::vector<std::string> myNames;
    // Value function and recogniser of each set.
    std::vector<std::string> myFunctionTexts;
    std::vector<std::string> myGuardedChooserLines;
    std::vector<std::string> myPlainChooserLines;
    std::vector<std::string> myExecutorLines;
    int mySetCount = 0;
    std::string myOutputFileName;
    std::unique_ptr<ip_parse> myTokenizer;

private:
    std::string myLastError;
};

// Appends the lines to the file byte for byte; false when it cannot be opened.
bool WriteLinesToFile(const std::string& path, const std::vector<std::string>& lines);

// The one collector of the program.
SimEquationCompiler& GetSimEquationCompiler();

// Adds the double, int and string declarations of a text to the collection.
void ParseVariableDeclarations(const std::string& text, GenericVariableCollection& collection);
// Appends the text, wrapped at 80 columns, to the file ("a+"); nothing when it cannot be opened.
void AppendWrappedTextToFile(const std::string& path, const std::string& text);
// Appends the text to fileName in the program's log folder; path receives the full path.
std::string AppendToLogFile(std::string& path, const std::string& text, const std::string& fileName);
