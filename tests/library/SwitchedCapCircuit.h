#pragma once
// A switched-capacitor circuit read from the cell lines a CAM hands the router, analysed as the chip
// runs it: ideal op-amps whose inverting input sits at SigGnd, capacitors, plate switches (dynswitch3:
// the plate on its primary node in the named phase, on the secondary one in the other), feedback
// switches (dynswitch2), the sources SigGnd, PosRef (+3 V), NegRef (-3 V) and the CAM's inputs. A plate
// without a switch sits on its node for good. Within one step (a phase of the clocks) the closed switches
// join nodes and the charge of every node group that no source or op-amp output holds is kept; the step
// maps the capacitor voltages before it to those after it. One period is the product of its steps.
#include "tests/common/NameGroups.h"
#include "tests/common/Words.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace sccircuit {

// ---- small dense linear algebra ----

template <class T>
struct Mat
{
    int rows = 0, cols = 0;
    std::vector<T> a;
    Mat() = default;
    Mat(int r, int c) : rows(r), cols(c), a(size_t(r) * size_t(c), T(0)) {}
    T& operator()(int i, int j) { return a[size_t(i) * size_t(cols) + size_t(j)]; }
    const T& operator()(int i, int j) const { return a[size_t(i) * size_t(cols) + size_t(j)]; }
    static Mat identity(int n)
    {
        Mat m(n, n);
        for (int i = 0; i < n; ++i)
            m(i, i) = T(1);
        return m;
    }
};
using RMat = Mat<double>;
using CMat = Mat<std::complex<double>>;

template <class T>
Mat<T> operator*(const Mat<T>& x, const Mat<T>& y)
{
    Mat<T> out(x.rows, y.cols);
    for (int i = 0; i < x.rows; ++i)
        for (int k = 0; k < x.cols; ++k)
            if (x(i, k) != T(0))
                for (int j = 0; j < y.cols; ++j)
                    out(i, j) += x(i, k) * y(k, j);
    return out;
}
template <class T>
Mat<T> operator+(Mat<T> x, const Mat<T>& y)
{
    for (size_t i = 0; i < x.a.size(); ++i)
        x.a[i] += y.a[i];
    return x;
}
template <class T>
Mat<T> operator-(Mat<T> x, const Mat<T>& y)
{
    for (size_t i = 0; i < x.a.size(); ++i)
        x.a[i] -= y.a[i];
    return x;
}
template <class T>
Mat<T> transposed(const Mat<T>& x)
{
    Mat<T> out(x.cols, x.rows);
    for (int i = 0; i < x.rows; ++i)
        for (int j = 0; j < x.cols; ++j)
            out(j, i) = x(i, j);
    return out;
}
// Columns side by side.
template <class T>
Mat<T> beside(const Mat<T>& x, const Mat<T>& y)
{
    if (x.cols == 0)
        return y;
    Mat<T> out(x.rows, x.cols + y.cols);
    for (int i = 0; i < x.rows; ++i) {
        for (int j = 0; j < x.cols; ++j)
            out(i, j) = x(i, j);
        for (int j = 0; j < y.cols; ++j)
            out(i, x.cols + j) = y(i, j);
    }
    return out;
}
inline CMat complexOf(const RMat& x)
{
    CMat out(x.rows, x.cols);
    for (size_t i = 0; i < x.a.size(); ++i)
        out.a[i] = x.a[i];
    return out;
}

// Solves x * out = y by Gaussian elimination with partial pivoting; false when x is singular.
template <class T>
bool solve(Mat<T> x, Mat<T> y, Mat<T>& out)
{
    const int n = x.rows;
    double scale = 0;
    for (const T& v : x.a)
        scale = std::max(scale, std::abs(v));
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::abs(x(r, c)) > std::abs(x(p, c)))
                p = r;
        if (std::abs(x(p, c)) <= 1e-12 * std::max(scale, 1e-300))
            return false;
        if (p != c) {
            for (int j = 0; j < n; ++j)
                std::swap(x(p, j), x(c, j));
            for (int j = 0; j < y.cols; ++j)
                std::swap(y(p, j), y(c, j));
        }
        for (int r = 0; r < n; ++r) {
            if (r == c || x(r, c) == T(0))
                continue;
            const T f = x(r, c) / x(c, c);
            for (int j = c; j < n; ++j)
                x(r, j) -= f * x(c, j);
            for (int j = 0; j < y.cols; ++j)
                y(r, j) -= f * y(c, j);
        }
    }
    out = Mat<T>(n, y.cols);
    for (int r = 0; r < n; ++r)
        for (int j = 0; j < y.cols; ++j)
            out(r, j) = y(r, j) / x(r, r);
    return true;
}

