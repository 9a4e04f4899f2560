#pragma once
// One number of a compiled step's answer, as the equation library hands it over without its text:
// the text the answer writes before the number (" Out ": separators, the variable's name, separators)
// and the number as the answer's text of it reads back. And the reads of a compiled step bound to the
// collection's variables by their order in the step.
#include <cstdint>

class GenericVariable;

// No member initialisers: a step's array of them is filled by the library, not cleared first.
struct EquationAnswerValue
{
    const char* literal;
    double value; // a double's text read back (strtod)
    int32_t integer;
    bool isInteger;
};

// The k-th read of a compiled step: the place in the library's code that makes it and the variable it
// found (null when absent). The caller may point a read at where it keeps the variable's value
// instead (number for a double read, integer for an integer read); the library leaves both null.
struct EquationInputSlot
{
    const void* site;
    const GenericVariable* variable;
    const double* number;
    const int32_t* integer;
};

// A step's reads bound once: entries (capacity of them) filled by the library on a binding call, after
// which the step reads entry k for its k-th read while the collection keeps its layout. count is -1
// while nothing is bound; the library sets it back to -1 when a read is not the one bound (that read
// and the rest are then made by name).
struct EquationInputSlots
{
    EquationInputSlot* entries;
    int32_t capacity;
    int32_t count;
    int32_t set;
    uint64_t layout;
};
