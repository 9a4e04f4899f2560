#pragma once
// The lines of the filter designer's notes on its circuit, read back from their text.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace notestest {

// Each cause's share of where the pins leave the design, and its frequency.
struct NotedShares
{
    double total = 0, hz = 0, sampled = 0, realised = 0, held = 0;
};
inline std::vector<NotedShares> notedShares(const std::string& line)
{
    static const std::regex share(R"(([+-][0-9.]+) dB at ([0-9.e+-]+) kHz \(sampled stages ([+-][0-9.]+), )"
                                  R"(realised values ([+-][0-9.]+), held output ([+-][0-9.]+) dB\))");
    std::vector<NotedShares> out;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), share); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]) * 1000, std::stod((*it)[3]),
                       std::stod((*it)[4]), std::stod((*it)[5])});
    return out;
}

// A line of the notes: the CAM it names and what it says.
struct NotesLine
{
    enum Kind { Pins, StopEdge, Clock, NoClock, Clips, Other };
    Kind kind = Other;
    std::string chip, cam, text;
    double lo = 0, hi = 0;           // Pins: the band, Hz
    std::vector<NotedShares> shares; // Pins, StopEdge
    double edge = 0, down = 0;       // StopEdge: Hz, dB at the pins
    double clock = 0, entered = 0;   // Clock: the clock and the CAM Clock Freq. to enter, Hz
    double level = 0, maxInput = 0;  // Clips: V
    bool inner = false;              // Clips: integrator A, not the output
    double db = 0, hz = 0;           // Clips: the gain and where (0 at DC)
    std::string where;               // Clips: "peak", "DC" or "half clock"
};

inline double voltsOf(const std::string& number, const std::string& unit)
{
    return std::stod(number) * (unit == "uV" ? 1e-6 : unit == "mV" ? 1e-3 : 1.0);
}

inline std::vector<NotesLine> readNotes(const std::string& notes)
{
    static const std::regex head(R"lit(ChipInstance: +"([^"]*)" +CAMInstance +"([^"]*)" +(.*))lit");
    static const std::regex band(
        R"(Output at the pins against the design (from ([0-9.e+-]+) to ([0-9.e+-]+)|at ([0-9.e+-]+)) kHz, )");
    static const std::regex stop(R"(Stop edge ([0-9.e+-]+) kHz: ([0-9.-]+) dB down at the pins, )");
    static const std::regex clock(
        R"(A CAM clock of ([0-9.]+) kHz, .* enter a CAM Clock Freq\. of ([0-9.]+) kHz)");
    static const std::regex clips(
        R"(Clips from a ([0-9.e+-]+) (uV|mV|V) input(?: at the lowest)?, below the )"
        R"(([0-9.e+-]+) (uV|mV|V) Max Input V: (its output|integrator A inside it), )"
        R"((?:up to )?([+-]?[0-9.]+) dB over the input )"
        R"((at DC|at its peak, ([0-9.e+-]+) kHz|at half the CAM clock, ([0-9.e+-]+) kHz), )"
        R"(reaches the CAMs' 4 V swing)");
    std::vector<NotesLine> out;
    std::istringstream in(notes);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, head))
            continue;
        NotesLine n;
        n.chip = m[1], n.cam = m[2], n.text = m[3];
        std::smatch x;
        if (std::regex_search(n.text, x, band)) {
            n.kind = NotesLine::Pins;
            n.lo = std::stod(x[2].matched ? x[2].str() : x[4].str()) * 1000;
            n.hi = std::stod(x[3].matched ? x[3].str() : x[4].str()) * 1000;
            n.shares = notedShares(n.text);
        } else if (std::regex_search(n.text, x, stop)) {
            n.kind = NotesLine::StopEdge;
            n.edge = std::stod(x[1]) * 1000, n.down = std::stod(x[2]);
            n.shares = notedShares(n.text);
        } else if (std::regex_search(n.text, x, clock)) {
            n.kind = NotesLine::Clock;
            n.clock = std::stod(x[1]) * 1000, n.entered = std::stod(x[2]) * 1000;
        } else if (n.text.rfind("No CAM clock up to ", 0) == 0) {
            n.kind = NotesLine::NoClock;
        } else if (std::regex_search(n.text, x, clips)) {
            n.kind = NotesLine::Clips;
            n.level = voltsOf(x[1], x[2]), n.maxInput = voltsOf(x[3], x[4]);
            n.inner = x[5] == "integrator A inside it";
            n.db = std::stod(x[6]);
            n.where = x[7].str() == "at DC" ? "DC" : x[8].matched ? "peak" : "half clock";
            n.hz = x[8].matched ? std::stod(x[8]) * 1000 : x[9].matched ? std::stod(x[9]) * 1000 : 0.0;
        }
        out.push_back(n);
    }
    return out;
}

} // namespace notestest
