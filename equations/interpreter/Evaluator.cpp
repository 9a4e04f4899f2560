/*
 * Walks the flat node tree of a parsed program and computes the value it returns. Statements run
 * in exec, which hands expressions to one evaluator per static type: evalI, evalD, evalB or evalS.
 * Conversions are nodes of their own, so an evaluator relies on its operands having the right type
 * already. Variables live in Slots, either in the globals or in the frame of the running call, and
 * a function's value travels back through the shared retval. A failure at any depth leaves as an
 * Error, which ends the run.
 */
#include "equations/interpreter/Interpreter.h"

#include "equations/builtins/EqnBuiltins.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>

namespace zz {

namespace {

// One variable, parameter or return value. It doesn't record its type: the node that reads it
// decides which field counts. In the slot of a reference parameter only ref is used, and it points
// at the caller's variable.
struct Slot
{
    int32_t i = 0; // int and bool
    double d = 0;
    std::string s;
    Slot* ref = nullptr;
};

// Tells how a statement ended. Blocks pass on whatever isn't Normal, loops absorb Break and
// Continue, and Return travels up to call or runOuter.
enum class Flow { Normal, Break, Continue, Return };

// Computes in unsigned arithmetic, where overflow is defined to wrap; the signed sum would be
// undefined behaviour. INT_MAX + 1 gives INT_MIN.
int32_t wrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Keeps the low 32 bits of the product: 65536 * 65536 gives 0.
int32_t wrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

class Machine
{
public:
    // The globals are allocated once and not resized later, so references and pointers to them
    // stay valid for the whole run.
    explicit Machine(const Program& prog) : p(prog), globals(static_cast<size_t>(prog.globals))
    {
        // The stack budget is measured from here, so what the host had used before the run doesn't
        // count.
        stackBase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    }

    // Runs the outer statements in order until one returns. Reaching the end without a return is
    // an error, reported at the line of the last statement, or at 0 when there is none.
    RunResult runOuter()
    {
        frame = nullptr;
        for (int32_t s : p.outer) {
            if (exec(s) == Flow::Return)
                return std::move(result);
        }
        throw Error{kMissingReturn, p.outer.empty() ? 0 : N(p.outer.back()).line};
    }

private:
    const Program& p;
    std::vector<Slot> globals;
    // Slots of the running call, null at the outer level. It is switched and restored by call
    // alone.
    Slot* frame = nullptr;
    // One slot serves the calls of all functions, so a caller has to read it before it evaluates
    // anything else that may call.
    Slot retval;
    RunResult result;
    uint64_t steps = 0;
    uintptr_t stackBase = 0;

    // Links between nodes are indices. An optional child that is absent has a negative index,
    // which must be tested before it comes here.
    const Node& N(int32_t i) const { return p.nodes[static_cast<size_t>(i)]; }
    int32_t L(int32_t i) const { return p.lists[static_cast<size_t>(i)]; }

    // Ends the run with an error before deep recursion can exhaust the machine stack. It is tested
    // on each function call and each Concat that evalS evaluates.
    void checkStack(int line)
    {
        // the frame address, not a local's: sanitizers may move locals off the machine stack
        uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        // The distance is taken as a positive number whichever way the stack grows.
        uintptr_t used = stackBase > here ? stackBase - here : here - stackBase;
        if (used > kStackBudget)
            throw Error{kStackError, line};
    }

    // Finds the slot behind a Var node. One step through ref is enough even when a reference
    // parameter is passed on to another function, because call stores the address that var has
    // already resolved.
    Slot& var(const Node& n)
    {
        Slot* s = (n.flags & kGlobal) ? &globals[static_cast<size_t>(n.a)] : &frame[n.a];
        return (n.flags & kRef) ? *s->ref : *s;
    }

    // Counts towards the limit that stops endless loops and recursion. The count covers the whole
    // run and is never reset, so the step after number kMaxSteps throws.
    void tick(int line)
    {
        if (++steps > kMaxSteps)
            throw Error{kAborted, line};
    }

