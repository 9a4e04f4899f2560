#include "cam/CAMManager.h"
#include "cam/CAMFinder.h"
#include "cam/CAMg.h"
#include "chip/chip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the manager tells its observers.
class RecordingObserver : public CamObserver
{
public:
    void CAMAdded(CAMg* cam) override { events.push_back("added " + name(cam)); }
    void CAMRemoved(CAMg* cam) override { events.push_back("removed " + name(cam)); }
    void AllCAMsRemoved() override { events.push_back("all removed"); }
    static std::string name(CAMg* cam) { return cam ? cam->GetInstanceName() : "null"; }
    std::vector<std::string> events;
};

// A CAM that tells when it is deleted.
class CountedCam : public CAMg
{
public:
    CountedCam(const std::string& instance, int* deletions) : CAMg("Gain"), myDeletions(deletions)
    {
        SetUserVisibleInstanceName(instance);
    }
    ~CountedCam() override
    {
        preDestroy();
        if (myDeletions)
            ++*myDeletions;
    }
    int* myDeletions;
};

std::vector<int> idsOf(const CAMManager& m)
{
    std::vector<int> ids;
    for (auto it = m.Begin(); it != m.End(); ++it)
        ids.push_back((*it)->GetId());
    return ids;
}

TEST(CAMManager, KeepsCamsInIdOrderAndNotifies)
{
    int deletions = 0;
    auto* a = new CountedCam("A", &deletions);
    auto* b = new CountedCam("B", &deletions);
    auto* c = new CountedCam("C", &deletions);
    ASSERT_LT(a->GetId(), b->GetId());
    ASSERT_LT(b->GetId(), c->GetId());

    CAMManager m;
    RecordingObserver o1, o2;
    m.AddObserver(&o1);
    m.AddObserver(&o2);
    m.AddObserver(&o1); // once only
    m.AddCAM(c);
    m.AddCAM(a);
    m.AddCAM(b);
    m.AddCAM(a); // twice: one entry, two notices
    EXPECT_EQ(idsOf(m), (std::vector<int>{a->GetId(), b->GetId(), c->GetId()}));
    EXPECT_EQ(o1.events, (std::vector<std::string>{"added C", "added A", "added B", "added A"}));
    EXPECT_EQ(o2.events, o1.events);

    // Removing an absent CAM changes nothing but is still told.
    auto* stray = new CountedCam("S", &deletions);
    o1.events.clear();
    m.RemoveCAM(stray);
    EXPECT_EQ(m.GetCount(), 3);
    EXPECT_EQ(o1.events, (std::vector<std::string>{"removed S"}));

    // Deleting null is only a removal notice.
    o1.events.clear();
    m.DeleteCAM(nullptr);
    EXPECT_EQ(o1.events, (std::vector<std::string>{"removed null"}));
    EXPECT_EQ(deletions, 0);

    m.DeleteCAM(b);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(idsOf(m), (std::vector<int>{a->GetId(), c->GetId()}));

    // Delete all: one notice before any deletion, none per CAM.
    o1.events.clear();
    m.DeleteAllCAMs();
    EXPECT_EQ(o1.events, (std::vector<std::string>{"all removed"}));
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(m.GetCount(), 0);

    o1.events.clear();
    m.DeleteAllCAMs();
    EXPECT_EQ(o1.events, (std::vector<std::string>{"all removed"}));
    EXPECT_EQ(deletions, 3);

    // Clearing deletes nothing.
    m.AddCAM(stray);
    m.ClearCAMs();
    EXPECT_EQ(deletions, 3);
    delete stray;
}

// An observer that adds another while it is told: the next entry is taken before each call.
class AddingObserver : public CamObserver
{
public:
    AddingObserver(CAMManager& m, CamObserver* other) : myManager(m), myOther(other) {}
    void CAMAdded(CAMg*) override
    {
        ++calls;
        myManager.AddObserver(myOther);
    }
    void CAMRemoved(CAMg*) override {}
    void AllCAMsRemoved() override {}
    CAMManager& myManager;
    CamObserver* myOther;
    int calls = 0;
};

TEST(CAMManager, ObserverAddedByTheLastIsNotCalledThatTime)
{
    CAMManager m;
    RecordingObserver late;
    AddingObserver adder(m, &late);
    m.AddObserver(&adder);
    CAMg cam("Gain");
    m.AddCAM(&cam);
    EXPECT_EQ(adder.calls, 1);
    EXPECT_TRUE(late.events.empty());
    m.AddCAM(&cam);
    EXPECT_EQ(late.events.size(), 1u);
    m.ClearCAMs();
}

TEST(CAMManager, Finders)
{
    CAMg low("Gain"), high("Gain"), far("Gain"), owned("Gain");
    low.SetBoundingRect(RECT{-10, -10, 10, 10});
    high.SetBoundingRect(RECT{-6, -6, 14, 14});
    far.SetBoundingRect(RECT{1000, 1000, 1100, 1100});
    owned.SetBoundingRect(RECT{2000, 2000, 2100, 2100});
    // Without a drawing window the chip's outline is the empty rectangle at the origin, so its frame
    // test holds within 2 pixels of (0, 0).
    chip c(0, 10.0, 10.0);
    c.SetChipName("Chip1");
    owned.SetOwner(&c);

    CAMManager m;
    m.AddCAM(&far);
    m.AddCAM(&high);
    m.AddCAM(&owned);
    m.AddCAM(&low);

    // A point covered by two CAMs finds the one with the lower id.
    CAMFromPoint both(DPoint(5.0, 5.0));
    EXPECT_EQ(m.FindCAM(both), &low);
    CAMFromPoint onlyHigh(DPoint(12.9, 12.0));
    EXPECT_EQ(m.FindCAM(onlyHigh), &high);
    CAMFromPoint none(DPoint(500.0, 500.0));
    EXPECT_EQ(m.FindCAM(none), nullptr);

    // The set finder finds nothing but collects the CAMs centred on or owned by the chip:
    // low is centred at (0, 0), high at (4, 4) (outside), owned belongs to the chip.
    CAMSetFromChip onChip(&c);
    EXPECT_EQ(m.FindCAM(onChip), nullptr);
    std::vector<CAMg*> collected(onChip.GetCAMSet().begin(), onChip.GetCAMSet().end());
    EXPECT_EQ(collected, (std::vector<CAMg*>{&low, &owned}));

    ChipFromCAM chipOfLow(&low), chipOfHigh(&high);
    EXPECT_TRUE(chipOfLow.Test(&c));
    EXPECT_FALSE(chipOfHigh.Test(&c));
    EXPECT_FALSE(chipOfLow.Test(nullptr));

    // Names for the unique-name check.
    low.SetUserVisibleInstanceName("Gain1");
    owned.SetUserVisibleInstanceName("Gain2");
    auto names = m.GetCamNameList();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0].objectId, low.GetId());
    EXPECT_EQ(names[0].instanceName, "Gain1");
    EXPECT_EQ(names[0].chipName, "NULL");
    EXPECT_EQ(names[3].instanceName, "Gain2");
    EXPECT_EQ(names[3].chipName, "Chip1");
    EXPECT_EQ(m.GetNameCheckChipName(owned.GetId()), std::optional<std::string>("Chip1"));
    EXPECT_EQ(m.GetNameCheckChipName(low.GetId()), std::optional<std::string>("NULL"));
    EXPECT_EQ(m.GetNameCheckChipName(60000), std::nullopt);
    m.ClearCAMs();
}

} // namespace
