// A CAM's step cache: its step values written by name or through the compiled step's plan, the clock
// holds, and the answer stored through the looked-up slots.
#include "simulation/SimStepCache.h"

#include "cam/ClockedVariables.h"
#include "cam/Contact.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/EquationAnswer.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/SameBytes.h"
#include "foundation/core/StrFormat.h"
#include "simulation/SimulationEquations.h"
#include "wiring/ContactTypes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

using vemo::strFormat;

namespace {

// An interpreted step reads its clocked samples with the ten decimals the steps' answers carry, the value
// a compiled step reads, not the six of "%f": a microvolt would be a step of the state.
constexpr int kStepDecimals = 10;
const char* const kStringBegin = "INTELLSTRING:";
const char* const kStringEnd = "INTELLSTRINGEND:";
constexpr size_t kMaxNameLength = 199;

const std::string kTZero = "TZERO";
const std::string kTime = "currentSimulationTime";
const std::string kParameters = "NumberOfParameters";

const std::string* phaseName(int token)
{
    static const std::string names[4] = {"CLOCKAPHASE1", "CLOCKBPHASE1", "CLOCKCPHASE1", "CLOCKDPHASE1"};
    const int k = token - kw::CLOCKA;
    return k >= 0 && k < 4 ? &names[k] : nullptr;
}

// ' ', '\t', ',', '\n' and '\r', by table.
struct SeparatorTable
{
    bool is[256] = {};
    constexpr SeparatorTable()
    {
        for (unsigned char c : {' ', '\t', ',', '\n', '\r'})
            is[c] = true;
    }
};
constexpr SeparatorTable kSeparators;

bool isSeparator(char c)
{
    return kSeparators.is[static_cast<unsigned char>(c)];
}

} // namespace

SimStepCache::SimStepCache(CamRun& run) : myRun(run), myCam(run.Cam())
{
    static uint64_t made = 0;
    myGeneration = ++made;
    runVariables = run.GetVariables();
    inputSets.resize(myCam.GetContacts().size());
}

// A step's values written by name (and, for a compiled step, recorded for its plan), as every step
// wrote them before plans.
void SimStepCache::writeStepByName(int firstStep, double time, bool compiled, int& count)
{
    CamRun& run = myRun;
    CAMg& cam = myCam;
    std::string& text = run.myStepText;
    GenericVariableCollection& eq = cam.GetEquationVariables();
    const int* used = run.myUsedClocks;
    const bool firstRun = cam.GetSimRunCount() == 1;
    if (compiled) {
        plan.layout = 0;
        plan.contacts.assign(cam.GetContacts().size(), SimStepPart());
        plan.sets.assign(run.myClockedSets.size(), SimStepPart());
    }
    CAMg::AddIntDeclaration(firstStep, kTZero, text, eq, compiled, &fixedHints[0]);
    count = 1;
    if (firstStep)
        run.appendPrologueDeclarations();
    CAMg::AddDoubleDeclaration(time, kTime, text, eq, compiled, &fixedHints[1]);
    const std::span<const CAMg::ipClockDownCounter> counters = run.GetClockCounters();
    phaseHints.resize(counters.size());
    for (size_t i = 0; i < counters.size(); ++i) {
        const CAMg::ipClockDownCounter& counter = counters[i];
        if (const std::string* name = phaseName(counter.myClockToken)) {
            auto& hint = phaseHints[i];
            if (hint.first != counter.myClockToken)
                hint = {counter.myClockToken, {}};
            CAMg::AddIntDeclaration(counter.myPhase, *name, text, eq, compiled, &hint.second);
        }
        ++count;
        if (counter.IsExpired()) {
            const int k = counter.myClockToken - kw::CLOCKA;
            if (k >= 0 && k < 4)
                run.EnabledClocks()[k] = 1;
        }
    }
    // A clocked set from its first sample on (an output's, or the CAM's own): by name and into its part
    // of the plan for a compiled step, as declarations for the interpreter.
    auto writeSet = [&](ClockedVariableSet& set, SimStepPart* part) {
        if (part) {
            count += set.AppendVariableNames(eq, used, 1, 3);
            part->set = &set;
            return;
        }
        count += set.AppendDeclarations(text, used, 1, 3, kStepDecimals);
        if (firstRun)
            set.AppendVariableNames(eq, used, 1, 3);
    };
    for (size_t ci = 0; ci < cam.GetContacts().size(); ++ci) {
        Contact* c = cam.GetContacts()[ci].get();
        const int type = c->GetContactType();
        if (HasClockedOutputSet(type)) {
            if (ClockedVariableSet* set = c->GetOutputVariableSet())
                writeSet(*set, compiled ? &plan.contacts[ci] : nullptr);
        } else if (HasClockedInputSet(type)) {
            ClockedVariableSet* source = nullptr;
            const double value = c->GetSourceValueAndSet(time, source);
            if (compiled)
                plan.contacts[ci].input = true;
            if (!source)
                continue;
            latchIntoSourceSet(ci, *source, value);
            if (compiled) {
                count += source->AppendVariableNames(eq, used, 0, 3, c->GetName());
                plan.contacts[ci].set = source;
                plan.contacts[ci].base = c->GetNameRef();
                continue;
            }
            count += source->AppendDeclarationsAs(text, used, 0, 3, c->GetName(), kStepDecimals);
            if (firstRun)
                source->AppendVariableNames(eq, used, 0, 3, c->GetName());
        }
    }
    for (size_t i = 0; i < run.myClockedSets.size(); ++i)
        writeSet(*run.myClockedSets[i], compiled ? &plan.sets[i] : nullptr);
}

