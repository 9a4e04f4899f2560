#pragma once
// One number of a compiled step's answer, as the equation library hands it over without its text:
// the text the answer writes before the number (" Out ": separators, the variable's name, separators)
// and the number as the answer's text of it reads back. And a compiled step bound to the caller's
// slots: its reads by their places in the library's code, its numbers by their order in the answer.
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

// Whether an int32_t holds the whole part of a number an integer takes: not for a NaN, an infinity or
// a number past the range, which only the answer's text converts.
inline bool WholePartFitsInt32(double value)
{
    return value > -2147483649.0 && value < 2147483648.0;
}

// The places in the library's code that read a variable are numbered from 0, fewer than this many.
inline constexpr int kEquationReadPlaces = 192;

enum EquationReadKind : int32_t
{
    kEquationReadInt,
    kEquationReadDouble,
    kEquationReadText,
};

// A read bound to its slot: its place, what it reads, and the variable it found (null when absent).
struct EquationInputSlot
{
    int32_t place;
    EquationReadKind kind;
    const GenericVariable* variable;
};

// A compiled step bound once, for one set and one layout of the collection. Reads: places (a slot per
// place, at least kEquationReadPlaces of them) tells each place where it reads: an int32_t, a double,
// or for a text the GenericVariable; null while the place is not bound. A read whose place is not
// bound reads by name and binds the place while reads has room, the library pointing it at the
// variable's member (at a zero, or a variable of no text, when absent); the caller may point a bound
// place where it keeps the variable's value instead. Answer: the caller gives the literals of its
// numbers in order; the library writes the k-th number into values[k] (an integer as a double, bit k
// of integers set), as its text reads back; when it refuses the numbers, values holds nothing to go by.
struct EquationBoundStep
{
    const void** places;
    int32_t placeCount;
    EquationInputSlot* reads;
    int32_t readCapacity;
    int32_t readCount;   // the reads bound, in the order they were bound
    int32_t readsByName; // in the last call
    int32_t set;
    uint64_t layout;
    const char* const* literals;
    int32_t answerCount; // at most 32
    double* values;
    uint32_t integers;
};
