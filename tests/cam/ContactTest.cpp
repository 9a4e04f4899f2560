// The contact's record, its geometry against an owner's edge, its context menu and the unknown type.
#include "cam/Contact.h"
#include "GrafTestSupport.h"
#include "foundation/DesignObjectMenu.h"
#include "foundation/GrafUtil.h"
#include "foundation/core/GenericVariable.h"
#include "platform/BCMenu.h"
#include "wiring/ContactTypes.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives each test a GrafUtil at zoom 1 on a test window, which contacts need for their device
// rectangles, and a way to inspect what a contact saves.
class ContactTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gu = std::make_unique<GrafUtil>(&window, &scroll);
        gu->SetZoom(1.0);
    }
    // The block a contact writes, read back as the net reader reads it.
    static GenericVariableCollection readBack(Contact& c)
    {
        std::vector<std::string> lines;
        c.Save(lines);
        EXPECT_GE(lines.size(), 4u);
        EXPECT_EQ(lines.front(), "\n");
        EXPECT_EQ(lines.back(), "\n");
        size_t header = 0;
        // Other lines may precede the header, so it is searched for. The variables run from the
        // line after it up to the closing newline entry, which is left out.
        while (header < lines.size() && lines[header].find("KP40_Saved_Contact") == std::string::npos)
            ++header;
        // EXPECT_ rather than ASSERT_, because ASSERT_ returns without a value and this function
        // must return the collection.
        EXPECT_LT(header, lines.size());
        GenericVariableCollection v;
        v.ReadFromStringArray(std::vector<std::string>(lines.begin() + header + 1, lines.end() - 1));
        EXPECT_TRUE(v.IsChecksumValid());
        return v;
    }
    vemo::test::TestWindow window;
    vemo::test::TestScroll scroll;
    // Declared after window and scroll, whose addresses it is given, so it is destroyed before
    // them.
    std::unique_ptr<GrafUtil> gu;
};

TEST_F(ContactTest, RecordRoundTrip)
{
    Contact a(gu.get(), 12.5, 40.25, 0.45);
    a.SetName("in1");
    a.SetContactType(17);
    a.SetOrientation("left");
    a.SetPinNumber(7);
    a.SetDisplayPinNumber(1);
    a.SetTextScale(1.5);
    a.SetPinTextOffset(0.5, -0.25);
    a.SetNormalColor(1, 2, 3);
    a.SetHighLightColor(250, 128, 0);
    a.SetOutLineColor(0, 0, 255);
    a.SetTextColor(9, 8, 7);
    a.SetMeshId(4);
    a.SetOffset(DPoint(1.0, 2.0));
    a.SetHighlight(true);

    GenericVariableCollection v = readBack(a);
    std::string type;
    ASSERT_TRUE(v.GetString("ContactType", type));
    // The record stores the type as a name, not as the number 17.
    EXPECT_EQ(type, "INPUT_IOCELL_OUTSIDECHIP_CONTACT");
    int32_t packed = 0;
    ASSERT_TRUE(v.GetLong("HighLightColor", packed));
    // Red is the low byte and green counts 256 each: 250 + 128 * 256 = 33018, with blue 0.
    EXPECT_EQ(packed, 250 + 128 * 256);

    // Built without position or size, so the values checked below must come from the record.
    Contact b(gu.get());
    b.Load(v);
    EXPECT_EQ(b.GetName(), "in1");
    EXPECT_EQ(b.GetContactType(), 17);
    EXPECT_EQ(b.GetOrientation(), "left");
    EXPECT_DOUBLE_EQ(b.GetPosition().x, 12.5);
    EXPECT_DOUBLE_EQ(b.GetPosition().y, 40.25);
    EXPECT_DOUBLE_EQ(b.GetSize(), 0.45);
    EXPECT_EQ(b.GetPinNumber(), 7);
    EXPECT_EQ(b.GetDisplayPinNumber(), 1);
    EXPECT_DOUBLE_EQ(b.GetTextScale(), 1.5);
    // No setter above names this position; the contact supplies the 5 itself.
    EXPECT_EQ(b.GetPinDisplayPosition(), 5);
    EXPECT_EQ(b.GetDisplayHighlight(), 1);
    EXPECT_EQ(b.GetMeshId(), 4);
    EXPECT_DOUBLE_EQ(b.GetOffset().x, 1.0);
    EXPECT_DOUBLE_EQ(b.GetOffset().y, 2.0);
    EXPECT_EQ(b.GetNormalColor().GetBlue(), 3);
    EXPECT_EQ(b.GetHighLightColor().GetGreen(), 128);
    EXPECT_EQ(b.GetOutLineColor().GetBlue(), 255);
    EXPECT_EQ(b.GetTextColor().GetRed(), 9);
    EXPECT_EQ(b.GetLoadProblem(), "");
    // References to the saved id resolve to the loaded contact.
    EXPECT_EQ(Drawable::MapId(a.GetId()), b.GetId());
}

