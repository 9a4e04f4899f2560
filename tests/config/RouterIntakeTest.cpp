// The router's intake: tokenizer, sub-net lists with their components, node trees, clocks, SAR
// expansion, comparator capacitors and bit lines; the input/output-cell netlist; interconnection lines.
#include "RouterTestSupport.h"

using namespace vemo::test;

TEST(RouterIntake, Tokenizer)
{
    struct Case
    {
        const char* line;
        Lines words;
    };
    // Splitting comes first and trimming second: "\t \r\n" falls into "\t" and "\r\n", both of
    // which trim to nothing and are dropped, so white space alone gives no words rather than empty
    // ones.
    const Case cases[] = {
        {"cap C1 a b 64", {"cap", "C1", "a", "b", "64"}},
        {"  cap   C1  a  ", {"cap", "C1", "a"}},
        {"", {}},
        {"    ", {}},
        {"\t \r\n", {}},
        {"a\tb c", {"a\tb", "c"}}, // a tab does not split
        {"a\t b", {"a", "b"}},     // white space before a blank is trimmed off the word
        {"\tx\t", {"x"}},
        {"word\n", {"word"}},
        {": :", {":", ":"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Router::Tokenize(c.line, " "), c.words) << '"' << c.line << '"';
    // Other delimiters split too and are dropped in runs.
    EXPECT_EQ(Router::Tokenize("a,,b, c", ","), (Lines{"a", "b", "c"}));

    // An empty line keeps its own empty entry, so the index of a token line stays the index of its
    // source line: "c" is found at 2, not at 1.
    vtTokenLines t = Router::TokenizeSubNetList({"a b", "", "c"});
    ASSERT_EQ(t.size(), 3u);
    EXPECT_TRUE(t[1]->empty());
    EXPECT_EQ(*t[2], (Lines{"c"}));
}

TEST(RouterIntake, ComponentsNodesAndBranches)
{
    Router r;
    // The arguments after the lines are the CAB, the sub-net list id and the netlist name; the
    // components and trees made from the list carry all three.
    r.vtSubNetList({"cap C1 a b 64", "opamp A1 o a", "weird W1 a b", "cap C2 a", "vsource V"}, 2, 11, "main");
    ASSERT_EQ(r.GetSubNetLists().size(), 1u);
    const vtIPMSubNetList& list = *r.GetSubNetLists()[0];
    EXPECT_EQ(list.mySubNetListId, 11);
    EXPECT_EQ(list.myCMCabId, 2);
    // Every line stays among the token lines, also those that make no component.
    EXPECT_EQ(list.myTokens.size(), 5u);

    vtComponent* cap = findComponent(r, kOriginCam, 2, "C1");
    ASSERT_NE(cap, nullptr);
    // The last word of a cap line is its value, so 64 must turn up in myValue and not as a third
    // node.
    EXPECT_EQ(cap->myNodes, (Lines{"a", "b"}));
    EXPECT_EQ(cap->myValue, 64);
    EXPECT_EQ(cap->myOrigin, kOriginCam);
    EXPECT_EQ(cap->mySubNetListId, 11);
    EXPECT_EQ(cap->myCMCabId, 2);
    EXPECT_EQ(cap->myNetlistName, "main");
    // The addresses are compared, not the words: a component points at the token line held by its
    // list and has no copy. That line has to stay in place as long as the component is used.
    EXPECT_EQ(cap->myTokens, list.myTokens[0].get());
    // A line of an unknown kind and a line too short for its kind make no component; a vsource needs
    // no nodes.
    EXPECT_EQ(findComponent(r, kOriginCam, 2, "W1"), nullptr);
    EXPECT_EQ(findComponent(r, kOriginCam, 2, "C2"), nullptr);
    ASSERT_NE(findComponent(r, kOriginCam, 2, "V"), nullptr);
    EXPECT_TRUE(findComponent(r, kOriginCam, 2, "V")->myNodes.empty());

    vtNodeTree* a = findTree(r, kOriginCam, 2, "a", 11);
    ASSERT_NE(a, nullptr);
    // Each entry reads as relationship, kind and instance, in the order of the lines. W1 and C2
    // name node a as well, but a line that makes no component adds no branch either, so the count
    // stays at 2.
    EXPECT_EQ(branchTriples(*a), (Lines{"topNode cap C1", "inputNode opamp A1"}));
    EXPECT_EQ(a->myBranchCount, 2);
    EXPECT_EQ(a->myNetlistName, "main");
    ASSERT_NE(findTree(r, kOriginCam, 2, "b", 11), nullptr);
    EXPECT_EQ(branchTriples(*findTree(r, kOriginCam, 2, "b", 11)), (Lines{"bottomNode cap C1"}));
    // The current values stay at those of the last list taken after the call returns.
    EXPECT_EQ(r.GetCurrentCab(), 2);
    EXPECT_EQ(r.GetCurrentSubNetListId(), 11);
    EXPECT_EQ(r.GetCurrentNetlistName(), "main");
    for (int cab : {1, 3, 4})
        EXPECT_TRUE(r.GetCabComponents(kOriginCam, cab)->empty());
}

TEST(RouterIntake, NodeRelationshipsByKind)
{
    Router r;
    // Each kind maps word positions to relationships in its own way. The third word after the name
    // shows it: for D2 it is the value 3, for D3 the secondary node s, and for K the second input.
    r.vtSubNetList({"comp K o i1 i2", "dynswitch2 D2 c p 3", "dynswitch3 D3 c p s", "lsb L c p s", "fb F c p",
                    "SAR S o i"},
                   1, 1, "n");
    struct Case
    {
        const char* node;
        Lines branches;
    };
    // Branches of one node follow the order of the lines, so K comes before S under node o.
    // Numbered inputs belong to comp; a SAR has a plain inputNode.
    const Case cases[] = {
        {"o", {"outputNode comp K", "outputNode SAR S"}},
        {"i1", {"inputNode1 comp K"}},
        {"i2", {"inputNode2 comp K"}},
        {"c",
         {"commonNode dynswitch2 D2", "commonNode dynswitch3 D3", "commonNode lsb L", "commonNode fb F"}},
        {"p",
         {"primaryNode dynswitch2 D2", "primaryNode dynswitch3 D3", "primaryNode lsb L", "primaryNode fb F"}},
        {"s", {"secondaryNode dynswitch3 D3", "secondaryNode lsb L"}},
        {"i", {"inputNode SAR S"}},
    };
    for (const Case& c : cases) {
        vtNodeTree* t = findTree(r, kOriginCam, 1, c.node, 1);
        // The assertion ends the test on a missing tree, since the next line dereferences the
        // pointer.
        ASSERT_NE(t, nullptr) << c.node;
        EXPECT_EQ(branchTriples(*t), c.branches) << c.node;
    }
    EXPECT_EQ(findComponent(r, kOriginCam, 1, "D2")->myValue, 3);
    EXPECT_EQ(findComponent(r, kOriginCam, 1, "D3")->myNodes, (Lines{"c", "p", "s"}));
    EXPECT_EQ(findComponent(r, kOriginCam, 1, "K")->myNodes, (Lines{"o", "i1", "i2"}));
}

TEST(RouterIntake, ComparatorClocksAreRecordedOnce)
{
    Router r;
    // The clock word of cmp stands where the second input would be. It has to be recognised as a
    // clock before nodes are assigned, or it would become a node with a tree of its own.
    r.vtSubNetList({"comp cmp out inp clock2", "opamp A o i clock3", "comp c2 x y clock2"}, 3, 1, "n");
    vtComponent* cmp = findComponent(r, kOriginCam, 3, "cmp");
    ASSERT_NE(cmp, nullptr);
    EXPECT_EQ(cmp->myNodes, (Lines{"out", "inp"}));
    EXPECT_EQ(findTree(r, kOriginCam, 3, "clock2", 1), nullptr);
    EXPECT_EQ(branchTriples(*findTree(r, kOriginCam, 3, "inp", 1)), (Lines{"inputNode1 comp cmp"}));
    // clock2 is mentioned by both comparators and listed once; clock3 comes from the op-amp line,
    // so clocks are gathered from other kinds too.
    EXPECT_EQ(r.GetCab(3)->myClocksUsed, (std::vector<int32_t>{2, 3}));
    // A later sub-net list of the CAB adds only new clocks, in order of first mention.
    r.vtSubNetList({"cap C c1 c2 clock0 clock3"}, 3, 2, "n");
    // The cap line names clocks 0 and 3. Clock 3 is already held, so the list grows from {2, 3} to
    // {2, 3, 0}; it is neither sorted nor restarted for the new sub-net list.
    EXPECT_EQ(r.GetCab(3)->myClocksUsed, (std::vector<int32_t>{2, 3, 0}));
    EXPECT_TRUE(r.GetCab(1)->myClocksUsed.empty());
}

TEST(RouterIntake, TheSameNodeInTwoSubNetListsGivesTwoTrees)
{
    Router r;
    r.vtSubNetList({"cap C1 a b"}, 1, 4, "first");
    // Both the instance C1 and the node a come back under another list id. Equal names in
    // different lists are different nets, so trees must be looked up by name and id together.
    r.vtSubNetList({"cap C1 a c"}, 1, 5, "second");
    vtNodeTree* t4 = findTree(r, kOriginCam, 1, "a", 4);
    vtNodeTree* t5 = findTree(r, kOriginCam, 1, "a", 5);
    ASSERT_NE(t4, nullptr);
    ASSERT_NE(t5, nullptr);
    EXPECT_NE(t4, t5);
    EXPECT_EQ(t4->myNetlistName, "first");
    EXPECT_EQ(t5->myNetlistName, "second");
    // List 4 gives trees for a and b, list 5 for a and c: four in all, with nothing merged.
    EXPECT_EQ(r.GetCabNodeTrees(kOriginCam, 1)->size(), 4u);
}

TEST(RouterIntake, SarExpansion)
{
    Router r;
    r.vtSubNetList({"SAR S1 out in clock1", "SAR S2 out2 in2 clock0"}, 2, 7, "n");
    const vtIPMSubNetList& list = *r.GetSubNetLists()[0];
    // Two source lines and nine appended ones make 11. The expansion goes behind the whole list,
    // after S2, not directly behind the line it comes from.
    ASSERT_EQ(list.myTokens.size(), 11u);
    // Only two words of S1 reach these lines: its clock1 and its input, which is the primary node
    // of SAR_lsb2. The other nodes have fixed SAR_ names, so a second expansion in the same CAB
    // would use the same names again.
    const Lines expected[] = {
        {"dynswitch3", "SAR_lsb1", "SAR_node1", "NegRef", "SigGnd", "clock1", "1Swap2"},
        {"capcomp1", "SAR_c1", "SAR_node2", "SAR_node1", "128"},
        {"dynswitch3", "SAR_usb1", "SAR_node2", "SAR_compIN", "SigGnd", "clock1", "2SwapOpen"},
        {"dynswitch3", "SAR_lsb2", "SAR_node3", "in", "SigGnd", "clock1", "phase1"},
        {"capcomp2", "SAR_c2", "SAR_node4", "SAR_node3", "255"},
        {"dynswitch3", "SAR_usb2", "SAR_node4", "SAR_compIN", "SigGnd", "clock1", "phase2"},
        {"comp", "sarcomp", "SAR_compOUT", "SAR_compIN", "clock1", "phase2", "hyst0", "SAR"},
        {"swapFromComparator"},
        {"capCompPreCharge"},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(*list.myTokens[2 + i], expected[i]) << "appended line " << i;
    const vCab& cab = *r.GetCab(2);
    EXPECT_TRUE(cab.mySARExpanded);
    EXPECT_TRUE(cab.myCapComp1Used);
    EXPECT_TRUE(cab.myCapComp2Used);
    EXPECT_TRUE(cab.myPreChargeUsed);
    // Both SARs are components; only the first is expanded.
    EXPECT_NE(findComponent(r, kOriginCam, 2, "S1"), nullptr);
    EXPECT_NE(findComponent(r, kOriginCam, 2, "S2"), nullptr);
    // The clock word follows the first input here as well, so it is left out of the nodes and the
    // comparator has two.
    EXPECT_EQ(findComponent(r, kOriginCam, 2, "sarcomp")->myNodes, (Lines{"SAR_compOUT", "SAR_compIN"}));
    EXPECT_EQ(findComponent(r, kOriginCam, 2, "SAR_c1")->myValue, 128);
    // The one-word lines make no components.
    EXPECT_EQ(r.GetCabComponents(kOriginCam, 2)->size(), 9u);
    // The appended lines repeat clock1, which adds nothing; clock0 comes from S2, whose clock
    // counts although it is not expanded.
    EXPECT_EQ(r.GetCab(2)->myClocksUsed, (std::vector<int32_t>{1, 0}));
    // The expanded capacitors take the comparator capacitors of the CAB.
    EXPECT_EQ(assignedTo(r, 2, "SAR_c1"), "C1");
    EXPECT_EQ(assignedTo(r, 2, "SAR_c2"), "C2");
    EXPECT_EQ(assignedTo(r, 2, "sarcomp"), "Comp");
}

TEST(RouterIntake, SarAndPrechargeEdges)
{
    {
        // A SAR line without its input and clock words is not expanded.
        Router r;
        r.vtSubNetList({"SAR S1 out in"}, 1, 1, "n");
        // Nothing was appended: the list still holds its single source line.
        EXPECT_EQ(r.GetSubNetLists()[0]->myTokens.size(), 1u);
        EXPECT_FALSE(r.GetCab(1)->mySARExpanded);
        EXPECT_FALSE(r.GetCab(1)->myPreChargeUsed);
    }
    {
        Router r;
        // The one-word line sets the pre-charge flag by itself, with no SAR in the list. In an
        // expansion the same flag comes together with the SAR flag.
        r.vtSubNetList({"capCompPreCharge"}, 4, 1, "n");
        EXPECT_TRUE(r.GetCab(4)->myPreChargeUsed);
        EXPECT_FALSE(r.GetCab(4)->mySARExpanded);
    }
}

TEST(RouterIntake, ComparatorCapacitors)
{
    Router r;
    // Ca stands before the comparator and the switches that decide its kind, so the kind cannot be
    // settled while its own line is being read. The list ends with Ce, which has the nodes of Ca
    // swapped.
    r.vtSubNetList({"cap Ca t1 b1", "comp cmp out inp x", "dynswitch3 s1 t1 inp g", "cap Cb t2 b2",
                    "dynswitch2 s2 t2 inp", "cap Cc t3 b3", "dynswitch3 s3 t3 g inp", "cap Cd t4 b4",
                    "dynswitch3 s4 t4 g h", "cap Ce b1 t1"},
                   1, 1, "n");
    struct Case
    {
        const char* cap;
        const char* kind;
    };
    // A capacitor whose top node is the common node of a switch touching the comparator's first input.
    for (Case c : {Case{"Ca", "capcomp1"}, Case{"Cb", "capcomp2"}, Case{"Cc", "capcomp2"}, Case{"Cd", "cap"},
                   Case{"Ce", "cap"}}) {
        // Ca meets inp through the primary node of s1, and Cc through the secondary node of s3;
        // either will do. The first match becomes capcomp1 and later ones capcomp2, also the
        // third. Cd's switch misses inp, and Ce has the switched node at its bottom.
        vtComponent* k = findComponent(r, kOriginCam, 1, c.cap);
        ASSERT_NE(k, nullptr) << c.cap;
        EXPECT_EQ(k->myType, c.kind) << c.cap;
    }
    EXPECT_TRUE(r.GetCab(1)->myCapComp1Used);
    EXPECT_TRUE(r.GetCab(1)->myCapComp2Used);
    // The tree shows the new kind for Ca, so a change of kind must be visible through branches
    // made earlier.
    EXPECT_EQ(branchTriples(*findTree(r, kOriginCam, 1, "t1", 1)),
              (Lines{"topNode capcomp1 Ca", "commonNode dynswitch3 s1", "bottomNode cap Ce"}));

    Router none;
    // Without a comparator there is no first input to match, so the same capacitor and switch
    // leave the kind at cap.
    none.vtSubNetList({"cap Ca t1 b1", "dynswitch3 s1 t1 inp g"}, 1, 1, "n");
    EXPECT_EQ(findComponent(none, kOriginCam, 1, "Ca")->myType, "cap");
    EXPECT_FALSE(none.GetCab(1)->myCapComp1Used);
}

TEST(RouterIntake, BitLines)
{
    RouterMessages messages;
    Router r;
    // The third word picks the target: UPPER and LOWER go to the CAB's own lists, a number is a
    // bank of the chip. Words after the fifth are ignored, as "extra" shows.
    r.vtSubNetList(
        {"bit x UPPER 12 1", "bit y LOWER 255 0", "bit z 20 5 1", "bit w 0 0 0", "bit v UPPER 3 1 extra"}, 2,
        1, "n");
    // The lists are flat: bit and value in pairs for a CAB, so {12, 1, 3, 1} is two entries, and
    // bank, bit and value in threes for the chip. Readers must step by 2 or by 3. Zero values are
    // stored too.
    EXPECT_EQ(r.GetCab(2)->myUpperBits, (std::vector<int32_t>{12, 1, 3, 1}));
    EXPECT_EQ(r.GetCab(2)->myLowerBits, (std::vector<int32_t>{255, 0}));
    EXPECT_EQ(r.GetChipBits(), (std::vector<int32_t>{20, 5, 1, 0, 0, 0}));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(r.GetCabComponents(kOriginCam, 2)->empty());

    // Bit lines of the SAR expansion do not exist; appended lines are never read as bit lines.
    r.vtSubNetList({"bit x LOWER 1 1"}, 1, 2, "n");
    EXPECT_EQ(r.GetCab(1)->myLowerBits, (std::vector<int32_t>{1, 1}));
}

TEST(RouterIntake, BitLinesOutsideTheImageAreRefused)
{
    struct Case
    {
        const char* line;
        const char* fault;
    };
    // Accepted are banks 0 to 23, bits 0 to 255 and the values 0 and 1. The last line shows a
    // number too large for 32 bits: it is held at 2147483647 and so fails the bank check instead
    // of wrapping round to a small bank.
    const Case cases[] = {
        {"bit x 24 5 1", "bank 24"},
        {"bit x -1 5 1", "bank -1"},
        {"bit x 23 256 1", "bit 256"},
        {"bit x UPPER 256 1", "bit 256"},
        {"bit x LOWER -3 1", "bit -3"},
        {"bit x 3 7 2", "value 2"},
        {"bit x UPPER 7 -1", "value -1"},
        {"bit x UPPER 7", "fewer than five words"},
        {"bit x 99999999999 0 1", "bank 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RouterMessages messages;
        Router r;
        // The second line uses the highest bank and bit, which shows that both limits are
        // inclusive. It also shows that a refusal drops one line and not the rest of the list.
        r.vtSubNetList({c.line, "bit ok 23 255 1"}, 3, 1, "net");
        EXPECT_TRUE(r.GetCab(3)->myUpperBits.empty());
        EXPECT_TRUE(r.GetCab(3)->myLowerBits.empty());
        // The good line after the refused one is taken.
        EXPECT_EQ(r.GetChipBits(), (std::vector<int32_t>{23, 255, 1}));
        ASSERT_EQ(messages.texts.size(), 1u);
        // The message has to name the line, the offending value and the netlist in quotes, so that
        // a user can find the place.
        EXPECT_NE(messages.texts[0].find(c.line), std::string::npos) << messages.texts[0];
        EXPECT_NE(messages.texts[0].find(c.fault), std::string::npos) << messages.texts[0];
        EXPECT_NE(messages.texts[0].find("\"net\""), std::string::npos) << messages.texts[0];
    }
}

TEST(RouterIntake, SubNetListsOutsideTheCabsAreRefused)
{
    for (int cab : {0, -1, 5, 1000}) {
        SCOPED_TRACE(cab);
        RouterMessages messages;
        Router r;
        // The list holds a component line and a bit line, so the checks below notice if either
        // gets through.
        r.vtSubNetList({"cap C1 a b", "bit x UPPER 1 1"}, cab, 3, "main");
        // Refusal covers the whole list: it is not stored, and two lines give one message, not
        // two.
        EXPECT_TRUE(r.GetSubNetLists().empty());
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_NE(messages.texts[0].find("CAB " + std::to_string(cab)), std::string::npos)
            << messages.texts[0];
        for (int c = 1; c <= 4; ++c) {
            EXPECT_TRUE(r.GetCabComponents(kOriginCam, c)->empty());
            EXPECT_TRUE(r.GetCab(c)->myUpperBits.empty());
        }
    }
}

TEST(RouterIntake, IOCellNetlist)
{
    Router r;
    r.SetIOCellNetlist({"opamp A o i", "  ", "cap C a  b"});
    ASSERT_NE(r.GetIOCellTokens(), nullptr);
    // The line of blanks keeps its place as an empty entry, as in the sub-net lists.
    ASSERT_EQ(r.GetIOCellTokens()->size(), 3u);
    EXPECT_TRUE((*r.GetIOCellTokens())[1]->empty());
    EXPECT_EQ(*(*r.GetIOCellTokens())[2], (Lines{"cap", "C", "a", "b"}));
    // The netlist makes no CAM components.
    for (int c = 1; c <= 4; ++c)
        EXPECT_TRUE(r.GetCabComponents(kOriginCam, c)->empty());
    // A second netlist replaces the first; the size would be 4 if it were appended.
    r.SetIOCellNetlist({"x"});
    ASSERT_EQ(r.GetIOCellTokens()->size(), 1u);
}

TEST(RouterIntake, InterconnectionLinesKeepTheFirstOfEachSource)
{
    struct Case
    {
        const char* name;
        Lines in;
        Lines held;
    };
    // The source is the first three words: CAB, sub-net list id and name. Words are compared, not
    // the raw line, so extra blanks make no difference, while "01" and "1" differ. A line of fewer
    // than three words is no prefix match: "1 1" does not keep "1 1 Out" out.
    const Case cases[] = {
        {"a later line of the same source is dropped",
         {"0 0 InputCell1 1 1 In", "0 0 InputCell1 2 3 In2"},
         {"0 0 InputCell1 1 1 In"}},
        {"sources differ in the sub-net list id",
         {"1 1 Out 2 2 In", "1 2 Out 3 3 In"},
         {"1 1 Out 2 2 In", "1 2 Out 3 3 In"}},
        {"an empty line adds nothing", {"", "1 1 Out 2 2 In", ""}, {"1 1 Out 2 2 In"}},
        {"sources compare as text",
         {"1 1 Out 2 2 In", "01 1 Out 2 2 In"},
         {"1 1 Out 2 2 In", "01 1 Out 2 2 In"}},
        {"extra blanks", {"1  1 Out   2 2 In ", "1 1 Out 4 4 x"}, {"1 1 Out 2 2 In"}},
        {"short lines match only the same words", {"1 1", "1 1", "1 1 Out", "1"}, {"1 1", "1 1 Out", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Router r;
        for (const std::string& line : c.in)
            r.vtWireInterConnections(line);
        // The held words are joined by single blanks, so the expected text has none of the extra
        // blanks of the input.
        Lines held;
        for (const auto& t : r.GetInterconnections()) {
            std::string text;
            for (const std::string& w : *t)
                text += (text.empty() ? "" : " ") + w;
            held.push_back(text);
        }
        EXPECT_EQ(held, c.held);
    }
}

TEST(RouterIntake, InterconnectionLinesOutsideTheCabsAreRefused)
{
    struct Case
    {
        const char* line;
        bool held;
    };
    // Words 0, 3 and 6 are read as CAB numbers, so a further destination is checked like the
    // first, even when it is cut short after "7". CAB 0 passes as a source, and so does the word
    // "x", which is not a number.
    const Case cases[] = {
        {"0 0 InputCell1 4 1 In", true},  {"5 1 Out 1 1 In", false},   {"1 1 Out 5 2 In", false},
        {"1 1 Out 2 2 In -1 0 x", false}, {"1 1 Out 2 2 In 7", false}, {"x 0 vsource_positive 1 1 a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RouterMessages messages;
        Router r;
        r.vtWireInterConnections(c.line);
        EXPECT_EQ(r.GetInterconnections().size(), c.held ? 1u : 0u);
        EXPECT_EQ(messages.texts.size(), c.held ? 0u : 1u);
        // The count check above does not end the test, so this guard keeps texts[0] from being
        // read when no message came.
        if (!c.held && !messages.texts.empty()) {
            EXPECT_NE(messages.texts[0].find(c.line), std::string::npos) << messages.texts[0];
        }
    }
}
