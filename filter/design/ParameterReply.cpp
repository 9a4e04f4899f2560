// VEMO's realised CAM parameters against the requested ones.
#include "filter/design/FilterDesign.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::vector<std::string> tokens(const std::string& segment)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < segment.size()) {
        while (i < segment.size() && (segment[i] == ' ' || segment[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < segment.size() && segment[i] != ' ' && segment[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(segment.substr(start, i - start));
    }
    return out;
}

std::string trimmed(const std::string& s)
{
    const char* ws = " \t\r\n";
    std::size_t a = s.find_first_not_of(ws);
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

bool number(const std::string& token, float& value)
{
    char* end = nullptr;
    value = std::strtof(token.c_str(), &end);
    return end != token.c_str();
}

} // namespace

int ParseParameterReply(const std::string& reply, std::string& warnings)
{
    std::size_t start = 0;
    for (;;) {
        std::size_t cut = reply.find(';', start);
        if (cut == std::string::npos)
            break;
        // Segments of any length are read whole.
        const std::vector<std::string> t = tokens(reply.substr(start, cut - start));
        start = cut + 1;
        std::size_t k = 0;
        for (; k < t.size(); ++k) {
            if (t[k].rfind("//", 0) == 0) {
                k = t.size();
                break;
            }
            if (t[k].find("ChipInstance") != std::string::npos)
                break;
        }
        if (k >= t.size())
            continue;
        if (k + 3 >= t.size())
            return -1;
        const std::string header =
            "ChipInstance:   \"" + t[k + 1] + "\"   " + t[k + 2] + "   \"" + t[k + 3] + "\"";
        for (k += 4; k < t.size();) {
            std::string name = trimmed(t[k++]);
            float v[4];
            for (float& x : v) {
                if (k >= t.size() || !number(t[k], x))
                    return -1;
                ++k;
            }
            const float requested = v[0], actual = v[3];
            // The tolerance is taken on the magnitude, so a negative value met exactly stays quiet.
            if (std::fabs(requested - actual) > 0.01f * std::fabs(actual)) {
                char line[256];
                std::snprintf(line, sizeof line, "    Parameter: \"%s\" Requested: %g Actual: %g\n",
                              name.c_str(), double(requested), double(actual));
                warnings += header + line;
            }
        }
    }
    return 1;
}
