#pragma once
// The slot of an interface that a lower layer declares and a higher one installs: the installed object,
// or a stand-in of the interface's own defaults while none is. An installed object that goes away
// calls Leave from its destructor, which puts the stand-in back.
#include <type_traits>
#include <utility>

namespace vemo {

template <class T> class HookSlot
{
public:
    constexpr HookSlot() = default;
    HookSlot(const HookSlot&) = delete;
    HookSlot& operator=(const HookSlot&) = delete;

    // The installed object, or the stand-in; never null.
    T& Get() { return myInstalled ? *myInstalled : StandIn(); }
    // Installs an object (null or the stand-in puts the stand-in back); returns the one before, null for
    // the stand-in.
    T* Install(T* hooks) { return std::exchange(myInstalled, hooks == &StandIn() ? nullptr : hooks); }
    bool IsInstalled() const { return myInstalled != nullptr; }
    // From the interface's destructor: the object leaves the slot when it is the installed one.
    void Leave(const T* hooks)
    {
        if (myInstalled == hooks)
            myInstalled = nullptr;
    }

private:
    static T& StandIn()
    {
        static T standIn;
        return standIn;
    }

    T* myInstalled = nullptr;
};

// Installs an object through an interface's installer for one scope, then puts back the one before.
template <class T> class ScopedHook
{
public:
    using Installer = T* (*)(T*);
    ScopedHook(Installer install, std::type_identity_t<T>* hooks) : myInstall(install), myPrevious(install(hooks)) {}
    ~ScopedHook() { myInstall(myPrevious); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    Installer myInstall;
    T* myPrevious;
};

} // namespace vemo

// Defines interface T's slot (a file-scope name of its own), T's destructor, which leaves the slot, and
// the interface's two functions: the installed object, and the installer.
#define VEMO_HOOK_SLOT(T, slot, get, install)                                                                   \
    namespace {                                                                                                 \
    constinit ::vemo::HookSlot<T> slot;                                                                         \
    }                                                                                                           \
    T::~T() { slot.Leave(this); }                                                                               \
    T& get() { return slot.Get(); }                                                                             \
    T* install(T* hooks) { return slot.Install(hooks); }