    // Statements
    Flow exec(int32_t idx)
    {
        const Node& n = N(idx);
        tick(n.line);
        switch (n.k) {
        case K::Block:
            // The children are c consecutive entries of the lists, starting at b. The first that
            // doesn't end normally ends the block.
            for (int32_t i = 0; i < n.c; ++i) {
                Flow f = exec(L(n.b + i));
                if (f != Flow::Normal)
                    return f;
            }
            return Flow::Normal;
        case K::ExprStmt:
            evalVoid(n.a);
            return Flow::Normal;
        case K::Decl: {
            Slot& s = var(N(n.a));
            // Without an initialiser the slot must be cleared here: a declaration inside a loop
            // body uses the same slot in each round and would otherwise keep the previous value.
            if (n.b < 0) {
                s.i = 0;
                s.d = 0;
                s.s.clear();
            } else {
                store(s, n.t, n.b);
            }
            return Flow::Normal;
        }
        case K::If:
            if (evalB(n.a))
                return exec(n.b);
            if (n.c >= 0)
                return exec(n.c);
            return Flow::Normal;
        case K::While:
            while (evalB(n.a)) {
                Flow f = exec(n.b);
                // Continue needs no case of its own, as it simply goes on to the next test of the
                // condition. The extra tick makes a round with an empty body cost two steps.
                if (f == Flow::Break)
                    break;
                if (f == Flow::Return)
                    return f;
                tick(n.line);
            }
            return Flow::Normal;
        // Here a is the start, b the condition, c the step and d the body, and the first three may
        // be absent. Without a condition the loop runs until a break, a return or an error such as
        // the step limit.
        case K::For:
            if (n.a >= 0)
                exec(n.a);
            while (n.b < 0 || evalB(n.b)) {
                Flow f = exec(n.d);
                if (f == Flow::Break)
                    break;
                if (f == Flow::Return)
                    return f;
                // Reached after Continue as well, so a continue still advances the loop variable.
                if (n.c >= 0)
                    evalVoid(n.c);
                tick(n.line);
            }
            return Flow::Normal;
        case K::Return:
            // A return at the outer level fills the result of the run, while one inside a function
            // fills retval. A bare return at the outer level leaves the type TVoid, which tells
            // the caller of run that there is no value.
            if (frame == nullptr && callDepth == 0) {
                result.type = n.t;
                switch (n.t) {
                case TInt:
                    result.i = evalI(n.a);
                    break;
                case TBool:
                    result.i = evalB(n.a);
                    break;
                case TDouble:
                    result.d = evalD(n.a);
                    break;
                case TString:
                    result.s = evalS(n.a);
                    break;
                default:
                    break;
                }
            } else if (n.a >= 0) {
                store(retval, n.t, n.a);
            }
            return Flow::Return;
        case K::Break:
            return Flow::Break;
        case K::Continue:
            return Flow::Continue;
        case K::Empty:
            return Flow::Normal;
        default:
            // An expression node used directly as a statement is evaluated for its effects.
            evalVoid(idx);
            return Flow::Normal;
        }
    }

    // Evaluates e as type t into the matching field of s. The slot is chosen before e runs, so it
    // has to stay in place while e makes calls; globals and live frames do, since neither is
    // resized.
    void store(Slot& s, Type t, int32_t e)
    {
        switch (t) {
        case TInt:
            s.i = evalI(e);
            break;
        case TBool:
            s.i = evalB(e);
            break;
        case TDouble:
            s.d = evalD(e);
            break;
        case TString:
            s.s = evalS(e);
            break;
        default:
            evalVoid(e);
            break;
        }
    }

    void evalVoid(int32_t e)
    {
        const Node& n = N(e);
        switch (n.t) {
        case TInt:
            evalI(e);
            break;
        case TBool:
            evalB(e);
            break;
        case TDouble:
            evalD(e);
            break;
        case TString:
            // Going straight to assignString avoids the copy of the new text that evalS would
            // return.
            if (n.k == K::Assign)
                assignString(n);
            else
                evalS(e);
            break;
        default:
            // Of the nodes without a value only a call has an effect; others are ignored.
            if (n.k == K::Call)
                call(n);
            break;
        }
    }

    int callDepth = 0;

    // Runs a function in a frame of its own and leaves its value in retval. The frame is released
    // on return and also when an Error passes through.
    void call(const Node& n)
    {
        checkStack(n.line);
        tick(n.line);
        const Function& f = p.functions[static_cast<size_t>(n.a)];
        // Parameter k takes slot k, so the parameters fill the start of the frame.
        std::unique_ptr<Slot[]> locals(new Slot[static_cast<size_t>(f.slots > 0 ? f.slots : 1)]);
        // The arguments are evaluated while frame still points at the caller's slots, since they
        // name the caller's variables and may contain calls themselves. Switching frame earlier
        // would make them read the new, empty slots.
        for (int32_t k = 0; k < n.c; ++k) {
            int32_t arg = L(n.b + k);
            const Param& pr = f.params[static_cast<size_t>(k)];
            // An argument for a reference parameter must be a Var node, because its slot is passed
            // and not its value.
            if (pr.ref)
                locals[static_cast<size_t>(k)].ref = &var(N(arg));
            else
                store(locals[static_cast<size_t>(k)], pr.t, arg);
        }
        Slot* saved = frame;
        frame = locals.get();
        ++callDepth;
        exec(f.body);
        --callDepth;
        frame = saved;
    }

