/*
 * Turns a token list into a typed syntax tree for the interpreter, in two passes over the same
 * tokens. The first pass gathers function signatures, so calls can be checked wherever the
 * definition stands; the second is a recursive descent that checks types as it goes and inserts
 * explicit conversion nodes. Nodes live in one vector and refer to each other by index, with -1
 * for an absent child, while statement and argument lists sit as runs in a second vector. Names
 * are resolved to slot numbers during parsing. The first error throws Error with a code and a
 * line, which ends the parse.
 */
#include "equations/interpreter/Interpreter.h"

#include <unordered_map>

namespace zz {

namespace {

bool isTypeKw(Tok k)
{
    return k == Tok::KwInt || k == Tok::KwDouble || k == Tok::KwString || k == Tok::KwBool ||
           k == Tok::KwVoid;
}

// Call it only after isTypeKw has accepted the token: any other kind, not just KwVoid, would come
// back as TVoid.
Type typeOf(Tok k)
{
    switch (k) {
    case Tok::KwInt:
        return TInt;
    case Tok::KwDouble:
        return TDouble;
    case Tok::KwString:
        return TString;
    case Tok::KwBool:
        return TBool;
    default:
        return TVoid;
    }
}

// Bool counts as numeric here, so StrMake(true) passes this test and is then converted to int.
bool isNumeric(Type t)
{
    return t == TInt || t == TDouble || t == TBool;
}

// Names are matched case-sensitively, so Tan and tan are separate entries with separate ids. Where
// minArgs is below maxArgs the last argument may be left out: StrFind takes 2 or 3, and the call
// node records how many were really passed.
struct BuiltinSig
{
    std::string_view name;
    int32_t id;
    Type ret;
    int minArgs;
    int maxArgs;
    // Entries beyond maxArgs are zero-filled and not read, because the argument count is checked
    // before the types.
    Type args[3];
};

// StrMake is resolved by its argument types below.
const BuiltinSig kBuiltins[] = {
    {"StrFind", BStrFind, TInt, 2, 3, {TString, TString, TInt}},
    {"StrMid", BStrMid, TString, 2, 3, {TString, TInt, TInt}},
    {"StrLength", BStrLength, TInt, 1, 1, {TString}},
    {"MakeStrInt", BMakeStrInt, TInt, 1, 1, {TString}},
    {"MakeStrDbl", BMakeStrDbl, TDouble, 1, 1, {TString}},
    {"Fix", BFix, TDouble, 1, 1, {TDouble}},
    {"Tan", BTan, TDouble, 1, 1, {TDouble}},
    {"Abs", BAbs, TDouble, 1, 1, {TDouble}},
    {"getArraySize", BGetArraySize, TInt, 1, 1, {TString}},
    {"getArrayValue", BGetArrayValue, TDouble, 2, 2, {TInt, TString}},
    {"sqrt", BSqrt, TDouble, 1, 1, {TDouble}},
    {"pow", BPow, TDouble, 2, 2, {TDouble, TDouble}},
    {"fabs", BFabs, TDouble, 1, 1, {TDouble}},
    {"exp", BExp, TDouble, 1, 1, {TDouble}},
    {"log", BLog, TDouble, 1, 1, {TDouble}},
    {"log10", BLog10, TDouble, 1, 1, {TDouble}},
    {"sin", BSin, TDouble, 1, 1, {TDouble}},
    {"cos", BCos, TDouble, 1, 1, {TDouble}},
    {"tan", BTanC, TDouble, 1, 1, {TDouble}},
    {"atan", BAtan, TDouble, 1, 1, {TDouble}},
    {"atan2", BAtan2, TDouble, 2, 2, {TDouble, TDouble}},
    {"floor", BFloor, TDouble, 1, 1, {TDouble}},
    {"ceil", BCeil, TDouble, 1, 1, {TDouble}},
};

// What one declaration of a name resolves to. Copies go into the Var nodes as slot and flags, so
// the tree does not need this record after parsing.
struct VarInfo
{
    Type t;
    // True for every variable declared outside a function, even one inside a nested block; it
    // tells which of the two slot numberings slot belongs to.
    bool global;
    bool ref;
    bool param;
    int slot;
    // Scope depth at the declaration, compared with the current depth to tell a redeclaration from
    // a legal shadowing.
    int depth;
};

// Holds the state of a single parse; nothing resets it, so each parse needs a new object. The
// token list must end with Tok::End, because cur() does no bounds check and the loops stop on that
// token. The Program's function list must start empty, since called is indexed in step with it.
class Parser
{
public:
    Parser(const std::vector<Token>& toks, Program& prog) : tk(toks), p(prog) {}

