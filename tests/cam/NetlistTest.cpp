/*
 * Checks how Netlist turns the text behind a NETLIST: keyword into clocks, contacts, cells and
 * ratios, and how it gives that text back. The read tests load text into a cStdioFileArray, move
 * the reader past the keyword and call ReadFromFile, which answers 0 or -1. Each netlist is tied
 * to a FakeCamHost, whose maps take the marks left by reading and later supply the values put into
 * a cell's lines. A cell must therefore be read before its list is built, while the host's values
 * may change up to that moment.
 */
#include "cam/Netlist.h"
#include "CamTestSupport.h"
#include "chip/ShoppingList.h"

#include <gtest/gtest.h>

namespace {

// Keeps the return code beside two separate error records: errors is the text gathered by the
// netlist, listed holds the reader's own entries. A refused body has to leave something in both.
struct ReadResult
{
    int result;
    std::string errors;
    std::vector<cStdioFileArray::ErrorStringAndLineNo> listed;
};

// ReadFromFile expects the reader to stand just behind NETLIST:, so the keyword is skipped first.
// The check is an EXPECT because an ASSERT returns without a value and cannot stand in a function
// that returns a result; if the keyword is absent, the read still runs.
ReadResult readNetlist(Netlist& net, const std::string& text)
{
    cStdioFileArray reader;
    loadText(reader, text);
    EXPECT_TRUE(skipPast(reader, "NETLIST:"));
    int r = net.ReadFromFile(reader);
    return {r, net.GetErrorText(), reader.GetErrors()};
}

// Adds no separator, since the written entries carry their own line breaks, some in front and some
// behind. Two outputs thus compare by their text, not by where they were cut into entries.
std::string join(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& e : v)
        s += e;
    return s;
}

// Expected when the first thing after the netlist's name is not accepted. The text is compared
// whole, so uneven spacing such as the missing blank before COMP1_INPUT: counts.
const char* const kFourteen =
    "NETLIST: main  is not correctly formatted, expecting tokens ENDNETLIST:, SUBNET:, INPUT:, "
    "IOCELL_INPUT:, "
    "OUTPUT:, CHIP_OUTPUT:, NULL_INPUT:, SAR_OUTPUT:, VDC_OUTPUT:,COMP1_INPUT:, CLOCKA:, CLOCKB:, CLOCKC: or "
    "CLOCKD: at this point\n";
// Expected once at least one element has been read. It lacks IOCELL_INPUT: and CHIP_OUTPUT:, and
// says "not a correctly" where the other text says "not correctly".
const char* const kTwelve =
    "NETLIST: main  is not a correctly formatted, expecting tokens ENDNETLIST:, SUBNET:, INPUT:, "
    "NULL_INPUT:, "
    "COMP1_INPUT:, OUTPUT:,SAR_OUTPUT:, VDC_OUTPUT:, CLOCKA:, CLOCKB:, CLOCKC: or CLOCKD: at this point\n";

} // namespace

