#pragma once
// The equation-language interpreter: a lexer, a parser that resolves names and types into a flat tree,
// and a tree-walking evaluator. One Program lives for one run.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

// Status codes of a run.
constexpr int32_t kOk = 0;
constexpr int32_t kAborted = static_cast<int32_t>(0x80004004u);
constexpr int32_t kInvalidPointer = static_cast<int32_t>(0x80004003u);
constexpr int32_t kUnexpected = static_cast<int32_t>(0x8000FFFFu);
constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t kStackError = static_cast<int32_t>(0x80080001u);
constexpr int32_t kArgumentType = static_cast<int32_t>(0x80080002u);
constexpr int32_t kFunctionNotDefined = static_cast<int32_t>(0x80080003u);
constexpr int32_t kFunctionRedefined = static_cast<int32_t>(0x80080004u);
constexpr int32_t kInvalidExpression = static_cast<int32_t>(0x80080006u);
constexpr int32_t kSqrtNegative = static_cast<int32_t>(0x80080007u);
constexpr int32_t kSyntax = static_cast<int32_t>(0x80080008u);
constexpr int32_t kNoGlobalCode = static_cast<int32_t>(0x8008000Bu);
constexpr int32_t kSymbolRedeclared = static_cast<int32_t>(0x8008000Cu);
constexpr int32_t kSymbolNotDeclared = static_cast<int32_t>(0x8008000Du);
constexpr int32_t kParameterRedeclared = static_cast<int32_t>(0x8008000Eu);
constexpr int32_t kTypeMismatch = static_cast<int32_t>(0x8008000Fu);
constexpr int32_t kReturnTypeMismatch = static_cast<int32_t>(0x80080010u);
constexpr int32_t kMissingReturn = static_cast<int32_t>(0x80080011u);
constexpr int32_t kReferenceArgument = static_cast<int32_t>(0x80080013u);
constexpr int32_t kBadEscape = static_cast<int32_t>(0x80080014u);
constexpr int32_t kMathError = static_cast<int32_t>(0x80080015u);

// Limits that keep bad texts from crashing or hanging the program.
constexpr int kMaxNesting = 1000;              // nested blocks, parentheses and unary operators
constexpr int kMaxChain = 2000;                // operators in one chain such as a+b+c
constexpr uint64_t kMaxSteps = 20'000'000;     // statements and loop rounds of one run
constexpr size_t kStackBudget = 1u << 20;      // bytes of machine stack one run may use
constexpr size_t kMaxStringLength = 64u << 20; // longest string value

struct Error
{
    int32_t code;
    int line;
};

enum class Tok : uint8_t {
    End,
    Ident,
    IntLit,
    DblLit,
    StrLit,
    KwInt,
    KwDouble,
    KwString,
    KwBool,
    KwVoid,
    KwIf,
    KwElse,
    KwWhile,
    KwFor,
    KwReturn,
    KwTrue,
    KwFalse,
    KwBreak,
    KwContinue,
    LParen,
    RParen,
    LBrace,
    RBrace,
    Semi,
    Comma,
    Assign,
    PlusAssign,
    MinusAssign,
    StarAssign,
    SlashAssign,
    PercentAssign,
    PlusPlus,
    MinusMinus,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Not,
    Lt,
    Le,
    Gt,
    Ge,
    EqEq,
    NotEq,
    AndAnd,
    OrOr,
    Amp
};

struct Token
{
    Tok kind;
    int line;
    std::string_view text; // identifiers
    int32_t ival;          // integer literals; index into strings for string literals
    double dval;
};

enum Type : uint8_t { TVoid, TInt, TDouble, TString, TBool };

enum class K : uint8_t {
    IntLit,
    DblLit,
    BoolLit,
    StrLit,
    Var,
    I2D,
    D2I,
    B2I,
    I2B,
    D2B,
    B2D,
    NegI,
    NegD,
    NotB,
    AddI,
    SubI,
    MulI,
    DivI,
    ModI,
    AddD,
    SubD,
    MulD,
    DivD,
    LtI,
    LeI,
    GtI,
    GeI,
    EqI,
    NeI,
    LtD,
    LeD,
    GtD,
    GeD,
    EqD,
    NeD,
    EqB,
    NeB,
    EqS,
    NeS,
    Concat,
    AndB,
    OrB,
    Assign,
    IncDec,
    Call,
    Builtin,
    Block,
    ExprStmt,
    Decl,
    If,
    While,
    For,
    Return,
    Break,
    Continue,
    Empty
};

// Var flags
constexpr uint8_t kGlobal = 1;
constexpr uint8_t kRef = 2;
// IncDec flags
constexpr uint8_t kPost = 1;
constexpr uint8_t kDecrement = 2;

struct Node
{
    K k;
    Type t = TVoid;
    uint8_t flags = 0;
    int32_t a = -1, b = -1, c = -1, d = -1;
    int32_t line = 0;
    int32_t ival = 0;
    double dval = 0;
};

// Built-ins, as the parser resolves them (a Builtin node's a).
enum BuiltinId : int32_t {
    BStrMakeI,
    BStrMakeD,
    BStrMakeDP,
    BStrFind,
    BStrMid,
    BStrLength,
    BMakeStrInt,
    BMakeStrDbl,
    BFix,
    BTan,
    BAbs,
    BGetArraySize,
    BGetArrayValue,
    BSqrt,
    BPow,
    BFabs,
    BExp,
    BLog,
    BLog10,
    BSin,
    BCos,
    BTanC,
    BAtan,
    BAtan2,
    BFloor,
    BCeil
};

struct Param
{
    Type t;
    bool ref;
};

struct Function
{
    std::string_view name;
    Type ret = TVoid;
    std::vector<Param> params;
    int body = -1;
    int slots = 0;
    int line = 0;
};

struct Program
{
    std::vector<Node> nodes;
    std::vector<int32_t> lists;
    std::vector<std::string> strings;
    std::vector<Function> functions;
    std::vector<int32_t> outer; // outer-level statements
    int globals = 0;
};

void lex(const char* text, size_t length, std::vector<Token>& tokens, std::vector<std::string>& strings);
void parse(const std::vector<Token>& tokens, Program& program);

struct RunResult
{
    Type type = TVoid; // TVoid: the program returned nothing
    int32_t i = 0;
    double d = 0;
    std::string s;
};

RunResult run(const Program& program);

} // namespace zz
