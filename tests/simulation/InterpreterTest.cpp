/*
 * Runs small programs in the equation language through the Interpret bridge and the real
 * component, and compares the returned text or the error message. Tables of rows cover the
 * language rules and the status codes; checkRow() judges each row by its status. Further tests
 * build large programs, pass quoted texts and non-finite numbers through a program, and exercise
 * the bridge itself: error line, kept messages, self-test and a component that cannot be used.
 * Most tests use one bridge for all their programs, so a run that spoils the next one shows up as
 * well.
 */
#include "equations/interpreter/Interpreter.h"
#include "equations/Interpret.h"
#include "foundation/core/StrFormat.h"

#include "equations/builtins/EqnBuiltins.h"
#include <cmath>

#include <gtest/gtest.h>

#include <string>

namespace {

// Stands between the status text and the program in an error message; the comparison is exact, so
// the two spaces and the line breaks count.
const std::string kSeparator = ".  \nEncountered while attempting to interpret:\n\n";

// One program with either its expected text or its expected status. The status defaults to 0, so
// the rows of working programs end after the result, while error rows leave the result empty
// because it is not compared.
struct Row
{
    const char* rule;
    std::string program;
    std::string result; // expected text when status is 0
    int32_t status = 0;
};

// Runs a row through the bridge and the real component; a failure must give "ERROR" and the message
// of its status code.
void checkRow(Interpret& ip, const Row& r)
{
    std::string out = ip.Execute(r.program);
    // On success the bridge's message is printed for a failing row but not compared, as it may
    // still hold the error of an earlier run.
    if (r.status == 0) {
        EXPECT_EQ(out, r.result) << r.rule << "\n" << ip.GetErrorMessage();
    } else {
        EXPECT_EQ(out, "ERROR") << r.rule;
        // The message ends with the complete program text, which shows that the program was passed
        // on unchanged, even when it is empty or holds a NUL byte.
        EXPECT_EQ(ip.GetErrorMessage(), Interpret::StatusText(r.status) + kSeparator + r.program) << r.rule;
    }
}

// A new bridge on the component in the build's bin folder. Tests keep the returned object for all
// their programs instead of calling this for each one.
Interpret component()
{
    return Interpret(VEMO_BIN_DIR);
}

// The result text depends on the type returned: an int comes as plain digits, a double with six
// decimals, a bool as -1 or 0. This differs from the built-ins, as StrMake gives a double five
// decimals and a true 1. In arithmetic true also counts as 1, so -(3) + !0 is -2. Storing a double
// in an int cuts toward zero and saturates at the 32-bit limits, with NaN giving 0, whereas int
// arithmetic wraps: 65536 * 65536 + 5 leaves 5.
TEST(Interpreter, LanguageRules)
{
    // Some results need tracing. With i at 5, i++ yields 5 and ++i yields 7, then i-- yields 7 and
    // --i yields 5, hence 5,7,75. In the StrFind row the positions 0, 4 and -1 give 0 + 40 - 100 =
    // -60. The script's table reader finds the comma at 10 and reads from 10 + 8 * 2 + 2 = 28, the
    // first digit of element 2. In the interleaved row the function sees the outer a as it is at
    // the call, 5, so the sum is 6.
    const Row rows[] = {
        {"self-test", Interpret::SelfTestProgram, "10"},
        {"int result", "return 7;", "7"},
        {"double result", "return 0.25;", "0.250000"},
        {"bool true", "return true;", "-1"},
        {"bool false", "return false;", "0"},
        {"comments", "// line\n/* block\n over lines */ int a = 1; // tail\n return a; /* end */", "1"},
        {"defaults without initialiser",
         "int a; double b; string s; bool f; return StrMake(a) + StrMake(b) + s;", "00.00000"},
        {"aliases",
         "long a = 3; float b = 0.5; CString s = \"x\"; BOOL t = true; if (t) return s + StrMake(a) + "
         "StrMake(b, 1); return \"no\";",
         "x30.5"},
        {"double initialiser into int", "int i = 100.9; return i;", "100"},
        {"negative double into int", "int i = -2.7; return i;", "-2"},
        {"prologue line", "int loafvar0 = 100.00000000;\n return loafvar0;", "100"},
        {"exponent literal", "double d = 1.5e3; return d;", "1500.000000"},
        {"negative exponent", "return 2E-2;", "0.020000"},
        {"leading dot", "return .5;", "0.500000"},
        {"hex literal", "return 0x1F;", "31"},
        {"escapes", "return \"a\\tb\\n\\\"q\\\"\\\\\";", "a\tb\n\"q\"\\"},
        {"hex and octal escapes", "return \"\\x41\\101\";", "AA"},
        {"Windows-1252 bytes",
         "return \"5 \xb5"
         "F\";",
         "5 \xb5"
         "F"},
        {"CR LF lines", "int a = 1;\r\nreturn a;\r\n", "1"},
        {"int division truncates", "return 7 / 2;", "3"},
        {"negative division", "return -7 / 2;", "-3"},
        {"modulo sign", "return -7 % 3;", "-1"},
        {"mixed division", "return 7 / 2.0;", "3.500000"},
        {"int wraps on add", "int a = 2147483647; a = a + 1; return a;", "-2147483648"},
        {"int wraps on multiply", "int a = 65536; return a * 65536 + 5;", "5"},
        {"INT_MIN / -1", "int a = -2147483647 - 1; return a / -1;", "-2147483648"},
        {"INT_MIN % -1", "int a = -2147483647 - 1; return a % -1;", "0"},
        {"negating INT_MIN", "int a = -2147483647 - 1; return -a;", "-2147483648"},
        {"double divided by zero", "double z = 0; return StrMake(1.0 / z);", "inf"},
        {"NaN compares false",
         "double z = 0; double n = z / z; if (n == n) return 1; if (n < 1) return 2; return 0;", "0"},
        {"NaN into int", "double z = 0; int i = z / z; return i;", "0"},
        {"big double into int", "int i = 1e12; return i;", "2147483647"},
        {"precedence", "return 2 + 3 * 4 - 6 / 2;", "11"},
        {"parentheses", "return (2 + 3) * 4;", "20"},
        {"unary minus and not", "return -(3) + !0;", "-2"},
        {"comparison gives bool", "return 3 < 4;", "-1"},
        {"mixed comparison", "return 2.5 >= 3;", "0"},
        {"&& short-circuits", "int n = 0; bool b = false && (n = 1) > 0; return n;", "0"},
        {"|| short-circuits", "int n = 0; if (true || (n = 1) > 0) return n; return 9;", "0"},
        {"compound assignment", "int a = 5; a += 3; a -= 1; a *= 2; a /= 4; a %= 2; return a;", "1"},
        {"int += double", "int a = 1; a += 0.7; a += 0.7; return a;", "1"},
        {"double compound", "double d = 1; d /= 4; d *= 3; return d;", "0.750000"},
        {"increments",
         "int i = 5; int a = i++; int b = ++i; return StrMake(a) + \",\" + StrMake(b) + \",\" + "
         "StrMake(i--) + StrMake(--i);",
         "5,7,75"},
        {"double increment", "double d = 0.5; d++; return d;", "1.500000"},
        {"chained assignment", "int a; int b; a = b = 4; return a + b;", "8"},
        {"string + == !=",
         "string a = \"ab\"; string b = a + \"c\"; if (b == \"abc\" && b != a) return b; return "
         "\"no\";",
         "abc"},
        {"string +=", "string s = \"a\"; s += \"b\"; s = s + s; return s;", "abab"},
        {"if else chain", "int x = 5; if (x < 3) return 1; else if (x < 6) return 2; else return 3;", "2"},
        {"while", "int i = 0; int s = 0; while (i < 10) { s += i; i++; } return s;", "45"},
        {"for with declaration", "int s = 0; for (int i = 1; i <= 4; i++) s = s * 10 + i; return s;", "1234"},
        {"for without parts", "int i = 0; for (;;) { if (++i == 3) break; } return i;", "3"},
        {"break and continue",
         "int s = 0; for (int i = 0; i < 10; i++) { if (i == 5) break; if (i % 2 == 0) continue; s += i; } "
         "return s;",
         "4"},
        {"block scoping", "int x = 1; { int x = 2; x = 3; } return x;", "1"},
        {"for variable scoped", "int i = 7; for (int i = 0; i < 2; i++) { } return i;", "7"},
        {"by value",
         "double sq(double v) { v = v * v; return v; } double a = 3; double b = sq(a); return StrMake(a, "
         "1) + \" \" + StrMake(b, 1);",
         "3.0 9.0"},
        {"by reference", "void inc(int &n) { n = n + 1; } int k = 1; inc(k); inc(k); return k;", "3"},
        {"reference passed on",
         "void a1(int &n) { n += 10; } void a2(int &m) { a1(m); } int k = 1; a2(k); return k;", "11"},
        {"string reference",
         "void add(string &s, string t) { s = s + t; } string a = \"x\"; add(a, \"y\"); return a;", "xy"},
        {"call before definition", "return twice(4);\nint twice(int v) { return v * 2; }", "8"},
        {"interleaved outer code", "int a = 2;\nint f(int v) { return v + a; }\na = 5;\nreturn f(1);", "6"},
        {"recursion", "int fact(int n) { if (n <= 1) return 1; return n * fact(n - 1); } return fact(10);",
         "3628800"},
        {"typed return into int", "int f() { return 2.9; } return f();", "2"},
        {"typed return into double", "double g() { return 3; } return g();", "3.000000"},
        {"string function",
         "string h(int n) { if (n > 0) return \"pos\"; else return \"neg\"; } return h(1) + h(-1);",
         "posneg"},
        {"prototype", "int f(int a);\nreturn f(2);\nint f(int a) { return a + 1; }", "3"},
        {"own function beats built-in",
         "double getArrayValue(int i, string s) { return 42.0; } return getArrayValue(0, \"x\");",
         "42.000000"},
        {"own StrMake", "string StrMake(int v) { return \"mine\"; } return StrMake(10);", "mine"},
        {"cast", "double d = 2.75; return (int)d;", "2"},
        {"outer redeclaration hides", "int outp = 2; int outp = 1; return outp;", "1"},
        {"multiple declarators", "int a = 1, b = a + 1, c; return a + b + c;", "3"},
        {"appending in a loop", "string s = \"\"; for (int i = 0; i < 3; i++) s = s + StrMake(i); return s;",
         "012"},
        {"return from a loop", "int i = 0; while (true) { i++; if (i == 3) return i; }", "3"},
        {"empty statements and void call", "void nop() { } ;; nop(); return 1;", "1"},
        {"math functions", "return sqrt(16.0) + pow(2, 10) + fabs(-1) + floor(2.5) + ceil(2.5);",
         "1034.000000"},
        {"log10", "return StrMake(log10(1000.0), 3);", "3.000"},
        {"atan2", "return StrMake(atan2(1.0, 1.0) * 4, 5);", "3.14159"},
        {"exp log sin cos tan atan", "return StrMake(exp(log(2.0)) + sin(0) + cos(0) + tan(0) + atan(0), 3);",
         "3.000"},
        {"Fix Tan Abs", "return StrMake(Fix(-2.7) + Tan(0) + Abs(-1.5), 1);", "-0.5"},
        {"StrMake default precision", "return StrMake(2.5);", "2.50000"},
        {"StrMake precision", "return StrMake(2.5, 3) + StrMake(2.5, 0);", "2.5002.50000"},
        {"StrMake of bool", "return StrMake(true);", "1"},
        {"StrFind",
         "string t = \";256;2;08;,\"; return StrFind(t, \";\") + StrFind(t, \";\", 1) * 10 + StrFind(t, "
         "\";\", 99) * 100;",
         "-60"},
        {"StrFind negative start", "return StrFind(\"abc\", \"a\", -4);", "0"},
        {"StrMid", "return StrMid(\"abcdef\", 2, 3) + StrMid(\"abcdef\", -1, 2) + StrMid(\"abcdef\", 4);",
         "cdeabef"},
        {"MakeStrInt MakeStrDbl", "return MakeStrInt(\" 42x\") + MakeStrDbl(\"0.5\");", "42.500000"},
        {"MakeStrInt beyond 32 bits", "return MakeStrInt(\"99999999999\");", "2147483647"},
        {"StrLength", "return StrLength(\"abcd\");", "4"},
        {"lookup table built-ins",
         "string t = \";002;2;08;, 1.50000 2.50000\"; return getArrayValue(1, t) + "
         "getArraySize(t);",
         "4.500000"},
        {"script's table reader",
         "double getArrayValue(int index, string s) { int c1 = StrFind(s, \";\", 0); int n = "
         "MakeStrInt(StrMid(s, c1 + "
         "1, 3)); int c3 = StrFind(s, \";\", StrFind(s, \";\", c1 + 1) + 1); int w = MakeStrInt(StrMid(s, c3 "
         "+ 1, 2)); "
         "int c = StrFind(s, \",\", 0); return MakeStrDbl(StrMid(s, c + w * index + 2, w)); }\nstring "
         "vtable_load = "
         "\";003;2;08;, 1.00000 2.00000 3.00000\";\nreturn getArrayValue(2, vtable_load);",
         "3.000000"},
    };
    // One bridge for all rows: variables and functions of one program must not be visible in the
    // next, since many rows reuse names such as a, s and f, and two rows define functions that
    // would hide built-ins.
    Interpret ip = component();
    for (const Row& r : rows)
        checkRow(ip, r);
}

// Each row must end with exactly the given status, because the message checked is built from it.
// Where two codes are close, the rows mark the border: a reference parameter given a plain value
// is a reference error, but given a variable of another type it is an argument type error.
TEST(Interpreter, ErrorCodes)
{
    // The explicit length of 10 keeps the NUL byte, at which the plain constructor would stop.
    std::string withNul = std::string("return 1;\0", 10);
    // Here the NUL lies inside the quotes; all 13 characters, counted past it, have to reach the
    // interpreter.
    std::string nulInString = std::string("return \"a\0b\";", 13);
    // An empty return is a type mismatch in an int function but a missing return in outer code. A
    // text with functions or comments alone has no global code, while int a = 1; has some and
    // lacks a return. Redeclaring is an error within a block, though outer code may do it, as the
    // language rules show. Endless loops are aborted, while endless recursion and very deep
    // nesting give the stack error. The doubling string would reach 2^30 characters after 30
    // passes, so it has to end on memory.
    const Row rows[] = {
        {"missing initialiser", "int a = ;", "", zz::kSyntax},
        {"missing semicolon", "return 1", "", zz::kSyntax},
        {"bad name", "int 3a; return 0;", "", zz::kSyntax},
        {"unclosed block", "{ return 1;", "", zz::kSyntax},
        {"stray character", "return 1 @ 2;", "", zz::kSyntax},
        {"NUL byte", withNul, "", zz::kSyntax},
        {"NUL in a string", nulInString, "", zz::kSyntax},
        {"unterminated string", "return \"abc;", "", zz::kSyntax},
        {"unterminated comment", "return 1; /* abc", "", zz::kSyntax},
        {"break outside a loop", "break; return 0;", "", zz::kSyntax},
        {"huge int literal", "return 99999999999;", "", zz::kSyntax},
        {"huge double literal", "return 1e999;", "", zz::kSyntax},
        {"bad escape", "return \"a\\q\";", "", zz::kBadEscape},
        {"incomplete hex escape", "return \"\\x\";", "", zz::kBadEscape},
        {"NUL escape", "return \"a\\0b\";", "", zz::kBadEscape},
        {"int division by zero", "int z = 0; return 1 / z;", "", zz::kInvalidExpression},
        {"int modulo by zero", "int z = 0; return 1 % z;", "", zz::kInvalidExpression},
        {"assignment to a value", "3 = 4; return 0;", "", zz::kInvalidExpression},
        {"void in an expression", "void g() { } return g() + 1;", "", zz::kInvalidExpression},
        {"not declared", "return q;", "", zz::kSymbolNotDeclared},
        {"out of scope", "{ int y = 2; } return y;", "", zz::kSymbolNotDeclared},
        {"redeclared in a block", "{ int a = 1; int a = 2; } return 0;", "", zz::kSymbolRedeclared},
        {"local named as parameter", "int f(int a) { int a = 2; return a; } return f(1);", "",
         zz::kParameterRedeclared},
        {"parameter twice", "int f(int a, int a) { return a; } return f(1, 2);", "",
         zz::kParameterRedeclared},
        {"string from int", "string s = 1; return s;", "", zz::kTypeMismatch},
        {"string times int", "return \"a\" * 2;", "", zz::kTypeMismatch},
        {"int plus string", "int a = 1; return a + \"x\";", "", zz::kTypeMismatch},
        {"double modulo", "return 2.5 % 2;", "", zz::kTypeMismatch},
        {"string condition", "string s = \"a\"; if (s) return 1; return 0;", "", zz::kTypeMismatch},
        {"string ordering", "return \"a\" < \"b\";", "", zz::kTypeMismatch},
        {"string return from int function", "int f() { return \"x\"; } return f();", "",
         zz::kReturnTypeMismatch},
        {"value from void function", "void g() { return 1; } g(); return 0;", "", zz::kReturnTypeMismatch},
        {"empty return in int function", "int g() { return; } return g();", "", zz::kReturnTypeMismatch},
        {"path without return", "int f(int a) { if (a) return 1; } return f(1);", "", zz::kMissingReturn},
        {"program returns nothing", "int a = 1;", "", zz::kMissingReturn},
        {"empty outer return", "return;", "", zz::kMissingReturn},
        {"only functions", "int f() { return 1; }", "", zz::kNoGlobalCode},
        {"empty text", "", "", zz::kNoGlobalCode},
        {"only a comment", "// nothing\n", "", zz::kNoGlobalCode},
        {"unknown function", "return nothere(1);", "", zz::kFunctionNotDefined},
        {"prototype only", "int f(int a); return f(1);", "", zz::kFunctionNotDefined},
        {"defined twice", "int f() { return 1; } int f() { return 2; } return f();", "",
         zz::kFunctionRedefined},
        {"string to double parameter", "double f(double x) { return x; } return f(\"s\");", "",
         zz::kArgumentType},
        {"argument count", "double f(double x) { return x; } return f(1, 2);", "", zz::kArgumentType},
        {"built-in argument type", "return StrMake(\"x\");", "", zz::kArgumentType},
        {"built-in argument count", "return StrFind(\"a\");", "", zz::kArgumentType},
        {"reference to a value", "void inc(int &n) { n++; } inc(3); return 0;", "", zz::kReferenceArgument},
        {"reference of another type", "void inc(int &n) { n++; } double d = 1; inc(d); return 0;", "",
         zz::kArgumentType},
        {"square root of negative", "return sqrt(-1.0);", "", zz::kSqrtNegative},
        {"math domain error", "return log(-1.0);", "", zz::kMathError},
        {"runaway while", "while (true) { } return 0;", "", zz::kAborted},
        {"runaway for", "int i = 0; for (;;) i++; return i;", "", zz::kAborted},
        {"endless recursion", "int f(int n) { return f(n + 1); } return f(0);", "", zz::kStackError},
        {"deep parentheses", "return " + std::string(100000, '(') + "1" + std::string(100000, ')') + ";", "",
         zz::kStackError},
        {"deep blocks", std::string(100000, '{') + std::string(100000, '}') + "return 0;", "",
         zz::kStackError},
        {"deep unary", "return " + std::string(100000, '-') + "1;", "", zz::kStackError},
        {"long operator chain",
         "return 1" +
             [] {
                 std::string s;
                 // Makes a flat sum of 5001 ones without any parentheses. Operator chains are
                 // limited too, so generated programs must split long sums.
                 for (int i = 0; i < 5000; ++i)
                     s += "+1";
                 return s;
             }() +
             ";",
         "", zz::kStackError},
        {"string bomb", "string s = \"x\"; while (true) s = s + s; return s;", "", zz::kOutOfMemory},
    };
    // The bridge is shared here as well, so after a failure, even one by stack or memory, the next
    // row must still get its own status and message.
    Interpret ip = component();
    for (const Row& r : rows)
        checkRow(ip, r);
}

// Size alone must not be an error. The program exceeds one mebibyte, with one declaration and
// comment per line, and every variable is then used in the sum, so a lost or wrong value changes
// the result.
TEST(Interpreter, LargeValidProgramRuns)
{
    std::string text;
    int expected = 0;
    int i = 0;
    // 1u << 20 is 1048576 characters; the number of variables follows from the line lengths, and i
    // holds it after the loop.
    while (text.size() < (1u << 20)) {
        // Values run from 0 to 6 and repeat, which keeps the total far inside the 32-bit range.
        text += "int v" + std::to_string(i) + " = " + std::to_string(i % 7) + "; // declaration " +
                std::to_string(i) + "\n";
        expected += i % 7;
        ++i;
    }
    text += "int total = 0;\n";
    // The sum is split into statements of at most 100 variables because one chain over all of them
    // would hit the stack limit that the error table shows for 5000 operators.
    for (int k = 0; k < i; k += 100) {
        text += "total = total";
        // The second condition ends the last group early when the number of variables is not a
        // multiple of 100; without it the program would name undeclared variables.
        for (int j = k; j < k + 100 && j < i; ++j)
            text += " + v" + std::to_string(j);
        text += ";\n";
    }
    text += "return total;\n";
    Interpret ip = component();
    // Just the start of the message is printed, since on an error it contains the whole program.
    EXPECT_EQ(ip.Execute(text), std::to_string(expected)) << ip.GetErrorMessage().substr(0, 200);
}

// Each else if is a statement inside the else before it, so 300 branches nest 300 deep. That depth
// has to work, although nesting without end is refused.
TEST(Interpreter, LongElseIfChainRuns)
{
    // x matches the last branch, so all 299 conditions before it are evaluated and skipped; the
    // result is 299 * 2 = 598.
    std::string text = "int x = 299; int r = 0;\n";
    for (int i = 0; i < 300; ++i)
        text += (i ? "else if (x == " : "if (x == ") + std::to_string(i) + ") r = " + std::to_string(i * 2) +
                ";\n";
    text += "return r;\n";
    Interpret ip = component();
    EXPECT_EQ(ip.Execute(text), "598") << ip.GetErrorMessage().substr(0, 100);
}

// A value put into a program by eqnQuoteString must come back byte for byte and stay a single
// literal, whatever quotes, backslashes or control characters it holds.
TEST(Interpreter, EscapedValuesCannotInjectCode)
{
    Interpret ip = component();
    // Put between quotes as it is, the first value would close the literal and make the program
    // return pwned. The byte \xb5 stands in a literal of its own because the F after it would
    // otherwise be read as a further hex digit.
    const std::string values[] = {"\"; return \"pwned", "back\\slash\\", "line\nfeed\ttab",
                                  "\xb5"
                                  "F \"quoted\"",
                                  std::string("ctl\x01\x7f", 5)};
    // The program is nothing but the declaration and its return, so a difference can come only
    // from quoting or from reading the literal back.
    for (const std::string& v : values)
        EXPECT_EQ(ip.Execute("string v = " + eqnQuoteString(v) + ";\nreturn v;\n"), v)
            << ip.GetErrorMessage();
}

// A history holding a NaN or an infinity (0/0 in a CAM's step) is declared so the next step still runs
// and sees the same value.
TEST(Interpreter, NonFiniteDeclarationsReadBack)
{
    Interpret ip = component();
    // The answers for NaN and the infinities are texts chosen by the test program itself, so they
    // do not depend on how the interpreter prints such numbers.
    const struct
    {
        double value;
        const char* answer;
    } rows[] = {{std::nan(""), "nan"}, {HUGE_VAL, "+inf"}, {-HUGE_VAL, "-inf"}, {-0.5, "-0.500000"}};
    for (const auto& r : rows) {
        std::string program = "double v = ";
        // Adds the value in a form the interpreter accepts as an initialiser; a plain printed nan
        // or inf would be read as an undeclared name.
        vemo::appendEquationDouble(program, r.value);
        // NaN is the one value that differs from itself, so it is tested first. The infinities are
        // then found by comparing with 1e308, and the finite row falls through to return v, which
        // prints -0.5 with six decimals.
        program += ";\nif (v != v) return \"nan\"; if (v > 1e308) return \"+inf\"; if (v < -1e308) return "
                   "\"-inf\"; return v;\n";
        EXPECT_EQ(ip.Execute(program), r.answer) << program << ip.GetErrorMessage();
    }
}

// The initialiser is missing in the third line of the text, and lines are counted from 1, so 3 is
// expected.
TEST(InterpreterBridge, SyntaxErrorMessageAndLine)
{
    Interpret ip = component();
    std::string text = "int a = 1;\nint b = 2;\nint c = ;\nreturn a;\n";
    EXPECT_EQ(ip.Execute(text), "ERROR");
    EXPECT_EQ(ip.GetErrorMessage(), "General syntax error" + kSeparator + text);
    EXPECT_EQ(ip.GetErrorLine(), 3);
}

// GetErrorMessage() is not cleared by a successful run. Callers must therefore look at the
// returned text to learn whether a run failed and read the message just after a failure. A bridge
// that has run nothing has an empty message.
TEST(InterpreterBridge, SuccessKeepsTheOldMessage)
{
    Interpret ip = component();
    EXPECT_EQ(ip.Execute("return q;"), "ERROR");
    std::string old = ip.GetErrorMessage();
    EXPECT_EQ(ip.Execute("return 7;"), "7");
    EXPECT_EQ(ip.GetErrorMessage(), old);
    EXPECT_EQ(Interpret().GetErrorMessage(), "");
}

// RunSelfTest() reports as a bool what the second check shows in full: the self-test program has
// to return 10.
TEST(InterpreterBridge, SelfTest)
{
    Interpret ip = component();
    EXPECT_TRUE(ip.RunSelfTest());
    EXPECT_EQ(ip.Execute(Interpret::SelfTestProgram), "10");
}

// When the component cannot be found, the failure shows up at Execute(), not at construction. The
// message then holds the creation error alone, without separator or program text.
TEST(InterpreterBridge, MissingComponent)
{
    Interpret ip("/nonexistent-folder-for-the-interpreter-test");
    const std::string text = "C Interpreter creation error\n"
                             "A specified class is not registered\n"
                             "in the registration database or the type of server you\n"
                             "requested in the CLSCTX enumeration is not registered\n"
                             "or the values for the server types in the registry are corrupt.\n";
    // The second round checks that a failed attempt leaves nothing behind that changes the next
    // result or lengthens the message.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ip.Execute(Interpret::SelfTestProgram), "ERROR");
        EXPECT_EQ(ip.GetErrorMessage(), text);
    }
    EXPECT_FALSE(ip.RunSelfTest());
}

