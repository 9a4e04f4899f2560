#pragma once
// One number of a compiled step's answer, as the equation library hands it over without its text:
// the text the answer writes before the number (" Out ": separators, the variable's name, separators)
// and the number as the answer's text of it reads back.
#include <cstdint>

struct EquationAnswerValue
{
    const char* literal = nullptr;
    double value = 0.0; // a double's text read back (strtod)
    int32_t integer = 0;
    bool isInteger = false;
};