// An orthonormal basis (as columns) of the span of the columns given, by Gram-Schmidt twice over.
inline RMat columnBasis(const RMat& m, double tolerance = 1e-9)
{
    double scale = 0;
    for (double v : m.a)
        scale = std::max(scale, std::fabs(v));
    std::vector<std::vector<double>> basis;
    for (int j = 0; j < m.cols; ++j) {
        std::vector<double> v(size_t(m.rows));
        for (int i = 0; i < m.rows; ++i)
            v[size_t(i)] = m(i, j);
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& b : basis) {
                const double d = std::inner_product(v.begin(), v.end(), b.begin(), 0.0);
                for (size_t i = 0; i < v.size(); ++i)
                    v[i] -= d * b[i];
            }
        const double n = std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0));
        if (n <= tolerance * std::max(scale, 1e-300))
            continue;
        for (double& x : v)
            x /= n;
        basis.push_back(v);
    }
    RMat out(m.rows, int(basis.size()));
    for (size_t j = 0; j < basis.size(); ++j)
        for (int i = 0; i < m.rows; ++i)
            out(i, int(j)) = basis[j][size_t(i)];
    return out;
}

constexpr int kQrStepLimit = 500;

// The eigenvalues of a square matrix: Hessenberg form, then shifted QR steps in complex arithmetic. A block
// that does not converge within the step limit leaves error saying so, and no values.
inline std::vector<std::complex<double>> eigenvalues(const RMat& m, std::string& error)
{
    error.clear();
    using C = std::complex<double>;
    const int n = m.rows;
    CMat h = complexOf(m);
    // Householder reduction to upper Hessenberg form.
    for (int k = 0; k + 2 < n; ++k) {
        double alpha = 0;
        for (int i = k + 1; i < n; ++i)
            alpha += std::norm(h(i, k));
        alpha = std::sqrt(alpha);
        if (alpha == 0)
            continue;
        std::vector<C> v(size_t(n), 0.0);
        const C x0 = h(k + 1, k);
        const C phase = std::abs(x0) > 0 ? x0 / std::abs(x0) : C(1);
        v[size_t(k + 1)] = x0 + phase * alpha;
        for (int i = k + 2; i < n; ++i)
            v[size_t(i)] = h(i, k);
        double vn = 0;
        for (const C& c : v)
            vn += std::norm(c);
        if (vn == 0)
            continue;
        // h = (I - 2 v v*/|v|^2) h (I - 2 v v*/|v|^2)
        for (int j = 0; j < n; ++j) {
            C s = 0;
            for (int i = k + 1; i < n; ++i)
                s += std::conj(v[size_t(i)]) * h(i, j);
            s *= 2.0 / vn;
            for (int i = k + 1; i < n; ++i)
                h(i, j) -= v[size_t(i)] * s;
        }
        for (int i = 0; i < n; ++i) {
            C s = 0;
            for (int j = k + 1; j < n; ++j)
                s += h(i, j) * v[size_t(j)];
            s *= 2.0 / vn;
            for (int j = k + 1; j < n; ++j)
                h(i, j) -= s * std::conj(v[size_t(j)]);
        }
    }
    std::vector<C> out;
    int hi = n - 1;
    int iterations = 0;
    while (hi >= 0) {
        if (hi == 0) {
            out.push_back(h(0, 0));
            break;
        }
        // Deflate at the lowest negligible subdiagonal element of the active block.
        int lo = hi;
        while (lo > 0) {
            const double s = std::abs(h(lo, lo)) + std::abs(h(lo - 1, lo - 1));
            if (std::abs(h(lo, lo - 1)) <= 1e-15 * std::max(s, 1e-300))
                break;
            --lo;
        }
        if (lo == hi) {
            out.push_back(h(hi, hi));
            --hi;
            iterations = 0;
            continue;
        }
        if (++iterations > kQrStepLimit) {
            error = "the eigenvalues of the " + std::to_string(n) + "x" + std::to_string(n) +
                    " matrix did not converge in " + std::to_string(kQrStepLimit) + " QR steps (rows " +
                    std::to_string(lo) + " to " + std::to_string(hi) + ")";
            return {};
        }
        // Wilkinson shift from the trailing 2x2 block; an exceptional shift now and then.
        const C a = h(hi - 1, hi - 1), b = h(hi - 1, hi), c = h(hi, hi - 1), d = h(hi, hi);
        const C tr = a + d, det = a * d - b * c;
        const C disc = std::sqrt(tr * tr / 4.0 - det);
        C mu = tr / 2.0 + disc, mu2 = tr / 2.0 - disc;
        if (std::abs(mu2 - d) < std::abs(mu - d))
            mu = mu2;
        if (iterations % 11 == 10)
            mu += std::abs(h(hi, hi - 1));
        // One QR step on rows and columns lo .. hi with Givens rotations.
        std::vector<std::pair<C, C>> rot;
        for (int i = lo; i <= hi; ++i)
            h(i, i) -= mu;
        for (int k = lo; k < hi; ++k) {
            const C x = h(k, k), y = h(k + 1, k);
            const double r = std::sqrt(std::norm(x) + std::norm(y));
            C cs = 1, sn = 0;
            if (r > 0) {
                cs = x / r;
                sn = y / r;
            }
            rot.push_back({cs, sn});
            for (int j = k; j < n; ++j) {
                const C t1 = h(k, j), t2 = h(k + 1, j);
                h(k, j) = std::conj(cs) * t1 + std::conj(sn) * t2;
                h(k + 1, j) = -sn * t1 + cs * t2;
            }
        }
        for (int k = lo; k < hi; ++k) {
            const auto [cs, sn] = rot[size_t(k - lo)];
            for (int i = 0; i <= std::min(hi, k + 2); ++i) {
                const C t1 = h(i, k), t2 = h(i, k + 1);
                h(i, k) = t1 * cs + t2 * sn;
                h(i, k + 1) = -t1 * std::conj(sn) + t2 * std::conj(cs);
            }
        }
        for (int i = lo; i <= hi; ++i)
            h(i, i) += mu;
    }
    return out;
}

