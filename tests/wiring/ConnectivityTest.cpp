/*
 * Checks which contact types may share one equipotential. The table test builds its contacts on a
 * single CAM through check(), so the type rules alone decide; the boundary test then spreads
 * contacts over two chips and a CAM with no chip, where the place of the cells matters too. The
 * last test feeds hand-made rules straight to CheckRule, which shows how a limit, its message and
 * the total work together. An empty string means that the connection is allowed.
 */
#include "WiringTestSupport.h"

#include "wiring/WireConnectivity.h"

using namespace wiringtest;

namespace {
const std::string kMore = "Cannot connect more than one output contact to the same equipotential.";
}

class ConnectivityTest : public Sheet
{
protected:
    // Puts the contacts 0.5 apart along the right edge of one CAM, so {11, 2, 4} gives y values of
    // 10.5, 11.0 and 11.5, and no chip boundary can affect the answer.
    std::string check(std::initializer_list<int> types)
    {
        TestCam* c = cam(DRect(10.0, 10.0, 12.0, 12.0));
        std::vector<Contact*> list;
        double y = 10.0;
        for (int t : types)
            list.push_back(contact(c, 12.0, y += 0.5, "right", t));
        return Singleton<WireConnectivity>::Instance()->CheckConnection(list);
    }
};

TEST_F(ConnectivityTest, RuleTable)
{
    struct Case
    {
        std::initializer_list<int> types;
        std::string expected;
    } cases[] = {
        {{0, 0}, ""},
        {{8, 0}, ""},
        {{8, 8}, kMore},
        {{11, 0}, "Cannot connect a \"Digital Output\" contact to a CAM \"INPUT\" contact."},
        {{11, 2}, ""},
        {{11, 2, 4}, "Invalid Connection."},
        {{10, 1}, "Cannot connect a DC voltage source to a \"COMP1 INPUT\" contact."},
        {{10, 3}, "Cannot connect a DC voltage source to an \"INPUT CELL INPUT\" contact."},
        {{10, 0}, ""},
        {{9, 0, 3}, ""},
        {{17, 18}, ""},
        {{24, 17}, ""},
    };
    for (const Case& c : cases) {
        std::string label;
        for (int t : c.types)
            label += std::to_string(t) + " ";
        EXPECT_EQ(check(c.types), c.expected) << label;
    }
}

TEST_F(ConnectivityTest, ChipBoundaries)
{
    Drawable otherChip;
    otherChip.SetObjectType(DRAWABLE_CHIP);
    TestCam* a = cam(DRect(10.0, 10.0, 12.0, 12.0));
    TestCam* b = cam(DRect(20.0, 10.0, 22.0, 12.0), &otherChip);
    auto* conn = Singleton<WireConnectivity>::Instance();
    // Types 8 and 0 are allowed together within one chip, as {8, 0} in the table shows, so a
    // refusal here comes from the chips alone.
    Contact* a0 = contact(a, 12.0, 11.0, "right", 8);
    Contact* b0 = contact(b, 20.0, 11.0, "left", 0);
    EXPECT_EQ(conn->CheckConnection({a0, b0}), "Cannot wire across chip boundaries.");
    // a CAM placed in no chip joins nothing
    auto loose = std::make_unique<TestCam>(DRect(30.0, 10.0, 32.0, 12.0), nullptr);
    Contact* l0 = contact(loose.get(), 30.0, 11.0, "left", 0);
    EXPECT_EQ(conn->CheckConnection({a0, l0}), "Cannot wire across chip boundaries.");
    EXPECT_EQ(conn->CheckConnection({l0, a0}), "Cannot wire across chip boundaries.");
    // outside-chip contacts of two chips' cells pass the boundary check; the rules decide
    Contact* a24 = contact(a, 12.0, 10.5, "right", 24);
    Contact* b17 = contact(b, 20.0, 10.5, "left", 17);
    EXPECT_EQ(conn->CheckConnection({a24, b17}), "");
}

TEST_F(ConnectivityTest, MessagePrecedence)
{
    ConnectivityRule specific, generic;
    // A limit of -1 leaves a type unrestricted, 0 forbids it and 1 admits one contact, so the
    // single type 8 below stays within its limit.
    specific.limits.fill(-1);
    generic.limits.fill(-1);
    specific.limits[0] = 0;
    specific.messages[0] = "specific";
    specific.limits[8] = 1;
    generic.limits[1] = 0;
    generic.limits[8] = 1;
    // a driver is present in both, so neither gives way to the generic text
    EXPECT_EQ(WireConnectivity::CheckRule({0, 8}, specific), "specific");
    EXPECT_EQ(WireConnectivity::CheckRule({1, 8}, generic), "Invalid Connection.");
    // without a driver the specific text becomes the generic one
    EXPECT_EQ(WireConnectivity::CheckRule({0}, specific), "Invalid Connection.");
    // an unknown type counts toward the total only and never indexes the counters
    ConnectivityRule total;
    total.limits.fill(-1);
    total.totalLimit = 1;
    EXPECT_EQ(WireConnectivity::CheckRule({36, 36}, total), "Invalid Connection.");
    EXPECT_EQ(WireConnectivity::CheckRule({36}, total), "");
}
