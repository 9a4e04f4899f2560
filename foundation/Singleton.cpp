#include "foundation/Singleton.h"

#include "foundation/ExitSequence.h"

#include "foundation/Vu_timer_Object.h"

#include <vector>

namespace vemo {

namespace {

struct Entry
{
    const char* name;
    SingletonRegistry::Step prepare;
    SingletonRegistry::Step destroy;
};

std::vector<Entry>& entries()
{
    static std::vector<Entry> e;
    return e;
}

std::vector<SingletonRegistry::Step>& exitSteps()
{
    static std::vector<SingletonRegistry::Step> s;
    return s;
}

bool g_exiting = false;

// Singletons created again by a destructor are deleted in a further round; a few rounds end even a
// pair of destructors that keep asking for each other.
constexpr int kMaxRounds = 8;

} // namespace

void SingletonRegistry::add(const char* name, Step prepare, Step destroy)
{
    for (const Entry& e : entries())
        if (e.destroy == destroy)
            return;
    entries().push_back({name, prepare, destroy});
}

void addExitStep(SingletonRegistry::Step step)
{
    for (SingletonRegistry::Step s : exitSteps())
        if (s == step)
            return;
    exitSteps().push_back(step);
}

void runSingletonExitSequence()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Design::End();
    SingletonRegistry::destroyAll();
    // A manager's clean-up that reached the design made a new one: it ends too.
    Design::End();
    debug_table::DestroyGlobal();
    for (SingletonRegistry::Step s : exitSteps())
        s();
}

void SingletonRegistry::destroyAll()
{
    if (g_exiting)
        return;
    g_exiting = true;
    for (int round = 0; round < kMaxRounds && !entries().empty(); ++round) {
        // Every manager empties itself while all of them are alive; one created by this step joins in.
        std::size_t done = 0;
        while (entries().size() > done) {
            const std::size_t n = entries().size();
            for (std::size_t i = n; i-- > done;)
                entries()[i].prepare();
            done = n;
        }
        std::vector<Entry> batch;
        batch.swap(entries());
        for (std::size_t i = batch.size(); i-- > 0;)
            batch[i].destroy();
    }
    g_exiting = false;
}

bool SingletonRegistry::exiting()
{
    return g_exiting;
}

int SingletonRegistry::liveCount()
{
    return int(entries().size());
}

} // namespace vemo
