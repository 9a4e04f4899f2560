/*
 * Cuts the program text into tokens for the parser in one forward pass. Each round of the main
 * loop looks at the current character and consumes a blank, a comment, a word, a number, a string
 * or an operator. Words stay views into the text, numbers are converted on the spot, and string
 * literals are decoded into a separate list that their tokens index. The line count is kept along
 * the way for error reports. Input that fits none of these forms throws an Error, so the caller
 * gets either the complete list, closed by an End token, or no usable result.
 */
#include "equations/interpreter/Interpreter.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace zz {

namespace {

// Compares with ASCII ranges, so the locale has no influence. Bytes above 127 are accepted only
// inside comments and string literals.
bool isIdentStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isIdentChar(unsigned char c)
{
    return isIdentStart(c) || isDigit(c);
}

// Gives -1 for anything but a hex digit, so it also serves as the test for one.
int hexValue(unsigned char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Sorts by length first, so a word is compared with a few candidates at most. Some spellings share
// a token: long is int, float is double, BOOL is bool and CString is string. Case counts, so "If"
// is an identifier.
Tok keyword(std::string_view w)
{
    switch (w.size()) {
    case 2:
        if (w == "if")
            return Tok::KwIf;
        break;
    case 3:
        if (w == "int")
            return Tok::KwInt;
        if (w == "for")
            return Tok::KwFor;
        break;
    case 4:
        if (w == "long")
            return Tok::KwInt;
        if (w == "bool" || w == "BOOL")
            return Tok::KwBool;
        if (w == "void")
            return Tok::KwVoid;
        if (w == "else")
            return Tok::KwElse;
        if (w == "true")
            return Tok::KwTrue;
        break;
    case 5:
        if (w == "float")
            return Tok::KwDouble;
        if (w == "while")
            return Tok::KwWhile;
        if (w == "false")
            return Tok::KwFalse;
        if (w == "break")
            return Tok::KwBreak;
        break;
    case 6:
        if (w == "double")
            return Tok::KwDouble;
        if (w == "string")
            return Tok::KwString;
        if (w == "return")
            return Tok::KwReturn;
        break;
    case 7:
        if (w == "CString")
            return Tok::KwString;
        break;
    case 8:
        if (w == "continue")
            return Tok::KwContinue;
        break;
    }
    return Tok::Ident;
}

} // namespace

// The text needs no closing 0, as reads are checked against end. It must outlive the tokens, whose
// text points into it.
void lex(const char* text, size_t length, std::vector<Token>& tokens, std::vector<std::string>& strings)
{
    const char* p = text;
    const char* end = text + length;
    int line = 1;
    // A rough guess of one token per four characters, which only saves reallocations.
    tokens.reserve(length / 4 + 16);
    // Appends a token with the current line and neutral values; the caller fills in text, ival or
    // dval afterwards.
    auto push = [&](Tok k) {
        Token t;
        t.kind = k;
        t.line = line;
        t.ival = 0;
        t.dval = 0;
        tokens.push_back(t);
    };
    while (p < end) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            ++line;
            ++p;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++p;
            continue;
        }
        if (c == '/' && p + 1 < end && p[1] == '/') {
            // Stops in front of the line break, so the main loop counts the line.
            while (p < end && *p != '\n')
                ++p;
            continue;
        }
        if (c == '/' && p + 1 < end && p[1] == '*') {
            int startLine = line;
            p += 2;
            for (;;) {
                if (p + 1 >= end)
                    throw Error{kSyntax, startLine}; // unterminated comment
                if (*p == '*' && p[1] == '/') {
                    p += 2;
                    break;
                }
                // Line breaks inside a comment have to be counted here, since the main loop
                // doesn't see them.
                if (*p == '\n')
                    ++line;
                ++p;
            }
            continue;
        }
        if (isIdentStart(c)) {
            const char* s = p;
            while (p < end && isIdentChar(static_cast<unsigned char>(*p)))
                ++p;
            std::string_view w(s, static_cast<size_t>(p - s));
            push(keyword(w));
            tokens.back().text = w;
            continue;
        }
        // A point starts a number only when a digit follows: .5 is a double, while a lone point is
        // a syntax error further down.
        if (isDigit(c) || (c == '.' && p + 1 < end && isDigit(static_cast<unsigned char>(p[1])))) {
            const char* s = p;
            if (c == '0' && p + 1 < end && (p[1] == 'x' || p[1] == 'X')) {
                p += 2;
                uint64_t v = 0;
                const char* digits = p;
                while (p < end && hexValue(static_cast<unsigned char>(*p)) >= 0) {
                    v = v * 16 + static_cast<unsigned>(hexValue(static_cast<unsigned char>(*p)));
                    // Tested after each digit, so v stays far from overflowing its 64 bits however
                    // long the literal is.
                    if (v > 0xFFFFFFFFull)
                        throw Error{kSyntax, line};
                    ++p;
                }
                // Refuses 0x without digits and a literal that runs into a letter, such as 0x1G.
                if (p == digits || (p < end && isIdentChar(static_cast<unsigned char>(*p))))
                    throw Error{kSyntax, line};
                push(Tok::IntLit);
                // Hex literals may use all 32 bits and turn negative: 0xFFFFFFFF becomes -1.
                tokens.back().ival = static_cast<int32_t>(static_cast<uint32_t>(v));
                continue;
            }
            bool isDouble = false;
            while (p < end && isDigit(static_cast<unsigned char>(*p)))
                ++p;
            if (p < end && *p == '.') {
                isDouble = true;
                ++p;
                while (p < end && isDigit(static_cast<unsigned char>(*p)))
                    ++p;
            }
            if (p < end && (*p == 'e' || *p == 'E')) {
                // The exponent is read ahead through q, and at least one digit must follow the
                // optional sign: 2e-3 is a double, while 2e and 2e+ are errors.
                const char* q = p + 1;
                if (q < end && (*q == '+' || *q == '-'))
                    ++q;
                if (q < end && isDigit(static_cast<unsigned char>(*q))) {
                    isDouble = true;
                    p = q;
                    while (p < end && isDigit(static_cast<unsigned char>(*p)))
                        ++p;
                } else {
                    throw Error{kSyntax, line};
                }
            }
            // Text such as 12ab or 1.2.3 fails here instead of falling apart into two tokens.
            if (p < end && (isIdentChar(static_cast<unsigned char>(*p)) || *p == '.'))
                throw Error{kSyntax, line};
            if (isDouble) {
                double v = 0;
                // Reads the digits without regard to the locale. It has to use the whole range
                // from s to p, so both scans must agree on where the number ends.
                auto r = std::from_chars(s, p, v);
                if (r.ec != std::errc() || r.ptr != p || !std::isfinite(v))
                    throw Error{kSyntax, line}; // beyond the range of a double
                push(Tok::DblLit);
                tokens.back().dval = v;
            } else {
                // Decimal literals end at INT_MAX. A minus is a token of its own, so -2147483648
                // fails at its digits, while 0x80000000 gives that value. A leading 0 doesn't mean
                // octal: 010 is 10.
                uint64_t v = 0;
                for (const char* q = s; q < p; ++q) {
                    v = v * 10 + static_cast<unsigned>(*q - '0');
                    if (v > static_cast<uint64_t>(INT_MAX))
                        throw Error{kSyntax, line}; // beyond 32 bits
                }
                push(Tok::IntLit);
                tokens.back().ival = static_cast<int32_t>(v);
            }
            continue;
        }
        if (c == '"') {
            int startLine = line;
            ++p;
            std::string s;
            for (;;) {
                // A string literal can't span lines, so no line counting is needed inside it.
                if (p >= end || *p == '\n')
                    throw Error{kSyntax, startLine}; // unterminated string
                unsigned char ch = static_cast<unsigned char>(*p);
                if (ch == '"') {
                    ++p;
                    break;
                }
                if (ch == 0)
                    throw Error{kSyntax, line};
                if (ch != '\\') {
                    s += static_cast<char>(ch);
                    ++p;
                    continue;
                }
                // From here an escape is decoded into v, which has to end up between 1 and 255 to
                // be one character.
                ++p;
                if (p >= end)
                    throw Error{kBadEscape, line};
                unsigned char e = static_cast<unsigned char>(*p++);
                int v;
                switch (e) {
                case 'n':
                    v = '\n';
                    break;
                case 't':
                    v = '\t';
                    break;
                case 'r':
                    v = '\r';
                    break;
                case 'a':
                    v = '\a';
                    break;
                case 'b':
                    v = '\b';
                    break;
                case 'f':
                    v = '\f';
                    break;
                case 'v':
                    v = '\v';
                    break;
                case '\\':
                    v = '\\';
                    break;
                case '"':
                    v = '"';
                    break;
                case '\'':
                    v = '\'';
                    break;
                case '?':
                    v = '?';
                    break;
                case 'x': {
                    v = 0;
                    int n = 0;
                    // Takes as many hex digits as follow, not just two: \x41 is A, but \x41B reads
                    // as 1051 and is refused.
                    while (p < end && hexValue(static_cast<unsigned char>(*p)) >= 0) {
                        v = v * 16 + hexValue(static_cast<unsigned char>(*p++));
                        if (v > 255)
                            throw Error{kBadEscape, line};
                        ++n;
                    }
                    if (n == 0)
                        throw Error{kBadEscape, line};
                    break;
                }
                default:
                    // Takes one to three octal digits: \101 is 65, the letter A, and in \1018 the
                    // 8 is an ordinary character. \400 would be 256 and fails.
                    if (e >= '0' && e <= '7') {
                        v = e - '0';
                        for (int n = 1; n < 3 && p < end && *p >= '0' && *p <= '7'; ++n)
                            v = v * 8 + (*p++ - '0');
                        if (v > 255)
                            throw Error{kBadEscape, line};
                        break;
                    }
                    throw Error{kBadEscape, line};
                }
                if (v == 0)
                    throw Error{kBadEscape, line}; // strings cannot hold a NUL
                s += static_cast<char>(v);
            }
            if (s.size() > kMaxStringLength)
                throw Error{kOutOfMemory, startLine};
            push(Tok::StrLit);
            // The index is the size before the push, so the token points at the entry added next.
            tokens.back().ival = static_cast<int32_t>(strings.size());
            strings.push_back(std::move(s));
            continue;
        }
        Tok k;
        // The character after the current one, or 0 at the end of the text, which matches no
        // operator.
        char n1 = p + 1 < end ? p[1] : 0;
        // Two-character operators are tried before single ones, so a+++b is read as a, ++, + and
        // b.
        int len = 1;
        switch (c) {
        case '(':
            k = Tok::LParen;
            break;
        case ')':
            k = Tok::RParen;
            break;
        case '{':
            k = Tok::LBrace;
            break;
        case '}':
            k = Tok::RBrace;
            break;
        case ';':
            k = Tok::Semi;
            break;
        case ',':
            k = Tok::Comma;
            break;
        case '=':
            if (n1 == '=') {
                k = Tok::EqEq;
                len = 2;
            } else
                k = Tok::Assign;
            break;
        case '+':
            if (n1 == '+') {
                k = Tok::PlusPlus;
                len = 2;
            } else if (n1 == '=') {
                k = Tok::PlusAssign;
                len = 2;
            } else
                k = Tok::Plus;
            break;
        case '-':
            if (n1 == '-') {
                k = Tok::MinusMinus;
                len = 2;
            } else if (n1 == '=') {
                k = Tok::MinusAssign;
                len = 2;
            } else
                k = Tok::Minus;
            break;
        case '*':
            if (n1 == '=') {
                k = Tok::StarAssign;
                len = 2;
            } else
                k = Tok::Star;
            break;
        case '/':
            if (n1 == '=') {
                k = Tok::SlashAssign;
                len = 2;
            } else
                k = Tok::Slash;
            break;
        case '%':
            if (n1 == '=') {
                k = Tok::PercentAssign;
                len = 2;
            } else
                k = Tok::Percent;
            break;
        case '!':
            if (n1 == '=') {
                k = Tok::NotEq;
                len = 2;
            } else
                k = Tok::Not;
            break;
        case '<':
            if (n1 == '=') {
                k = Tok::Le;
                len = 2;
            } else
                k = Tok::Lt;
            break;
        case '>':
            if (n1 == '=') {
                k = Tok::Ge;
                len = 2;
            } else
                k = Tok::Gt;
            break;
        case '&':
            if (n1 == '&') {
                k = Tok::AndAnd;
                len = 2;
            } else
                k = Tok::Amp;
            break;
        case '|':
            if (n1 == '|') {
                k = Tok::OrOr;
                len = 2;
                break;
            }
            throw Error{kSyntax, line};
        default:
            throw Error{kSyntax, line}; // a character outside the language, NUL included
        }
        push(k);
        p += len;
    }
    push(Tok::End);
}

} // namespace zz