// One part of a compiled step written by name (ClockedVariableSet::AppendVariableNames from sample
// first), where its plan no longer holds.
int SimStepCache::writeSetByName(const ClockedVariableSet& set, int first, const std::string& name)
{
    CamRun& run = myRun;
    CAMg& cam = myCam;
    return set.AppendVariableNames(cam.GetEquationVariables(), run.myUsedClocks, first, 3, name);
}

namespace {

// A part's writes through its plan.
void applyWrites(const ClockedSampleWrite* writes, const SimStepPart& part)
{
    // The bounds are read once: the stores could otherwise alias them.
    ApplySampleWrites(writes + part.begin, writes + part.end, part.doubles);
}

} // namespace

bool SimStepCache::writeCompiledStep(int firstStep, double time, int& count)
{
    CamRun& run = myRun;
    CAMg& cam = myCam;
    GenericVariableCollection& eq = cam.GetEquationVariables();
    if (plan.layout == 0 || plan.layout != eq.GetLayout() ||
        std::memcmp(plan.used, run.myUsedClocks, sizeof plan.used) != 0 ||
        plan.phases.size() != run.GetClockCounters().size() || plan.contacts.size() != cam.GetContacts().size() ||
        plan.sets.size() != run.myClockedSets.size())
        return false;
    for (size_t i = 0; i < run.GetClockCounters().size(); ++i)
        if (plan.phases[i].counter != &run.GetClockCounters()[i] ||
            plan.phases[i].token != run.GetClockCounters()[i].myClockToken)
            return false;
    const ClockedSampleWrite* const writes = plan.writes.data();
    plan.tzero->myType = kGvInt;
    plan.tzero->myInt = firstStep;
    count = 1;
    if (firstStep)
        run.appendPrologueDeclarations();
    plan.time->myType = kGvDouble;
    plan.time->myDouble = time;
    // The clocks enabled here (myClockEnabled was cleared at the step's start).
    unsigned enabledMask = 0;
    for (const SimStepPlan::Phase& phase : plan.phases) {
        const CAMg::ipClockDownCounter& counter = *phase.counter;
        if (phase.target) {
            phase.target->myType = kGvInt;
            phase.target->myInt = counter.myPhase;
        }
        ++count;
        if (counter.IsExpired()) {
            const int k = counter.myClockToken - kw::CLOCKA;
            if (k >= 0 && k < 4) {
                run.EnabledClocks()[k] = 1;
                enabledMask |= 1u << k;
            }
        }
    }
    // A part whose set or name changed is written by name, as a step without a plan writes it.
    bool planHolds = true;
    for (size_t ci = 0; ci < cam.GetContacts().size(); ++ci) {
        Contact* c = cam.GetContacts()[ci].get();
        const int type = c->GetContactType();
        const SimStepPart& part = plan.contacts[ci];
        if (HasClockedOutputSet(type)) {
            ClockedVariableSet* set = c->GetOutputVariableSet();
            if (!set)
                continue;
            if (part.input || part.set != set) {
                count += writeSetByName(*set, 1, std::string());
                planHolds = false;
                continue;
            }
        } else if (HasClockedInputSet(type)) {
            ClockedVariableSet* source = nullptr;
            const double value = c->GetSourceValueAndSet(time, source);
            if (!source)
                continue;
            latchIntoSourceSet(ci, *source, value, enabledMask);
            if (!part.input || part.set != source || part.base.size() != c->GetNameRef().size() ||
                !vemo::sameBytes(part.base.data(), c->GetNameRef().data(), part.base.size())) {
                count += writeSetByName(*source, 0, c->GetName());
                planHolds = false;
                continue;
            }
        } else {
            continue;
        }
        applyWrites(writes, part);
        count += int(part.end - part.begin);
    }
    for (size_t i = 0; i < run.myClockedSets.size(); ++i) {
        ClockedVariableSet* set = run.myClockedSets[i].get();
        const SimStepPart& part = plan.sets[i];
        if (part.set != set) {
            count += writeSetByName(*set, 1, std::string());
            planHolds = false;
            continue;
        }
        applyWrites(writes, part);
        count += int(part.end - part.begin);
    }
    // NumberOfParameters is written through the plan still; the next step makes it anew.
    if (!planHolds)
        plan.layout = 0;
    return true;
}

