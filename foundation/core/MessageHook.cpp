/*
 * Keeps one process-wide hook and one title, and sends each message to the hook or, while none is
 * set, to standard error.
 */
#include "foundation/core/MessageHook.h"

#include <cstdio>
#include <utility>

namespace vemo {
namespace {
// Built on first use, so calls made during static initialization find it ready.
MessageHook& currentHook()
{
    static MessageHook hook;
    return hook;
}
std::string& title()
{
    static std::string t = kDesignProgramTitle;
    return t;
}
} // namespace

const std::string& programTitle()
{
    return title();
}

void setProgramTitle(const std::string& t)
{
    title() = t;
}

MessageHook setMessageHook(MessageHook hook)
{
    return std::exchange(currentHook(), std::move(hook));
}

void showMessage(MessageKind kind, const std::string& text, const std::string& caption)
{
    if (currentHook()) {
        currentHook()(kind, text, caption);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

} // namespace vemo
