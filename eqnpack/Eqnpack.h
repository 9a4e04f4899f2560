#pragma once
// The exports of the precompiled equation library libEqnpack.so. VEMO links them by name; nothing
// else of the library is visible outside it.
#include <string>

class GenericVariableCollection;
struct EquationAnswerValue;
struct EquationBoundStep;

#define EQNPACK_EXPORT __attribute__((visibility("default")))

extern "C" {
// The number of the first set whose script and variables match (1 to 53, or a later number for a
// script that only an earlier library file holds), 0 when none does.
EQNPACK_EXPORT int chooseEquations(GenericVariableCollection& variables, const std::string& simEquations);
// One step of set x: copies the answer with its terminator into answer (size bytes) and returns 1;
// returns 0 and leaves the buffer untouched for an unknown set or an answer that does not fit.
EQNPACK_EXPORT int ExecuteEquations(GenericVariableCollection& variables, int x, char* answer, int size);
// The same step with its answer as numbers: each number's literal and value (a double as its "%2.10f"
// reads back) in values, at most capacity of them; returns their count. Returns 0 for an unknown set,
// more numbers than capacity, or a double without an exact value short of its text (a NaN, an
// infinity, a tie too close to tell, 2^49 units of the tenth decimal and above): ExecuteEquations
// then gives the answer.
EQNPACK_EXPORT int ExecuteEquationValues(GenericVariableCollection& variables, int x,
                                         EquationAnswerValue* values, int capacity);
// The same step bound to the caller's slots (EquationBoundStep): while step holds a binding of set x
// made on this collection's layout, each read whose place is bound reads through its slot without a
// name; any other reads by name (counted in step.readsByName) and binds its place (otherwise step is
// bound anew first). Its numbers go into step.values, each after the literal step gives for it.
// Returns their count, or 0 when they are not the ones the literals give, or one has no exact value
// short of its text (as for ExecuteEquationValues): ExecuteEquations then gives the answer, and step.values
// holds nothing to go by.
EQNPACK_EXPORT int ExecuteEquationsBound(GenericVariableCollection& variables, int x, EquationBoundStep& step);
// Version 1.0.0.0; the text is not touched and may be null.
EQNPACK_EXPORT int GetversionNumber(int& major, int& minor, int& build, int& revision, char* text);
}
