#pragma once
// The create-on-first-use holder of the program's process-wide managers. Singleton<T> is a T with a
// virtual destructor; each T has one holder, null until the first Instance().
//
// At exit every manager first empties itself (T::prepareForExit, when T has one) while all managers
// are still alive, and only then are the instances deleted, newest first. A holder is cleared when its
// instance is deleted, so a destructor that asks for a manager already gone gets a fresh, empty one
// (deleted in a further round) instead of a dangling pointer.
//
// A manager of design objects (a T that names its vemo::DesignRank) is a part of the current design
// instead (foundation/Design.h): its Instance() gives the design's, and it ends with the design.
#include "foundation/Design.h"

#include <typeinfo>

namespace vemo {

class SingletonRegistry
{
public:
    using Step = void (*)();

    // Records a live singleton (once per type) for the exit sequence.
    static void add(const char* name, Step prepare, Step destroy);

    // Empties every live singleton, then deletes them all (newest first). Safe to call more than once.
    static void destroyAll();

    // True from the start of destroyAll() until it returns.
    static bool exiting();

    // The number of live singletons.
    static int liveCount();
};

} // namespace vemo

template <class T> class Singleton : public T
{
public:
    Singleton() = default;
    virtual ~Singleton() = default;

    static Singleton* Instance()
    {
        if constexpr (vemo::DesignPart<T>) {
            return &vemo::Design::Current().Get<Singleton>();
        } else {
            if (holder())
                return holder();
            Singleton* made = new Singleton();
            // The construction of T may itself have asked for this singleton.
            if (holder() && holder() != made) {
                Singleton* other = holder();
                holder() = nullptr;
                delete other;
            }
            holder() = made;
            vemo::SingletonRegistry::add(typeid(T).name(), &prepare, &destroy);
            return made;
        }
    }

    // True while the one instance exists (asking does not create it).
    static bool Exists()
    {
        if constexpr (vemo::DesignPart<T>) {
            const vemo::Design* d = vemo::Design::IfExists();
            return d && d->Find<Singleton>();
        } else {
            return holder() != nullptr;
        }
    }

private:
    static Singleton*& holder()
    {
        static Singleton* h = nullptr;
        return h;
    }

    static void prepare()
    {
        if constexpr (requires(T & t) { t.prepareForExit(); }) {
            if (holder())
                holder()->prepareForExit();
        }
    }

    static void destroy()
    {
        Singleton* p = holder();
        holder() = nullptr;
        delete p;
    }
};
