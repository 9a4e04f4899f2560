#include <gtest/gtest.h>

#include "foundation/Drawable.h"
#include "foundation/id_table.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string>* g_log = nullptr;

void note(const std::string& s)
{
    if (g_log)
        g_log->push_back(s);
}

// A saved object: keeps the ids read from its record and maps them at the end of a load.
class SavedThing : public Drawable
{
public:
    explicit SavedThing(int savedId = 0, int savedOwner = 0, int type = 0) : savedOwner(savedOwner)
    {
        SetObjectType(type);
        if (savedId)
            RegisterOldId(savedId);
    }
    ~SavedThing() override { preDestroy(); }

    void OnLoadComplete() override
    {
        note("complete " + std::to_string(GetId()));
        if (spawnOnComplete) {
            spawnOnComplete = false;
            spawned = std::make_unique<SavedThing>();
        }
    }
    void UpdateReferenceIds() override
    {
        note("refs " + std::to_string(GetId()));
        mappedOwner = MapId(savedOwner);
    }

    int savedOwner;
    int mappedOwner = -99;
    bool spawnOnComplete = false;
    std::unique_ptr<SavedThing> spawned;
};

class IdTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(id_table::Global()->ResetForTesting()) << "objects left alive by another test";
        g_log = &log;
    }
    void TearDown() override { g_log = nullptr; }

    std::vector<std::string> log;
};

TEST_F(IdTable, FreshRegistryHandsOutTwoUpwardsAndGrowsAfter100)
{
    std::vector<std::unique_ptr<Drawable>> objs;
    for (int i = 0; i < 100; ++i)
        objs.push_back(std::make_unique<Drawable>());
    EXPECT_EQ(objs[0]->GetId(), 2);
    EXPECT_EQ(objs[98]->GetId(), 100);
    EXPECT_EQ(objs[99]->GetId(), 101);
    EXPECT_EQ(id_table::Global()->GetTableSize(), 202);
    EXPECT_EQ(id_table::Global()->GetLiveObjectCount(), 100);
    EXPECT_EQ(Drawable::GetObjectById(57), objs[55].get());
}

// An id reserved for an object to come is handed to it only when the ids run short (then what named
// the reserved id finds the object); while fresh ids are left it takes one, and an id that is no
// reserved one is never handed out again so. Short of ids, a reservation whose object took an id of
// its own (the standing table maps it there) goes to a new object, without its mapping.
TEST_F(IdTable, AReservedIdGoesToTheNextObjectOnlyWhenIdsRunShort)
{
    id_table& t = *id_table::Global();
    t.SetIdLimit(20);
    std::vector<std::unique_ptr<Drawable>> objs;
    const int reserved = Drawable::NewIdMappedFrom(7);
    Drawable::HandOutReservedIdNext(reserved);
    objs.push_back(std::make_unique<Drawable>());
    EXPECT_NE(objs.back()->GetId(), reserved) << "a fresh id was left";
    const int spent = Drawable::NewIdMappedFrom(8);
    objs.back()->RegisterOldId(spent);
    EXPECT_EQ(Drawable::MapId(spent), objs.back()->GetId());
    while (t.GetTableSize() <= 20 || t.IsIdTaken(20) == false)
        objs.push_back(std::make_unique<Drawable>());
    Drawable::HandOutReservedIdNext(objs.front()->GetId());
    Drawable::HandOutReservedIdNext(reserved);
    objs.push_back(std::make_unique<Drawable>());
    EXPECT_EQ(objs.back()->GetId(), reserved);
    EXPECT_EQ(Drawable::GetObjectById(reserved), objs.back().get());
    EXPECT_FALSE(t.PassedLimit());
    Drawable::HandOutReservedIdNext(objs.front()->GetId());
    objs.push_back(std::make_unique<Drawable>());
    EXPECT_EQ(objs.back()->GetId(), spent) << "a live object's id is not handed out";
    EXPECT_EQ(Drawable::MapId(spent), spent) << "the reservation's mapping went with it";
    EXPECT_FALSE(t.PassedLimit());
    objs.push_back(std::make_unique<Drawable>());
    EXPECT_GT(objs.back()->GetId(), 20);
    EXPECT_TRUE(t.PassedLimit());
    objs.clear();
    t.SetIdLimit(id_table::kMaxId);
}

