#pragma once
// One number of a compiled step's answer, as the equation library hands it over without its text:
// the text the answer writes before the number (" Out ": separators, the variable's name, separators)
// and the number as the answer's text of it reads back. And a compiled step bound to the caller's
// slots: its reads by their order in the step, its numbers by their order in the answer.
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

// The k-th read of a compiled step: the place in the library's code that makes it, the variable it
// found (null when absent) and where the read takes its value: the library points number and integer
// at the variable's members (at a zero when absent); the caller may point them where it keeps the
// variable's value instead.
struct EquationInputSlot
{
    const void* site;
    const GenericVariable* variable;
    const double* number;
    const int32_t* integer;
};

// A compiled step bound once. Reads: entries (capacity of them) filled by the library on a binding
// call (at most capacity - 1 reads, and an entry of no site after them), after which the step reads
// entry k for its k-th read while the collection keeps its layout;
// count is -1 while nothing is bound, and the library sets it back to -1 when a read is not the one
// bound (that read and the rest are then made by name). Answer: the caller gives the literals of its
// numbers in order; the library writes the k-th number into values[k] (an integer as a double, bit k
// of integers set), as its text reads back.
struct EquationBoundStep
{
    EquationInputSlot* entries;
    int32_t capacity;
    int32_t count;
    int32_t set;
    uint64_t layout;
    const char* const* literals;
    int32_t answerCount; // at most 32
    double* values;
    uint32_t integers;
};
