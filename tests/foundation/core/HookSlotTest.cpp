// The slot of an installed interface: the stand-in while nothing is installed, the installed object
// until it is put back or destroyed, and the scoped guard that puts the one before back.
#include "foundation/core/HookSlot.h"

#include <gtest/gtest.h>

namespace {

class HookedAnswer
{
public:
    HookedAnswer() = default;
    virtual ~HookedAnswer();
    virtual int Value() { return 0; }
};

vemo::HookSlot<HookedAnswer> answerSlot;

HookedAnswer::~HookedAnswer()
{
    answerSlot.Leave(this);
}

HookedAnswer* setAnswer(HookedAnswer* answer)
{
    return answerSlot.Install(answer);
}

struct FixedAnswer : HookedAnswer
{
    explicit FixedAnswer(int v) : value(v) {}
    int Value() override { return value; }
    int value;
};

} // namespace

TEST(HookSlot, TheStandInAnswersUntilAnObjectIsInstalledAndAfterItIsPutBack)
{
    ASSERT_FALSE(answerSlot.IsInstalled());
    HookedAnswer& standIn = answerSlot.Get();
    EXPECT_EQ(standIn.Value(), 0);
    // Installing the stand-in itself installs nothing.
    EXPECT_EQ(setAnswer(&standIn), nullptr);
    EXPECT_FALSE(answerSlot.IsInstalled());

    FixedAnswer one(1), two(2);
    EXPECT_EQ(setAnswer(&one), nullptr);
    EXPECT_TRUE(answerSlot.IsInstalled());
    EXPECT_EQ(answerSlot.Get().Value(), 1);
    EXPECT_EQ(setAnswer(&two), &one);
    EXPECT_EQ(setAnswer(nullptr), &two);
    EXPECT_EQ(&answerSlot.Get(), &standIn);
}

TEST(HookSlot, AnInstalledObjectThatGoesAwayLeavesTheStandIn)
{
    FixedAnswer kept(7);
    setAnswer(&kept);
    {
        // Destroyed while another is installed: the installed one stays.
        FixedAnswer other(8);
    }
    EXPECT_EQ(answerSlot.Get().Value(), 7);
    {
        FixedAnswer gone(9);
        setAnswer(&gone);
        EXPECT_EQ(answerSlot.Get().Value(), 9);
    }
    EXPECT_FALSE(answerSlot.IsInstalled());
    EXPECT_EQ(answerSlot.Get().Value(), 0);
}

TEST(HookSlot, ScopedGuardsPutBackTheObjectBeforeThemInTurn)
{
    FixedAnswer outer(1), inner(2);
    {
        vemo::ScopedHook first(setAnswer, &outer);
        {
            vemo::ScopedHook second(setAnswer, &inner);
            EXPECT_EQ(answerSlot.Get().Value(), 2);
        }
        EXPECT_EQ(answerSlot.Get().Value(), 1);
    }
    EXPECT_FALSE(answerSlot.IsInstalled());
}