    // Assigns a text, with a shortcut for appending. The operands are compared by slot address, so
    // the shortcut also works through a reference parameter. It needs the variable itself as left
    // operand: with (s + a) + b the left side is a Concat and the text is built anew.
    void assignString(const Node& n)
    {
        Slot& s = var(N(n.a));
        const Node& r = N(n.b);
        // s = s + x appends in place, the common way texts grow
        if (r.k == K::Concat && N(r.a).k == K::Var && &var(N(r.a)) == &s) {
            // The tail is a copy made before s grows, so s = s + s turns "ab" into "abab".
            std::string tail = evalS(r.b);
            if (s.s.size() + tail.size() > kMaxStringLength)
                throw Error{kOutOfMemory, n.line};
            s.s += tail;
            return;
        }
        s.s = evalS(n.b);
    }

    // Evaluates a node of type int. A kind that can't give an int throws kUnexpected, as in the
    // other evaluators.
    int32_t evalI(int32_t e)
    {
        const Node& n = N(e);
        switch (n.k) {
        case K::IntLit:
            return n.ival;
        case K::Var:
            return var(n).i;
        case K::D2I:
            return eqnDoubleToInt(evalD(n.a));
        case K::B2I:
            return evalB(n.a) ? 1 : 0;
        case K::NegI:
            // Negating INT_MIN wraps back to INT_MIN.
            return wrapSub(0, evalI(n.a));
        case K::AddI: {
            // The left value goes into a local first because C++ doesn't fix the order in which
            // operands or arguments are evaluated, and either side may change variables. The other
            // binary operators do the same.
            int32_t a = evalI(n.a);
            return wrapAdd(a, evalI(n.b));
        }
        case K::SubI: {
            int32_t a = evalI(n.a);
            return wrapSub(a, evalI(n.b));
        }
        case K::MulI: {
            int32_t a = evalI(n.a);
            return wrapMul(a, evalI(n.b));
        }
        case K::DivI:
        case K::ModI: {
            int32_t a = evalI(n.a);
            int32_t b = evalI(n.b);
            if (b == 0)
                throw Error{kInvalidExpression, n.line};
            // The quotient 2147483648 doesn't fit and the C++ operation would be undefined, so the
            // wrapped quotient INT_MIN and the remainder 0 are returned.
            if (a == INT_MIN && b == -1)
                return n.k == K::DivI ? INT_MIN : 0;
            return n.k == K::DivI ? a / b : a % b;
        }
        case K::Assign: {
            Slot& s = var(N(n.a));
            s.i = evalI(n.b);
            return s.i;
        }
        case K::IncDec: {
            Slot& s = var(N(n.a));
            // With i at 5, i++ yields 5 and --i yields 4; the slot ends at 6 or 4.
            int32_t old = s.i;
            s.i = (n.flags & kDecrement) ? wrapSub(old, 1) : wrapAdd(old, 1);
            return (n.flags & kPost) ? old : s.i;
        }
        case K::Call:
            call(n);
            return retval.i;
        case K::Builtin:
            return builtinI(n);
        default:
            throw Error{kUnexpected, n.line};
        }
    }

    double evalD(int32_t e)
    {
        const Node& n = N(e);
        switch (n.k) {
        case K::DblLit:
            return n.dval;
        case K::Var:
            return var(n).d;
        case K::I2D:
            return static_cast<double>(evalI(n.a));
        case K::B2D:
            return evalB(n.a) ? 1.0 : 0.0;
        case K::NegD:
            return -evalD(n.a);
        case K::AddD: {
            double a = evalD(n.a);
            return a + evalD(n.b);
        }
        case K::SubD: {
            double a = evalD(n.a);
            return a - evalD(n.b);
        }
        case K::MulD: {
            double a = evalD(n.a);
            return a * evalD(n.b);
        }
        // Unlike the integer case, a zero divisor is no error: 1.0 / 0.0 gives infinity and 0.0 /
        // 0.0 gives NaN, as IEEE arithmetic defines.
        case K::DivD: {
            double a = evalD(n.a);
            return a / evalD(n.b);
        }
        case K::Assign: {
            Slot& s = var(N(n.a));
            s.d = evalD(n.b);
            return s.d;
        }
        case K::IncDec: {
            Slot& s = var(N(n.a));
            double old = s.d;
            s.d = (n.flags & kDecrement) ? old - 1.0 : old + 1.0;
            return (n.flags & kPost) ? old : s.d;
        }
        case K::Call:
            call(n);
            return retval.d;
        case K::Builtin:
            return builtinD(n);
        default:
            throw Error{kUnexpected, n.line};
        }
    }