    void parseProgram()
    {
        p.nodes.reserve(tk.size() + 16);
        p.lists.reserve(tk.size() / 2 + 16);
        // Must run before any statement is parsed: calls look up their target in fnIndex, and
        // parseFunction expects its entry to exist already.
        collectSignatures();
        while (cur().kind != Tok::End) {
            // The same three-token test as in collectSignatures. "int f(" starts a function, while
            // "int x =" goes to parseStatement as a declaration.
            if (isTypeKw(cur().kind) && at(1).kind == Tok::Ident && at(2).kind == Tok::LParen)
                parseFunction();
            else
                p.outer.push_back(parseStatement());
        }
        // This can only be decided once all calls have been seen. A prototype without a body is
        // accepted as long as nothing calls it; otherwise the error carries the prototype's line.
        for (const Function& f : p.functions)
            if (f.body < 0 && calledWithoutBody(f))
                throw Error{kFunctionNotDefined, f.line};
        if (p.outer.empty())
            throw Error{kNoGlobalCode, tk.empty() ? 0 : tk.back().line};
        p.globals = globalSlots;
    }

private:
    const std::vector<Token>& tk;
    Program& p;
    size_t pos = 0;
    // Current recursion depth, raised and lowered by NestGuard.
    int nesting = 0;
    int depth = 0;
    // Number of loops around the current statement; break and continue are refused when it is
    // zero.
    int loops = 0;
    // Next free global slot. Slots are not reused when a block closes, so the final value is also
    // the storage size the program needs.
    int globalSlots = 0;
    // Null while outer code is parsed. It decides where declare takes slots from and how return is
    // checked.
    Function* fn = nullptr; // function being parsed
    // One stack per name with the innermost declaration last. Closing a scope can leave an empty
    // stack behind, so finding the name is not enough to prove it is declared.
    std::unordered_map<std::string_view, std::vector<VarInfo>> vars;
    std::vector<std::string_view> declared; // names declared, by scope
    // Size of declared at each openScope, so closeScope knows how far to unwind.
    std::vector<size_t> scopeMarks;
    std::unordered_map<std::string_view, int> fnIndex;
    // Runs parallel to p.functions: entry i is set once function i has been called.
    std::vector<bool> called;

    const Token& cur() const { return tk[pos]; }
    // Looks ahead without moving; past the end it yields the last token, so lookahead near the end
    // stays in range.
    const Token& at(size_t ahead) const
    {
        size_t i = pos + ahead;
        return i < tk.size() ? tk[i] : tk.back();
    }
    int line() const { return cur().line; }
    [[noreturn]] void fail(int32_t code) const { throw Error{code, line()}; }
    [[noreturn]] static void failAt(int32_t code, int ln) { throw Error{code, ln}; }
    void expect(Tok k)
    {
        if (cur().kind != k)
            fail(kSyntax);
        ++pos;
    }
    bool accept(Tok k)
    {
        if (cur().kind != k)
            return false;
        ++pos;
        return true;
    }

    // Bounds the recursion of the parser itself. Statements, assignments, binary operands and
    // unary expressions share one counter, so the limit applies to their combined depth, and
    // deeply nested input ends in kStackError instead of exhausting the native stack.
    struct NestGuard
    {
        Parser& ps;
        explicit NestGuard(Parser& x) : ps(x)
        {
            if (++ps.nesting > kMaxNesting)
                ps.fail(kStackError);
        }
        ~NestGuard() { --ps.nesting; }
    };

    // Returns the new node's index. Hold indices rather than references across calls that add
    // nodes, as growth of the vector can move its contents.
    int add(const Node& n)
    {
        p.nodes.push_back(n);
        return static_cast<int>(p.nodes.size() - 1);
    }
    // The meaning of a to d depends on the kind: an If keeps condition, then and else in a, b and
    // c, while a Block keeps the start and length of its list in b and c.
    int node(K k, Type t, int ln, int a = -1, int b = -1, int c = -1, int d = -1)
    {
        Node n;
        n.k = k;
        n.t = t;
        n.line = ln;
        n.a = a;
        n.b = b;
        n.c = c;
        n.d = d;
        return add(n);
    }
    const Node& N(int i) const { return p.nodes[static_cast<size_t>(i)]; }
    Type T(int i) const { return p.nodes[static_cast<size_t>(i)].t; }

