/*
 * Keeps per-name running times and a bounded log of timer starts in one lazily created table. A
 * Vu_timer_Object takes a tick when built and logs its start, then hands the same tick back when
 * destroyed so that the elapsed time is added to its name's entry. Both steps fetch the table anew
 * and skip recording once it has been destroyed.
 */
#include "foundation/Vu_timer_Object.h"

#include <algorithm>
#include <chrono>

namespace {

std::string withoutCommas(const std::string& s)
{
    std::string out = s;
    out.erase(std::remove(out.begin(), out.end(), ','), out.end());
    return out;
}

debug_table* g_table = nullptr;
// Keeps Global from building a second table after DestroyGlobal; from then on it returns null.
bool g_destroyed = false;

} // namespace

debug_table* debug_table::Global()
{
    if (!g_table && !g_destroyed)
        g_table = new debug_table;
    return g_table;
}

void debug_table::DestroyGlobal()
{
    delete g_table;
    g_table = nullptr;
    g_destroyed = true;
}

debug_table::debug_table() : createdTick_(Tick()) {}

std::uint32_t debug_table::Tick()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void debug_table::TimerStarted(const std::string& name, std::uint32_t startTick)
{
    if (!sequenceTraceOn_)
        return;
    sequence_.push_back({withoutCommas(name), ++lastSequence_, startTick});
    // The oldest start is dropped, while sequence numbers keep counting up.
    if (sequence_.size() > kSequenceLimit)
        sequence_.pop_front();
}

void debug_table::TimerStopped(const std::string& name, std::uint32_t startTick)
{
    // The stored names have no commas, so the timer's name is compared without them too; compared
    // as given, a name with a comma would never match and would add an entry at every stop.
    const std::string key = withoutCommas(name);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Vu_timer_Entry& e) { return e.name == key; });
    if (it == entries_.end()) {
        entries_.push_back(Vu_timer_Entry{key});
        // Fetched after the push, which may have moved the entries.
        it = entries_.end() - 1;
    }
    // Unsigned subtraction survives the tick's wrap: start 4294967290 and now 10 give 16 ms.
    const double elapsed = double(std::uint32_t(Tick() - startTick));
    it->hitCount += 1;
    it->totalMs += elapsed;
    if (elapsed > it->largestMs)
        it->largestMs = elapsed;
}

void debug_table::Clear()
{
    entries_.clear();
    sequence_.clear();
    lastSequence_ = 0;
}

Vu_timer_Object::Vu_timer_Object(const std::string& name) : m_Name(name), m_StartTick(debug_table::Tick())
{
    if (debug_table* t = debug_table::Global())
        t->TimerStarted(m_Name, m_StartTick);
}

Vu_timer_Object::~Vu_timer_Object()
{
    if (debug_table* t = debug_table::Global())
        t->TimerStopped(m_Name, m_StartTick);
}