TEST_F(ContactTest, AbsentKeysLeaveFieldsAndPositionReadsZero)
{
    // Nonzero start values let the test tell a field that was kept from one that was reset.
    Contact c(gu.get(), 30.0, 30.0, 0.5);
    c.SetPinNumber(12);
    GenericVariableCollection v;
    v.SetString("ContactName", "n");
    c.Load(v);
    EXPECT_EQ(c.GetPinNumber(), 12);
    EXPECT_EQ(c.GetContactType(), 0);
    // Position is the exception to keeping absent fields: without coordinates in the record x
    // drops from 30 to 0, while the size stays 0.5.
    EXPECT_DOUBLE_EQ(c.GetPosition().x, 0.0);
    EXPECT_DOUBLE_EQ(c.GetSize(), 0.5);
}

TEST_F(ContactTest, UnknownTypeStaysUnknownAndRoundTrips)
{
    GenericVariableCollection v;
    v.SetString("ContactName", "odd");
    v.SetString("ContactType", "node_contact_type");
    Contact c(gu.get());
    c.Load(v);
    EXPECT_EQ(c.GetContactType(), kUnknownContactType);
    // An unknown type belongs to no group, so it is neither output nor outside-chip input and gets
    // no simulation variables.
    EXPECT_FALSE(c.IsOutput());
    EXPECT_FALSE(c.IsOutsideChipInput());
    EXPECT_FALSE(c.CreateSimulationVariables());
    EXPECT_FALSE(c.HoldClockedValue(102));
    EXPECT_EQ(c.GetLoadProblem(), "Contact \"odd\" has the unknown contact type \"node_contact_type\".");
    std::string type;
    ASSERT_TRUE(readBack(c).GetString("ContactType", type));
    // The original text is written back, so loading and saving a design does not lose a type this
    // program does not know.
    EXPECT_EQ(type, "node_contact_type");
    // A type set by the program replaces the kept text.
    c.SetContactType(8);
    ASSERT_TRUE(readBack(c).GetString("ContactType", type));
    EXPECT_EQ(type, "OUTPUT_CONTACT_TYPE");
}

TEST_F(ContactTest, PlaceAgainstEdge)
{
    struct Case
    {
        // The edge coordinate v is a y for top and bottom and an x for left and right; the other
        // axis of the contact must not move.
        const char* side;
        int v;
    } cases[] = {{"top", 300}, {"bottom", 300}, {"right", 400}, {"left", 400}, {"middle", 0}};
    for (const Case& k : cases) {
        Contact c(gu.get(), 20.0, 20.0, 0.45);
        const RECT before = c.GetDeviceRect();
        const int w = before.right - before.left, h = before.bottom - before.top;
        ASSERT_GT(w, 0);
        c.PlaceAgainstEdge(k.side, k.v);
        const RECT r = c.GetDeviceRect();
        // Copied to a string so that == compares the text and not the pointers.
        const std::string side = k.side;
        if (side == "top") {
            // At the top the contact's bottom is the edge value itself, so it spans 300 - h to
            // 300. The other three sides start one pixel beyond the edge: 301 below, 401 to the
            // right, 399 to the left.
            EXPECT_EQ(r.bottom, 300);
            EXPECT_EQ(r.top, 300 - h);
            EXPECT_EQ(r.left, before.left);
        } else if (side == "bottom") {
            EXPECT_EQ(r.top, 301);
            EXPECT_EQ(r.bottom, 301 + h);
        } else if (side == "right") {
            EXPECT_EQ(r.left, 401);
            EXPECT_EQ(r.right, 401 + w);
            EXPECT_EQ(r.top, before.top);
        } else if (side == "left") {
            EXPECT_EQ(r.right, 399);
            EXPECT_EQ(r.left, 399 - w);
        } else {
            // A side name that is not recognized leaves an empty rectangle, still at the old left
            // coordinate.
            EXPECT_EQ(r.left, r.right) << "collapsed";
            EXPECT_EQ(r.top, r.bottom);
            EXPECT_EQ(r.left, before.left);
        }
    }
}