// This folder comes from the build and leads to a different creation error than a missing one, so
// the two causes can be told apart by the message.
TEST(InterpreterBridge, ComponentWithoutEntryPoint)
{
    Interpret ip(VEMO_NOENTRY_DIR);
    EXPECT_EQ(ip.Execute("return 1;"), "ERROR");
    EXPECT_EQ(ip.GetErrorMessage(), "C Interpreter creation error\n"
                                    "The specified class does not implement the requested\n"
                                    "interface, or the controlling IUnknown does not\n"
                                    "expose the requested interface.\n");
}

// StatusText() is called without running a program. The last two rows, 0x80080009 and the positive
// 1, both get the default text, so an unlisted code still yields a readable message.
TEST(InterpreterBridge, StatusTexts)
{
    struct Case
    {
        // Unsigned because hex values with the top bit set do not fit a signed 32-bit int; the
        // cast at the call turns them into the negative codes that StatusText() takes.
        uint32_t code;
        const char* text;
    } cases[] = {
        {0x80000008u, "Revoziviraz interpreter failure - Fatal"},
        {0x80004004u, "Operation Aborted"},
        {0x8007000Eu, "Failed to allocate necessary memory"},
        {0x80080001u, "Revoziviraz Stack error - Fatal"},
        {0x80080013u, "Cannot modify a variable that is passed by reference"},
        {0x80080015u, "Math library function call error"},
        {0x80080009u, "Default error case.  Unknown error"},
        {1u, "Default error case.  Unknown error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Interpret::StatusText(static_cast<int32_t>(c.code)), c.text) << std::hex << c.code;
}

} // namespace
