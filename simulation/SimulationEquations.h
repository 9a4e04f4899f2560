#pragma once
// The one equation interpreter that serves every simulation step of every CAM.
#include <string>

class GenericVariableCollection;
class Interpret;
struct EquationAnswerValue;
struct EquationBoundStep;

namespace vemo {
// Created on first use; lives until the program ends.
Interpret& SimulationInterpreter();
// Looks for the component in the folder instead of the program folder (tests, tools); drops the
// current interpreter.
void SetSimulationInterpreterFolder(const std::string& folder);

// The exports of the precompiled equation library, installed by the program: without them the chooser
// finds no set and every step runs interpreted. ExecuteEquations writes at most size characters with the
// terminator and answers 1 when it wrote an answer. ExecuteEquationValues, where the library has it,
// gives the same step's numbers without their text, or 0 when only the text serves.
// ExecuteEquationsBound gives them too, its reads bound by their places in the library's code and its
// numbers by their literals (the run's step plan holds the binding); without it the plan runs its
// compiled steps as a CAM runs them alone.
struct EquationLibrary
{
    int (*chooseEquations)(GenericVariableCollection& variables, const std::string& simEquations) = nullptr;
    int (*executeEquations)(GenericVariableCollection& variables, int set, char* answer, int size) = nullptr;
    int (*executeEquationValues)(GenericVariableCollection& variables, int set, EquationAnswerValue* values,
                                 int capacity) = nullptr;
    int (*executeEquationsBound)(GenericVariableCollection& variables, int set, EquationBoundStep& step) = nullptr;
};
// The installed library; returns the previous one.
EquationLibrary SetEquationLibrary(const EquationLibrary& library);
const EquationLibrary& GetEquationLibrary();
} // namespace vemo