TEST(NetlistTest, ReadsFixture)
{
    FakeCamHost cam;
    Netlist net("main", &cam);
    // The constructor alone sets this, as nothing has been read yet. The key is the netlist's name
    // followed by _available.
    EXPECT_EQ(cam.ints["main_available"], 1);
    ReadResult r = readNetlist(net, fixtureText("netlist_main.txt"));
    ASSERT_EQ(r.result, 0) << r.errors;
    EXPECT_TRUE(r.errors.empty());

    EXPECT_EQ(net.GetClockTokens(), (std::vector<int>{102, 103}));
    // Reading a clock line also leaves a key in the host's ints, spelled like the keyword with its
    // colon. Only its presence is checked, not its value.
    EXPECT_EQ(cam.ints.count("CLOCKA:"), 1u);
    EXPECT_EQ(cam.ints.count("CLOCKB:"), 1u);
    ASSERT_EQ(net.GetInputs().size(), 1u);
    EXPECT_EQ(net.GetInputs()[0]->myType, 31);
    EXPECT_EQ(net.GetInputs()[0]->myText, "in1 1 0 left 0 10 ");
    ASSERT_EQ(net.GetOutputs().size(), 1u);
    EXPECT_EQ(net.GetOutputs()[0]->myType, 33);
    EXPECT_EQ(net.GetOutputs()[0]->myText, "out1 0 1 right 50 10 ");

    // Cells run newest first: cell 1 is the second block of the file.
    ASSERT_EQ(net.GetCells().size(), 2u);
    EXPECT_EQ(net.GetCells()[0]->myText, "SUBNETINPUT: mid\ncomp clockB LUT n3\nSUBNETOUTPUT: out1\n");
    EXPECT_EQ(net.GetCells()[1]->mySubNetInputs, (std::vector<std::string>{"in1"}));
    EXPECT_EQ(net.GetCells()[1]->mySubNetOutputs, (std::vector<std::string>{"mid"}));
    std::vector<int> cells;
    // mid joins the two cells: the first block of the file puts it out and the second takes it in.
    // With the newest block at index 0, the input search finds 0 and the output search finds 1.
    // The return value is the number of matches; clearing the vector in between keeps each
    // expected list to one search.
    EXPECT_EQ(net.FindCellsWithSubNetInput(cells, "mid"), 1);
    EXPECT_EQ(cells, (std::vector<int>{0}));
    cells.clear();
    EXPECT_EQ(net.FindCellsWithSubNetOutput(cells, "mid"), 1);
    EXPECT_EQ(cells, (std::vector<int>{1}));
    cells.clear();
    EXPECT_EQ(net.FindCellsMentioning(cells, "n3"), 1);
    EXPECT_EQ(cells, (std::vector<int>{0}));
    cells.clear();
    // Names are matched with regard to case, so N3 finds nothing although n3 is there.
    EXPECT_EQ(net.FindCellsMentioning(cells, "N3"), 0);

    std::vector<std::string> ports;
    // The ports follow the order of the cells, so mid of the newer cell comes before in1 of the
    // older one.
    EXPECT_EQ(net.CollectSubNetInputs(ports), 2);
    EXPECT_EQ(ports, (std::vector<std::string>{"mid", "in1"}));

    ASSERT_EQ(net.GetClockRatios().size(), 1u);
    EXPECT_EQ(net.GetClockRatios()[0]->myFirstClock, 103);
    EXPECT_EQ(net.GetClockRatios()[0]->mySecondClock, 102);
    EXPECT_DOUBLE_EQ(net.GetClockRatios()[0]->myRatio, 2.0);

    // Contacts are the netlist's own inputs and outputs. mid only links cells inside it and so is
    // none, though both cells name it.
    EXPECT_EQ(net.IsContactName("in1"), 1);
    EXPECT_EQ(net.IsContactName("out1"), 1);
    EXPECT_EQ(net.IsContactName("mid"), 0);
}

