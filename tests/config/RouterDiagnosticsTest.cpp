// The router's diagnostics folder beside the saved design, its dump files and text reader, and the
// notes of the steps that skip bad input.
#include "RouterTestSupport.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/SheetHost.h"

using namespace vemo::test;

namespace {

// A design view whose active document has the given path.
struct DocumentHost : vemo::SheetHost
{
    std::string path;
    std::string GetActiveDocumentPath() override { return path; }
};

// Gives each test a fresh temporary folder and a design host whose path the test sets itself; base
// ends in a slash, so file names are appended directly.
struct Diagnostics : ::testing::Test
{
    QTemporaryDir dir;
    DocumentHost host;
    vemo::SheetHost* previous = nullptr;
    std::string base;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        base = dir.path().toStdString() + "/";
        // The host is a member of the fixture and dies with it, so the one it replaces is kept for
        // TearDown to put back.
        previous = vemo::setSheetHost(&host);
    }
    void TearDown() override { vemo::setSheetHost(previous); }

    static std::string readAll(const std::string& path)
    {
        // Binary mode keeps the line ends as written, since the dumps are compared byte for byte.
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

} // namespace

TEST_F(Diagnostics, TheFolderFollowsTheSavedDesign)
{
    host.path = "";
    EXPECT_EQ(Router().GetDiagnosticsFolder(), "") << "a design never saved";
    host.path = "x.vmo";
    EXPECT_EQ(Router().GetDiagnosticsFolder(), "") << "a path without a separator";

    // Neither d nor d/e exists in the fresh folder, so asking for the diagnostics folder has to
    // create the parents too.
    host.path = base + "d/e/x.vmo";
    Router r;
    EXPECT_EQ(r.GetDiagnosticsFolder(), base + "d/e/RouterDiagnostics/");
    EXPECT_TRUE(std::filesystem::is_directory(base + "d/e/RouterDiagnostics"));
    // A default-constructed iterator is the end iterator; equality with it means the directory has
    // no entries.
    EXPECT_EQ(std::filesystem::directory_iterator(base + "d/e/RouterDiagnostics"),
              std::filesystem::directory_iterator()) << "only the folder is made";
}

TEST_F(Diagnostics, NodeTreeAndComponentDumps)
{
    host.path = base + "x.vmo";
    Router r;
    // One capacitor in CAB 2 leaves the other three sections of both dumps empty, and being the
    // first of its CAB it pairs with C8.
    r.vtSubNetList({"cap Cf a b 64"}, 2, 7, "main");
    const std::string folder = base + "RouterDiagnostics/";

    r.DumpNodeTrees(kOriginCam);
    std::string trees = readAll(folder + "IPModNodeTreeArray.txt");
    EXPECT_EQ(trees, "CAMa Node Tree Array\n\n"
                     "CAB1\n----\n\n\n\n\n"
                     "CAB2\n----\n\n"
                     "Node ID: a\nCMCabID: 2, SubNetList ID: 7\nBranches:\n"
                     "  NodeRelationship: topNode,  Type: cap,  ID: Cf\n"
                     "Associated Nodes: C8_TP  \n\n"
                     "Node ID: b\nCMCabID: 2, SubNetList ID: 7\nBranches:\n"
                     "  NodeRelationship: bottomNode,  Type: cap,  ID: Cf\n"
                     "Associated Nodes: C8_BP  \n\n"
                     "\n\n\n"
                     "CAB3\n----\n\n\n\n\n"
                     "CAB4\n----\n\n\n\n\n");

    r.PlaceCabs();
    // The component dump prints each component's own location, so the CAB's placed location is
    // copied onto them before dumping.
    for (auto& k : *r.GetCabComponents(kOriginCam, 2))
        k->myHWCabLoc = r.GetCab(2)->myHWCabLoc;
    r.DumpComponents(kOriginCam);
    const std::string comps = readAll(folder + "IPModComponentArray.txt");
    EXPECT_EQ(comps, "CAMa Component Array\n\n"
                     "CAB1\n----\n\n\n\n\n"
                     "CAB2\n----\n\n"
                     "Component InstanceID: Cf, Type: cap\n"
                     "CMCabID: 2, SubNetList ID: 7, HWCabLoc: NE\n"
                     "Nodes:  a  b\nAssociated Component InstanceID: C8\n\n"
                     "\n\n\n"
                     "CAB3\n----\n\n\n\n\n"
                     "CAB4\n----\n\n\n\n\n");

    r.DumpNodeTrees(kOriginChip);
    r.DumpComponents(kOriginChip);
    // Searching backwards from position 0 can match only at the start, so 0 means the dump begins
    // with this heading.
    EXPECT_EQ(readAll(folder + "ChipNodeTreeArray.txt").rfind("Chip Node Tree Array\n\nCAB1\n----\n\n", 0),
              0u);
    EXPECT_NE(readAll(folder + "ChipComponentArray.txt").find("Component InstanceID: OA1, Type: opamp\n"),
              std::string::npos);

    std::ostringstream line;
    r.GetCabComponents(kOriginCam, 2)->front()->WriteNetlistLine(line);
    EXPECT_EQ(line.str(), "  Netlist line: cap Cf a b 64 \n");
}

TEST_F(Diagnostics, RamBitsFromBank0Bit255ToBank23Bit0)
{
    host.path = base + "x.vmo";
    Router r;
    r.Route();
    r.DumpRamBits();
    std::ifstream in(base + "RouterDiagnostics/AllRamBits.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    // A heading and a blank line, then one line per bit: 24 banks of 256 bits make 6144.
    ASSERT_EQ(lines.size(), 2u + 6144u);
    EXPECT_EQ(lines[0], " Bank     ABPValue Description");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2].substr(0, 16), "    0     255 0 ");
    EXPECT_EQ(lines.back().substr(0, 16), "   23       0 0 ");
    // Bank 0 bit 184 is the chip's always-on CRCdisable.
    EXPECT_EQ(lines[2 + 255 - 184], "    0     184 1 CRCdisable");
}

