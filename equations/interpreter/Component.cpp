// The component's entry point: one text in, one status and result out.
#include "equations/interpreter/Interpreter.h"
#include "equations/interpreter/zuzuririda_api.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Runs lex, parse and run in that order and turns their exceptions into status codes, because none
// may cross the C boundary. Tokens and functions hold views into text, so text must stay unchanged
// until the call returns.
extern "C" int32_t zuzuririda_run(const char* text, size_t length, ZzResult* result)
{
    if (result == nullptr)
        return zz::kInvalidPointer;
    // All fields get a defined value before anything can fail, so they can be read after an error
    // too.
    result->type = ZZ_RESULT_EMPTY;
    result->intValue = 0;
    result->doubleValue = 0;
    result->stringValue = nullptr;
    result->stringLength = 0;
    result->errorLine = 0;
    // A null text with length 0 is the empty program; only a null with a length is refused.
    if (text == nullptr && length != 0)
        return zz::kInvalidPointer;
    try {
        std::vector<zz::Token> tokens;
        zz::Program program;
        zz::lex(text ? text : "", length, tokens, program.strings);
        zz::parse(tokens, program);
        zz::RunResult r = zz::run(program);
        switch (r.type) {
        case zz::TInt:
            result->type = ZZ_RESULT_I4;
            result->intValue = r.i;
            break;
        case zz::TBool:
            result->type = ZZ_RESULT_BOOL;
            // True goes out as -1, all bits set, as COM represents a boolean.
            result->intValue = r.i ? -1 : 0;
            break;
        case zz::TDouble:
            result->type = ZZ_RESULT_R8;
            result->doubleValue = r.d;
            break;
        case zz::TString: {
            // The extra byte is for a closing 0 that stringLength leaves out: "abc" takes 4 bytes
            // and reports 3. The buffer passes to the caller and is not freed here.
            char* s = static_cast<char*>(std::malloc(r.s.size() + 1));
            if (s == nullptr)
                return zz::kOutOfMemory;
            std::memcpy(s, r.s.data(), r.s.size());
            s[r.s.size()] = 0;
            result->type = ZZ_RESULT_STRING;
            result->stringValue = s;
            result->stringLength = r.s.size();
            break;
        }
        default:
            // "return;" at the outer level: the program gave no value
            return zz::kMissingReturn;
        }
        return zz::kOk;
    } catch (const zz::Error& e) {
        result->errorLine = e.line;
        return e.code;
    } catch (const std::bad_alloc&) {
        return zz::kOutOfMemory;
    } catch (...) {
        return zz::kUnexpected;
    }
}