// Once the ids ran past the limit, every id freed since is handed out again before another id past it;
// the ids left and the ids held past the limit are counted as they stand.
TEST_F(IdTable, PastTheLimitEveryFreedIdIsTakenBeforeAnotherPastIt)
{
    id_table& t = *id_table::Global();
    t.SetIdLimit(20);
    std::vector<std::unique_ptr<Drawable>> objs;
    while (t.IdsLeft() > 0)
        objs.push_back(std::make_unique<Drawable>());
    EXPECT_FALSE(t.HoldsIdsPastLimit());
    objs.push_back(std::make_unique<Drawable>());
    EXPECT_GT(objs.back()->GetId(), 20);
    EXPECT_TRUE(t.HoldsIdsPastLimit());
    objs.pop_back();
    EXPECT_FALSE(t.HoldsIdsPastLimit());
    // Three freed below the limit: the next three take them, the fourth goes past it.
    objs.erase(objs.begin() + 2, objs.begin() + 5);
    EXPECT_EQ(t.IdsLeft(), 3);
    EXPECT_TRUE(t.IdsLeftAtLeast(3));
    EXPECT_FALSE(t.IdsLeftAtLeast(4));
    for (int i = 0; i < 3; ++i) {
        objs.push_back(std::make_unique<Drawable>());
        EXPECT_LE(objs.back()->GetId(), 20) << i;
    }
    EXPECT_EQ(t.IdsLeft(), 0);
    objs.push_back(std::make_unique<Drawable>());
    EXPECT_GT(objs.back()->GetId(), 20);
    objs.clear();
    t.SetIdLimit(id_table::kMaxId);
}

TEST_F(IdTable, LookupsRefuseIdsOutsideTheRange)
{
    Drawable a;
    for (int id : {0, 1, -5, 65001, 70000, id_table::Global()->GetTableSize()})
        EXPECT_EQ(Drawable::GetObjectById(id), nullptr) << "id " << id;
    EXPECT_EQ(Drawable::GetObjectById(2), &a);
}

TEST_F(IdTable, IdsOfDestroyedObjectsAreNotReusedUntilTrimmed)
{
    auto a = std::make_unique<Drawable>();
    auto b = std::make_unique<Drawable>();
    auto c = std::make_unique<Drawable>(); // id 4
    auto d = std::make_unique<Drawable>(); // id 5
    d.reset();
    EXPECT_EQ(Drawable::GetObjectById(5), nullptr);
    Drawable e;
    EXPECT_EQ(e.GetId(), 6);
    EXPECT_TRUE(id_table::Global()->IsIdTaken(5));
}

TEST_F(IdTable, TrimFreesIdsAboveTheHighestLiveObject)
{
    std::vector<std::unique_ptr<Drawable>> objs;
    for (int i = 0; i < 150; ++i)
        objs.push_back(std::make_unique<Drawable>()); // ids 2..151
    // Keep 57 and a few below; destroy the rest and some below 57 too.
    for (auto& o : objs)
        if (o->GetId() > 57 || o->GetId() == 30 || o->GetId() == 31)
            o.reset();
    const int tableSize = id_table::Global()->GetTableSize();
    EXPECT_EQ(Drawable::TrimIdTable(), tableSize - 1 - 57);
    EXPECT_EQ(id_table::Global()->GetTableSize(), tableSize); // never shrinks
    EXPECT_TRUE(id_table::Global()->IsIdTaken(30));
    EXPECT_FALSE(id_table::Global()->IsIdTaken(58));
    Drawable next;
    EXPECT_EQ(next.GetId(), 58);
}

TEST_F(IdTable, MapIdInEachState)
{
    struct Case
    {
        const char* state;
        void (*begin)();
        void (*end)();
        int unmapped57;
    };
    const Case cases[] = {
        {"idle", [] {}, [] {}, 57},
        {"loading", &Drawable::BeginLoading, &Drawable::FinishLoading, 57},
        {"pasting", &Drawable::BeginPaste, &Drawable::FinishPaste, 0},
    };
    for (const Case& c : cases) {
        c.begin();
        EXPECT_EQ(Drawable::MapId(0), 0) << c.state;
        EXPECT_EQ(Drawable::MapId(-3), 0) << c.state;
        EXPECT_EQ(Drawable::MapId(57), c.unmapped57) << c.state;
        c.end();
    }
}