// Poles from the largest magnitude down; of a pair, the one of positive imaginary part first.
inline void sortPoles(std::vector<std::complex<double>>& p)
{
    std::sort(p.begin(), p.end(), [](auto a, auto b) {
        return std::abs(a) != std::abs(b) ? std::abs(a) > std::abs(b) : a.imag() > b.imag();
    });
}

// ---- the circuit ----

struct Cap
{
    std::string name, top, bottom;
    double value = 0;
};
struct PlateSwitch
{
    std::string name, common, primary, secondary, clock, mode;
};
struct FeedbackSwitch
{
    std::string name, a, b, clock, mode;
};
struct OpAmp
{
    std::string name, out, in;
};
struct Comparator
{
    std::string name, in1, in2, clock; // in2 empty: against SigGnd
    int phase = 1;                     // the phase it decides on
    bool inverted = false;
};

struct Circuit
{
    std::vector<Cap> caps;
    std::vector<PlateSwitch> plates;
    std::vector<FeedbackSwitch> feedbacks;
    std::vector<OpAmp> opamps;
    std::vector<Comparator> comparators;
    std::vector<std::string> inputs, outputs;
    std::string lutCap;  // the capacitor a look-up table loads
    std::string error;   // the first line not understood

    int capIndex(const std::string& name) const
    {
        for (size_t i = 0; i < caps.size(); ++i)
            if (caps[i].name == name)
                return int(i);
        return -1;
    }
    // The clock words the switches run on.
    std::set<std::string> switchClocks() const
    {
        std::set<std::string> out;
        for (const PlateSwitch& s : plates)
            if (s.mode != "static")
                out.insert(s.clock);
        for (const FeedbackSwitch& s : feedbacks)
            out.insert(s.clock);
        return out;
    }
};

inline bool isClockWord(const std::string& w)
{
    return w.size() == 6 && w.rfind("clock", 0) == 0 && w[5] >= '0' && w[5] <= '3';
}

// Reads the cell lines; Circuit::error names the first line it cannot take.
inline Circuit parse(const std::vector<std::string>& lines)
{
    Circuit c;
    for (const std::string& line : lines) {
        const std::vector<std::string> w = wordsOf(line);
        if (w.empty())
            continue;
        const std::string& k = w[0];
        auto bad = [&] {
            std::string text;
            for (const std::string& x : w)
                text += (text.empty() ? "" : " ") + x;
            if (c.error.empty())
                c.error = "cannot read \"" + text + "\"";
        };
        if (k == "INPUT:" && w.size() > 1) {
            c.inputs.push_back(w[1]);
        } else if (k == "OUTPUT:" && w.size() > 1) {
            c.outputs.push_back(w[1]);
        } else if (k == "cap") {
            if (w.size() != 5)
                bad();
            else
                c.caps.push_back({w[1], w[2], w[3], std::atof(w[4].c_str())});
        } else if (k == "dynswitch3") {
            if (w.size() != 7)
                bad();
            else
                c.plates.push_back({w[1], w[2], w[3], w[4], w[5], w[6]});
        } else if (k == "dynswitch2") {
            if (w.size() != 6)
                bad();
            else
                c.feedbacks.push_back({w[1], w[2], w[3], w[4], w[5]});
        } else if (k == "opamp") {
            if (w.size() < 4)
                bad();
            else
                c.opamps.push_back({w[1], w[2], w[3]});
        } else if (k == "comp") {
            // comp NAME out in1 [in2] clockN phaseP ... invertOut
            Comparator m;
            if (w.size() < 6) {
                bad();
                continue;
            }
            m.name = w[1];
            m.in1 = w[3];
            size_t at = 4;
            if (!isClockWord(w[4])) {
                m.in2 = w[4];
                at = 5;
            }
            m.clock = w[at];
            if (at + 1 < w.size() && w[at + 1].rfind("phase", 0) == 0)
                m.phase = w[at + 1] == "phase2" ? 2 : 1;
            for (size_t i = at + 1; i < w.size(); ++i)
                m.inverted = m.inverted || w[i] == "invertOut";
            c.comparators.push_back(m);
        } else if (k == "LUT") {
            if (w.size() < 5)
                bad();
            else
                c.lutCap = w[4];
        } else if (k == "SAR" || k == "counter" || k == "swapFromComparator" || k == "swapFromSAR" ||
                   k == "capCompPreCharge" || k == "vsource" || k == "SUBNET:" || k == "ENDSUBNET:") {
            // No part of the capacitor network: the SAR and the table set capacitor values, which the
            // analysis takes as fixed; a reference source is joined by the router.
        } else {
            bad();
        }
    }
    return c;
}

