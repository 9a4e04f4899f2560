#pragma once
// Built-ins of the equation language and the lookup-table string helpers. The same code runs in VEMO,
// in the precompiled equation library and in the interpreter component, so all three agree.
#include <string>

// Conversion of a double to a 32-bit integer, truncating toward zero: NaN gives 0, values beyond the
// range give INT_MIN or INT_MAX. Every double-to-int conversion of the equations goes through it.
int eqnDoubleToInt(double x);

double Fix(double x);
double Tan(double x);
double Abs(double x);

// atol rules; a number beyond 32 bits saturates at INT_MIN or INT_MAX.
int MakeStrInt(const std::string& s);
// atof rules in the C locale.
double MakeStrDbl(const std::string& s);
int StrLength(const std::string& s);
// A negative start counts as 0; a start beyond the length gives -1.
int StrFind(const std::string& s, const std::string& sub, int start = 0);
std::string StrMid(const std::string& s, int first, int count);
std::string StrMid(const std::string& s, int first);
std::string StrPadLeft(std::string s, int n, const std::string& pad);
std::string StrOverwrite(std::string s, const std::string& ins, int pos, int count);
std::string RemoveLineComments(const std::string& text);
std::string formDiaglogEqCompareString(const std::string& text, bool normalisedOnly);
// The normalised text (normalisedOnly true) into buffers the caller keeps, so that a caller that keeps
// them allocates nothing once they are large enough.
void formNormalisedCompareString(const std::string& text, std::string& normalised, std::string& scratch);

std::string StrMake(double value, int precision = 5);
std::string StrMake(int value);

// Lookup-table strings: ";nnn;2;ww;," followed by n elements of w characters (a blank and the value).
int getArraySize(const std::string& table);
double getArrayValue(int index, const std::string& table);
// Writes element index in exactly w - 1 characters; 0 (table unchanged) when the index lies outside the
// table or the value does not fit, else 1.
int setArrayValue(int index, std::string& table, double value);

// A new lookup-table string of count fields of the given width; 11111 as value numbers the fields 1..count.
std::string FormatCountedValueString(int count, int width, double value);

// The text of a string literal of the equation language that reads back as s (quotes included).
std::string eqnQuoteString(const std::string& s);
