#include "mcucode/McuNameChecker.h"

#include "foundation/Singleton.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuFileCodeOptions.h"

#include <iterator>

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

// What <stdlib.h> declares beyond ISO C under gcc's default dialect (gnu17) with glibc, through
// <sys/types.h>, <sys/select.h>, <endian.h>, <alloca.h> and the wait status macros; each breaks a
// compile there as a macro, a function or a variable of the generated files.
const char* const kGnuStdlibNames[] = {
    // macros of <sys/select.h>, <endian.h>, <alloca.h> and the wait status
    "BIG_ENDIAN", "BYTE_ORDER", "FD_CLR", "FD_ISSET", "FD_SET", "FD_SETSIZE", "FD_ZERO", "LITTLE_ENDIAN",
    "NFDBITS", "PDP_ENDIAN", "WCONTINUED", "WEXITED", "WEXITSTATUS", "WIFCONTINUED", "WIFEXITED",
    "WIFSIGNALED", "WIFSTOPPED", "WNOHANG", "WNOWAIT", "WSTOPPED", "WSTOPSIG", "WTERMSIG", "WUNTRACED",
    "alloca", "be16toh", "be32toh", "be64toh", "htobe16", "htobe32", "htobe64", "htole16", "htole32",
    "htole64", "le16toh", "le32toh", "le64toh",
    // types of <sys/types.h>, <sys/select.h> and <pthread.h>
    "blkcnt_t", "blksize_t", "caddr_t", "clock_t", "clockid_t", "daddr_t", "dev_t", "fd_mask", "fd_set",
    "fsblkcnt_t", "fsfilcnt_t", "fsid_t", "gid_t", "id_t", "ino_t", "int16_t", "int32_t", "int64_t", "int8_t",
    "key_t", "loff_t", "mode_t", "nlink_t", "off_t", "pid_t", "pthread_attr_t", "pthread_barrier_t",
    "pthread_barrierattr_t", "pthread_cond_t", "pthread_condattr_t", "pthread_key_t", "pthread_mutex_t",
    "pthread_mutexattr_t", "pthread_once_t", "pthread_rwlock_t", "pthread_rwlockattr_t", "pthread_spinlock_t",
    "pthread_t", "quad_t", "register_t", "sigset_t", "ssize_t", "suseconds_t", "time_t", "timer_t", "u_char",
    "u_int", "u_int16_t", "u_int32_t", "u_int64_t", "u_int8_t", "u_long", "u_quad_t", "u_short", "uid_t",
    "uint", "ulong", "ushort",
    // functions
    "a64l", "aligned_alloc", "arc4random", "arc4random_buf", "arc4random_uniform", "at_quick_exit",
    "clearenv", "drand48", "drand48_r", "ecvt", "ecvt_r", "erand48", "erand48_r", "fcvt", "fcvt_r", "gcvt",
    "getloadavg", "getsubopt", "initstate", "initstate_r", "jrand48", "jrand48_r", "l64a", "lcong48",
    "lcong48_r", "lrand48", "lrand48_r", "mkdtemp", "mkstemp", "mkstemps", "mktemp", "mrand48", "mrand48_r",
    "nrand48", "nrand48_r", "on_exit", "posix_memalign", "pselect", "putenv", "qecvt", "qecvt_r", "qfcvt",
    "qfcvt_r", "qgcvt", "quick_exit", "rand_r", "random", "random_r", "reallocarray", "realpath", "rpmatch",
    "seed48", "seed48_r", "select", "setenv", "setstate", "setstate_r", "srand48", "srand48_r", "srandom",
    "srandom_r", "strtoq", "strtouq", "unsetenv", "valloc"};

// What <math.h> defines beyond ISO C there: the M_ constants and the functions of System V and BSD.
const char* const kGnuMathNames[] = {
    // constants
    "M_1_PI", "M_2_PI", "M_2_SQRTPI", "M_E", "M_LN10", "M_LN2", "M_LOG10E", "M_LOG2E", "M_PI", "M_PI_2",
    "M_PI_4", "M_SQRT1_2", "M_SQRT2",
    // functions and a variable
    "isinff", "isinfl", "isnanf", "isnanl", "lgamma_r", "lgammaf_r", "lgammal_r", "signgam"};
// Functions of <math.h> there beyond ISO C, each with its float (f) and long double (l) form.
const char* const kGnuMathFunctions[] = {"j0",    "j1",   "jn",     "y0",    "y1",         "yn",
                                         "gamma", "drem", "finite", "scalb", "significand"};

// What avr-libc's <stdlib.h> and <math.h> declare beyond ISO C (under -std=c99 as well).
const char* const kAvrLibcNames[] = {
    // macros
    "DTOSTR_ALWAYS_SIGN", "DTOSTR_PLUS_SIGN", "DTOSTR_UPPERCASE", "M_1_PI", "M_2_PI", "M_2_SQRTPI", "M_E",
    "M_LN10", "M_LN2", "M_LOG10E", "M_LOG2E", "M_PI", "M_PI_2", "M_PI_4", "M_SQRT1_2", "M_SQRT2",
    "RANDOM_MAX",
    // functions
    "dtostre", "dtostrf", "isfinitef", "isinff", "isnanf", "itoa", "ltoa", "rand_r", "random", "random_r",
    "signbitf", "square", "squaref", "srandom", "ultoa", "utoa"};

// Predefined by the gnu dialects of gcc on Linux and of avr-gcc.
const char* const kGnuPredefinedNames[] = {"linux", "unix", "AVR"};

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
    const auto reserve = [this](const auto& names) { myReserved.insert(std::begin(names), std::end(names)); };
    const auto reserveWithForms = [this](const auto& functions) {
        for (const char* f : functions)
            for (const char* form : {"", "f", "l"})
                myReserved.insert(std::string(f) + form);
    };
    reserve(kCKeywords);
    reserve(kCReservedNames);
    reserveWithForms(kMathFunctions);
    reserve(kGnuStdlibNames);
    reserve(kGnuMathNames);
    reserveWithForms(kGnuMathFunctions);
    reserve(kAvrLibcNames);
    reserve(kGnuPredefinedNames);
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
