/*
 * Plays sounds through three functions bound from a separately loaded library; the binding is
 * tried once per process, and its failure is remembered too.
 */
#include "platform/SoundEffect.h"

#include "platform/Folders.h"
#include "platform/SharedLibrary.h"

namespace vemo {

namespace {

struct SoundComponent
{
    void* (*create)() = nullptr;
    int (*play)(void*, const char*) = nullptr;
    void (*destroy)(void*) = nullptr;
};

// Opened once; null when the component or one of its functions is missing.
const SoundComponent* component()
{
    static const SoundComponent* found = [] () -> const SoundComponent* {
        const std::string beside = GetComponentFolder() + SoundEffect::kComponentName;
        static const SharedLibrary lib({beside.c_str(), SoundEffect::kComponentName});
        static SoundComponent c;
        if (lib.Bind(c.create, "vemoSoundCreate") && lib.Bind(c.play, "vemoSoundPlay") &&
            lib.Bind(c.destroy, "vemoSoundDestroy"))
            return &c;
        return nullptr;
    }();
    return found;
}

} // namespace

SoundEffect::~SoundEffect()
{
    // An effect exists only if Play found the component, so component() cannot be null here.
    if (myEffect)
        component()->destroy(myEffect);
}

bool SoundEffect::Play(const std::string& path)
{
    const SoundComponent* c = component();
    if (!c)
        return false;
    // One effect is created at the first sound and reused; if creation gives null, the next Play
    // tries again.
    if (!myEffect)
        myEffect = c->create();
    return myEffect && c->play(myEffect, path.c_str()) != 0;
}

} // namespace vemo
