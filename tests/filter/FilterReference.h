/*
 * Brings the script's answers and the design engine's section tables into one form, zeros, poles
 * and gain, so that tests can compare them. A test builds its request lines, sends them in one
 * batch through runReference, and picks the answers by position with numbers or parseZpk. The
 * engine's side goes through tableZpk, and rootMismatch compares roots without regard to their
 * order. FILTER_REFERENCE must be a string literal, because it is pasted between two others.
 */
#pragma once
// Runs the scipy reference script on a batch of JSON requests and splits its answers into numbers.
#include "filter/design/FilterDesign.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace filtertest {

using cplx = std::complex<double>;

// Answer i belongs to request i. The result is empty when no Python is configured.
inline std::vector<std::string> runReference(const std::vector<std::string>& requests)
{
    std::string python = FILTER_PYTHON;
    if (python.empty()) {
        ADD_FAILURE() << "no python3 with scipy was found when the build was configured";
        return {};
    }
    char path[] = "/tmp/filter_reference_XXXXXX";
    int fd = mkstemp(path);
    // mkstemp serves only to reserve a unique name, which the stream reopens.
    close(fd);
    {
        // The inner block closes the stream, so the requests are flushed before the script reads
        // them.
        std::ofstream out(path);
        for (const std::string& r : requests)
            out << r << "\n";
    }
    std::string cmd = python + " " FILTER_REFERENCE " < " + path;
    std::vector<std::string> lines;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::string line;
        char buf[65536];
        // A line longer than the buffer arrives in pieces, so it is collected until its newline.
        while (fgets(buf, sizeof buf, p)) {
            line += buf;
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                lines.push_back(line);
                line.clear();
            }
        }
        int rc = pclose(p);
        EXPECT_EQ(rc, 0) << "reference script failed";
    }
    unlink(path);
    EXPECT_EQ(lines.size(), requests.size()) << "reference script answered too few requests";
    // Missing answers become empty strings, which keeps the later indices valid.
    lines.resize(requests.size());
    return lines;
}

inline std::vector<double> numbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> v;
    std::string word;
    while (in >> word) {
        if (word == "|")
            continue;
        // Unlike stream extraction into a double, strtod also accepts "inf" and "nan".
        v.push_back(std::strtod(word.c_str(), nullptr));
    }
    return v;
}

inline std::string num(double v)
{
    char b[64];
    // Seventeen significant digits bring a double back unchanged.
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

inline std::string cplxList(const std::vector<cplx>& v)
{
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i)
        s += (i ? ",[" : "[") + num(v[i].real()) + "," + num(v[i].imag()) + "]";
    return s + "]";
}

struct Zpk
{
    std::vector<cplx> z, p;
    double k = 1;
};

// Reads "nz np z... p... k" as the script writes it.
inline Zpk parseZpk(const std::string& text)
{
    std::vector<double> v = numbers(text);
    Zpk r;
    if (v.size() < 3)
        return r;
    // For "1 2 0 1 -1 0 -2 0 5" the zero is i, the poles are -1 and -2, and k is the ninth number,
    // 5.
    std::size_t nz = std::size_t(v[0]), np = std::size_t(v[1]), at = 2;
    for (std::size_t i = 0; i < nz; ++i, at += 2)
        r.z.emplace_back(v[at], v[at + 1]);
    for (std::size_t i = 0; i < np; ++i, at += 2)
        r.p.emplace_back(v[at], v[at + 1]);
    r.k = v.at(at);
    return r;
}

// extra is a finished JSON member without a leading comma.
inline std::string zpkRequest(const std::string& cmd, const Zpk& f, const std::string& extra)
{
    return "{\"cmd\":\"" + cmd + "\",\"z\":" + cplxList(f.z) + ",\"p\":" + cplxList(f.p) +
           ",\"k\":" + num(f.k) + (extra.empty() ? "" : "," + extra) + "}";
}

// Roots of one section polynomial and its leading coefficient.
inline void sectionRoots(const SectionCoefficients& c, std::vector<cplx>& roots, double& lead)
{
    if (c.s2 != 0) {
        // The complex square root turns a negative discriminant into a conjugate pair; 1, 3, 2
        // gives -1 and -2.
        cplx disc = std::sqrt(cplx(c.s1 * c.s1 - 4 * c.s2 * c.s0));
        roots.push_back((-c.s1 + disc) / (2 * c.s2));
        roots.push_back((-c.s1 - disc) / (2 * c.s2));
        lead *= c.s2;
    } else if (c.s1 != 0) {
        roots.push_back(-c.s0 / c.s1);
        lead *= c.s1;
    } else {
        lead *= c.s0;
    }
}

// The section table of the chosen approximation as zeros, poles and gain (passband gain left out).
inline Zpk tableZpk(const FilterDesign& d, int approximation)
{
    Zpk r;
    // Order 5 takes three sections, the odd one included.
    int m = (d.Orders[approximation] + 1) / 2;
    double numLead = 1, denLead = 1;
    for (int i = 0; i < m; ++i) {
        sectionRoots(d.Numerators[i], r.z, numLead);
        sectionRoots(d.Denominators[i], r.p, denLead);
    }
    r.k = d.GainConstant * numLead / denLead;
    return r;
}

// Matches two root multisets greedily, returning the largest distance relative to max(1, |root|).
inline double rootMismatch(std::vector<cplx> a, std::vector<cplx> b)
{
    if (a.size() != b.size())
        return 1e300;
    double worst = 0;
    for (const cplx& x : a) {
        std::size_t best = 0;
        double dist = 1e300;
        for (std::size_t j = 0; j < b.size(); ++j) {
            double e = std::abs(b[j] - x);
            if (e < dist) {
                dist = e;
                best = j;
            }
        }
        worst = std::max(worst, dist / std::max(1.0, std::abs(x)));
        // A matched root is used up, so a double root needs two partners.
        b.erase(b.begin() + long(best));
    }
    return worst;
}

} // namespace filtertest
