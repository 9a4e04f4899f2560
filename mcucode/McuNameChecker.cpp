#include "mcucode/McuNameChecker.h"

#include "foundation/Singleton.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuFileCodeOptions.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_';
}

int nameCounter = 0;

// The keywords of C89 and C99.
const char* const kCKeywords[] = {
    "auto",   "break",    "case",     "char",     "const",     "continue", "default",  "do",
    "double", "else",     "enum",     "extern",   "float",     "for",      "goto",     "if",
    "int",    "long",     "register", "return",   "short",     "signed",   "sizeof",   "static",
    "struct", "switch",   "typedef",  "union",    "unsigned",  "void",     "volatile", "while",
    "inline", "restrict", "_Bool",    "_Complex", "_Imaginary"};

// Names the generated files cannot define beside what they include or what a host program has: the
// preprocessor's operator, the predefined macros of C89 and C99, main, and the macros, types and
// functions of <stdlib.h> and <math.h>.
const char* const kCReservedNames[] = {
    "defined", "main", "__LINE__", "__FILE__", "__DATE__", "__TIME__", "__STDC__", "__STDC_VERSION__",
    "__STDC_HOSTED__", "__STDC_IEC_559__", "__STDC_IEC_559_COMPLEX__", "__STDC_ISO_10646__", "__func__",
    "__cplusplus",
    // <stdlib.h>
    "NULL", "EXIT_FAILURE", "EXIT_SUCCESS", "RAND_MAX", "MB_CUR_MAX", "size_t", "wchar_t", "div_t", "ldiv_t",
    "lldiv_t", "atof", "atoi", "atol", "atoll", "strtod", "strtof", "strtold", "strtol", "strtoll", "strtoul",
    "strtoull", "rand", "srand", "calloc", "free", "malloc", "realloc", "abort", "atexit", "exit", "_Exit",
    "getenv", "system", "bsearch", "qsort", "abs", "labs", "llabs", "div", "ldiv", "lldiv", "mblen", "mbtowc",
    "wctomb", "mbstowcs", "wcstombs",
    // <math.h>: macros and types
    "HUGE_VAL", "HUGE_VALF", "HUGE_VALL", "INFINITY", "NAN", "FP_INFINITE", "FP_NAN", "FP_NORMAL",
    "FP_SUBNORMAL", "FP_ZERO", "FP_FAST_FMA", "FP_FAST_FMAF", "FP_FAST_FMAL", "FP_ILOGB0", "FP_ILOGBNAN",
    "MATH_ERRNO", "MATH_ERREXCEPT", "math_errhandling", "float_t", "double_t", "fpclassify", "isfinite",
    "isinf", "isnan", "isnormal", "signbit", "isgreater", "isgreaterequal", "isless", "islessequal",
    "islessgreater", "isunordered"};

// The functions of <math.h>; each also has its float (f) and long double (l) form.
const char* const kMathFunctions[] = {
    "acos",  "asin",  "atan",      "atan2",  "cos",      "sin",    "tan",       "acosh",      "asinh",
    "atanh", "cosh",  "sinh",      "tanh",   "exp",      "exp2",   "expm1",     "frexp",      "ilogb",
    "ldexp", "log",   "log10",     "log1p",  "log2",     "logb",   "modf",      "scalbn",     "scalbln",
    "cbrt",  "fabs",  "hypot",     "pow",    "sqrt",     "erf",    "erfc",      "lgamma",     "tgamma",
    "ceil",  "floor", "nearbyint", "rint",   "lrint",    "llrint", "round",     "lround",     "llround",
    "trunc", "fmod",  "remainder", "remquo", "copysign", "nan",    "nextafter", "nexttoward", "fdim",
    "fmax",  "fmin",  "fma"};

// C reserves every identifier that begins with two underscores or with an underscore and a capital.
bool reservedByPattern(const std::string& s)
{
    return s.size() >= 2 && s[0] == '_' && (s[1] == '_' || (s[1] >= 'A' && s[1] <= 'Z'));
}

std::string guardOf(const std::string& baseName)
{
    std::string s = baseName + "_H";
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

} // namespace

std::string McuNotFoundText(const std::string& name)
{
    return "<Not Found: " + name + ">";
}

bool McuHasNotFound(const std::string& text)
{
    return text.find("<Not Found: ") != std::string::npos;
}