    // Evaluates a node of type bool. Bool variables share the field i with ints and are stored as
    // 0 or 1.
    bool evalB(int32_t e)
    {
        const Node& n = N(e);
        switch (n.k) {
        case K::BoolLit:
            return n.ival != 0;
        case K::Var:
            return var(n).i != 0;
        case K::I2B:
            return evalI(n.a) != 0;
        case K::D2B:
            // NaN differs from 0, so it converts to true.
            return evalD(n.a) != 0.0;
        case K::NotB:
            return !evalB(n.a);
        // The right side is evaluated only when the left one leaves the answer open, so its
        // effects and errors may not occur.
        case K::AndB:
            return evalB(n.a) && evalB(n.b);
        case K::OrB:
            return evalB(n.a) || evalB(n.b);
        case K::LtI: {
            int32_t a = evalI(n.a);
            return a < evalI(n.b);
        }
        case K::LeI: {
            int32_t a = evalI(n.a);
            return a <= evalI(n.b);
        }
        case K::GtI: {
            int32_t a = evalI(n.a);
            return a > evalI(n.b);
        }
        case K::GeI: {
            int32_t a = evalI(n.a);
            return a >= evalI(n.b);
        }
        case K::EqI: {
            int32_t a = evalI(n.a);
            return a == evalI(n.b);
        }
        case K::NeI: {
            int32_t a = evalI(n.a);
            return a != evalI(n.b);
        }
        // With a NaN on either side the double comparisons give false, except NeD, which gives
        // true.
        case K::LtD: {
            double a = evalD(n.a);
            return a < evalD(n.b);
        }
        case K::LeD: {
            double a = evalD(n.a);
            return a <= evalD(n.b);
        }
        case K::GtD: {
            double a = evalD(n.a);
            return a > evalD(n.b);
        }
        case K::GeD: {
            double a = evalD(n.a);
            return a >= evalD(n.b);
        }
        case K::EqD: {
            double a = evalD(n.a);
            return a == evalD(n.b);
        }
        case K::NeD: {
            double a = evalD(n.a);
            return a != evalD(n.b);
        }
        case K::EqB: {
            bool a = evalB(n.a);
            return a == evalB(n.b);
        }
        case K::NeB: {
            bool a = evalB(n.a);
            return a != evalB(n.b);
        }
        case K::EqS:
        case K::NeS: {
            std::string ta, tb;
            const std::string& a = strRef(n.a, ta);
            const std::string& b = strRef(n.b, tb);
            // One comparison serves both operators: for "a" and "b" the texts differ, so EqS gives
            // false and NeS gives true.
            return (a == b) == (n.k == K::EqS);
        }
        case K::Assign: {
            Slot& s = var(N(n.a));
            s.i = evalB(n.b);
            return s.i != 0;
        }
        case K::Call:
            call(n);
            return retval.i != 0;
        default:
            throw Error{kUnexpected, n.line};
        }
    }

    // A string operand without a copy when it is a variable or a literal.
    const std::string& strRef(int32_t e, std::string& tmp)
    {
        const Node& n = N(e);
        if (n.k == K::Var)
            return var(n).s;
        if (n.k == K::StrLit)
            return p.strings[static_cast<size_t>(n.ival)];
        // A computed text is kept in tmp, which must outlive the returned reference. Two operands
        // in use at once therefore need a tmp each.
        tmp = evalS(e);
        return tmp;
    }

    std::string evalS(int32_t e)
    {
        const Node& n = N(e);
        switch (n.k) {
        case K::StrLit:
            return p.strings[static_cast<size_t>(n.ival)];
        case K::Var:
            return var(n).s;
        case K::Concat: {
            // A long chain recurses here once per operator without any call, so the stack has to
            // be checked here too.
            checkStack(n.line);
            std::string a = evalS(n.a);
            std::string tb;
            const std::string& b = strRef(n.b, tb);
            // The length is checked before the append, so no text beyond the limit is built.
            if (a.size() + b.size() > kMaxStringLength)
                throw Error{kOutOfMemory, n.line};
            a += b;
            return a;
        }
        case K::Assign:
            assignString(n);
            return var(N(n.a)).s;
        case K::Call:
            call(n);
            // The text is moved out and not copied, so retval.s must not be relied on afterwards.
            return std::move(retval.s);
        case K::Builtin:
            return builtinS(n);
        default:
            throw Error{kUnexpected, n.line};
        }
    }