void SimStepCache::makeCompiledStepPlan()
{
    CamRun& run = myRun;
    CAMg& cam = myCam;
    const GenericVariableCollection& eq = cam.GetEquationVariables();
    plan.layout = 0;
    plan.writes.clear();
    plan.phases.clear();
    plan.tzero = eq.Find(kTZero);
    plan.time = eq.Find(kTime);
    plan.parameters = eq.Find(kParameters);
    if (!plan.tzero || !plan.time || !plan.parameters)
        return;
    for (const CAMg::ipClockDownCounter& counter : run.GetClockCounters()) {
        const std::string* name = phaseName(counter.myClockToken);
        GenericVariable* target = name ? eq.Find(*name) : nullptr;
        if (name && !target)
            return;
        plan.phases.push_back({&counter, counter.myClockToken, target});
    }
    auto resolve = [&](SimStepPart& part, int first) {
        part.begin = part.end = uint32_t(plan.writes.size());
        if (!part.set)
            return true;
        // An input's history is named after the contact, or after its set when the contact has no name.
        const std::string& base = part.base.empty() ? part.set->GetName() : part.base;
        if (!part.set->AppendVariableWrites(eq, run.myUsedClocks, first, 3, base, plan.writes))
            return false;
        part.end = uint32_t(plan.writes.size());
        part.doubles = std::all_of(plan.writes.begin() + part.begin, plan.writes.end(),
                                   [](const ClockedSampleWrite& w) { return w.fromDouble != nullptr; });
        return true;
    };
    for (SimStepPart& part : plan.contacts)
        if (!resolve(part, part.input ? 0 : 1))
            return;
    for (SimStepPart& part : plan.sets)
        if (!resolve(part, 1))
            return;
    std::memcpy(plan.used, run.myUsedClocks, sizeof plan.used);
    plan.layout = eq.GetLayout();
}