TEST_F(IdTable, FirstMappingOfAnOldIdStays)
{
    Drawable a, b, c, d, e, f, g, h; // ids 2..9
    ASSERT_EQ(f.GetId(), 7);
    EXPECT_EQ(f.RegisterOldId(40), 7);
    EXPECT_EQ(h.RegisterOldId(40), 9);
    EXPECT_EQ(Drawable::MapId(40), 7);
}

TEST_F(IdTable, LoadMappingsEndWithTheLoadIdleMappingsWithTheTrim)
{
    Drawable a;
    a.RegisterOldId(12);
    Drawable::BeginLoading();
    Drawable b;
    b.RegisterOldId(13);
    EXPECT_EQ(Drawable::MapId(13), b.GetId());
    EXPECT_EQ(Drawable::MapId(12), 12); // no fall-back to the standing table
    Drawable::FinishLoading();
    EXPECT_EQ(Drawable::MapId(13), 13);
    EXPECT_EQ(Drawable::MapId(12), a.GetId());
    Drawable::TrimIdTable();
    EXPECT_EQ(Drawable::MapId(12), 12);
}

TEST_F(IdTable, LoadMapsSavedReferencesToTheNewObjects)
{
    Drawable before; // id 2, not part of the load
    Drawable::BeginLoading();
    SavedThing owner(50);      // saved as 50
    SavedThing child(51, 50);  // owner saved as 50
    SavedThing orphan(52, 77); // owner 77 was not in the file
    EXPECT_TRUE(owner.IsCreatedWhileLoading());
    EXPECT_FALSE(before.IsCreatedWhileLoading());
    Drawable::FinishLoading();
    EXPECT_EQ(child.mappedOwner, owner.GetId());
    EXPECT_EQ(orphan.mappedOwner, 77);
    EXPECT_FALSE(owner.IsCreatedWhileLoading());
    EXPECT_EQ(id_table::Global()->GetCrossRefTableSize(true), 0);
    Drawable after;
    EXPECT_FALSE(after.IsCreatedWhileLoading());
}

TEST_F(IdTable, PasteDropsReferencesToObjectsNotPasted)
{
    Drawable::BeginPaste();
    SavedThing owner(50);
    SavedThing child(51, 50);
    SavedThing orphan(52, 77);
    Drawable::FinishPaste();
    EXPECT_EQ(child.mappedOwner, owner.GetId());
    EXPECT_EQ(orphan.mappedOwner, 0);
    EXPECT_FALSE(id_table::Global()->IsStrictMapping());
    EXPECT_EQ(Drawable::MapId(57), 57);
}

TEST_F(IdTable, EndOfLoadRunsCompletionThenReferencesByAscendingId)
{
    SavedThing old; // created before the load: not visited
    Drawable::BeginLoading();
    SavedThing a(10), b(11);
    a.spawnOnComplete = true; // creates an object during the completion pass
    Drawable::FinishLoading();
    const int spawnedId = a.spawned->GetId();
    const std::vector<std::string> expected = {
        "complete " + std::to_string(a.GetId()), "complete " + std::to_string(b.GetId()),
        "complete " + std::to_string(spawnedId), "refs " + std::to_string(a.GetId()),
        "refs " + std::to_string(b.GetId()),     "refs " + std::to_string(spawnedId)};
    EXPECT_EQ(log, expected);
}

TEST_F(IdTable, FinishLoadingWhileIdleRunsNoPass)
{
    SavedThing a;
    Drawable::FinishLoading();
    EXPECT_TRUE(log.empty());
}

TEST_F(IdTable, TellObjectsUpdatesOnlyThatType)
{
    SavedThing wire1(0, 0, DRAWABLE_COMPOUNDWIRE), cam(0, 0, DRAWABLE_CAMG),
        wire2(0, 0, DRAWABLE_COMPOUNDWIRE);
    Drawable::TellObjectsToUpdateReferenceIds(DRAWABLE_COMPOUNDWIRE);
    const std::vector<std::string> expected = {"refs " + std::to_string(wire1.GetId()),
                                               "refs " + std::to_string(wire2.GetId())};
    EXPECT_EQ(log, expected);
}