TEST(NetlistTest, WriteAndReadBackReversesElementsButNotClocks)
{
    FakeCamHost cam;
    // NULL_INPUT: lands in the same list as INPUT:, so two inputs are expected below, and their
    // types are compared along with their texts.
    const std::string text = "NETLIST: \"main\"\nCLOCKB:\nCLOCKA:\nCLOCKB:\n"
                             "INPUT: a 1 0 left 0 1\nNULL_INPUT: b 1 0 left 0 2\nOUTPUT: c 0 1 right 5 1\n"
                             "SUBNET:\nopamp x\nENDSUBNET:\nSUBNET:\ncomp y\nENDSUBNET:\n"
                             "CLOCKRATIO: CLOCKA: CLOCKB: 1\nCLOCKRATIO: CLOCKB: CLOCKC: 3.5\nENDNETLIST:\n";
    Netlist first("main", &cam);
    ASSERT_EQ(readNetlist(first, text).result, 0);

    std::vector<std::string> written;
    first.WriteToStringArray(written);
    EXPECT_EQ(written[0], "//----------------------------------------------------\n");
    EXPECT_EQ(written[1], "\nCIRCUIT: \n");
    EXPECT_EQ(written[2], "NETLIST:  \"main\"\n");
    EXPECT_EQ(written[3], "\n");
    EXPECT_EQ(written[4], "CLOCKB:\n  ");

    cStdioFileArray reader;
    // The entries go in just as WriteToStringArray cut them. One like "CLOCKB:\n  " runs on past
    // its line break, so the reader has to cope with pieces that are not whole lines.
    loadEntries(reader, written);
    ASSERT_TRUE(skipPast(reader, "NETLIST:"));
    Netlist second("main", &cam);
    ASSERT_EQ(second.ReadFromFile(reader), 0) << second.GetErrorText();

    EXPECT_EQ(second.GetClockTokens(), first.GetClockTokens());
    // Inputs are kept newest first and written in that order. The file's a, b becomes b, a in
    // first, and reading that output gives a, b in second, hence the crossed indexes.
    ASSERT_EQ(second.GetInputs().size(), 2u);
    EXPECT_EQ(second.GetInputs()[0]->myText, first.GetInputs()[1]->myText);
    EXPECT_EQ(second.GetInputs()[0]->myType, first.GetInputs()[1]->myType);
    EXPECT_EQ(second.GetInputs()[1]->myText, first.GetInputs()[0]->myText);
    ASSERT_EQ(second.GetCells().size(), 2u);
    EXPECT_EQ(second.GetCells()[0]->myText, first.GetCells()[1]->myText);
    EXPECT_EQ(second.GetCells()[1]->myText, first.GetCells()[0]->myText);
    ASSERT_EQ(second.GetClockRatios().size(), 2u);
    EXPECT_EQ(second.GetClockRatios()[0]->myFirstClock, first.GetClockRatios()[1]->myFirstClock);
    EXPECT_DOUBLE_EQ(second.GetClockRatios()[1]->myRatio, first.GetClockRatios()[0]->myRatio);

    // A second round trip restores the first order.
    std::vector<std::string> again;
    second.WriteToStringArray(again);
    cStdioFileArray reader2;
    loadEntries(reader2, again);
    ASSERT_TRUE(skipPast(reader2, "NETLIST:"));
    Netlist third("main", &cam);
    ASSERT_EQ(third.ReadFromFile(reader2), 0);
    std::vector<std::string> thirdText;
    third.WriteToStringArray(thirdText);
    EXPECT_EQ(join(thirdText), join(written));
}

TEST(NetlistTest, EmptyNetlist)
{
    FakeCamHost cam;
    Netlist net("empty", &cam);
    ASSERT_EQ(readNetlist(net, "NETLIST: empty\nENDNETLIST:\n").result, 0);
    std::vector<std::string> lines;
    std::unique_ptr<std::vector<int>> loads;
    // There is no cell 1, so the build fails, yet the SUBNET: header is already in the list. A
    // caller must go by the return value, not by whether lines is empty.
    EXPECT_FALSE(net.BuildCellSubNetList(&cam, 1, lines, loads));
    EXPECT_EQ(lines, (std::vector<std::string>{"\nSUBNET:  \n"}));
}

