// The router's fixed tables: counts, orders, anchor lines and the form of every line.
#include "RouterTestSupport.h"

#include "config/RouterTables.h"

#include <algorithm>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <set>

using namespace vemo::test;

namespace {

// Checks the router's fixed tables: how many lines they have, which line stands at which index,
// and whether the lines keep their form. The table functions of vemo give the texts, and a Router
// holds the same lines split into tokens, so the tests read one or compare both. Path and edge
// lines consist of a node count and a code, then the nodes and the switches, each group after a
// colon. The last test measures heap use and changes one router, to show that tables are shared
// while pairings stay with their router. The helper here joins tokens with single blanks.
std::string words(const vtTokenLine& line)
{
    std::string out;
    for (const std::string& w : line)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// Keeps empty parts, unlike Router::Tokenize: two separators in a row give an empty string between
// them, and an empty text gives one empty part.
std::vector<std::string> split(const std::string& text, char at)
{
    std::vector<std::string> out(1);
    for (char ch : text)
        if (ch == at)
            out.emplace_back();
        else
            out.back() += ch;
    return out;
}

bool isLocalInterconnect(const std::string& node)
{
    return node.rfind("LI-", 0) == 0;
}

} // namespace

TEST(RouterTables, CountsAndTokenForms)
{
    Router r;
    // Eight each of cap, lsb and usb, two fb, two opamp and one comp make 29.
    EXPECT_EQ(vemo::cabComponentTableLines().size(), 29u);
    EXPECT_EQ(vemo::cabPathTableLines().size(), 192u);
    EXPECT_EQ(vemo::cabEdgeTableLines().size(), 76u);
    EXPECT_EQ(vemo::capacitorSwitchTableLines().size(), 630u);
    EXPECT_EQ(r.GetCabComponentLines(), vemo::cabComponentTableLines());
    EXPECT_EQ(r.GetCabComponentTokens().size(), 29u);
    EXPECT_EQ(r.GetCabPathLines().size(), 192u);
    EXPECT_EQ(r.GetCabEdgeLines().size(), 76u);
    EXPECT_EQ(r.GetCapacitorSwitchLines().size(), 630u);
    // The router's token lines are the table texts split at blanks.
    const std::vector<std::string> path = vemo::cabPathTableLines();
    for (size_t i = 0; i < path.size(); ++i)
        ASSERT_EQ(*r.GetCabPathLines()[i], Router::Tokenize(path[i], " ")) << path[i];
}

// The texts are compared with their blanks as they stand, including the one at the end of the
// C7_LSB line and the double ones in the comp line. The last two checks show that Tokenize drops
// such blanks, so five tokens remain.
TEST(RouterTables, ComponentTableTexts)
{
    const std::vector<std::string> t = vemo::cabComponentTableLines();
    EXPECT_EQ(t[0], "cap C8 C8_TP C8_BP");
    EXPECT_EQ(t[7], "cap C1 C1_TP C1_BP");
    EXPECT_EQ(t[8], "lsb C8_LSB C8_BP C8_LSB_primaryNode C8_LSB_secondaryNode");
    EXPECT_EQ(t[9], "lsb C7_LSB C7_BP C7_LSB_primaryNode C7_LSB_secondaryNode ");
    EXPECT_EQ(t[15], "lsb C1_LSB C1_BP C1_LSB_primaryNode C1_LSB_secondaryNode ");
    EXPECT_EQ(t[16], "usb C8_USB C8_TP C8_USB_primaryNode C8_USB_secondaryNode");
    EXPECT_EQ(t[23], "usb C1_USB C1_TP C1_USB_primaryNode C1_USB_secondaryNode");
    EXPECT_EQ(t[24], "fb FB1 OA1In OA1Out");
    EXPECT_EQ(t[25], "fb FB2 OA2In OA2Out");
    EXPECT_EQ(t[26], "opamp OA1 OA1Out OA1In");
    EXPECT_EQ(t[27], "opamp OA2 OA2Out OA2In");
    EXPECT_EQ(t[28], "comp Comp CompOut  CompIn1  CompIn2");
    EXPECT_EQ(Router::Tokenize(t[28], " "),
              (std::vector<std::string>{"comp", "Comp", "CompOut", "CompIn1", "CompIn2"}));
    EXPECT_EQ(Router::Tokenize(t[9], " ").size(), 5u);
}

TEST(RouterTables, PathListAnchorsAndOrder)
{
    const std::vector<std::string> p = vemo::cabPathTableLines();
    // An anchor ties a text to its index, so a line added or removed shifts those after it and
    // fails the anchors that follow.
    struct Anchor
    {
        size_t index;
        const char* text;
    };
    const Anchor anchors[] = {
        {0, "3 2 : GI-H1  RGIM-Out OA1In : RGIM_GI-H1 SS2 SS10"},
        {4, "3 1 : GI-H1  LGIM-Out OA1In : LGIM_GI-H1 SS1 SS14"},
        {8, "3 2 : GI-H1  RGIM-Out OA2In : RGIM_GI-H1 SS2 SS9"},
        {23, "3 1 : GI-V2  LGIM-Out CompIn1 : LGIM_GI-V2 SS1 SS12"},
        // CompIn2 through the left multiplexer first.
        {24, "3 1 : GI-H1  LGIM-Out CompIn2 : LGIM_GI-H1 SS1 SS11"},
        {31, "3 2 : GI-V2  RGIM-Out CompIn2 : RGIM_GI-V2 SS2 SS33"},
        {32, "2 2 : LI-N1 OA1In : USM_LI-N1 SS10"},
        {35, "2 2 : LI-N1 CompIn2 : USM_LI-N1 SS33"},
        {36, "2 1 : LI-N1 CompIn2 : LSM_LI-N1 SS11"},
        {39, "2 1 : LI-N1 CompIn1 : LSM_LI-N1 SS12"},
        // LI-W1 alone takes HB1 first towards CompIn2.
        {131, "2 1 : LI-W1 CompIn2 : LSM_LI-W1 SS11"},
        {132, "2 2 : LI-W1 CompIn2 : USM_LI-W1 SS33"},
        {139, "2 2 : LI-W2 CompIn2 : USM_LI-W2 SS33"},
        {140, "2 1 : LI-W2 CompIn2 : LSM_LI-W2 SS11"},
        {159, "2 1 : LI-NW2 CompIn1 : LSM_LI-NW2 SS12"},
        {160, "2 1b : OA1Out CompIn1 : SS17 SS12"},
        {165, "2 3 : OA2Out CompIn2 : SS16"},
        {166, "2 0 : OA1Out  GlobalOutV1 : SS20"},
        {173, "2 0 : OA2Out  GlobalOutH2 : SS27"},
        {177, "2 0 : CompOut  GlobalOutH2 : SS31"},
        {178, "2 0 : GI-H1  GI-V1 : RGIM_GI-H1 RGIM_GI-V1"},
        {181, "2 0 : GI-H2  GI-V2 : RGIM_GI-H2 RGIM_GI-V2"},
        {182, "2 0 : GI-H1  RGIM-Out : RGIM_GI-H1"},
        {189, "2 0 : GI-V2  LGIM-Out : LGIM_GI-V2"},
        {190, "2 3 : PosRef  CompIn2 : SS7"},
        {191, "2 3 : NegRef  CompIn2 : SS7aux"},
    };
    for (const Anchor& a : anchors)
        EXPECT_EQ(p[a.index], a.text) << "line " << a.index;
}

// Of the 76 edges 26 are also path lines: 12 from path index 178, 2 from 190 and 12 from 166.
// Indexes 12 to 61 are the 50 lines in between, checked by anchors.
TEST(RouterTables, EdgeListAnchorsAndShared)
{
    const std::vector<std::string> p = vemo::cabPathTableLines();
    const std::vector<std::string> e = vemo::cabEdgeTableLines();
    // The multiplexer, reference and global output lines are the path list's, in the same order.
    EXPECT_EQ(std::vector<std::string>(e.begin(), e.begin() + 12),
              std::vector<std::string>(p.begin() + 178, p.begin() + 190));
    EXPECT_EQ(std::vector<std::string>(e.begin() + 62, e.begin() + 64),
              std::vector<std::string>(p.begin() + 190, p.end()));
    EXPECT_EQ(std::vector<std::string>(e.begin() + 64, e.end()),
              std::vector<std::string>(p.begin() + 166, p.begin() + 178));
    EXPECT_EQ(e[12], "2 2 : RGIM-Out HB2 : SS2");
    EXPECT_EQ(e[13], "2 1 : LGIM-Out HB1 : SS1");
    // Edges split a path at HB1 or HB2. Path 35, LI-N1 to CompIn2 by USM_LI-N1 and SS33, is edge
    // 14 up to HB2 followed by edge 46 from there.
    EXPECT_EQ(e[14], "2 2 : LI-N1 HB2 : USM_LI-N1");
    EXPECT_EQ(e[15], "2 1 : LI-N1 HB1 : LSM_LI-N1");
    EXPECT_EQ(e[45], "2 1 : LI-NW2 HB1 : LSM_LI-NW2");
    EXPECT_EQ(e[46], "2 2 : HB2 CompIn2 : SS33");
    EXPECT_EQ(e[53], "2 1 : HB1 OA1In : SS14");
    EXPECT_EQ(e[54], "2 3 : OA1Out CompIn2 : SS15");
    EXPECT_EQ(e[55], "2 1b : OA1Out OA2In : SS17 SS13");
    EXPECT_EQ(e[59], "2 1b : OA2Out OA1In : SS18 SS14");
    EXPECT_EQ(e[61], "2 1b : OA2Out CompIn2 : SS18 SS11");
    EXPECT_EQ(e.back(), "2 0 : CompOut  GlobalOutH2 : SS31");
}

TEST(RouterTables, PathAndEdgeLineForm)
{
    Router r;
    struct List
    {
        const char* name;
        const vtTokenLines& lines;
    };
    for (const List& list : {List{"path", r.GetCabPathLines()}, List{"edge", r.GetCabEdgeLines()}}) {
        for (const auto& line : list.lines) {
            const vtTokenLine& t = *line;
            SCOPED_TRACE(std::string(list.name) + ": " + words(t));
            // Seven is the shortest line: count, code, colon, two nodes, colon, one switch. The
            // later check against n + 4 asks for eight when there are three nodes.
            ASSERT_GE(t.size(), 7u);
            const int n = std::stoi(t[0]);
            EXPECT_TRUE(n == 2 || n == 3);
            if (std::string(list.name) == "edge") {
                EXPECT_EQ(n, 2);
            }
            EXPECT_TRUE(Router::ContainsString({"0", "1", "1b", "2", "3"}, t[1]));
            EXPECT_EQ(t[2], ":");
            ASSERT_GT(t.size(), size_t(n) + 4);
            // The nodes start at index 3, so the second colon is at n + 3: index 5 for two nodes,
            // 6 for three.
            EXPECT_EQ(t[size_t(n) + 3], ":");
            for (size_t i = 3; i < t.size(); ++i)
                if (i != size_t(n) + 3) {
                    EXPECT_NE(t[i], ":");
                }
        }
    }
    // Two blanks after the first node give the tokens of one.
    EXPECT_EQ(Router::Tokenize("3 2 : GI-H1  RGIM-Out OA1In : RGIM_GI-H1 SS2 SS10", " "),
              Router::Tokenize("3 2 : GI-H1 RGIM-Out OA1In : RGIM_GI-H1 SS2 SS10", " "));
}

TEST(RouterTables, OpAmpToOpAmpEdgesAndLocalPaths)
{
    Router r;
    // Looks only at the first two nodes and only in the direction from a to b; for an edge, which
    // has two nodes, that is the whole connection.
    auto joins = [](const vtTokenLines& lines, const std::string& a, const std::string& b) {
        for (const auto& l : lines)
            if ((*l)[3] == a && (*l)[4] == b)
                return true;
        return false;
    };
    // The direct step from one opamp's output to the other's input is offered as an edge but has
    // no line in the path list.
    for (auto [a, b] : {std::pair<const char*, const char*>{"OA1Out", "OA2In"}, {"OA2Out", "OA1In"}}) {
        EXPECT_TRUE(joins(r.GetCabEdgeLines(), a, b)) << a;
        EXPECT_FALSE(joins(r.GetCabPathLines(), a, b)) << a;
    }
    for (const auto& l : r.GetCabPathLines()) {
        // With the first node at index 3 the last is at n + 2. A path may start or end at an LI-
        // node, but not both.
        const int n = std::stoi((*l)[0]);
        EXPECT_FALSE(isLocalInterconnect((*l)[3]) && isLocalInterconnect((*l)[size_t(n) + 2])) << words(*l);
    }
}

// The count of 630 fits the anchors. OA1In, OA2In and SigGnd with eight capacitors and three
// contacts each give 72 lines, and CompIn1 with C2 and C1 adds 6, which puts LI-N1 at index 78.
// The 23 bottom nodes with 24 lines each give the other 552.
TEST(RouterTables, CapacitorSwitchTable)
{
    Router r;
    const vtTokenLines& t = r.GetCapacitorSwitchLines();
    const std::vector<std::string> text = vemo::capacitorSwitchTableLines();
    EXPECT_EQ(text[0], "OA1In C8_TP C8_USB_StaticOn_OA1In");
    EXPECT_EQ(text[1], "OA1In C8_USB_primaryNode C8_USB_primaryNode_OA1In");
    EXPECT_EQ(text[2], "OA1In C8_USB_secondaryNode C8_USB_secondaryNode_OA1In");
    EXPECT_EQ(text[72], "CompIn1 C2_TP C2_USB_StaticOn_CompIn1");
    EXPECT_EQ(text[78], "LI-N1 C8_BP C8_LSB_StaticOn_LI-N1");
    EXPECT_EQ(text[79], "LI-N1 C8_LSB_primaryNode C8_LSB_primaryNode_LI-N1");
    EXPECT_EQ(text.back(), "LGIM-Out C1_LSB_secondaryNode C1_LSB_secondaryNode_LGIM-Out");

    std::set<std::string> compIn1Caps, c8TopNodes, topNodes, bottomNodes;
    for (size_t i = 0; i < t.size(); ++i) {
        const vtTokenLine& line = *t[i];
        SCOPED_TRACE(text[i]);
        ASSERT_EQ(line.size(), 3u);
        EXPECT_EQ(words(line), text[i]);
        // A switch name holds capacitor, USB or LSB, contact and node. Node names use hyphens, so
        // splitting at underscores gives exactly four parts.
        const std::vector<std::string> parts = split(line[2], '_');
        ASSERT_EQ(parts.size(), 4u);
        EXPECT_EQ(parts[0], split(line[1], '_')[0]);
        EXPECT_TRUE(parts[1] == "USB" || parts[1] == "LSB");
        EXPECT_TRUE(parts[2] == "StaticOn" || parts[2] == "primaryNode" || parts[2] == "secondaryNode");
        EXPECT_EQ(parts[3], line[0]);
        const bool top = parts[1] == "USB";
        (top ? topNodes : bottomNodes).insert(line[0]);
        if (line[0] == "CompIn1")
            compIn1Caps.insert(parts[0]);
        if (line[1] == "C8_TP")
            c8TopNodes.insert(line[0]);
    }
    EXPECT_EQ(compIn1Caps, (std::set<std::string>{"C1", "C2"}));
    EXPECT_EQ(c8TopNodes, (std::set<std::string>{"OA1In", "OA2In", "SigGnd"}));
    std::vector<std::string> both;
    // set_intersection needs sorted input, which std::set provides. SigGnd is the one node that
    // has switches to both the top and the bottom plates.
    std::set_intersection(topNodes.begin(), topNodes.end(), bottomNodes.begin(), bottomNodes.end(),
                          std::back_inserter(both));
    EXPECT_EQ(both, (std::vector<std::string>{"SigGnd"}));
    EXPECT_EQ(bottomNodes.size(), 23u);
}

// Every router reads one set of the fixed tables; what a routing run changes in its CABs' chip
// components and node trees is its own. A router holds less than 0.1 MB beyond its own image and CABs,
// however many there are.
TEST(RouterTables, RoutersShareTheTablesAndKeepTheirChanges)
{
    // Bytes in use according to glibc: hblkhd has to be added because large blocks are mapped
    // directly and don't appear in uordblks.
    const auto heap = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    // Exists before the first measurement, so tables that are built once are not charged to the
    // routers counted below.
    auto first = std::make_unique<Router>();
    for (const size_t count : {10u, 100u}) {
        SCOPED_TRACE(count);
        const size_t before = heap();
        std::vector<std::unique_ptr<Router>> routers;
        for (size_t i = 0; i < count; ++i)
            routers.push_back(std::make_unique<Router>());
        // The Router objects are on the heap themselves, so sizeof(Router) is taken off to leave
        // what each one allocates besides. The vector's own pointers are still in the figure.
        const double perRouter = double(heap() - before) / double(count) - double(sizeof(Router));
        EXPECT_LT(perRouter, 100e3);
        for (const auto& r : routers)
            EXPECT_EQ(&r->GetTables(), &first->GetTables());
    }

    // A capacitor and a dynamic switch paired with CAB 2's chip components, and a node joined.
    first->vtSubNetList({"cap A top bot 42", "dynswitch3 S top p s"}, 2, 9, "n");
    vtComponent* c8 = findComponent(*first, kOriginChip, 2, "C8");
    ASSERT_NE(c8, nullptr);
    ASSERT_EQ(c8->myAssociatedInstanceId, "A");
    vtNodeTree* top = findTree(*first, kOriginChip, 2, "C8_TP", 9);
    ASSERT_NE(top, nullptr);
    ASSERT_FALSE(top->myAssociatedNodes.empty());
    // The same kind of change made to a copy of the words stays in that copy.
    vtNodeTree copy = *top;
    copy.myBranches.push_back("topNode");
    EXPECT_EQ(copy.myBranches.size(), top->myBranches.size() + 1);

    // Built after the first router was changed, so a pairing written into the shared tables would
    // show up here.
    Router fresh;
    for (const auto& k : *fresh.GetCabComponents(kOriginChip, 2)) {
        EXPECT_EQ(k->myPartner, nullptr) << k->myInstanceId;
        EXPECT_EQ(k->myAssociatedInstanceId, "") << k->myInstanceId;
        EXPECT_EQ(k->mySubNetListId, 0) << k->myInstanceId;
    }
    for (const auto& t : *fresh.GetCabNodeTrees(kOriginChip, 2))
        EXPECT_TRUE(t->myAssociatedNodes.empty()) << t->myNodeId;
    // The shared originals are checked directly as well: pairing may touch only a router's own
    // components.
    for (const auto& k : first->GetTables().chipComponents[1])
        EXPECT_EQ(k->myAssociatedInstanceId, "") << k->myInstanceId;
    // Pairing fills myAssociatedNodes but leaves the branches alone, so the changed tree and the
    // new one still agree on them.
    EXPECT_EQ(branchTriples(*findTree(fresh, kOriginChip, 2, "C8_TP", 0)), branchTriples(*top));
}