void SimStepCache::makeHoldLists()
{
    CamRun& run = myRun;
    CAMg& cam = myCam;
    // An expired clock holds every own set, then the set of every contact that carries simulation
    // variables (Contact::HoldClockedValue): the output set of an output, the input set of an input.
    holds.clear();
    holdTargets.clear();
    holdIntTargets.clear();
    for (const CAMg::ipClockDownCounter& c : run.GetClockCounters()) {
        const int k = ClockedVariableSet::ClockIndexOfToken(c.myClockToken);
        Hold h{&c, c.myClockToken, uint32_t(holdTargets.size()), 0, uint32_t(holdIntTargets.size()), 0};
        auto add = [&](const ClockedVariableSet* set) {
            if (ClockedVariables* v = set ? set->GetVariables(k) : nullptr)
                (v->IsDouble() ? holdTargets : holdIntTargets).push_back(v);
        };
        for (auto& set : run.myClockedSets)
            add(set.get());
        for (auto& contact : cam.GetContacts()) {
            const int type = contact->GetContactType();
            if (HasClockedOutputSet(type))
                add(contact->GetOutputVariableSet());
            else if (HasClockedInputSet(type))
                add(contact->GetInputVariableSet());
        }
        h.end = uint32_t(holdTargets.size());
        h.intEnd = uint32_t(holdIntTargets.size());
        holds.push_back(h);
    }
    holdSets = run.myClockedSets.size();
    holdsMade = true;
}