// Circuits one after the other: the first takes the input In, each later one the output of the one
// before, the last one's output is Out; every other node, and every part, is named apart by its circuit
// (s0., s1., ...). The sources SigGnd, PosRef and NegRef are shared.
inline Circuit cascade(const std::vector<Circuit>& stages)
{
    Circuit out;
    out.inputs = {"In"};
    out.outputs = {"Out"};
    for (size_t k = 0; k < stages.size(); ++k) {
        const std::string own = "s" + std::to_string(k) + ".";
        auto node = [&](const std::string& n) -> std::string {
            if (n == "SigGnd" || n == "PosRef" || n == "NegRef")
                return n;
            if (n == "In")
                return k == 0 ? n : "s" + std::to_string(k - 1) + ".Out";
            if (n == "Out" && k + 1 == stages.size())
                return n;
            return own + n;
        };
        const Circuit& c = stages[k];
        if (out.error.empty())
            out.error = c.error;
        for (Cap x : c.caps) {
            x.name = own + x.name, x.top = node(x.top), x.bottom = node(x.bottom);
            out.caps.push_back(x);
        }
        for (PlateSwitch x : c.plates) {
            x.name = own + x.name, x.common = node(x.common), x.primary = node(x.primary);
            x.secondary = node(x.secondary);
            out.plates.push_back(x);
        }
        for (FeedbackSwitch x : c.feedbacks) {
            x.name = own + x.name, x.a = node(x.a), x.b = node(x.b);
            out.feedbacks.push_back(x);
        }
        for (OpAmp x : c.opamps) {
            x.name = own + x.name, x.out = node(x.out), x.in = node(x.in);
            out.opamps.push_back(x);
        }
    }
    return out;
}

// ---- switches in a step ----

// The part of a switch mode that holds: the comparator picks the part before or after "Swap" (low,
// high). Gives "phase1", "phase2", "open", "closed" or "static"; empty for a mode it does not know.
inline std::string modePart(const std::string& mode, bool high)
{
    if (mode == "static" || mode == "phase1" || mode == "phase2")
        return mode;
    const size_t at = mode.find("Swap");
    if (at == std::string::npos)
        return "";
    std::string part = high ? mode.substr(at + 4) : mode.substr(0, at);
    for (char& ch : part)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (part == "1" || part == "2")
        return "phase" + part;
    if (part == "open" || part == "closed")
        return part;
    return "";
}

// 1: the plate on its primary node, 2: on its secondary node, 0: on neither; -1 for an unknown mode.
inline int plateNode(const std::string& mode, int phase, bool high)
{
    const std::string part = modePart(mode, high);
    if (part == "static" || part == "closed")
        return 1;
    if (part == "open")
        return 0;
    if (part == "phase1")
        return phase == 1 ? 1 : 2;
    if (part == "phase2")
        return phase == 2 ? 1 : 2;
    return -1;
}

// Whether a feedback switch is closed (as a plate on its primary node); -1 for an unknown mode.
inline int feedbackClosed(const std::string& mode, int phase, bool high)
{
    const int n = plateNode(mode, phase, high);
    return n < 0 ? -1 : n == 1;
}

// One step: the phase of each clock word and the comparator's output.
struct Step
{
    std::map<std::string, int> phase;
    bool high = false;
    int phaseOf(const std::string& clock) const
    {
        auto it = phase.find(clock);
        return it == phase.end() ? 1 : it->second;
    }
};

// The affine map of one step: x' = A x + B u; the output (and the comparator's input difference) during
// the step: y = C x + D u. x: capacitor voltages (top minus bottom), u: the inputs, then PosRef, NegRef.
struct StepMap
{
    RMat A, B, C, D, Cc, Dc;
};

class Analysis
{
public:
    Analysis(Circuit c, std::string output = "Out") : myCircuit(std::move(c)), myOutput(std::move(output))
    {
        mySources = myCircuit.inputs;
        mySources.push_back("PosRef");
        mySources.push_back("NegRef");
    }

