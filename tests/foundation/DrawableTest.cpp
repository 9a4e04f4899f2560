/*
 * Pins down how a bare drawable answers, how names become clipboard text, how an owner is linked,
 * how geometry is stored and how an object leaves the global id table. The tests tie objects
 * together through ids looked up in that table, not through kept pointers, so a destroyed object
 * is found by nobody. The fixture resets the table before each test, which gives the live count at
 * the end a known start.
 */
#include <gtest/gtest.h>

#include "foundation/Drawable.h"
#include "foundation/id_table.h"

#include <memory>

namespace {

class DrawableBase : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(id_table::Global()->ResetForTesting()); }
};

TEST_F(DrawableBase, PlainDrawableAnswers)
{
    Drawable d;
    EXPECT_EQ(d.GetName(), "just a drawable object");
    EXPECT_EQ(d.GetToolTipText(), "");
    EXPECT_EQ(d.GetClipboardText(), "");
    EXPECT_EQ(d.BuildContextMenu(nullptr), -1);
    EXPECT_FALSE(d.OnContextMenuCommand(32771));
    EXPECT_EQ(d.HitTest(1, 1), nullptr);
    EXPECT_FALSE(d.ContainsPoint(0, 0));
    EXPECT_FALSE(d.IsSignalReady());
    EXPECT_TRUE(d.SpareFlagA());
    EXPECT_TRUE(d.SpareFlagB());
    EXPECT_EQ(d.GetObjectType(), 0);
    EXPECT_EQ(d.GetMeshId(), -1);
    EXPECT_EQ(d.GetOwnerId(), 0);
    EXPECT_EQ(d.GetOwner(), nullptr);
    const RECT& r = d.GetWindowRect();
    // The OR is zero only if all four edges are zero.
    EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
    d.SetName("ignored");
    EXPECT_EQ(d.GetName(), "just a drawable object");
}

class Labelled : public Drawable
{
public:
    // Writes the name field directly, because SetName on a plain drawable changes nothing.
    explicit Labelled(const std::string& n) { m_Name = n; }
};

TEST_F(DrawableBase, ClipboardTextUsesCrLf)
{
    const struct
    {
        const char* tip;
        const char* clip;
    } cases[] = {{"one\ntwo", "one\r\ntwo"}, {"single line", "single line"}, {"\n\n", "\r\n\r\n"}, {"", ""}};
    for (const auto& c : cases) {
        Labelled d(c.tip);
        EXPECT_EQ(d.GetToolTipText(), c.tip);
        EXPECT_EQ(d.GetClipboardText(), c.clip) << c.tip;
    }
}

TEST_F(DrawableBase, OwnerIsLookedUpByIdEveryTime)
{
    auto owner = std::make_unique<Drawable>();
    Drawable child;
    child.SetOwner(owner.get());
    const int ownerId = owner->GetId();
    EXPECT_EQ(child.GetOwnerId(), ownerId);
    EXPECT_EQ(child.GetOwner(), owner.get());
    // The child's id outlives the owner, so a later lookup gives null and not a dangling pointer.
    owner.reset();
    EXPECT_EQ(child.GetOwner(), nullptr);
    EXPECT_EQ(child.GetOwnerId(), ownerId);
    child.SetOwner(nullptr);
    EXPECT_EQ(child.GetOwnerId(), 0);
}

TEST_F(DrawableBase, SetOwnerByIdLeavesTheOwnerForUnknownIds)
{
    Drawable a, b;
    EXPECT_EQ(b.SetOwnerById(a.GetId()), &a);
    // A failed lookup returns null and must leave the earlier link to a in place.
    for (int bad : {0, 1, 65001, 999, -1})
        EXPECT_EQ(b.SetOwnerById(bad), nullptr) << bad;
    EXPECT_EQ(b.GetOwnerId(), a.GetId());
    EXPECT_EQ(b.GetOwner(), &a);
}

TEST_F(DrawableBase, GeometrySettersKeepTruncatedIntegers)
{
    Drawable d;
    d.SetOrigin(DPoint(2.9, -2.9));
    EXPECT_EQ(d.GetOrigin().x, 2.9);
    // Conversion cuts toward zero: -2.9 becomes -2, where rounding down would give -3. The stored
    // doubles keep their fractions.
    EXPECT_EQ(d.GetOrigin().IntPoint().x, 2);
    EXPECT_EQ(d.GetOrigin().IntPoint().y, -2);
    d.SetSize(DPoint(10.5, 4.25));
    EXPECT_EQ(d.GetSize().y, 4.25);
    d.SetOffset(DPoint(1.0, 1.0));
    d.SetSnappedOrigin(DPoint(3.0, 4.0));
    d.SetSnappedSize(DPoint(5.0, 6.0));
    EXPECT_EQ(d.GetOffset().x, 1.0);
    EXPECT_EQ(d.GetSnappedOrigin().y, 4.0);
    EXPECT_EQ(d.GetSnappedSize().x, 5.0);
    // The location is separate: none of the setters above moves it.
    EXPECT_EQ(d.GetLocation().x, 0.0);
}

// A subclass whose parts must still be there when it leaves the mesh and the selection.
class Whole : public Drawable
{
public:
    Whole() { SetObjectType(DRAWABLE_CONTACT); }
    ~Whole() override { preDestroy(); }
};

TEST_F(DrawableBase, DestructionUnregistersWithOrWithoutPreDestroy)
{
    auto w = std::make_unique<Whole>();
    w->SetMeshId(3); // no mesh manager exists: nothing to keep in step
    const int id = w->GetId();
    w.reset();
    EXPECT_EQ(Drawable::GetObjectById(id), nullptr);

    DrawablePtr p(new Drawable);
    const int pid = p->GetId();
    p.reset();
    EXPECT_EQ(Drawable::GetObjectById(pid), nullptr);
    // Zero also shows that the reset table holds nothing left over from this test.
    EXPECT_EQ(id_table::Global()->GetLiveObjectCount(), 0);
}

} // namespace