namespace {

// The number a word gives std::atoi or std::atof (the C locale): read in place when the whole word is a
// plain number, through the C library for anything else.
int answerInt(std::string_view word)
{
    int value = 0;
    const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
    if (r.ec == std::errc() && r.ptr == word.data() + word.size())
        return value;
    return std::atoi(std::string(word).c_str());
}

double answerDouble(std::string_view word)
{
    // A plain decimal of at most 15 digits (what the compiled sets write): its digits as an integer
    // and the power of ten are both exact, so their quotient is the correctly rounded value strtod
    // gives.
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    {
        const char* p = word.data();
        const char* const e = p + word.size();
        const bool negative = p < e && *p == '-';
        if (negative)
            ++p;
        uint64_t digits = 0;
        int count = 0, decimals = 0;
        bool point = false, plain = p < e;
        for (; p < e && plain; ++p) {
            if (*p >= '0' && *p <= '9') {
                digits = digits * 10 + uint64_t(*p - '0');
                decimals += point ? 1 : 0;
                plain = ++count <= 15;
            } else {
                plain = *p == '.' && !point;
                point = true;
            }
        }
        if (plain && count > 0) {
            const double v = double(digits) / kPow10[decimals];
            return negative ? -v : v;
        }
    }
    double value = 0.0;
    const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
    if (r.ec == std::errc() && r.ptr == word.data() + word.size())
        return value;
    return std::atof(std::string(word).c_str());
}

// The next word of the answer from pos; empty at the end.
std::string_view nextWordView(std::string_view text, size_t& pos)
{
    while (pos < text.size() && isSeparator(text[pos]))
        ++pos;
    const size_t start = pos;
    while (pos < text.size() && !isSeparator(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

// Where the next word's digits start: after the separators from pos and an optional '-' (negative).
[[gnu::always_inline]] inline size_t signedWordStart(std::string_view text, size_t pos, bool& negative)
{
    while (pos < text.size() && isSeparator(text[pos]))
        ++pos;
    negative = pos < text.size() && text[pos] == '-';
    return negative ? pos + 1 : pos;
}

// The next word read in the same pass as answerDouble's plain decimal: true with pos after the word;
// false, pos unchanged, when the word is not one.
bool readPlainDecimal(std::string_view text, size_t& pos, double& value)
{
    static const double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    bool negative = false;
    size_t p = signedWordStart(text, pos, negative);
    const size_t e = text.size();
    uint64_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (; p < e && !isSeparator(text[p]); ++p) {
        const char c = text[p];
        if (c >= '0' && c <= '9') {
            if (++count > 15)
                return false;
            digits = digits * 10 + uint64_t(c - '0');
            decimals += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (count == 0)
        return false;
    const double v = double(digits) / kPow10[decimals];
    value = negative ? -v : v;
    pos = p;
    return true;
}

// readPlainDecimal for the form the compiled sets write ("%2.10f" of a value below 1e5): an optional
// '-', one to five digits, '.', ten digits, then a separator or the end. The same digits and power of
// ten give the same quotient; any other word is left to readPlainDecimal (false, pos unchanged).
[[gnu::always_inline]] inline bool readFixedTen(std::string_view text, size_t& pos, double& value)
{
    bool negative = false;
    size_t p = signedWordStart(text, pos, negative);
    const size_t e = text.size();
    const char* const s = text.data();
    uint64_t digits = 0;
    size_t q = p;
    for (; q < e && q - p < 6; ++q) {
        const unsigned d = unsigned(s[q]) - '0';
        if (d > 9)
            break;
        digits = digits * 10 + d;
    }
    const size_t whole = q - p;
    if (whole == 0 || whole > 5 || e - q < 11 || s[q] != '.')
        return false;
    ++q;
    // The first eight decimals at once (eight bytes, each '0'..'9'), then the last two.
    uint64_t eight = 0;
    std::memcpy(&eight, s + q, sizeof eight);
    if (((eight & 0xF0F0F0F0F0F0F0F0ull) |
         (((eight + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) != 0x3333333333333333ull)
        return false;
    const unsigned d8 = unsigned(s[q + 8]) - '0', d9 = unsigned(s[q + 9]) - '0';
    if (d8 > 9 || d9 > 9)
        return false;
    // The bytes are read in memory order, lowest first: pairs, then fours, then the eight digits' value.
    eight -= 0x3030303030303030ull;
    eight = eight * 10 + (eight >> 8);
    eight = (((eight & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
             (((eight >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
            32;
    digits = digits * 10000000000ull + (eight & 0xFFFFFFFFull) * 100 + d8 * 10 + d9;
    q += 10;
    if (q < e && !isSeparator(s[q]))
        return false;
    const double v = double(digits) / 1e10;
    value = negative ? -v : v;
    pos = q;
    return true;
}

// answerInt's value of the next word when it is an optional '-' and one to nine digits (what the
// compiled sets write for an integer): true with pos after the word; false, pos unchanged, otherwise.
bool readShortInt(std::string_view text, size_t& pos, int& value)
{
    bool negative = false;
    size_t p = signedWordStart(text, pos, negative);
    const size_t e = text.size();
    const size_t first = p;
    // A tenth digit is read to refuse the word: the sum is kept wide enough for it.
    int64_t digits = 0;
    for (; p < e && p - first < 10; ++p) {
        const unsigned d = unsigned(text[p]) - '0';
        if (d > 9)
            break;
        digits = digits * 10 + int64_t(d);
    }
    if (p == first || p - first > 9 || (p < e && !isSeparator(text[p])))
        return false;
    value = int(negative ? -digits : digits);
    pos = p;
    return true;
}

// A word's value stored as the answer gives it: into the variable, the newest sample of each used
// clock of the slot's set and, for a double, the contact of the same name.
void storeSlotDouble(const SimAnswerSlot& slot, GenericVariable& v, double value)
{
    if (slot.contact)
        slot.contact->SetSimulationOutputValue(value);
    v.myDouble = value;
    for (int c = 0, clocks = slot.set ? slot.clockCount : 0; c < clocks; ++c)
        slot.clocks[c]->SetDoubleAt(value, 0);
}

void storeSlotInt(const SimAnswerSlot& slot, GenericVariable& v, int value)
{
    v.myInt = value;
    for (int c = 0, clocks = slot.set ? slot.clockCount : 0; c < clocks; ++c)
        slot.clocks[c]->SetIntAt(value, 0);
}

} // namespace


int CamRun::StoreResults(std::string_view answer, const int usedClocks[4])
{
    // The answer names the same variables in the same order step after step: the k-th word's variable,
    // contact and clocked set are looked up once and then checked by name.
    SimStepCache& cache = Cache();
    size_t pos = 0;
    for (size_t word = 0;; ++word) {
        while (pos < answer.size() && isSeparator(answer[pos]))
            ++pos;
        if (pos == answer.size())
            return 1;
        // The expected name with a number the compiled sets write is stored here; any other word as
        // storeAnswerWord stores it.
        if (word < cache.answers.size() && myVariables) {
            SimAnswerSlot& slot = cache.answers[word];
            const size_t length = slot.name.size();
            if (length > 0 && answer.size() - pos >= length &&
                vemo::sameBytes(answer.data() + pos, slot.name.data(), length) &&
                (pos + length == answer.size() || isSeparator(answer[pos + length])) &&
                (!slot.set || std::equal(usedClocks, usedClocks + 4, slot.clocksFor))) {
                GenericVariable* v = myVariables->Find(slot.name, slot.hint);
                size_t after = pos + length;
                double value = 0.0;
                int number = 0;
                if (v && v->myType == kGvDouble && readFixedTen(answer, after, value)) {
                    storeSlotDouble(slot, *v, value);
                    pos = after;
                    continue;
                }
                if (v && (v->myType == kGvInt || v->myType == kGvLong) &&
                    readShortInt(answer, after, number)) {
                    storeSlotInt(slot, *v, number);
                    pos = after;
                    continue;
                }
            }
        }
        const int stored = cache.storeAnswerWord(answer, pos, word, usedClocks);
        if (stored >= 0)
            return stored;
    }
}

namespace {

// The literal before a number names the variable when it is one word, after separators only on its
// first number, and ends in a separator: its text then reads as that name and the number.
bool literalNames(const char* literal, bool first, const std::string& name)
{
    const std::string_view text(literal);
    if (name.empty() || text.empty() || !isSeparator(text.back()) || (!first && !isSeparator(text.front())))
        return false;
    size_t pos = 0;
    const std::string_view word = nextWordView(text, pos);
    size_t after = pos;
    return word == name && nextWordView(text, after).empty();
}

} // namespace

bool SimStepCache::storeStepValues(const vemo::EquationLibrary& library, const int usedClocks[4])
{
    CamRun& run = myRun;
    CAMg& cam = myCam;
    constexpr int kCapacity = 16;
    EquationAnswerValue values[kCapacity];
    GenericVariable* targets[kCapacity];
    GenericVariableCollection& eq = cam.GetEquationVariables();
    eq.myReserved[0] = 1;
    const int n = library.executeEquationValues(eq, cam.GetSimEquationSet(), values, kCapacity);
    eq.myReserved[0] = 0;
    if (n <= 0 || n > kCapacity || size_t(n) > answers.size() || !run.myVariables)
        return false;
    if (valueLiterals.size() < size_t(n))
        valueLiterals.resize(size_t(n), nullptr);
    // Every number is checked before any is stored: the word its text would be, the slot's clocks and
    // the variable's type, as StoreSimulationResults stores a word without a search.
    for (int k = 0; k < n; ++k) {
        SimAnswerSlot& slot = answers[size_t(k)];
        if (valueLiterals[size_t(k)] != values[k].literal) {
            if (!literalNames(values[k].literal, k == 0, slot.name))
                return false;
            valueLiterals[size_t(k)] = values[k].literal;
        }
        if (slot.set && !std::equal(usedClocks, usedClocks + 4, slot.clocksFor))
            return false;
        GenericVariable* v = run.myVariables->Find(slot.name, slot.hint);
        if (!v)
            return false;
        if (v->myType == kGvInt || v->myType == kGvLong) {
            // A double's text read as an integer (atoi) is its whole part: the read-back values are
            // far inside the integers, and no rounding of the quotient reaches the next whole number.
            // One the integers do not hold goes by the text.
            if (!values[k].isInteger) {
                if (!WholePartFitsInt32(values[k].value))
                    return false;
                values[k].integer = int32_t(std::trunc(values[k].value));
                values[k].isInteger = true;
            }
        } else if (values[k].isInteger || v->myType != kGvDouble) {
            return false;
        }
        targets[k] = v;
    }
    for (int k = 0; k < n; ++k) {
        if (values[k].isInteger)
            storeSlotInt(answers[size_t(k)], *targets[k], values[k].integer);
        else
            storeSlotDouble(answers[size_t(k)], *targets[k], values[k].value);
    }
    return true;
}

// One word of the answer and its value from pos: -1 when stored, else what StoreSimulationResults
// answers (0 for an undeclared name, 1 at an unterminated string).
int SimStepCache::storeAnswerWord(std::string_view answer, size_t& pos, size_t word, const int usedClocks[4])
{
    CamRun& run = myRun;
    CAMg& cam = myCam;
    // The word the slot expects is compared in place: its bytes, then the separator or end after.
    SimAnswerSlot* expected = word < answers.size() ? &answers[word] : nullptr;
    const size_t length = expected ? expected->name.size() : 0;
    if (length > 0 && answer.size() - pos >= length &&
        vemo::sameBytes(answer.data() + pos, expected->name.data(), length) &&
        (pos + length == answer.size() || isSeparator(answer[pos + length]))) {
        pos += length;
    } else {
        std::string_view name = nextWordView(answer, pos);
        if (name.size() > kMaxNameLength)
            name = name.substr(0, kMaxNameLength);
        if (word >= answers.size())
            answers.resize(word + 1);
        SimAnswerSlot& slot = answers[word];
        if (slot.name != name) {
            valueLiterals.clear();
            slot.name.assign(name);
            slot.hint = {};
            slot.contact = cam.FindContactByName(slot.name);
            slot.set = cam.FindClockedVariableSet(slot.name);
            slot.clocksFor[0] = SimAnswerSlot::kNoClocks;
        }
    }
    SimAnswerSlot& slot = answers[word];
    // The set's clocks the value goes to (ClockedVariableSet::SetDouble and SetInt on every used clock).
    if (slot.set && !std::equal(usedClocks, usedClocks + 4, slot.clocksFor)) {
        std::copy(usedClocks, usedClocks + 4, slot.clocksFor);
        slot.clockCount = 0;
        for (int k = 0; k < 4; ++k)
            if (usedClocks[k])
                if (ClockedVariables* c = slot.set->GetVariables(k))
                    slot.clocks[slot.clockCount++] = c;
    }
    GenericVariable* v =
        run.myVariables ? run.myVariables->Find(slot.name, slot.hint) : nullptr;
    if (!v) {
        const std::string msg = strFormat(
            "Simulation Error: Variable %s was returned from simulation equations but is not defined\n",
            slot.name.c_str());
        slot.name.clear();
        VMMsgBox::Show(msg.c_str(), nullptr, "", MB_OK, false, "");
        return 0;
    }
    switch (v->myType) {
    case kGvInt:
    case kGvLong: {
        storeSlotInt(slot, *v, answerInt(nextWordView(answer, pos)));
        break;
    }
    case kGvDouble: {
        double value = 0.0;
        if (!readFixedTen(answer, pos, value) && !readPlainDecimal(answer, pos, value))
            value = answerDouble(nextWordView(answer, pos));
        storeSlotDouble(slot, *v, value);
        break;
    }
    case kGvString: {
        while (pos < answer.size() && isSeparator(answer[pos]))
            ++pos;
        // A value without its markers keeps the string and reads on after the word.
        if (answer.compare(pos, std::strlen(kStringBegin), kStringBegin) != 0) {
            nextWordView(answer, pos);
            break;
        }
        const size_t start = pos + std::strlen(kStringBegin);
        const size_t end = answer.find(kStringEnd, start);
        if (end == std::string::npos) {
            v->myString.assign(answer.substr(start));
            return 1;
        }
        v->myString.assign(answer.substr(start, end - start));
        pos = end + std::strlen(kStringEnd);
        break;
    }
    default:
        nextWordView(answer, pos);
        break;
    }
    return -1;
}
