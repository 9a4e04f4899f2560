/*
 * Ends the program on a missing hook or target while one shared flag is set, which it is from the
 * start unless NDEBUG is defined.
 */
#include "foundation/core/MissingHook.h"

#include <cstdio>
#include <cstdlib>

namespace vemo {

namespace {

#ifdef NDEBUG
bool gMissingHooksFatal = false;
#else
bool gMissingHooksFatal = true;
#endif

} // namespace

void missingHook(const char* hook)
{
    if (!gMissingHooksFatal)
        return;
    std::fprintf(stderr, "Missing hook: %s is not installed; the library that installs it is not linked.\n",
                 hook);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

void missingTarget(const char* call, const char* lacking)
{
    if (!gMissingHooksFatal)
        return;
    std::fprintf(stderr, "%s was called with %s; nothing was done.\n", call, lacking);
    std::fflush(stderr);
    std::abort();
}

void setMissingHooksFatal(bool fatal)
{
    gMissingHooksFatal = fatal;
}

bool missingHooksFatal()
{
    return gMissingHooksFatal;
}

} // namespace vemo