std::string MakeCIdentifier(const std::string& text)
{
    std::string s = text;
    for (char& c : s)
        if (c == ' ')
            c = '_';
    if (!s.empty() && isDigit(s[0]))
        s.insert(s.begin(), '_');
    for (char& c : s) {
        switch (c) {
        case '!':
            c = 'l';
            break;
        case '@':
            c = 'a';
            break;
        case '$':
            c = 'S';
            break;
        case '*':
            c = 'x';
            break;
        case '+':
            c = 't';
            break;
        case '\\':
            c = '_';
            break;
        default:
            break;
        }
    }
    for (size_t i = s.size(); i-- > 0;)
        if (!isIdentifierChar(s[i]))
            s.erase(i, 1);
    // A removed first character can leave a digit in front.
    if (!s.empty() && isDigit(s[0]))
        s.insert(s.begin(), '_');
    if (s.empty())
        s = vemo::strFormat("Name_%d", ++nameCounter);
    return s;
}

McuNameChecker::~McuNameChecker()
{
    myNames.clear();
    myUsed.clear();
}

void McuNameChecker::Reset()
{
    McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
    myPrefix = options.GetPrefix();
    myTruncateLength = -1;
    if (options.IsTruncate()) {
        myTruncateLength = options.GetTruncateCount();
        // A damaged design file can bring in any length; below this one a suffix would not fit.
        if (myTruncateLength < MinimumTruncateLength)
            myTruncateLength = MinimumTruncateLength;
    }
    myNames.clear();
    myUsed.clear();
    myClaims.clear();
    myReserved.clear();
    for (const char* k : kCKeywords)
        myReserved.insert(k);
    for (const char* k : kCReservedNames)
        myReserved.insert(k);
    for (const char* f : kMathFunctions)
        for (const char* form : {"", "f", "l"})
            myReserved.insert(std::string(f) + form);
    // Defined by the generated headers themselves: their guards.
    const McuFileSettings files = options.GetFileSettings();
    myReserved.insert(guardOf(files.apiH));
    myReserved.insert(guardOf(files.modH));
}

void McuNameChecker::ReserveWordsOf(const std::string& text, const std::set<std::string>& except)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (const size_t behind = McuSkipCommentOrLiteral(text, i); behind != i) {
            i = behind;
        } else if (isIdentifierChar(c) && !isDigit(c)) {
            size_t e = i;
            while (e < n && isIdentifierChar(text[e]))
                ++e;
            const bool scoped = i >= 2 && text[i - 1] == ':' && text[i - 2] == ':';
            const std::string word = text.substr(i, e - i);
            if (!scoped && !except.count(word))
                myReserved.insert(word);
            i = e;
        } else if (isDigit(c)) {
            while (i < n && isIdentifierChar(text[i]))
                ++i;
        } else {
            ++i;
        }
    }
}

std::string McuNameChecker::uniqueIdentifier(const std::string& registered, bool makeIdentifier) const
{
    std::string candidate = registered;
    if (makeIdentifier)
        candidate = MakeCIdentifier(candidate);
    const int limit = myTruncateLength;
    if (limit != -1 && int(candidate.size()) > limit)
        candidate.resize(size_t(limit));
    const std::string base = candidate;
    // The pattern is tested on the plain form only: every numbered form of such a name has it too.
    bool taken = reservedByPattern(base);
    int n = 1;
    while (taken || myUsed.count(candidate) || myReserved.count(candidate)) {
        taken = false;
        const std::string suffix = vemo::strFormat("_%d", n++);
        candidate = base;
        const int room = limit - int(suffix.size());
        if (limit != -1 && int(base.size()) > room)
            candidate.resize(size_t(room > 0 ? room : 0));
        candidate += suffix;
    }
    return candidate;
}

void McuNameChecker::ClaimNames(const std::vector<std::string>& names, int kind)
{
    for (const std::string& name : names) {
        const std::string registered = myPrefix + name;
        const std::string identifier = uniqueIdentifier(registered, true);
        myUsed.insert(identifier);
        myClaims[{registered, kind}] = identifier;
    }
}

std::string McuNameChecker::RegisterName(const std::string& name, int kind, bool makeIdentifier)
{
    const std::pair<std::string, int> key{myPrefix + name, kind};
    std::string identifier;
    if (auto claim = myClaims.find(key); claim != myClaims.end() && makeIdentifier) {
        identifier = claim->second;
        myClaims.erase(claim);
    } else {
        identifier = uniqueIdentifier(key.first, makeIdentifier);
        myUsed.insert(identifier);
    }
    myNames[key] = identifier;
    return identifier;
}

std::string McuNameChecker::GetName(const std::string& name, int kind) const
{
    auto it = myNames.find({myPrefix + name, kind});
    if (it == myNames.end())
        return McuNotFoundText(name);
    return it->second;
}
