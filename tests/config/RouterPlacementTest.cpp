// Placing the logical CABs from the interconnection lines, and the router's two texts for the user.
#include "RouterTestSupport.h"

using namespace vemo::test;

namespace {

// Feeds subnet lists and interconnection lines to a router, lets PlaceCabs score the logical CABs
// and checks where they land; the report tests then check the texts for the user without placing
// anything. The words of an interconnection line run in threes: CAB, list id and terminal, with 0
// 0 before a chip-level terminal. The lines must be in before PlaceCabs is called. The helper here
// returns locations in CAB order, so {2, 3, 1, 4} means that CAB 3 sits at location 1.
std::vector<int> locations(Router& r)
{
    std::vector<int> out;
    for (int cab = 1; cab <= 4; ++cab)
        out.push_back(r.GetCab(cab)->myHWCabLoc);
    return out;
}

} // namespace

TEST(RouterPlacement, Scores)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, Lines>> subNetLists; // CAB and lines, ids from 1
        Lines interconnections;
        std::vector<int> locations; // of CABs 1-4
    };
    // Locations count NW 1, NE 2, SE 3, SW 4. In the third case CAB 2 has two links from
    // InputCell3 and CAB 4 has one, so CAB 2 takes 3 and CAB 4 takes 2; CABs 1 and 3, without a
    // score, fill 1 and 4 in number order.
    const Case cases[] = {
        {"no lines: in number order", {}, {}, {1, 2, 3, 4}},
        {"fed from the west and driving an output cell: NW",
         {{3, {"opamp A out in"}}},
         {"0 0 InputCell1 3 1 in", "3 1 out 0 0 OutputCell1"},
         {2, 3, 1, 4}},
        {"two CABs fed only from InputCell3: SE to the stronger, NE to the other",
         {},
         {"0 0 InputCell3 4 1 a 2 1 b 2 1 c"},
         {1, 3, 4, 2}},
        {"a SAR towards OutputCell1 outweighs nine west links",
         {{1, {"SAR S out in clock0"}}},
         {"0 0 InputCell1 1 1 x 1 1 x 1 1 x 1 1 x 1 1 x 1 1 x 1 1 x 1 1 x 1 1 x", "1 1 out 0 0 OutputCell1"},
         {3, 1, 2, 4}},
        {"equal west and east never count as west",
         {},
         {"0 0 InputCell2 2 1 a", "0 0 InputCell4 2 1 a"},
         {1, 2, 3, 4}},
        {"a west CAB without output links: SW", {}, {"0 0 InputCell2 2 1 a"}, {1, 4, 2, 3}},
        {"a comparator output gives no link",
         {{2, {"comp K out a b"}}},
         {"2 1 out 0 0 OutputCell2"},
         {1, 2, 3, 4}},
        {"the last CAB with an output link takes NW",
         {{1, {"opamp A o i"}}, {3, {"opamp B o i"}}},
         {"1 1 o 0 0 OutputCell2", "3 2 o 0 0 OutputCell1"},
         {2, 3, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouterMessages messages;
        Router r;
        int id = 1;
        for (const auto& [cab, lines] : c.subNetLists)
            r.vtSubNetList(lines, cab, id++, "x");
        for (const std::string& line : c.interconnections)
            r.vtWireInterConnections(line);
        r.PlaceCabs();
        EXPECT_EQ(locations(r), c.locations);
        // Reads the placement backwards, so the lookup by location must agree with the number
        // stamped in the CAB.
        for (int loc = 1; loc <= 4; ++loc)
            EXPECT_EQ(r.GetCab(r.GetCabAtLocation(loc))->myHWCabLoc, loc);
        EXPECT_TRUE(messages.texts.empty());
    }
}

TEST(RouterPlacement, ScoreValues)
{
    Router r;
    r.vtSubNetList({"SAR S out in clock0"}, 1, 1, "x");
    r.vtWireInterConnections("0 0 InputCell1 1 1 x 2 1 y 0 0 OutputCell1");
    r.vtWireInterConnections("0 0 InputCell4 3 1 z");
    r.vtWireInterConnections("1 1 out 0 0 OutputCell1 0 0 OutputCell2");
    r.PlaceCabs();
    // The link from InputCell1 counts 1 to the west and the SAR's output into OutputCell2 adds 10,
    // giving 11. The same output into OutputCell1 gives the 10 to the east.
    EXPECT_EQ(r.GetCab(1)->myWestScore, 11);
    EXPECT_EQ(r.GetCab(1)->myEastScore, 10);
    EXPECT_EQ(r.GetCab(2)->myWestScore, 1);
    EXPECT_EQ(r.GetCab(3)->myEastScore, 1);
    EXPECT_EQ(r.GetCab(1)->myOutputLinks, 0);
}

TEST(RouterPlacement, ShortLinesAreReported)
{
    RouterMessages messages;
    Router r;
    r.vtWireInterConnections("1 1");
    r.PlaceCabs();
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("(vrt231223)"), std::string::npos);
    // The CABs are still placed.
    EXPECT_EQ(locations(r), (std::vector<int>{1, 2, 3, 4}));
}

TEST(RouterReports, FailureMessageOncePerRouter)
{
    RouterMessages messages;
    {
        Router r;
        r.ReportRoutingFailure("vrt000001");
        r.ReportRoutingFailure("vrt000002");
        r.ReportRoutingFailure("vrt000003");
        EXPECT_TRUE(r.HasRoutingFailed());
    }
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "QuorlexDesigner2 is unable to route this circuit. A null configuration bitstream "
              "will\n be generated. (vrt000001)");
    // A new router has reported nothing yet, so its first code gets through again.
    Router next;
    next.ReportRoutingFailure("vrt000004");
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_NE(messages.texts[1].find("(vrt000004)"), std::string::npos);
}

TEST(RouterReports, CabLocationReport)
{
    Router r;
    r.vtSubNetList({"cap A a b", "cap B c d", "opamp O e f"}, 2, 5, "x");
    r.vtSubNetList({"cap Z a b"}, 3, 6, "x");
    EXPECT_EQ(r.GetCabLocationReport(7), "\n\n");
    // Before the locations are stamped the location stays empty and is asked again.
    EXPECT_EQ(r.GetCabLocationReport(6), "\n\nCab Location = \n     Z -> C8");
    // While the location is empty the heading is repeated for each component. The line break still
    // follows the pairs, so B gets blanks where A and O get a new line.
    EXPECT_EQ(
        r.GetCabLocationReport(5),
        "\n\nCab Location = \n     A -> C8Cab Location =         B -> C7Cab Location = \n     O -> OA1");
    // The report takes the location from the components, so stamping them by hand is enough
    // without a placement.
    for (auto& k : *r.GetCabComponents(kOriginChip, 2))
        k->myHWCabLoc = 4;
    EXPECT_EQ(r.GetCabLocationReport(5), "\n\nCab Location = SW\n     A -> C8        B -> C7\n     O -> OA1");
}