TEST(NetlistTest, BrokenBodies)
{
    struct Case
    {
        const char* name;
        const char* body;
        std::string message;
    };
    const Case cases[] = {
        {"ratio first", "CLOCKRATIO: CLOCKA: CLOCKB: 2\nENDNETLIST:\n", kFourteen},
        {"end of file at start", "", "Premature end of file reached, line 2. \n" + std::string(kFourteen)},
        {"ratio below one", "CLOCKA:\nCLOCKRATIO: CLOCKA: CLOCKB: 0.5\nENDNETLIST:\n",
         "NETLIST: main  is not a correctly formatted, Clock Ratio Must be  >= 1\n"},
        {"ratio not a clock", "CLOCKA:\nCLOCKRATIO: CLOCKA: SUBNET:\nENDNETLIST:\n",
         "NETLIST: main  is not a correctly formatted, expecting tokens CLOCKA:, CLOCKB:, CLOCKC: or CLOCKD: "
         "at "
         "this point\n"},
        {"input before other keyword", "INPUT: a 1 0 left 0 0\nNOTES:\nENDNETLIST:\n", kTwelve},
        {"stray keyword", "CLOCKA:\nENDSUBNET:\nBITMAP: x\nENDNETLIST:\n", kTwelve},
        {"cell without end", "SUBNET:\nopamp a b\n",
         "Premature end of file reached, line 4. \nNETLIST: main  is not correctly formatted, expecting "
         "token  "
         "ENDSUBNET: at this point\n"},
        {"no end", "CLOCKA:\n", "Premature end of file reached, line 3. \n" + std::string(kTwelve)},
    };
    for (const Case& c : cases) {
        // Host and netlist are new for each case, because the error text is compared whole and
        // must not contain the message of an earlier case.
        FakeCamHost cam;
        Netlist net("main", &cam);
        ReadResult r = readNetlist(net, std::string("NETLIST: main\n") + c.body);
        EXPECT_EQ(r.result, -1) << c.name;
        EXPECT_EQ(r.errors, c.message) << c.name;
        EXPECT_FALSE(r.listed.empty()) << c.name;
    }
    // A ratio of exactly 1 is accepted.
    FakeCamHost cam;
    Netlist ok("main", &cam);
    EXPECT_EQ(readNetlist(ok, "NETLIST: main\nCLOCKA:\nCLOCKRATIO: CLOCKA: CLOCKB: 1\nENDNETLIST:\n").result,
              0);
}

TEST(NetlistTest, SubNetListFillsParameterValues)
{
    FakeCamHost cam;
    cam.instanceName = "Gain_1";
    Netlist net("main", &cam);
    // The text stops inside the cell, with neither a final line break nor ENDSUBNET:, so the read
    // is refused.
    ASSERT_EQ(readNetlist(net, "NETLIST: main\nINPUT: in 1 0 left 0 0\nOUTPUT: out 0 1 right 9 0\n"
                               "NULL_INPUT: nul 1 0 left 0 1\n"
                               "SUBNET:\nopamp clockA cap C1 n1 n2\nswitch clockB clockD\n"
                               "KP40inputCell x\ncounter cnt\nlast line without newline")
                  .result,
              -1);
    // Cells need their end keyword; build one the same way the file gives it.
    Netlist net2("main", &cam);
    ASSERT_EQ(readNetlist(net2, "NETLIST: main\nINPUT: in 1 0 left 0 0\nOUTPUT: out 0 1 right 9 0\n"
                                "NULL_INPUT: nul 1 0 left 0 1\n"
                                "SUBNET:\nopamp clockA cap C1 n1 n2\nswitch clockB clockD\n"
                                "KP40inputCell x\nKP40outputCell y\ncounter cnt\nENDSUBNET:\nENDNETLIST:\n")
                  .result,
              0);
    // The keys are in small letters although the cell says clockA, so the case must not matter to
    // the lookup. These values turn clockA into clock2, clockB into clock1 and clockD into clock3.
    // Setting them after the read works because they are looked up when the list is built.
    cam.ints["clocka_chipClock_assignment"] = 2;
    cam.ints["clockb_chipClock_assignment"] = 1;
    cam.ints["clockd_chipClock_assignment"] = 3;
    // Fractions are cut off, not rounded: 3.7 puts 3 behind the capacitor line, and 12.9 puts 12
    // into the input cell line.
    cam.doubles["C1"] = 3.7;
    cam.strings["G_realizedString"] = "12.9";
    cam.strings["Faa_realizedString"] = "7";
    cam.ints["cnt"] = 42;
    std::vector<std::string> lines;
    std::unique_ptr<std::vector<int>> loads;
    ASSERT_TRUE(net2.BuildCellSubNetList(&cam, 1, lines, loads));
    // Contacts come first, inputs newest first, and NULL_INPUT: is written as INPUT:. The input
    // cell line gets the instance name and the values 12 and 7, the output cell line the name and
    // just the 7. Blanks at the line ends are part of the expected text.
    const std::vector<std::string> expected = {
        "\nINPUT:  nul 1 0 left 0 1 ",
        "\nINPUT:  in 1 0 left 0 0 ",
        "\nOUTPUT:  out 0 1 right 9 0 ",
        "\nSUBNET:  \n",
        " opamp clock2 cap C1 n1 n2 3\n",
        " switch clock1 clock3\n",
        "KP40inputCell   Gain_1  x 12 7\n",
        "KP40outputCell   Gain_1  y 7 \n",
        " counter cnt 42 \n",
        "\nENDSUBNET:  \n",
    };
    EXPECT_EQ(lines, expected);
    // No line of this cell uses a LUT, so there are no load values and the pointer stays null.
    EXPECT_EQ(loads, nullptr);

    // Absent capacitor value: -1.
    cam.doubles.erase("C1");
    // The same vector is passed again and index 4 holds the new line, so a build replaces earlier
    // contents instead of adding to them.
    ASSERT_TRUE(net2.BuildCellSubNetList(&cam, 1, lines, loads));
    EXPECT_EQ(lines[4], " opamp clock2 cap C1 n1 n2 -1\n");
    // Cell numbers start at 1 and this netlist has one cell, so 2 is out of range.
    EXPECT_FALSE(net2.BuildCellSubNetList(&cam, 2, lines, loads));
}

