// VEMO's realised CAM parameters against the requested ones.
#include "filter/design/FilterDesign.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Only spaces and tabs separate tokens, so a line break stays attached to its neighbour.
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

// A numeric prefix is enough: "1.5x" is accepted as 1.5. Without one, value is set to 0 and the
// result is false.
bool number(const std::string& token, float& value)
{
    char* end = nullptr;
    value = std::strtof(token.c_str(), &end);
    return end != token.c_str();
}

} // namespace

// Returns 1 when every segment closed by ';' was read and -1 at the first malformed one. Cams
// visited before the failure have already been reported, and text after the last ';' is ignored.
int WalkParameterReply(const std::string& reply, const ReplyParameterVisitor& visit)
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
            // A token starting with "//" before the keyword discards the rest of the segment.
            // Setting k to the end makes the check after the loop skip it.
            if (t[k].rfind("//", 0) == 0) {
                k = t.size();
                break;
            }
            // A substring match is needed because the keyword may carry a leading line break from
            // the tokenizer.
            if (t[k].find("ChipInstance") != std::string::npos)
                break;
        }
        if (k >= t.size())
            continue;
        if (k + 3 >= t.size())
            return -1;
        const ReplyCam cam{t[k + 1], t[k + 2], t[k + 3]};
        // Parameters come in groups of five tokens: a name and four numbers, of which the first is
        // the requested and the fourth the actual value. An incomplete group fails the whole
        // reply.
        for (k += 4; k < t.size();) {
            ReplyParameter p;
            p.name = trimmed(t[k++]);
            float v[4];
            for (std::size_t i = 0; i < 4; ++i) {
                if (k >= t.size() || !number(t[k], v[i]))
                    return -1;
                // The last number is parsed again as a double, since v holds only float precision.
                if (i == 3)
                    p.actualExact = std::strtod(t[k].c_str(), nullptr);
                ++k;
            }
            p.requested = v[0], p.actual = v[3];
            visit(cam, p);
        }
    }
    return 1;
}

int ParseParameterReply(const std::string& reply, std::string& warnings)
{
    return WalkParameterReply(reply, [&](const ReplyCam& cam, const ReplyParameter& p) {
        // The tolerance is taken on the magnitude, so a negative value met exactly stays quiet.
        if (std::fabs(p.requested - p.actual) > 0.01f * std::fabs(p.actual)) {
            char line[256];
            std::snprintf(line, sizeof line, "    Parameter: \"%s\" Requested: %g Actual: %g\n",
                          p.name.c_str(), double(p.requested), double(p.actual));
            warnings +=
                "ChipInstance:   \"" + cam.chip + "\"   " + cam.keyword + "   \"" + cam.cam + "\"" + line;
        }
    });
}
