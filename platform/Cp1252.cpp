/*
 * Converts between Windows-1252 bytes and UTF-16 through one table for 0x80 to 0x9F; the way back
 * is a map built from that table, so the two directions agree.
 */
#include "platform/Cp1252.h"

#include <map>

namespace vemo {
namespace {
// 0x80 to 0x9F; 0 marks an unassigned byte.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

char16_t cp1252ToUnicode(unsigned char byte)
{
    // An unassigned byte fails the last test and stands for itself: 0x80 gives 0x20AC, 0x81 gives
    // 0x0081.
    if (byte >= 0x80 && byte <= 0x9F && kHigh[byte - 0x80] != 0)
        return kHigh[byte - 0x80];
    return char16_t(byte);
}

QString fromCp1252(const std::string& bytes)
{
    QString out;
    out.reserve(int(bytes.size()));
    for (unsigned char c : bytes)
        out.append(QChar(cp1252ToUnicode(c)));
    return out;
}

std::string toCp1252(const QString& text)
{
    // Built once, through cp1252ToUnicode, so the unassigned bytes are in it too and U+0081
    // returns to 0x81.
    static const std::map<char16_t, unsigned char> reverse = [] {
        std::map<char16_t, unsigned char> m;
        for (int b = 0x80; b <= 0x9F; ++b)
            m[cp1252ToUnicode((unsigned char)b)] = (unsigned char)b;
        return m;
    }();
    std::string out;
    out.reserve(text.size());
    for (QChar ch : text) {
        char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.push_back(char(u));
            continue;
        }
        auto it = reverse.find(u);
        // A character beyond U+FFFF is two QChars and so gives two '?'.
        out.push_back(it != reverse.end() ? char(it->second) : '?');
    }
    return out;
}

} // namespace vemo