TEST_F(IdTable, NewIdMappedFromTakesAnIdWithoutObject)
{
    Drawable::BeginLoading();
    const int id = Drawable::NewIdMappedFrom(300);
    EXPECT_EQ(Drawable::MapId(300), id);
    EXPECT_TRUE(id_table::Global()->IsIdTaken(id));
    EXPECT_EQ(Drawable::GetObjectById(id), nullptr);
    Drawable::FinishLoading();
    Drawable next;
    EXPECT_NE(next.GetId(), id);
}

TEST_F(IdTable, SummaryText)
{
    Drawable a;
    Drawable::BeginLoading();
    Drawable b;
    EXPECT_EQ(
        id_table::Global()->GetSummary(),
        " Object Summary: ActiveObjectCount = 2 (objects loading = 1) , UsedIdCount = 2, table size = 101");
    Drawable::FinishLoading();
}

TEST_F(IdTable, OldIdsAboveTheRangeAreNotRecordedAndDoNotGrowTheTable)
{
    Drawable::BeginLoading();
    Drawable a;
    a.RegisterOldId(2000000000);
    a.RegisterOldId(65001);
    EXPECT_EQ(id_table::Global()->GetCrossRefTableSize(true), 0);
    EXPECT_EQ(Drawable::MapId(65001), 65001); // stays unresolvable
    EXPECT_EQ(Drawable::GetObjectById(Drawable::MapId(65001)), nullptr);
    a.RegisterOldId(65000);
    EXPECT_EQ(Drawable::MapId(65000), a.GetId());
    Drawable::FinishLoading();
    Drawable::BeginPaste();
    EXPECT_EQ(Drawable::MapId(2000000000), 0);
    Drawable::FinishPaste();
}

TEST_F(IdTable, NoIdAboveTheRangeIsHandedOut)
{
    // Hand out every id up to the limit, most of them to objects destroyed since.
    auto keep = std::make_unique<Drawable>(); // id 2
    for (int i = 3; i <= id_table::kMaxId; ++i)
        Drawable transient;
    EXPECT_EQ(id_table::Global()->GetTableSize(), id_table::kMaxId + 1);
    // The next object gets a freed id and stays reachable.
    Drawable reused;
    EXPECT_GE(reused.GetId(), id_table::kFirstId);
    EXPECT_LE(reused.GetId(), id_table::kMaxId);
    EXPECT_NE(reused.GetId(), keep->GetId());
    EXPECT_EQ(Drawable::GetObjectById(reused.GetId()), &reused);
    EXPECT_EQ(id_table::Global()->GetTableSize(), id_table::kMaxId + 1);
}

// With every id up to the limit live, an object still gets an id: one past the limit, which no lookup
// finds, and the table tells that it passed its limit. An id freed since is handed out again.
TEST_F(IdTable, AnObjectPastTheLimitIsMadeAndTold)
{
    std::vector<std::unique_ptr<Drawable>> objs;
    objs.reserve(id_table::kMaxId);
    for (int i = 2; i <= id_table::kMaxId; ++i)
        objs.push_back(std::make_unique<Drawable>());
    EXPECT_FALSE(id_table::Global()->PassedLimit());
    {
        Drawable extra;
        EXPECT_GT(extra.GetId(), id_table::kMaxId);
        EXPECT_EQ(Drawable::GetObjectById(extra.GetId()), nullptr);
        EXPECT_TRUE(id_table::Global()->PassedLimit());
        EXPECT_EQ(id_table::Global()->GetLiveObjectCount(), id_table::kMaxId);
    }
    objs.pop_back(); // frees id 65000
    Drawable last;
    EXPECT_EQ(last.GetId(), id_table::kMaxId);
    EXPECT_EQ(Drawable::GetObjectById(last.GetId()), &last);
    objs.clear();
    EXPECT_GT(Drawable::TrimIdTable(), 0);
    EXPECT_FALSE(id_table::Global()->PassedLimit()) << "a trim starts the table anew";
}

} // namespace
