#include <gtest/gtest.h>

#include "foundation/Drawable.h"
#include "foundation/GlobalObjects.h"
#include "foundation/Singleton.h"
#include "foundation/id_table.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_events;

struct Counted
{
    static int constructed;
    Counted() { ++constructed; }
    int value = 0;
};
int Counted::constructed = 0;

struct NeverAsked
{
};

TEST(Singleton, OneInstanceMadeOnFirstUse)
{
    EXPECT_FALSE(Singleton<Counted>::Exists());
    Counted* a = Singleton<Counted>::Instance();
    Counted* b = Singleton<Counted>::Instance();
    EXPECT_EQ(a, b);
    EXPECT_EQ(Counted::constructed, 1);
    EXPECT_TRUE(Singleton<Counted>::Exists());
    EXPECT_FALSE(Singleton<NeverAsked>::Exists());
}

struct Throwing
{
    Throwing() { throw std::runtime_error("no"); }
};

TEST(Singleton, FailedConstructionLeavesTheHolderEmpty)
{
    EXPECT_THROW(Singleton<Throwing>::Instance(), std::runtime_error);
    EXPECT_FALSE(Singleton<Throwing>::Exists());
}

// Two managers: the older one still calls the newer one when it is deleted.
struct Newer
{
    void prepareForExit() { g_events.push_back("Newer empties"); }
    ~Newer() { g_events.push_back("Newer deleted"); }
    void touch() { g_events.push_back("Newer touched"); }
};

struct Older
{
    void prepareForExit() { g_events.push_back("Older empties"); }
    ~Older()
    {
        g_events.push_back("Older deleted");
        Singleton<Newer>::Instance()->touch();
    }
};

// Made by another manager while that one empties itself.
struct MadeWhileEmptying
{
    void prepareForExit() { g_events.push_back("Made empties"); }
    ~MadeWhileEmptying() { g_events.push_back("Made deleted"); }
};

struct Maker
{
    void prepareForExit() { Singleton<MadeWhileEmptying>::Instance(); }
};

TEST(Singleton, ManagerMadeWhileEmptyingIsEmptiedBeforeDeletion)
{
    vemo::SingletonRegistry::destroyAll();
    g_events.clear();
    Singleton<Maker>::Instance();
    vemo::SingletonRegistry::destroyAll();
    EXPECT_EQ(g_events, (std::vector<std::string>{"Made empties", "Made deleted"}));
    EXPECT_EQ(vemo::SingletonRegistry::liveCount(), 0);
}

TEST(Singleton, EveryManagerEmptiesItselfBeforeAnyIsDeleted)
{
    vemo::SingletonRegistry::destroyAll(); // start from none
    g_events.clear();
    Singleton<Older>::Instance();
    Singleton<Newer>::Instance();
    vemo::SingletonRegistry::destroyAll();
    const std::vector<std::string> expected = {"Newer empties", "Older empties", "Newer deleted",
                                               "Older deleted", "Newer touched",
                                               // the fresh one made by the call is emptied and deleted too
                                               "Newer empties", "Newer deleted"};
    EXPECT_EQ(g_events, expected);
    EXPECT_FALSE(Singleton<Older>::Exists());
    EXPECT_FALSE(Singleton<Newer>::Exists());
    EXPECT_EQ(vemo::SingletonRegistry::liveCount(), 0);
}

// A manager that owns design objects, as the object managers do.
struct ObjectOwner
{
    std::vector<DrawablePtr> objects;
    void prepareForExit() { objects.clear(); }
};

// A manager deleted before the object owner, which its objects' clean-up might still reach.
struct Watcher
{
    std::vector<int> seen;
};

class Part : public Drawable
{
public:
    ~Part() override
    {
        preDestroy();
        // Reaches another manager while being destroyed.
        Singleton<Watcher>::Instance()->seen.push_back(GetId());
    }
};

TEST(SingletonDeathTest, ProgramExitsCleanlyWithObjectsAlive)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Runs after the exit sequence, once the statics are gone.
            std::atexit([] {
                const bool clean = !Singleton<ObjectOwner>::Exists() && !Singleton<Watcher>::Exists() &&
                                   id_table::IfExists() == nullptr;
                std::fprintf(stderr, clean ? "exit clean\n" : "exit not clean\n");
            });
            // A static object made before any manager is destroyed after the exit sequence, when its
            // design is gone.
            static DrawablePtr late(new Drawable);
            ObjectOwner* owner = Singleton<ObjectOwner>::Instance();
            for (int i = 0; i < 10; ++i)
                owner->objects.push_back(DrawablePtr(new Part));
            Singleton<Watcher>::Instance();
            // As every program does before it returns.
            vemo::runExitSequence();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "exit clean");
}

TEST(GlobalObjects, FixedNameTables)
{
    EXPECT_STREQ(DefaultCamLibraryName, "KPx11 Standard");
    ASSERT_EQ(SerialPortNames.size(), 11u);
    EXPECT_STREQ(SerialPortNames[0], "LPT1");
    EXPECT_STREQ(SerialPortNames[8], "COM8");
    EXPECT_STREQ(SerialPortNames[10], "LPT3");
    EXPECT_STREQ(SerialPortStatusTexts[2], "Port is already in use.");
    EXPECT_STREQ(ComponentKindNames[3], "IOCell");
}

} // namespace