TEST_F(Diagnostics, TokenLinesGoToTheChosenFile)
{
    host.path = base + "x.vmo";
    Router r;
    std::string proposed;
    std::string answer = base + "lines.txt";
    // The chooser holds references to proposed and answer: a later change of answer steers the
    // next dump, and the former chooser must be back before these locals go.
    auto previous = Router::SetSaveFileChooser([&](const std::string& p) {
        proposed = p;
        return answer;
    });
    const vtTokenLines lines = Router::TokenizeSubNetList({"cap  C1 a b", "", "opamp OA n m"});
    r.DumpTokenLines(lines);
    EXPECT_EQ(proposed, base + "RouterDiagnostics/vtTokenizedSubNetList.txt");
    // The double space after cap collapses, each token is followed by one space, and the empty
    // input line stays as an empty line.
    EXPECT_EQ(readAll(answer), "cap C1 a b \n\nopamp OA n m \n");
    answer = "";
    // The first dump's file is removed, so that a file found afterwards could only come from the
    // cancelled dump.
    std::filesystem::remove(base + "lines.txt");
    r.DumpTokenLines(lines);
    EXPECT_FALSE(std::filesystem::exists(base + "lines.txt")) << "cancelled";
    Router::SetSaveFileChooser(previous);
}

TEST_F(Diagnostics, ReadTextLinesStopsAtAnOverlongLine)
{
    const std::string path = base + "t.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read. The 119-character line is still accepted; the 120-character one ends the reading,
    // and "after" is never returned.
    std::ofstream(path) << "one\r\ntwo\n" << std::string(119, 'x') << "\n" << std::string(120, 'y')
                        << "\nafter\n";
    auto lines = Router::ReadTextLines(path);
    ASSERT_EQ(lines->size(), 3u);
    EXPECT_EQ((*lines)[0], "one");
    EXPECT_EQ((*lines)[2], std::string(119, 'x'));
    EXPECT_TRUE(Router::ReadTextLines(base + "missing.txt")->empty());
}

// Bad input the routing steps skip is noted, and nothing is written in its place.
TEST_F(Diagnostics, SkippedInputIsNoted)
{
    RouterMessages messages;
    Router r;
    r.LoadDataBytes({0x11});
    EXPECT_TRUE(r.GetDiagnostics().empty());
    r.LoadDataBytes({0x22});
    ASSERT_EQ(r.GetDiagnostics().size(), 1u);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_NE(r.GetDiagnostics()[0].find("second list of data bytes"), std::string::npos);
    // 0x11 sets bits 0 and 4, 0x22 bits 1 and 5, so a set bit 1 can only come from the second
    // list.
    EXPECT_EQ(r.GetRamImage()[16][1], 1) << "the second list starts at bank 16 again";

    // From bank 16 to bank 23 there are 8 x 256 = 2048 bits, room for 256 bytes; the other 44 are
    // dropped with a note.
    r.LoadDataBytes(std::vector<int>(300, 0xFF));
    EXPECT_NE(r.GetDiagnostics().back().find("only the first 256"), std::string::npos);

    r.SetIOCellNetlist({"KP40inputCell NoSuchCell amp 64 34", "KP40outputCell OutputCell9 voltage 34"});
    // The destination has only two of its three fields, the name being absent; Route still returns
    // 0 with this and both unknown cells.
    r.vtWireInterConnections("0 0 InputCell1 0 0");
    EXPECT_EQ(r.Route(), 0);
    size_t cells = 0, triples = 0;
    for (const std::string& d : r.GetDiagnostics()) {
        // Each comparison adds 0 or 1, so these count the notes containing the text.
        cells += d.find("is not a cell of the chip") != std::string::npos;
        triples += d.find("incomplete destination") != std::string::npos;
    }
    EXPECT_EQ(cells, 2u);
    EXPECT_EQ(triples, 1u) << "noted once, not once per pass";
    EXPECT_EQ(r.GetRamImage()[0][0], 0);
    // All but the second data-byte list were shown as well.
    EXPECT_EQ(messages.texts.size(), r.GetDiagnostics().size() - 1);
}