    // Function signatures come first, so a call may precede the definition.
    void collectSignatures()
    {
        int braces = 0;
        for (size_t i = 0; i + 2 < tk.size(); ++i) {
            Tok k = tk[i].kind;
            if (k == Tok::LBrace)
                ++braces;
            else if (k == Tok::RBrace)
                --braces;
            // Only brace depth zero counts, so declarations inside bodies are skipped. The scan
            // does not jump over a signature it has read; it simply goes on token by token.
            if (braces != 0 || !isTypeKw(k) || tk[i + 1].kind != Tok::Ident || tk[i + 2].kind != Tok::LParen)
                continue;
            Function f;
            f.name = tk[i + 1].text;
            f.ret = typeOf(k);
            f.line = tk[i + 1].line;
            size_t j = i + 3;
            bool ok = true;
            // "(void)" means no parameters, the same as "()".
            if (tk[j].kind == Tok::KwVoid && tk[j + 1].kind == Tok::RParen)
                ++j;
            else if (tk[j].kind != Tok::RParen) {
                for (;;) {
                    if (!isTypeKw(tk[j].kind) || tk[j].kind == Tok::KwVoid) {
                        ok = false;
                        break;
                    }
                    Param pr{typeOf(tk[j].kind), false};
                    ++j;
                    if (tk[j].kind == Tok::Amp) {
                        pr.ref = true;
                        ++j;
                    }
                    if (tk[j].kind != Tok::Ident) {
                        ok = false;
                        break;
                    }
                    ++j;
                    f.params.push_back(pr);
                    if (tk[j].kind == Tok::Comma) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            if (!ok || tk[j].kind != Tok::RParen)
                continue; // the parser reports it
            bool prototype = tk[j + 1].kind == Tok::Semi;
            auto it = fnIndex.find(f.name);
            // The name is known already. Another prototype adds nothing, while a definition
            // replaces the stored signature, and a second definition is an error. Calls are
            // therefore checked against the definition, even those that stand before it.
            if (it != fnIndex.end()) {
                if (prototype)
                    continue;
                Function& old = p.functions[static_cast<size_t>(it->second)];
                if (old.body == -2)
                    failAt(kFunctionRedefined, f.line);
                old.body = -2; // defined, body to come
                old.ret = f.ret;
                old.params = f.params;
                continue;
            }
            if (!prototype)
                f.body = -2;
            // The size before push_back is the index the new function is about to get, so the map
            // entry and the element agree.
            fnIndex.emplace(f.name, static_cast<int>(p.functions.size()));
            p.functions.push_back(std::move(f));
            called.push_back(false);
        }
        // During parsing -3 still counts as "no body yet", because real bodies are node indices
        // from 0 up. parseFunction overwrites it with the body's index.
        for (Function& f : p.functions)
            if (f.body == -2)
                f.body = -3; // -3: defined later in the text
    }

    // The index is found by pointer difference, so f must be an element of p.functions itself, not
    // a copy.
    bool calledWithoutBody(const Function& f) const
    {
        return called[static_cast<size_t>(&f - p.functions.data())];
    }

    // Scopes
    void openScope()
    {
        scopeMarks.push_back(declared.size());
        ++depth;
    }
    // Removes the names of the closing scope, newest first, which uncovers the outer declarations
    // they hid. With an outer x and an inner x, the stack for x shrinks from two entries to one,
    // and later uses resolve to the outer slot again.
    void closeScope()
    {
        size_t mark = scopeMarks.back();
        scopeMarks.pop_back();
        while (declared.size() > mark) {
            vars[declared.back()].pop_back();
            declared.pop_back();
        }
        --depth;
    }
    // Makes the name visible in the current scope and gives it the next slot, from the function's
    // count or the global one. Sibling blocks do not share slots: "{int a;} {int b;}" uses two.
    VarInfo declare(std::string_view name, Type t, bool ref, bool param, int ln)
    {
        std::vector<VarInfo>& stack = vars[name];
        // Only the same scope conflicts; a deeper one may shadow. At depth 0 a repeated name is
        // accepted: it gets a new slot and hides the earlier one for the code that follows.
        if (!stack.empty() && stack.back().depth == depth && depth > 0)
            failAt(stack.back().param ? kParameterRedeclared : kSymbolRedeclared, ln);
        VarInfo v{t, fn == nullptr, ref, param, fn == nullptr ? globalSlots++ : fn->slots++, depth};
        stack.push_back(v);
        declared.push_back(name);
        return v;
    }
    int varNode(const VarInfo& v, int ln)
    {
        int i = node(K::Var, v.t, ln, v.slot);
        p.nodes[static_cast<size_t>(i)].flags =
            static_cast<uint8_t>((v.global ? kGlobal : 0) | (v.ref ? kRef : 0));
        return i;
    }

    // Returns e itself if the type already fits, otherwise a conversion node around it. Void on
    // either side gives kInvalidExpression. Strings never convert to or from another type and fail
    // with the caller's code, which lets the same check report a bad argument, a bad return or a
    // plain mismatch.
    int convert(int e, Type to, int32_t code)
    {
        Type from = T(e);
        if (from == to)
            return e;
        if (from == TVoid || to == TVoid)
            failAt(kInvalidExpression, N(e).line);
        if (from == TString || to == TString)
            failAt(code, N(e).line);
        K k;
        if (from == TInt)
            k = to == TDouble ? K::I2D : K::I2B;
        else if (from == TDouble)
            k = to == TInt ? K::D2I : K::D2B;
        else
            k = to == TInt ? K::B2I : K::B2D;
        return node(k, to, N(e).line, e);
    }
    int toBool(int e) { return convert(e, TBool, kTypeMismatch); }

    // Functions
    void parseFunction()
    {
        Type ret = typeOf(cur().kind);
        ++pos;
        std::string_view name = cur().text;
        int ln = line();
        ++pos;
        // The reference, and fn below, stay valid through the whole body because p.functions no
        // longer grows once collectSignatures has finished.
        Function& f = p.functions[static_cast<size_t>(fnIndex.at(name))];
        if (f.ret != ret)
            fail(kSyntax);
        expect(Tok::LParen);
        // Has to be set before the parameters are declared, or they would be given global slots.
        fn = &f;
        // Parameters are declared first, so they take slots 0, 1 and so on in order. Restarting
        // the count keeps an earlier prototype from having used those numbers up.
        f.slots = 0;
        openScope(); // parameters and the body's own declarations share one scope
        if (cur().kind == Tok::KwVoid && at(1).kind == Tok::RParen)
            ++pos;
        size_t k = 0;
        while (cur().kind != Tok::RParen) {
            if (k > 0)
                expect(Tok::Comma);
            if (!isTypeKw(cur().kind) || cur().kind == Tok::KwVoid)
                fail(kSyntax);
            Type t = typeOf(cur().kind);
            ++pos;
            bool ref = accept(Tok::Amp);
            if (cur().kind != Tok::Ident)
                fail(kSyntax);
            // The stored signature may come from a definition elsewhere in the text, so this is
            // where a prototype that disagrees with it in type, reference or count is refused.
            if (k >= f.params.size() || f.params[k].t != t || f.params[k].ref != ref)
                fail(kSyntax);
            VarInfo v = declare(cur().text, t, ref, true, line());
            (void)v;
            ++pos;
            ++k;
        }
        if (k != f.params.size())
            fail(kSyntax);
        ++pos;
        if (accept(Tok::Semi)) { // a prototype
            closeScope();
            fn = nullptr;
            return;
        }
        if (f.body >= 0)
            failAt(kFunctionRedefined, ln);
        int bodyLine = line();
        // The brace is consumed here and not through parseStatement, which would open a second
        // scope and let a local hide a parameter instead of reporting kParameterRedeclared.
        expect(Tok::LBrace);
        std::vector<int32_t> stmts;
        while (cur().kind != Tok::RBrace) {
            if (cur().kind == Tok::End)
                fail(kSyntax);
            stmts.push_back(parseStatement());
        }
        ++pos;
        closeScope();
        fn = nullptr;
        int body = block(stmts, bodyLine);
        f.body = body;
        if (f.ret != TVoid && !alwaysReturns(body))
            failAt(kMissingReturn, ln);
    }

    // Appends the finished statement list as one contiguous run. Inner blocks store theirs first:
    // for "{a; {b; c;} d;}" with an empty list vector, b and c take places 0 and 1, then a, the
    // inner block and d take 2 to 4, so the outer node has b = 2 and c = 3.
    int block(const std::vector<int32_t>& stmts, int ln)
    {
        int b = node(K::Block, TVoid, ln);
        p.nodes[static_cast<size_t>(b)].b = static_cast<int32_t>(p.lists.size());
        p.nodes[static_cast<size_t>(b)].c = static_cast<int32_t>(stmts.size());
        p.lists.insert(p.lists.end(), stmts.begin(), stmts.end());
        return b;
    }

    // A conservative test that does not evaluate conditions. An If counts only when it has an else
    // and both branches return; a Block counts if one of its statements does. Loops never count,
    // so "while (true) return 1;" alone in an int function gives kMissingReturn.
    bool alwaysReturns(int s) const
    {
        const Node& n = N(s);
        switch (n.k) {
        case K::Return:
            return true;
        case K::If:
            return n.c >= 0 && alwaysReturns(n.b) && alwaysReturns(n.c);
        case K::Block:
            for (int i = 0; i < n.c; ++i)
                if (alwaysReturns(p.lists[static_cast<size_t>(n.b + i)]))
                    return true;
            return false;
        default:
            return false;
        }
    }

    // Statements
    int subStatement()
    {
        openScope();
        int s = parseStatement();
        closeScope();
        return s;
    }

    int parseStatement()
    {
        NestGuard g(*this);
        int ln = line();
        switch (cur().kind) {
        case Tok::LBrace: {
            ++pos;
            openScope();
            std::vector<int32_t> stmts;
            while (cur().kind != Tok::RBrace) {
                if (cur().kind == Tok::End)
                    fail(kSyntax);
                stmts.push_back(parseStatement());
            }
            ++pos;
            closeScope();
            return block(stmts, ln);
        }
        case Tok::KwInt:
        case Tok::KwDouble:
        case Tok::KwString:
        case Tok::KwBool: {
            int d = parseDeclaration();
            expect(Tok::Semi);
            return d;
        }
        // Void is no variable type, and functions are recognised only by parseProgram, so a
        // statement cannot begin with it.
        case Tok::KwVoid:
            fail(kSyntax);
        case Tok::KwIf: {
            ++pos;
            expect(Tok::LParen);
            int c = toBool(parseExpression());
            expect(Tok::RParen);
            int t = subStatement();
            int e = -1;
            if (accept(Tok::KwElse))
                e = subStatement();
            return node(K::If, TVoid, ln, c, t, e);
        }
        case Tok::KwWhile: {
            ++pos;
            expect(Tok::LParen);
            int c = toBool(parseExpression());
            expect(Tok::RParen);
            ++loops;
            int body = subStatement();
            --loops;
            return node(K::While, TVoid, ln, c, body);
        }
        case Tok::KwFor: {
            ++pos;
            expect(Tok::LParen);
            // This scope spans the header and the body, so a variable declared in the header is
            // visible in all parts and gone after the loop. The body opens a further scope and may
            // shadow it.
            openScope();
            // Parts left out of the header stay -1 in the node.
            int init = -1, cond = -1, step = -1;
            if (cur().kind != Tok::Semi) {
                if (isTypeKw(cur().kind))
                    init = parseDeclaration();
                else
                    init = node(K::ExprStmt, TVoid, ln, parseExpression());
            }
            expect(Tok::Semi);
            if (cur().kind != Tok::Semi)
                cond = toBool(parseExpression());
            expect(Tok::Semi);
            if (cur().kind != Tok::RParen)
                step = parseExpression();
            expect(Tok::RParen);
            ++loops;
            int body = subStatement();
            --loops;
            closeScope();
            return node(K::For, TVoid, ln, init, cond, step, body);
        }
        case Tok::KwReturn: {
            ++pos;
            int e = -1;
            if (cur().kind != Tok::Semi)
                e = parseExpression();
            expect(Tok::Semi);
            // In a function the value is converted to the declared return type. Outer code has no
            // declared type, so it may return nothing or a value of any type but void, and the
            // node keeps the type of the expression.
            if (fn) {
                if (fn->ret == TVoid) {
                    if (e >= 0)
                        failAt(kReturnTypeMismatch, ln);
                } else {
                    if (e < 0)
                        failAt(kReturnTypeMismatch, ln);
                    e = convert(e, fn->ret, kReturnTypeMismatch);
                }
            } else if (e >= 0 && T(e) == TVoid) {
                failAt(kInvalidExpression, ln);
            }
            return node(K::Return, e >= 0 ? T(e) : TVoid, ln, e);
        }
        case Tok::KwBreak:
        case Tok::KwContinue: {
            K k = cur().kind == Tok::KwBreak ? K::Break : K::Continue;
            // Tested before the token is consumed, so the error carries the line of the break or
            // continue.
            if (loops == 0)
                fail(kSyntax);
            ++pos;
            expect(Tok::Semi);
            return node(k, TVoid, ln);
        }
        case Tok::Semi:
            ++pos;
            return node(K::Empty, TVoid, ln);
        default: {
            int e = parseExpression();
            expect(Tok::Semi);
            return node(K::ExprStmt, TVoid, ln, e);
        }
        }
    }

    // One or more declarators; several become one block without a scope of its own.
    int parseDeclaration()
    {
        int ln = line();
        Type t = typeOf(cur().kind);
        ++pos;
        std::vector<int32_t> decls;
        for (;;) {
            if (cur().kind != Tok::Ident)
                fail(kSyntax);
            std::string_view name = cur().text;
            int dl = line();
            ++pos;
            // Stays -1 without an initialiser; the Decl node then has no second child.
            int init = -1;
            if (accept(Tok::Assign))
                init = convert(parseAssignment(), t, kTypeMismatch);
            // The initialiser is parsed before the name is visible, as in "int x = x;" of an outer x.
            VarInfo v = declare(name, t, false, false, dl);
            int var = varNode(v, dl);
            decls.push_back(node(K::Decl, t, dl, var, init));
            if (!accept(Tok::Comma))
                break;
        }
        // "int a, b;" gives a Block of two Decl nodes, but no scope is opened for it, so both
        // names belong to the enclosing scope.
        return decls.size() == 1 ? decls[0] : block(decls, ln);
    }

    // Expressions
    int parseExpression() { return parseAssignment(); }

    // Right-associative through its own recursion: "a = b = 2" parses "b = 2" first and assigns
    // its result to a. The left side is read as a full binary expression and must turn out to be a
    // plain variable, so "a + b = c" fails with kInvalidExpression.
    int parseAssignment()
    {
        int lhs = parseBinary(1);
        Tok k = cur().kind;
        if (k != Tok::Assign && k != Tok::PlusAssign && k != Tok::MinusAssign && k != Tok::StarAssign &&
            k != Tok::SlashAssign && k != Tok::PercentAssign)
            return lhs;
        int ln = line();
        if (N(lhs).k != K::Var)
            fail(kInvalidExpression);
        ++pos;
        NestGuard g(*this);
        int rhs = parseAssignment();
        // "x += e" is built as "x = x + e", with a second Var node for the read. For an int x and
        // "x += 1.5" the sum is computed as double and the convert below brings it back to int.
        if (k != Tok::Assign) {
            Tok op = k == Tok::PlusAssign    ? Tok::Plus
                     : k == Tok::MinusAssign ? Tok::Minus
                     : k == Tok::StarAssign  ? Tok::Star
                     : k == Tok::SlashAssign ? Tok::Slash
                                             : Tok::Percent;
            rhs = binary(op, copyVar(lhs), rhs, ln);
        }
        rhs = convert(rhs, T(lhs), kTypeMismatch);
        return node(K::Assign, T(lhs), ln, lhs, rhs);
    }

    int copyVar(int v)
    {
        Node n = N(v);
        return add(n);
    }

    // Higher binds tighter. Zero marks a token that is no binary operator, including the
    // assignment operators, and ends the loop in parseBinary.
    static int precedence(Tok k)
    {
        switch (k) {
        case Tok::OrOr:
            return 1;
        case Tok::AndAnd:
            return 2;
        case Tok::EqEq:
        case Tok::NotEq:
            return 3;
        case Tok::Lt:
        case Tok::Le:
        case Tok::Gt:
        case Tok::Ge:
            return 4;
        case Tok::Plus:
        case Tok::Minus:
            return 5;
        case Tok::Star:
        case Tok::Slash:
        case Tok::Percent:
            return 6;
        default:
            return 0;
        }
    }

    // Precedence climbing: takes operators of at least minPrec. In "1 + 2 * 3" the right side of +
    // is parsed with minimum 6, so it takes "2 * 3" whole.
    int parseBinary(int minPrec)
    {
        int lhs = parseUnary();
        for (int chain = 0;; ++chain) {
            // A run such as "a + b + c" builds a tree that deepens on the left without any
            // recursion here, so NestGuard does not see it and the operators are counted
            // separately.
            if (chain > kMaxChain)
                fail(kStackError); // the evaluator walks the chain recursively
            Tok op = cur().kind;
            int prec = precedence(op);
            if (prec < minPrec || prec == 0)
                return lhs;
            int ln = line();
            ++pos;
            NestGuard g(*this);
            // The +1 makes equal operators group to the left: in "a - b - c" the right side stops
            // at the second minus, which gives (a - b) - c.
            int rhs = parseBinary(prec + 1);
            lhs = binary(op, lhs, rhs, ln);
        }
    }

    // Picks the typed node kind for an operator and converts both operands to a common type. The
    // order of the tests matters: logical operators first, then strings, then bool equality, and
    // arithmetic last.
    int binary(Tok op, int l, int r, int ln)
    {
        Type a = T(l), b = T(r);
        if (a == TVoid || b == TVoid)
            failAt(kInvalidExpression, ln);
        if (op == Tok::AndAnd || op == Tok::OrOr)
            return node(op == Tok::AndAnd ? K::AndB : K::OrB, TBool, ln, toBool(l), toBool(r));
        // Strings combine only with strings, and only through +, == and !=; ordering comparisons
        // are a type mismatch.
        if (a == TString || b == TString) {
            if (a != b)
                failAt(kTypeMismatch, ln);
            if (op == Tok::Plus)
                return node(K::Concat, TString, ln, l, r);
            if (op == Tok::EqEq || op == Tok::NotEq)
                return node(op == Tok::EqEq ? K::EqS : K::NeS, TBool, ln, l, r);
            failAt(kTypeMismatch, ln);
        }
        if ((op == Tok::EqEq || op == Tok::NotEq) && a == TBool && b == TBool)
            return node(op == Tok::EqEq ? K::EqB : K::NeB, TBool, ln, l, r);
        // One double operand makes the operation double, otherwise it is int, also for two bools.
        // So 5 / 2 becomes DivI, 5 / 2.0 becomes DivD with the 5 converted, and true + true is an
        // int addition.
        Type t = (a == TDouble || b == TDouble) ? TDouble : TInt;
        if (op == Tok::Percent && t == TDouble)
            failAt(kTypeMismatch, ln);
        l = convert(l, t, kTypeMismatch);
        r = convert(r, t, kTypeMismatch);
        bool d = t == TDouble;
        switch (op) {
        case Tok::Plus:
            return node(d ? K::AddD : K::AddI, t, ln, l, r);
        case Tok::Minus:
            return node(d ? K::SubD : K::SubI, t, ln, l, r);
        case Tok::Star:
            return node(d ? K::MulD : K::MulI, t, ln, l, r);
        case Tok::Slash:
            return node(d ? K::DivD : K::DivI, t, ln, l, r);
        case Tok::Percent:
            return node(K::ModI, t, ln, l, r);
        case Tok::Lt:
            return node(d ? K::LtD : K::LtI, TBool, ln, l, r);
        case Tok::Le:
            return node(d ? K::LeD : K::LeI, TBool, ln, l, r);
        case Tok::Gt:
            return node(d ? K::GtD : K::GtI, TBool, ln, l, r);
        case Tok::Ge:
            return node(d ? K::GeD : K::GeI, TBool, ln, l, r);
        case Tok::EqEq:
            return node(d ? K::EqD : K::EqI, TBool, ln, l, r);
        case Tok::NotEq:
            return node(d ? K::NeD : K::NeI, TBool, ln, l, r);
        default:
            failAt(kSyntax, ln);
        }
    }

    // Works on int and double variables only. The result is an IncDec node and no longer a Var, so
    // chained forms such as "x++ ++" or "++x++" are refused by the first test.
    int incDec(int v, bool post, bool dec, int ln)
    {
        if (N(v).k != K::Var)
            failAt(kInvalidExpression, ln);
        if (T(v) != TInt && T(v) != TDouble)
            failAt(kTypeMismatch, ln);
        int n = node(K::IncDec, T(v), ln, v);
        p.nodes[static_cast<size_t>(n)].flags =
            static_cast<uint8_t>((post ? kPost : 0) | (dec ? kDecrement : 0));
        return n;
    }

    int parseUnary()
    {
        NestGuard g(*this);
        int ln = line();
        switch (cur().kind) {
        case Tok::Minus: {
            ++pos;
            int e = parseUnary();
            Type t = T(e);
            if (t == TString)
                failAt(kTypeMismatch, ln);
            if (t == TVoid)
                failAt(kInvalidExpression, ln);
            if (t == TDouble)
                return node(K::NegD, TDouble, ln, e);
            // Negating a bool converts it to int first, so -true has type int.
            return node(K::NegI, TInt, ln, convert(e, TInt, kTypeMismatch));
        }
        case Tok::Plus: {
            ++pos;
            int e = parseUnary();
            if (T(e) == TString)
                failAt(kTypeMismatch, ln);
            return T(e) == TBool ? convert(e, TInt, kTypeMismatch) : e;
        }
        case Tok::Not: {
            ++pos;
            return node(K::NotB, TBool, ln, toBool(parseUnary()));
        }
        case Tok::PlusPlus:
        case Tok::MinusMinus: {
            bool dec = cur().kind == Tok::MinusMinus;
            ++pos;
            return incDec(parseUnary(), false, dec, ln);
        }
        case Tok::LParen:
            // A type name directly enclosed in parentheses is a cast; anything else after the
            // parenthesis is left to parsePrimary. The cast applies to the next unary expression
            // only, so "(int)a + b" converts a and not the sum.
            if (isTypeKw(at(1).kind) && at(1).kind != Tok::KwVoid && at(2).kind == Tok::RParen) {
                Type t = typeOf(at(1).kind);
                pos += 3;
                return convert(parseUnary(), t, kTypeMismatch); // a cast
            }
            break;
        default:
            break;
        }
        int e = parsePrimary();
        while (cur().kind == Tok::PlusPlus || cur().kind == Tok::MinusMinus) {
            bool dec = cur().kind == Tok::MinusMinus;
            e = incDec(e, true, dec, line());
            ++pos;
        }
        return e;
    }

    int parsePrimary()
    {
        int ln = line();
        // Refers to the token in the list, not to the position, so it still names this token after
        // pos has moved on.
        const Token& t = cur();
        switch (t.kind) {
        case Tok::IntLit: {
            ++pos;
            int n = node(K::IntLit, TInt, ln);
            p.nodes[static_cast<size_t>(n)].ival = t.ival;
            return n;
        }
        case Tok::DblLit: {
            ++pos;
            int n = node(K::DblLit, TDouble, ln);
            p.nodes[static_cast<size_t>(n)].dval = t.dval;
            return n;
        }
        case Tok::KwTrue:
        case Tok::KwFalse: {
            ++pos;
            int n = node(K::BoolLit, TBool, ln);
            p.nodes[static_cast<size_t>(n)].ival = t.kind == Tok::KwTrue;
            return n;
        }
        case Tok::StrLit: {
            ++pos;
            int n = node(K::StrLit, TString, ln);
            // The node carries the token's ival, not the text of the literal.
            p.nodes[static_cast<size_t>(n)].ival = t.ival;
            return n;
        }
        case Tok::LParen: {
            ++pos;
            int e = parseExpression();
            expect(Tok::RParen);
            return e;
        }
        case Tok::Ident: {
            std::string_view name = t.text;
            ++pos;
            // A name followed by a parenthesis is looked up as a function only, so a variable of
            // the same name does not get in the way.
            if (cur().kind == Tok::LParen)
                return parseCall(name, ln);
            auto it = vars.find(name);
            if (it == vars.end() || it->second.empty())
                failAt(kSymbolNotDeclared, ln);
            return varNode(it->second.back(), ln);
        }
        default:
            fail(kSyntax);
        }
    }

    // Arguments are parsed and typed before the target is looked up, because StrMake is chosen by
    // their types. The lookup order is the program's own functions, then StrMake, then the table.
    int parseCall(std::string_view name, int ln)
    {
        expect(Tok::LParen);
        std::vector<int32_t> args;
        if (cur().kind != Tok::RParen) {
            for (;;) {
                args.push_back(parseAssignment());
                if (!accept(Tok::Comma))
                    break;
            }
        }
        expect(Tok::RParen);
        auto fit = fnIndex.find(name);
        if (fit != fnIndex.end()) {
            // The text's own function wins over a built-in of the same name.
            const Function& f = p.functions[static_cast<size_t>(fit->second)];
            called[static_cast<size_t>(fit->second)] = true;
            if (args.size() != f.params.size())
                failAt(kArgumentType, ln);
            for (size_t i = 0; i < args.size(); ++i) {
                // A reference needs a variable of exactly the declared type: a conversion node
                // would yield a value with no slot to refer to. Arguments by value are converted
                // instead.
                if (f.params[i].ref) {
                    if (N(args[i]).k != K::Var)
                        failAt(kReferenceArgument, ln);
                    if (T(args[i]) != f.params[i].t)
                        failAt(kArgumentType, ln);
                } else {
                    args[i] = convert(args[i], f.params[i].t, kArgumentType);
                }
            }
            return listNode(K::Call, f.ret, ln, fit->second, args);
        }
        // One int or bool argument selects BStrMakeI and one double BStrMakeD. With two arguments
        // the first always becomes double and the second int, so StrMake(3, 2) uses BStrMakeDP
        // with the 3 converted.
        if (name == "StrMake") {
            if (args.empty() || args.size() > 2)
                failAt(kArgumentType, ln);
            Type a0 = T(args[0]);
            if (!isNumeric(a0))
                failAt(a0 == TVoid ? kInvalidExpression : kArgumentType, ln);
            if (args.size() == 1 && a0 != TDouble) {
                args[0] = convert(args[0], TInt, kArgumentType);
                return listNode(K::Builtin, TString, ln, BStrMakeI, args);
            }
            args[0] = convert(args[0], TDouble, kArgumentType);
            if (args.size() == 1)
                return listNode(K::Builtin, TString, ln, BStrMakeD, args);
            args[1] = convert(args[1], TInt, kArgumentType);
            return listNode(K::Builtin, TString, ln, BStrMakeDP, args);
        }
        for (const BuiltinSig& b : kBuiltins) {
            if (b.name != name)
                continue;
            if (static_cast<int>(args.size()) < b.minArgs || static_cast<int>(args.size()) > b.maxArgs)
                failAt(kArgumentType, ln);
            for (size_t i = 0; i < args.size(); ++i)
                args[i] = convert(args[i], b.args[i], kArgumentType);
            return listNode(K::Builtin, b.ret, ln, b.id, args);
        }
        failAt(kFunctionNotDefined, ln);
    }

    // Node for a call: a is the function index or built-in id, b the start of the arguments in
    // p.lists and c their number. Nested calls have stored their own arguments by now, so this run
    // stays contiguous.
    int listNode(K k, Type t, int ln, int a, const std::vector<int32_t>& args)
    {
        int n = node(k, t, ln, a, static_cast<int32_t>(p.lists.size()), static_cast<int32_t>(args.size()));
        p.lists.insert(p.lists.end(), args.begin(), args.end());
        return n;
    }
};

} // namespace

// Expects a program without functions in it. If Error is thrown, the program is left partly filled
// and should not be run.
void parse(const std::vector<Token>& tokens, Program& program)
{
    Parser(tokens, program).parseProgram();
}

} // namespace zz