TEST(NetlistTest, LastLineWithoutNewlineIsDropped)
{
    FakeCamHost cam;
    Netlist net("main", &cam);
    // ENDSUBNET: on the same line as the last cell line: that line could not be part of the cell, so
    // the netlist is refused with the line rather than losing it.
    const ReadResult r =
        readNetlist(net, "NETLIST: main\nSUBNET:\nopamp a\ncomp b ENDSUBNET:\nENDNETLIST:\n");
    EXPECT_EQ(r.result, -1);
    EXPECT_NE(r.errors.find("line 4: ENDSUBNET: must start its line"), std::string::npos) << r.errors;

    std::vector<std::string> lines = {"\nINPUT:  a", "\nSUBNET:  \n",    "  opamp a\n",
                                      "\tcomp b\n",  "\nENDSUBNET:  \n", "after\n"};
    // Works in place: entries outside the cell go, and so do the SUBNET: and ENDSUBNET: entries
    // themselves. Leading blanks and tabs are stripped, while the line break at the end stays.
    Netlist::KeepCellLinesOnly(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"opamp a\n", "comp b\n"}));
}

TEST(NetlistTest, LoadValuesAndShoppingList)
{
    FakeCamHost cam;
    Netlist net("main", &cam);
    ASSERT_EQ(readNetlist(net, "NETLIST: main\nSUBNET:\nopamp clock0 cap C1\nLUT clock1 comp\n"
                               "SAR clock0 clock2\nswapFromLUT CABbus counter k\nENDSUBNET:\nENDNETLIST:\n")
                  .result,
              0);
    // clock0..clock3 come from the CAM's chip clock assignments; 0 when absent.
    cam.ints["clockb_chipClock_assignment"] = 1;
    cam.lutName = "t";
    // The key is the host's lutName followed by _load. The values come from behind the comma and
    // lose their fractions, so 2.5000000 gives 2.
    cam.strings["t_load"] = ";003;2;10;, 1.0000000 2.5000000 -3.000000";
    std::unique_ptr<ShoppingList> list = net.BuildCellShoppingList(&cam, 1);
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<std::string, int>> got;
    for (const ComponentType& c : list->components)
        got.emplace_back(c.name, c.count);
    // The counts are not word counts: cap stands once in the cell but is counted 3 times, and comp
    // once but counted twice. swapFromLUT is listed as swap and adds no second LUT.
    const std::vector<std::pair<std::string, int>> expected = {
        {"clock1", 1}, {"clock3", 1}, {"opamp", 1}, {"cap", 3},    {"LUT", 1},
        {"comp", 2},   {"SAR", 1},    {"swap", 1},  {"CABbus", 1}, {"counter", 1}};
    EXPECT_EQ(got, expected);
    std::vector<std::string> lines;
    std::unique_ptr<std::vector<int>> loads;
    ASSERT_TRUE(net.BuildCellSubNetList(&cam, 1, lines, loads));
    ASSERT_NE(loads, nullptr);
    EXPECT_EQ(*loads, (std::vector<int>{1, 2, -3}));
    EXPECT_EQ(*net.BuildLoadValues(&cam), (std::vector<int>{1, 2, -3}));

    cam.strings.erase("t_load");
    // Without a load string the result is an empty vector, not a null pointer, so it can be
    // dereferenced either way.
    EXPECT_TRUE(net.BuildLoadValues(&cam)->empty());
}

