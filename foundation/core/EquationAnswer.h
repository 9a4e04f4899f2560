#pragma once
// One number of a compiled step's answer, as the equation library hands it over without its text:
// the text the answer writes before the number (" Out ": separators, the variable's name, separators)
// and the number as the answer's text of it reads back.
#include <cstdint>

// No member initialisers: a step's array of them is filled by the library, not cleared first.
struct EquationAnswerValue
{
    const char* literal;
    double value; // a double's text read back (strtod)
    int32_t integer;
    bool isInteger;
};