    const Circuit& circuit() const { return myCircuit; }
    int states() const { return int(myCircuit.caps.size()); }
    int sources() const { return int(mySources.size()); }
    int sourceIndex(const std::string& name) const
    {
        for (size_t i = 0; i < mySources.size(); ++i)
            if (mySources[i] == name)
                return int(i);
        return -1;
    }
    // The source values with the references in place: the inputs named, 0 for the others.
    std::vector<double> sourceValues(const std::map<std::string, double>& inputs) const
    {
        std::vector<double> u(mySources.size(), 0.0);
        for (const auto& [name, v] : inputs)
            if (sourceIndex(name) >= 0)
                u[size_t(sourceIndex(name))] = v;
        u[u.size() - 2] = 3.0;
        u[u.size() - 1] = -3.0;
        return u;
    }

    // The map of one step; false with error() when the step leaves a voltage undetermined.
    bool stepMap(const Step& step, StepMap& out)
    {
        const Circuit& c = myCircuit;
        // Node groups of the step.
        NameGroups nodes;
        auto find = [&](const std::string& k) { return nodes.find(k); };
        auto unite = [&](const std::string& a, const std::string& b) { nodes.unite(a, b); };
        for (const Cap& k : c.caps) {
            find(k.top);
            find(k.bottom);
        }
        for (const PlateSwitch& s : c.plates) {
            const int n = plateNode(s.mode, step.phaseOf(s.clock), step.high);
            if (n < 0)
                return fail("the mode of \"" + s.name + "\" is unknown: " + s.mode);
            find(s.common);
            if (n == 1)
                unite(s.common, s.primary);
            else if (n == 2)
                unite(s.common, s.secondary);
        }
        for (const FeedbackSwitch& s : c.feedbacks) {
            const int closed = feedbackClosed(s.mode, step.phaseOf(s.clock), step.high);
            if (closed < 0)
                return fail("the mode of \"" + s.name + "\" is unknown: " + s.mode);
            if (closed)
                unite(s.a, s.b);
        }
        for (const OpAmp& o : c.opamps) {
            find(o.out);
            find(o.in);
        }
        find(myOutput);
        for (const Comparator& m : c.comparators) {
            find(m.in1);
            if (!m.in2.empty())
                find(m.in2);
        }

        // What holds each group: a source, an op-amp (its output, or its input at SigGnd), or nothing.
        enum Kind { kFloating, kSource, kGround, kOutput, kVirtual };
        struct Group
        {
            Kind kind = kFloating;
            int source = -1, opamp = -1;
            bool plates = false;
            int unknown = -1, equation = -1;
        };
        std::map<std::string, Group> groups;
        const std::vector<std::string> names = nodes.names();
        for (const std::string& node : names)
            groups[find(node)];
        auto hold = [&](const std::string& node, Kind kind, int source, int opamp) -> bool {
            Group& g = groups[find(node)];
            if (g.kind == kFloating || (g.kind == kind && g.source == source && g.opamp == opamp)) {
                g.kind = kind;
                g.source = source;
                g.opamp = opamp;
                return true;
            }
            return false;
        };
        for (const std::string& node : names) {
            bool ok = true;
            if (node == "SigGnd")
                ok = hold(node, kGround, -1, -1);
            else if (sourceIndex(node) >= 0)
                ok = hold(node, kSource, sourceIndex(node), -1);
            if (!ok)
                return fail("step joins " + node + " to another source");
        }
        for (size_t i = 0; i < c.opamps.size(); ++i) {
            const OpAmp& o = c.opamps[i];
            Group& in = groups[find(o.in)];
            if (find(o.in) == find(o.out)) {
                // Reset: output and input together at SigGnd.
                if (in.kind != kFloating && in.kind != kGround)
                    return fail(o.name + " is reset onto a source");
                in.kind = kGround;
                continue;
            }
            if (!hold(o.out, kOutput, -1, int(i)))
                return fail(o.name + "'s output is joined to a source or another output");
            if (!hold(o.in, kVirtual, -1, int(i)))
                return fail(o.name + "'s input is joined to a source or another op-amp");
        }
        for (const Cap& k : c.caps) {
            groups[find(k.top)].plates = true;
            groups[find(k.bottom)].plates = true;
        }
        // Unknowns: floating groups' voltages and op-amp outputs; equations: the charge of floating
        // and virtual-ground groups.
        int unknowns = 0, equations = 0;
        std::vector<int> outputUnknown(c.opamps.size(), -1);
        for (auto& [root, g] : groups) {
            if (g.kind == kFloating && g.plates) {
                g.unknown = unknowns++;
                g.equation = equations++;
            } else if (g.kind == kVirtual) {
                g.equation = equations++;
            }
        }
        for (auto& [root, g] : groups)
            if (g.kind == kOutput) {
                outputUnknown[size_t(g.opamp)] = unknowns;
                g.unknown = unknowns++;
            }
        if (unknowns != equations)
            return fail("step has " + std::to_string(unknowns) + " unknown voltages for " +
                        std::to_string(equations) + " charges");
        const int n = states(), m = sources();
        // A group's voltage: Vy y + Vu u.
        auto voltage = [&](const std::string& node, std::vector<double>& vy, std::vector<double>& vu,
                           double sign) {
            const Group& g = groups[find(node)];
            if (g.unknown >= 0)
                vy[size_t(g.unknown)] += sign;
            else if (g.kind == kSource)
                vu[size_t(g.source)] += sign;
            // SigGnd, virtual ground, a reset op-amp and a group of no plate: 0 V.
        };
        RMat K(unknowns, unknowns), L(unknowns, n), J(unknowns, m);
        for (int ci = 0; ci < n; ++ci) {
            const Cap& k = c.caps[size_t(ci)];
            for (int side = 0; side < 2; ++side) {
                const Group& g = groups[find(side == 0 ? k.top : k.bottom)];
                if (g.equation < 0)
                    continue;
                const double s = side == 0 ? k.value : -k.value;
                std::vector<double> vy(size_t(unknowns), 0.0), vu(size_t(m), 0.0);
                voltage(k.top, vy, vu, 1.0);
                voltage(k.bottom, vy, vu, -1.0);
                for (int j = 0; j < unknowns; ++j)
                    K(g.equation, j) += s * vy[size_t(j)];
                for (int j = 0; j < m; ++j)
                    J(g.equation, j) += s * vu[size_t(j)];
                L(g.equation, ci) += s;
            }
        }
        // y = K^-1 (L x - J u)
        RMat rhs = beside(L, RMat(unknowns, m) - J);
        RMat Y(0, n + m);
        if (unknowns > 0 && !solve(K, rhs, Y)) {
            std::string who;
            for (size_t i = 0; i < c.opamps.size(); ++i)
                if (outputUnknown[i] >= 0)
                    who += (who.empty() ? "" : ", ") + c.opamps[i].name;
            return fail("step leaves a voltage undetermined (op-amps " + who + ")");
        }
        // A node's voltage as a row over [x, u].
        auto row = [&](const std::string& node, double sign, std::vector<double>& r) {
            std::vector<double> vy(size_t(unknowns), 0.0), vu(size_t(m), 0.0);
            voltage(node, vy, vu, sign);
            for (int j = 0; j < unknowns; ++j)
                if (vy[size_t(j)] != 0)
                    for (int q = 0; q < n + m; ++q)
                        r[size_t(q)] += vy[size_t(j)] * Y(j, q);
            for (int q = 0; q < m; ++q)
                r[size_t(n + q)] += vu[size_t(q)];
        };
        out.A = RMat(n, n);
        out.B = RMat(n, m);
        for (int ci = 0; ci < n; ++ci) {
            std::vector<double> r(size_t(n + m), 0.0);
            row(c.caps[size_t(ci)].top, 1.0, r);
            row(c.caps[size_t(ci)].bottom, -1.0, r);
            for (int q = 0; q < n; ++q)
                out.A(ci, q) = r[size_t(q)];
            for (int q = 0; q < m; ++q)
                out.B(ci, q) = r[size_t(n + q)];
        }
        auto outputRow = [&](const std::vector<std::pair<std::string, double>>& nodes, RMat& C, RMat& D) {
            std::vector<double> r(size_t(n + m), 0.0);
            for (const auto& [node, sign] : nodes)
                row(node, sign, r);
            C = RMat(1, n);
            D = RMat(1, m);
            for (int q = 0; q < n; ++q)
                C(0, q) = r[size_t(q)];
            for (int q = 0; q < m; ++q)
                D(0, q) = r[size_t(n + q)];
        };
        outputRow({{myOutput, 1.0}}, out.C, out.D);
        if (!c.comparators.empty()) {
            const Comparator& k = c.comparators.front();
            std::vector<std::pair<std::string, double>> nodes = {{k.in1, 1.0}};
            if (!k.in2.empty())
                nodes.push_back({k.in2, -1.0});
            outputRow(nodes, out.Cc, out.Dc);
        }
        return true;
    }