// A body read again from the same lines, elsewhere in another file, gives what the first read gave, with
// the same side effects and the reader left on the same line of the body; a body that differs from an
// earlier one in a later line only is read for itself.
TEST(NetlistTest, SameBodyReadAgainGivesTheSameNetlist)
{
    const std::string body = "CLOCKB:\nINPUT: in1 1 0 left 0 10\nSUBNET:\nopamp x\nENDSUBNET:\n"
                             "OUTPUT: out1 2 0 right 4 10\nCLOCKRATIO: CLOCKA: CLOCKB: 2\nENDNETLIST:\n";
    std::string changed = body;
    // The replacement has the same length and no line break, so the bodies differ only in their
    // fourth line and the reader must advance by the same number of lines.
    changed.replace(changed.find("opamp x"), 7, "opamp y");
    struct Case
    {
        std::string before, body;
    };
    // The order matters: the plain body is read first, then the same body three lines further
    // down, then the changed one, which shares its first three lines with the others.
    const Case cases[] = {{"", body}, {"// a\n// b\nNOTES:\n", body}, {"// c\n", changed}};
    std::vector<std::string> texts;
    std::vector<int> linesAfter;
    for (const Case& c : cases) {
        FakeCamHost cam;
        Netlist net("again", &cam);
        cStdioFileArray reader;
        loadText(reader, c.before + "NETLIST: again\n" + c.body + "ENDCIRCUIT:\n");
        ASSERT_TRUE(skipPast(reader, "NETLIST:"));
        // Lines are counted from here, since the text in front shifts the absolute numbers from
        // case to case.
        const int start = reader.GetLineNumber();
        ASSERT_EQ(net.ReadFromFile(reader), 0) << net.GetErrorText();
        linesAfter.push_back(reader.GetLineNumber() - start);
        // The host is new in each case, so this very read has to leave the mark; one left by an
        // earlier read cannot satisfy the check.
        EXPECT_EQ(cam.ints.count("CLOCKB:"), 1u);
        EXPECT_EQ(cam.ints["again_available"], 1);
        std::vector<std::string> written;
        net.WriteToStringArray(written);
        texts.push_back(join(written));
    }
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(linesAfter[1], linesAfter[0]);
    EXPECT_EQ(linesAfter[2], linesAfter[0]);
    EXPECT_NE(texts[2].find("opamp y"), std::string::npos) << texts[2];
    EXPECT_EQ(texts[2].find("opamp x"), std::string::npos) << texts[2];
}

// A body read into a netlist that already holds one is read afresh and added to it, as the first was.
TEST(NetlistTest, SameBodyReadIntoAFilledNetlistIsAdded)
{
    const std::string body = "CLOCKB:\nINPUT: twice1 1 0 left 0 10\nOUTPUT: twice2 2 0 right 4 10\nENDNETLIST:\n";
    FakeCamHost cam;
    Netlist net("twice", &cam);
    cStdioFileArray reader;
    loadText(reader, "NETLIST: twice\n" + body + "NETLIST: twice\n" + body + "ENDCIRCUIT:\n");
    // The reader is not rewound, so the second round moves on to the second NETLIST:, while net
    // still holds what the first round gave it.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(skipPast(reader, "NETLIST:"));
        ASSERT_EQ(net.ReadFromFile(reader), 0) << net.GetErrorText();
    }
    std::vector<std::string> written;
    net.WriteToStringArray(written);
    const std::string text = join(written);
    // Resumes one character past each hit, so repeated words in the joined text are all counted.
    auto count = [&text](const std::string& word) {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("CLOCKB:"), 2u) << text;
    EXPECT_EQ(count("twice1"), 2u) << text;
    EXPECT_EQ(count("twice2"), 2u) << text;
}