    int32_t arg(const Node& n, int k) const { return L(n.b + k); }

    // Runs the built-ins that give an int; n.a holds the BuiltinId and n.c the number of
    // arguments.
    int32_t builtinI(const Node& n)
    {
        std::string t0, t1;
        switch (n.a) {
        case BStrFind: {
            const std::string& s = strRef(arg(n, 0), t0);
            const std::string& sub = strRef(arg(n, 1), t1);
            int start = n.c > 2 ? evalI(arg(n, 2)) : 0;
            return StrFind(s, sub, start);
        }
        case BStrLength:
            return StrLength(strRef(arg(n, 0), t0));
        case BMakeStrInt:
            return MakeStrInt(strRef(arg(n, 0), t0));
        case BGetArraySize:
            return getArraySize(strRef(arg(n, 0), t0));
        default:
            throw Error{kUnexpected, n.line};
        }
    }

    // Here v is the result and x the argument. The logarithm of -1 is NaN and throws, while that
    // of 0 is minus infinity and passes.
    double math(const Node& n, double v, double x)
    {
        // A domain error of the C library is a failure; a NaN argument just passes through.
        if (std::isnan(v) && !std::isnan(x))
            throw Error{kMathError, n.line};
        return v;
    }

    double builtinD(const Node& n)
    {
        std::string t0;
        // These two don't start with a double argument, so they must be handled before the common
        // evaluation of x below.
        switch (n.a) {
        case BMakeStrDbl:
            return MakeStrDbl(strRef(arg(n, 0), t0));
        case BGetArrayValue: {
            int i = evalI(arg(n, 0));
            return getArrayValue(i, strRef(arg(n, 1), t0));
        }
        default:
            break;
        }
        double x = evalD(arg(n, 0));
        switch (n.a) {
        case BFix:
            return Fix(x);
        case BTan:
            return Tan(x);
        case BAbs:
            return Abs(x);
        case BSqrt:
            // False for NaN, which therefore passes through the root as NaN.
            if (x < 0)
                throw Error{kSqrtNegative, n.line};
            return std::sqrt(x);
        case BPow: {
            double y = evalD(arg(n, 1));
            double v = std::pow(x, y);
            // The same rule as in math, but for two arguments: pow(-8, 0.5) throws, while a NaN
            // passed in comes back as NaN.
            if (std::isnan(v) && !std::isnan(x) && !std::isnan(y))
                throw Error{kMathError, n.line};
            return v;
        }
        case BAtan2: {
            double y = evalD(arg(n, 1));
            return std::atan2(x, y);
        }
        case BFabs:
            return std::fabs(x);
        case BExp:
            return std::exp(x);
        case BLog:
            return math(n, std::log(x), x);
        case BLog10:
            return math(n, std::log10(x), x);
        case BSin:
            return math(n, std::sin(x), x);
        case BCos:
            return math(n, std::cos(x), x);
        case BTanC:
            return math(n, std::tan(x), x);
        case BAtan:
            return std::atan(x);
        case BFloor:
            return std::floor(x);
        case BCeil:
            return std::ceil(x);
        default:
            throw Error{kUnexpected, n.line};
        }
    }

    std::string builtinS(const Node& n)
    {
        std::string t0;
        switch (n.a) {
        case BStrMakeI:
            return StrMake(static_cast<int>(evalI(arg(n, 0))));
        case BStrMakeD:
            return StrMake(evalD(arg(n, 0)));
        case BStrMakeDP: {
            double v = evalD(arg(n, 0));
            return StrMake(v, static_cast<int>(evalI(arg(n, 1))));
        }
        case BStrMid: {
            const std::string& s = strRef(arg(n, 0), t0);
            int first = evalI(arg(n, 1));
            if (n.c > 2)
                return StrMid(s, first, static_cast<int>(evalI(arg(n, 2))));
            return StrMid(s, first);
        }
        default:
            throw Error{kUnexpected, n.line};
        }
    }
};

} // namespace

// A fresh Machine for each run starts with cleared globals and a step count of 0, and the program
// is only read.
RunResult run(const Program& program)
{
    Machine m(program);
    return m.runOuter();
}

} // namespace zz