    const std::string& error() const { return myError; }

private:
    bool fail(const std::string& what)
    {
        myError = what;
        return false;
    }

    Circuit myCircuit;
    std::string myOutput;
    std::vector<std::string> mySources;
    std::string myError;
};

// ---- the period ----

// The steps of one period, a step for each phase of the fastest clock the switches and the comparator run
// on, or of the base clock when that is faster (frequencies by clock word; a word not given runs at the
// fastest rate). Every clock's phase 1 starts with the period, as the simulation's clock counters start.
inline std::vector<Step> periodSteps(const Circuit& c, const std::map<std::string, double>& frequencies,
                                     const std::string& base = "")
{
    std::set<std::string> words = c.switchClocks();
    if (!base.empty())
        words.insert(base);
    for (const Comparator& k : c.comparators)
        words.insert(k.clock);
    double fastest = 0;
    for (const std::string& w : words)
        if (frequencies.count(w))
            fastest = std::max(fastest, frequencies.at(w));
    std::map<std::string, int> d;
    for (const std::string& w : words)
        d[w] = frequencies.count(w) && frequencies.at(w) > 0 ? int(std::lround(fastest / frequencies.at(w))) : 1;
    int period = 1;
    for (const auto& [w, n] : d)
        period = std::lcm(period, n);
    std::vector<Step> out;
    for (int s = 0; s < 2 * period; ++s) {
        Step st;
        for (const auto& [w, n] : d)
            st.phase[w] = (s / n) % 2 == 0 ? 1 : 2;
        out.push_back(st);
    }
    return out;
}