TEST_F(ContactTest, ContextMenuGreying)
{
    struct Case
    {
        int type;
        bool wired;
        bool generator;
    } cases[] = {{0, false, false}, {17, true, false}, {24, false, false}, {18, false, true}};
    // Lends the id of a live object to serve as the generator id; it is declared outside the loop
    // so that it outlives each contact under test.
    Contact probe(gu.get());
    for (const Case& k : cases) {
        Contact c(gu.get(), 20.0, 20.0, 0.45);
        c.SetContactType(k.type);
        if (k.wired) {
            ASSERT_TRUE(c.AttachWireNode(77));
        }
        if (k.generator)
            c.SetSignalGeneratorId(probe.GetId());
        BCMenu menu;
        // The result is the position of the contact's popup in the shared menu, counted from 0,
        // and is what GetSubMenuAt takes below.
        ASSERT_EQ(c.BuildContextMenu(&menu), 5);
        BCMenu* popup = menu.GetSubMenuAt(5);
        ASSERT_NE(popup, nullptr);
        // Connecting a wire is offered only while no wire node is attached.
        EXPECT_EQ(popup->IsItemEnabled(33134), !k.wired) << k.type;
        // A generator may be attached only to an outside-chip contact that is not an output and
        // has none yet. Type 24 fails as an output, and the type 18 case because its generator id
        // is set.
        const bool generatorOk =
            !k.generator && !IsOutputContactType(k.type) && IsOutsideChipContactType(k.type);
        EXPECT_EQ(popup->IsItemEnabled(33147), generatorOk) << k.type;
        // Headless there is no oscilloscope channel to give.
        EXPECT_FALSE(popup->IsItemEnabled(33144));
    }
}

TEST_F(ContactTest, ConnectWireOnAWiredContactIsStillHandled)
{
    Contact c(gu.get(), 20.0, 20.0, 0.45);
    ASSERT_TRUE(c.AttachWireNode(5));
    // A contact holds one wire node: the second attach is refused and 5 stays, and a detach must
    // name the attached node, so 6 is refused too.
    EXPECT_FALSE(c.AttachWireNode(6));
    EXPECT_EQ(c.GetWireNode(), 5);
    EXPECT_FALSE(c.DetachWireNode(6));
    // True means the command belongs to the contact, not that a wire was connected; one is
    // attached already. An id that is not the contact's, such as 12345, returns false so that
    // another handler can take it.
    EXPECT_TRUE(c.OnContextMenuCommand(Contact::kCmdConnectWire));
    EXPECT_TRUE(c.OnContextMenuCommand(Contact::kCmdAttachProbe));
    EXPECT_FALSE(c.OnContextMenuCommand(12345));
}

TEST(DesignObjectMenu, OneRegistrationHoldsAllSixPopups)
{
    // The menu is registered first because LoadMenuById finds it by its id.
    vemo::registerDesignObjectMenu();
    BCMenu menu;
    ASSERT_TRUE(menu.LoadMenuById(vemo::kDesignObjectMenuId));
    const char* names[6] = {
        "Editable Text Context Menu",    "Chip Context Menu",   "CAM Context Menu", "OScope Context Menu",
        "Signal Generator Context Menu", "Contact Context Menu"};
    // The order is part of the contract: the contact popup must stay at position 5, the value
    // BuildContextMenu returns. A popup inserted before it would shift that position.
    for (int i = 0; i < 6; ++i) {
        std::string text;
        ASSERT_TRUE(menu.GetItemText(i, text, false)) << i;
        EXPECT_EQ(text, names[i]);
    }
}

} // namespace
