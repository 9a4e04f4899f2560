// Preparation of the wire interconnection lines that the chip hands to its router.
#include <set>
#include <string>
#include <vector>

#include "chip/chip.h"

namespace {

// Cuts spaces, tabs and line ends from both ends. Text made up of nothing else gives an empty
// string, which callers use to recognise a blank line.
std::string trimmed(const std::string& s)
{
    const char* ws = " \t\r\n";
    size_t a = s.find_first_not_of(ws);
    if (a == std::string::npos)
        return {};
    size_t b = s.find_last_not_of(ws);
    return s.substr(a, b - a + 1);
}

std::vector<std::string> wordsOf(const std::string& s)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
            ++i;
        size_t start = i;
        while (i < s.size() && !(s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
            ++i;
        // Trailing white space brings the outer loop here with start equal to i, so the test keeps
        // an empty word out of the result.
        if (i > start)
            out.push_back(s.substr(start, i - start));
    }
    return out;
}

struct Endpoint
{
    std::string first, second, third;
    // The sort key: net name first, then the two numbers, joined without separators.
    std::string key() const { return third + first + second; }
    // Compares the three fields separately, so the set in BuildInterconnectionLines keeps apart
    // endpoints whose joined key() is the same. This order is not the output order, which comes
    // from key().
    bool operator<(const Endpoint& o) const
    {
        return std::tie(first, second, third) < std::tie(o.first, o.second, o.third);
    }
    bool operator==(const Endpoint& o) const
    {
        return first == o.first && second == o.second && third == o.third;
    }
};

// Takes the first three words, cut to 99, 99 and 299 characters. Missing words stay empty, so a
// short line still gives a usable endpoint. Lines that differ only beyond those lengths count as
// the same endpoint.
Endpoint firstEndpoint(const std::string& line)
{
    std::vector<std::string> w = wordsOf(line);
    Endpoint e;
    if (w.size() > 0)
        e.first = w[0].substr(0, 99);
    if (w.size() > 1)
        e.second = w[1].substr(0, 99);
    if (w.size() > 2)
        e.third = w[2].substr(0, 299);
    return e;
}

} // namespace

// Joins the lines whose first endpoint lies on the given net into one line. It returns false and
// leaves the lines untouched when no line is on the net or when two of them start at different
// endpoints.
bool chip::MergeSupplyNetLines(std::vector<std::string>& lines, const std::string& net)
{
    std::vector<std::string> kept, gathered;
    bool haveAnchor = false;
    Endpoint anchor;
    for (const std::string& raw : lines) {
        const std::string line = trimmed(raw);
        const Endpoint e = firstEndpoint(line);
        // The test for an empty line matters when net is empty, since a blank line also has an
        // empty third word.
        if (line.empty() || e.third != net) {
            kept.push_back(raw);
            continue;
        }
        if (!haveAnchor) {
            anchor = e;
            haveAnchor = true;
            gathered.push_back(line);
        } else if (e == anchor) {
            gathered.push_back(line);
        } else {
            return false;
        }
    }
    if (!haveAnchor)
        return false;
    std::string combined = anchor.first + " " + anchor.second + " " + net + " ";
    std::set<std::string> inUse;
    for (const std::string& line : gathered) {
        const std::vector<std::string> w = wordsOf(line);
        // Steps through whole triples; one or two words left over at the end are dropped.
        for (size_t i = 0; i + 2 < w.size(); i += 3) {
            const std::string triple = w[i] + " " + w[i + 1] + " " + w[i + 2];
            // A triple shared by several gathered lines is added once, where it first occurs.
            if (inUse.insert(triple).second)
                combined += " " + triple + " ";
        }
    }
    kept.push_back(combined);
    lines = kept;
    return true;
}

bool chip::BuildInterconnectionLines(std::vector<std::string>& lines)
{
    // The result can be ignored, because a failed merge leaves the lines as they were.
    MergeSupplyNetLines(lines, "vsource_positive");
    MergeSupplyNetLines(lines, "vsource_negative");
    // Lines are the same connection when their first endpoints are the same triple; the joined key
    // alone would take "n1"+"123" and "n11"+"23" for one endpoint.
    std::set<Endpoint> seen;
    std::vector<std::string> out;
    std::vector<std::string> keys;
    for (const std::string& raw : lines) {
        const std::string line = trimmed(raw);
        if (line.empty())
            continue;
        const Endpoint e = firstEndpoint(line);
        // The first line with a given first endpoint wins and later ones are dropped, even if the
        // rest of their text differs.
        if (!seen.insert(e).second)
            continue;
        out.push_back(line);
        keys.push_back(e.key());
    }
    // Descending order of the keys, by the exchange rule over every pair of positions.
    const size_t n = out.size();
    // Keys b, c, a become a, c, b after the first pass, then c, a, b, then c, b, a. The inner loop
    // must start at 0 for this to work. Numbers compare as text, so on one net 9 comes before 10.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            if (j != i && keys[j].compare(keys[i]) < 0) {
                // Keys and lines are exchanged together, so that position i in both still belongs
                // to the same connection.
                std::swap(keys[i], keys[j]);
                std::swap(out[i], out[j]);
            }
    lines = out;
    return true;
}