// The circuit over its period, the comparator's output either held (linear analysis) or latched from
// its input as the steps run.
class Periodic
{
public:
    Periodic(Analysis& a, std::vector<Step> steps) : myA(a), mySteps(std::move(steps))
    {
        for (bool high : {false, true}) {
            auto& maps = high ? myHigh : myLow;
            for (Step s : mySteps) {
                s.high = high;
                StepMap m;
                if (!myA.stepMap(s, m)) {
                    myError = "step " + std::to_string(maps.size() + 1) + (high ? " (comparator high)" : "") +
                              ": " + myA.error();
                    return;
                }
                maps.push_back(m);
            }
        }
    }
    const std::string& error() const { return myError; }
    int steps() const { return int(mySteps.size()); }
    const Step& step(int s) const { return mySteps[size_t(s)]; }
    const StepMap& map(int s, bool high) const { return (high ? myHigh : myLow)[size_t(s)]; }

    // Runs the steps from a state, the sources of each step given; the comparator decides on its phase
    // and its output holds from the next step on. Outputs per step; the comparator's output at the end in
    // *high.
    std::vector<double> run(int total, const std::function<std::vector<double>(int)>& sources,
                            std::vector<double> x, bool* high = nullptr, bool latch = true,
                            std::vector<double>* node = nullptr) const
    {
        const Circuit& c = myA.circuit();
        bool h = high ? *high : false;
        std::vector<double> out;
        const int n = myA.states();
        if (x.empty())
            x.assign(size_t(n), 0.0);
        for (int i = 0; i < total; ++i) {
            const int s = i % steps();
            const StepMap& m = map(s, h);
            const std::vector<double> u = sources(i);
            auto apply = [&](const RMat& X, const RMat& U, int r) {
                double v = 0;
                for (int q = 0; q < X.cols; ++q)
                    v += X(r, q) * x[size_t(q)];
                for (int q = 0; q < U.cols; ++q)
                    v += U(r, q) * u[size_t(q)];
                return v;
            };
            out.push_back(apply(m.C, m.D, 0));
            if (node && !c.comparators.empty())
                node->push_back(apply(m.Cc, m.Dc, 0));
            bool decided = h;
            if (latch && !c.comparators.empty()) {
                const Comparator& k = c.comparators.front();
                if (mySteps[size_t(s)].phaseOf(k.clock) == k.phase)
                    decided = (apply(m.Cc, m.Dc, 0) > 0) != k.inverted;
            }
            std::vector<double> next(size_t(n), 0.0);
            for (int r = 0; r < n; ++r)
                next[size_t(r)] = apply(m.A, m.B, r);
            x = next;
            h = decided;
        }
        if (high)
            *high = h;
        return out;
    }

    // The comparator's output the steady sources leave it in, after some periods.
    bool settledComparator(const std::vector<double>& u) const
    {
        bool h = false;
        run(40 * steps(), [&](int) { return u; }, {}, &h);
        return h;
    }

private:
    Analysis& myA;
    std::vector<Step> mySteps;
    std::vector<StepMap> myLow, myHigh;
    std::string myError;
};

// The linear circuit of one comparator state over a period: its period map on the states the sources
// reach and the output sees, its poles, and its response.
class Linear
{
public:
    Linear(const Periodic& p, bool high) : myP(p), myHigh(high)
    {
        const int S = p.steps();
        const StepMap& first = p.map(0, high);
        const int n = first.A.rows;
        // Psi[s]: the state at the start of step s from the state at the start of the period.
        myPsi.push_back(RMat::identity(n));
        for (int s = 0; s < S; ++s)
            myPsi.push_back(p.map(s, high).A * myPsi.back());
        myM = myPsi.back();
        // Columns: each step's sources carried to the end of the period.
        RMat G(n, 0);
        for (int s = 0; s < S; ++s)
            G = beside(G, carried(s + 1, S) * p.map(s, high).B);
        // Reachable states.
        RMat K = G;
        RMat span = G;
        for (int k = 0; k < n; ++k) {
            K = myM * K;
            span = beside(span, K);
        }
        myR = columnBasis(span);
        const int r = myR.cols;
        const RMat Rt = transposed(myR);
        myAr = Rt * myM * myR;
        // Observable part of them: rows of every step's output over the period's start state.
        RMat O(0, r);
        for (int s = 0; s < S; ++s) {
            RMat row = p.map(s, high).C * myPsi[size_t(s)] * myR;
            O = stack(O, row);
        }
        RMat obs = O, Ok = O;
        for (int k = 0; k < r; ++k) {
            Ok = Ok * myAr;
            obs = stack(obs, Ok);
        }
        myW = r > 0 ? transposed(columnBasis(transposed(obs))) : RMat(0, 0);
        myAm = myW.rows > 0 ? myW * myAr * transposed(myW) : RMat(0, 0);
        if (myAm.rows > 0)
            myPoles = eigenvalues(myAm, myError);
        sortPoles(myPoles);
    }

    int order() const { return myAm.rows; }
    // Why the poles are not known; empty when they are.
    const std::string& error() const { return myError; }
    const std::vector<std::complex<double>>& poles() const { return myPoles; }
    // Poles of magnitude at least floor.
    std::vector<std::complex<double>> dominantPoles(double floor = 0.02) const
    {
        std::vector<std::complex<double>> out;
        for (auto p : myPoles)
            if (std::abs(p) >= floor)
                out.push_back(p);
        return out;
    }
    bool integrates() const
    {
        for (auto p : myPoles)
            if (std::abs(p - 1.0) < 1e-9)
                return true;
        return false;
    }

    // The response at step s to source j, a sinusoid of w radians per period (each step sees it at its own
    // time), relative to the source at step s.
    std::complex<double> response(int j, int s, double w) const
    {
        using C = std::complex<double>;
        const int S = myP.steps();
        const C z = std::polar(1.0, w);
        auto at = [&](int k) { return std::polar(1.0, w * k / S); };
        const int n = myM.rows;
        // g: the period's sources carried to its end.
        CMat g(n, 1);
        for (int k = 0; k < S; ++k) {
            const RMat col = carried(k + 1, S) * myP.map(k, myHigh).B;
            for (int i = 0; i < n; ++i)
                g(i, 0) += col(i, j) * at(k);
        }
        C y = 0;
        if (order() > 0) {
            const CMat W = complexOf(myW), R = complexOf(myR);
            const CMat eta = W * complexOf(transposed(myR)) * g;
            CMat zI = CMat::identity(order());
            for (int i = 0; i < order(); ++i)
                zI(i, i) = z;
            CMat X;
            if (!solve(zI - complexOf(myAm), eta, X))
                return C(HUGE_VAL, 0);
            const CMat out = complexOf(myP.map(s, myHigh).C * myPsi[size_t(s)]) * R * complexOf(transposed(myW)) * X;
            y += out(0, 0);
        }
        // What enters within the period before the output's step, and directly.
        const StepMap& m = myP.map(s, myHigh);
        for (int k = 0; k < s; ++k) {
            const RMat col = m.C * carried(k + 1, s) * myP.map(k, myHigh).B;
            y += col(0, j) * at(k);
        }
        y += m.D(0, j) * at(s);
        return y / at(s);
    }
    double dcGain(int j, int s) const { return response(j, s, 0.0).real(); }

private:
    static RMat stack(const RMat& a, const RMat& b)
    {
        if (a.rows == 0)
            return b;
        RMat out(a.rows + b.rows, a.cols);
        for (int i = 0; i < a.rows; ++i)
            for (int j = 0; j < a.cols; ++j)
                out(i, j) = a(i, j);
        for (int i = 0; i < b.rows; ++i)
            for (int j = 0; j < b.cols; ++j)
                out(a.rows + i, j) = b(i, j);
        return out;
    }
    // The maps of steps from .. to-1, in order.
    RMat carried(int from, int to) const
    {
        const int n = myM.rows;
        RMat out = RMat::identity(n);
        for (int s = from; s < to; ++s)
            out = myP.map(s, myHigh).A * out;
        return out;
    }

    const Periodic& myP;
    bool myHigh;
    std::vector<RMat> myPsi;
    RMat myM, myR, myAr, myW, myAm;
    std::vector<std::complex<double>> myPoles;
    std::string myError;
};

// The natural frequency (radians per period) and Q of a pole set: a complex pair, two real poles or one
// real pole (Q 0). Q is 0 and w 0 for a pole at 1 or for no pole.
inline std::pair<double, double> frequencyAndQ(const std::vector<std::complex<double>>& p)
{
    if (p.empty())
        return {0, 0};
    if (p.size() == 1) {
        const double r = std::abs(p[0]);
        return {r > 0 && r < 1 ? -std::log(r) : 0.0, 0.0};
    }
    const std::complex<double> s1 = -std::log(p[0]), s2 = -std::log(p[1]);
    if (std::abs(p[0].imag()) > 1e-12) {
        const double sg = s1.real(), th = std::fabs(s1.imag());
        const double w0 = std::sqrt(sg * sg + th * th);
        return {w0, w0 / (2 * sg)};
    }
    const double w0 = std::sqrt(s1.real() * s2.real());
    return {w0, w0 / (s1.real() + s2.real())};
}

} // namespace sccircuit
