/*
 * Runs the code generation on whole designs and judges the result by its text, by compiling it
 * with gcc and by running it together with a small host program. The tests place chips and gain
 * CAMs, choose options, generate, and then look at the message boxes and the files in the output
 * folder. The CAM's C code is held in myCCode, which the fixture's constructor fills and derived
 * fixtures edit in their own constructors, before SetUp starts the generation environment. Several
 * tests loop over settings on one design, so they set all the options they depend on in each
 * round.
 */
#include "McuDesignFixture.h"

#include "config/ChipConfigData.h"
#include "mcucode/McuApiFileMaker.h"
#include "mcucode/McuFileFormat.h"
#include "statedriven/McuFileWriter.h"

#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <regex>

using namespace mcutest;

namespace {

// Gain functions over the shipped library: a capacitor through SetCapValue, a switch, the core clock.
const std::string kLibraryCCode = "CCODE:\n"
                                  "CODEGROUP: Main\n"
                                  "FUNCTIONSET: Gain\nSetGain\nENDFUNCTIONSET:\n"
                                  "FUNCTIONSET: Tools\nOpen Clock\nENDFUNCTIONSET:\n"
                                  "ENDCODEGROUP:\n"
                                  "FUNCTIONS:\n"
                                  "FUNCTION: SetGain(DataType::Byte value) : void\n"
                                  "DESCRIPTION:\nSets the input capacitor.\nENDDESCRIPTION:\n"
                                  "BODY:\n"
                                  "  ApiCall::SetCapValue(Component::Cin, value);\n"
                                  "ENDBODY:\nENDFUNCTION:\n"
                                  "FUNCTION: Open() : void\n"
                                  "BODY:\n  ApiCall::SetSwitchState(Component::SI, 0);\nENDBODY:\n"
                                  "ENDFUNCTION:\n"
                                  "FUNCTION: Clock() : DataType::Frequency\n"
                                  "BODY:\n  return ApiCall::GetClockFrequency(0);\nENDBODY:\n"
                                  "ENDFUNCTION:\n"
                                  "ENDFUNCTIONS:\n"
                                  "ENDCCODE:\n";

class McuGenerationTest : public McuDesignFixture
{
protected:
    // Set in the constructor, since base constructors run first: a derived fixture finds this text
    // complete and can change it before SetUp.
    McuGenerationTest() { myCCode = kLibraryCCode; }
    void SetUp() override
    {
        // The base design environment must stand before the generation is started in it; TearDown
        // goes the other way round.
        McuDesignFixture::SetUp();
        startGeneration("Design");
    }
    void TearDown() override
    {
        endGeneration();
        McuDesignFixture::TearDown();
    }
};

} // namespace

// The hex bytes of the host's line that begins with what and the chip number.
std::vector<int> hostBytes(const std::string& out, const std::string& what)
{
    // The blank after the number is part of the search, so "PRIMARY 1" does not find a line for
    // chip 10.
    const size_t at = out.find(what + " ");
    // A missing line gives an empty list, which then fails the caller's comparison or size check.
    if (at == std::string::npos)
        return {};
    // Cuts from behind the blank to the end of the line. For "STREAM 0 D5 01" with its newline at
    // 14, what has 8 characters: the cut starts at 9 and is 14 - 0 - 8 - 1 = 5 long, which is "D5
    // 01".
    std::istringstream in(out.substr(at + what.size() + 1, out.find('\n', at) - at - what.size() - 1));
    std::vector<int> bytes;
    std::string word;
    // stoi throws on a word that does not begin with a hex number, so the line may hold nothing
    // but bytes after its label.
    while (in >> word)
        bytes.push_back(std::stoi(word, nullptr, 16));
    return bytes;
}

TEST_F(McuGenerationTest, TheFourFilesCompileAndRunOnTheHost)
{
    chip* c10 = newChip(0, "Chip10", 5);
    chip* c2 = newChip(0, "Chip2", 105);
    // Chip2 gets no CAM, so the files must also cope with a chip that is there for its primary
    // configuration and clocks alone.
    ASSERT_TRUE(gain(c10, "A", 30));
    const std::string host = std::string(VEMO_FIXTURES_DIR) + "/mcucode/generation_host.c";
    // Mode 0 works without CRC16, mode 1 with a table in the generated source, mode 2 without the
    // table. Growth is switched on in one run, so both forms of the reconfiguration data get
    // compiled.
    const struct
    {
        int crc;
        bool grow;
    } runs[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& r : runs) {
        options().SetPrimaryConfigOn(c10, true);
        options().SetPrimaryConfigOn(c2, true);
        options().SetClocksOn(c2, true);
        options().SetReconfigSettings(c10, r.grow, 64, 32);
        options().SetCrc16Mode(r.crc);
        boxTexts.clear();
        McuFileWriter writer;
        writer.Generate();
        // The last box is the one that counts: from the second run on the files are already there,
        // and the question about replacing them comes before it.
        ASSERT_FALSE(boxTexts.empty());
        ASSERT_EQ(boxTexts.back(), "C Code Generated Successfully\n") << "CRC16 mode " << r.crc;
        // A plain message box: the program's title.
        EXPECT_EQ(boxCaptions.back(), "QuorlexDesigner2");

        // The program is built in a folder of its own, so the output folder keeps just the
        // generated files.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString o = QString::fromStdString(out);
        // With -Werror a mere warning in the generated code fails the test. The host file is
        // compiled and linked in the same call as the two generated sources.
        QStringList args{"-Wall", "-Werror",           "-std=c99",      "-I",
                         o,       o + "ApiCode.c",     o + "CAMCode.c", QString::fromStdString(host),
                         "-o",    dir.path() + "/host"};
        // The host program must know which CRC parts the generated code has: naming the table in
        // mode 2, or CRC16 in mode 0, would not fit the files.
        if (r.crc == 1)
            args << "-DWITH_CRC_TABLE";
        if (r.crc != 0)
            args << "-DWITH_CRC";
        // Starts at a failing value, so a compiler that could not be started does not pass for a
        // success.
        int rc = -1;
        const std::string built = run("gcc", args, &rc);
        ASSERT_EQ(rc, 0) << "CRC16 mode " << r.crc << "\n" << built;
        const std::string text = run(dir.path() + "/host", {}, &rc);
        ASSERT_EQ(rc, 0) << text;

        // Chip numbers follow the chip names: Chip10 is 0, Chip2 is 1.
        int k = 0;
        // k is the chip number the host prints. It follows the order of the chips in the generated
        // code, so a wrong numbering shows as wrong bytes or clocks here.
        for (McuFileChip* c : code().GetChips()) {
            const std::vector<uint8_t>& stream = c->GetConfigData().GetStream();
            const std::vector<int> primary = hostBytes(text, "PRIMARY " + std::to_string(k));
            EXPECT_EQ(primary, std::vector<int>(stream.begin(), stream.end())) << c->GetName();
            // The master clock is held in kHz and printed in Hz, hence the factor 1000; the
            // divisors are printed as plain numbers.
            const chip& ch = *c->GetChip();
            EXPECT_NE(text.find("CLOCKS " + std::to_string(k) + " " +
                                std::to_string(int(ch.GetClockDivisor(0))) + " " +
                                std::to_string(int(ch.GetSystemDivisor())) + " " +
                                std::to_string(long(ch.masterClock * 1000.0)) + "\n"),
                      std::string::npos)
                << text;
            ++k;
        }
        // The host prints three entries of the table for the polynomial 0x1021: numbers 1, 8 and
        // 255. The CRC of "123456789" started at 0 is 31C3, and its complement is CE3C.
        if (r.crc == 1) {
            EXPECT_NE(text.find("CRCTABLE 1021 8108 1EF0\n"), std::string::npos) << text;
            // The table's CRC of "123456789", complemented as the blocks' are.
            EXPECT_NE(text.find("CRCCHECK CE3C\n"), std::string::npos) << text;
        }

        // The update stream: header, then blocks of byte number (0x40: more follows, 0x20: CRC), bank, count,
        // data and 0x2A or a CRC of two bytes; SetGain's block is the capacitor's, Open's the switch's.
        const std::vector<int> s = hostBytes(text, "STREAM 0");
        // Three header bytes come before the first block, which is why the walk below starts at 3.
        ASSERT_GE(s.size(), 3u) << text;
        EXPECT_EQ(s[0], 0xD5);
        EXPECT_EQ(s[1], code().GetChips().Find(c10)->GetDeviceId() & 0xFF);
        // Keyed by bank and byte number, the two values that a component knows about its place. A
        // later block for the same place replaces the earlier one.
        std::map<std::pair<int, int>, std::vector<int>> blocks;
        std::string hex, crcWanted;
        for (int b : s)
            hex += QString::asprintf("%02X ", b).toStdString();
        // Goes from block to block; the condition makes sure that the three leading bytes of a
        // block are there before they are read.
        for (size_t i = 3; i + 2 < s.size();) {
            // The count is a single byte, so 0 stands for a full bank of 256 bytes.
            const int n = s[i + 2] ? s[i + 2] : 256;
            ASSERT_LE(i + 3 + n, s.size()) << text;
            // The mask 0x1F takes the flags 0x40 and 0x20 off the byte number: 0x41 and 0x21 both
            // mean byte 1.
            blocks[{s[i + 1], s[i] & 0x1F}] =
                std::vector<int>(s.begin() + long(i) + 3, s.begin() + long(i) + 3 + n);
            const bool crc = (s[i] & 0x20) != 0;
            // The first block is the clock update InitializeReconfigData appends, before the host program
            // turns CRC16 on.
            EXPECT_EQ(crc, r.crc != 0 && i > 3) << "CRC16 mode " << r.crc << " " << text;
            if (!crc)
                EXPECT_EQ(s[i + 3 + n], 0x2A);
            else
                crcWanted += crcWanted.empty() ? "ok" : " ok";
            // A block with one data byte takes 3 + 1 + 1 = 5 bytes with the closing 0x2A and 6
            // with a CRC. A wrong step would read data as the head of the next block.
            i += 3 + n + (crc ? 2 : 1);
        }
        if (r.crc != 0) {
            // The CRCs are worked out a second time outside the C code. One "ok" is expected for
            // each CRC block, so two of them give "ok ok" and a newline.
            EXPECT_EQ(pythonBlockCrcs(hex), crcWanted + "\n") << "CRC16 mode " << r.crc << ": " << hex;
        }
        // There is one CAM in the design, so the first module is the one whose components are
        // looked up.
        McuFileModule* m = *code().GetModules().begin();
        bool capacitor = false, sw = false;
        for (McuFileComponentSet* set : m->GetComponentSets())
            for (const auto& [id, comp] : set->GetComponents()) {
                // Switches go through the same cast as capacitors, since bank and byte number are
                // read from this type for both.
                const auto* cap = dynamic_cast<const McuFileCapacitor*>(comp.get());
                ASSERT_NE(cap, nullptr);
                const auto b = blocks.find({cap->GetBank(), cap->GetByteNum()});
                ASSERT_NE(b, blocks.end()) << comp->GetName() << " CRC16 mode " << r.crc;
                if (set->GetType() == Capacitor) {
                    EXPECT_EQ(b->second, std::vector<int>{0x37});
                    capacitor = true;
                } else {
                    sw = true;
                }
            }
        // Both kinds must have been met; a module without components would otherwise pass the loop
        // untested.
        EXPECT_TRUE(capacitor && sw);
    }
}

TEST_F(McuGenerationTest, ApiTablesOfChipsProgrammableInDifferentWays)
{
    chip* c10 = newChip(0, "Chip10", 5);
    chip* c2 = newChip(0, "Chip2", 105);
    ASSERT_TRUE(gain(c10, "A", 30));
    // The 4000 kHz come out in the second case as 4000000 Hz in Chip2's clock data.
    c2->masterClock = 4000;
    c10->SetChopperDivisor(3);
    const std::string growth0 = "   0,      /* nGrowby */\n";
    // The first row of the CRC table. Mode 1 must write it, and the first case, in mode 2, must
    // not even name the table.
    const std::string crcFirst =
        "   0x0000,  0x1021,  0x2042,  0x3063,  0x4084,  0x50A5,  0x60C6,  0x70E7,\n";
    // A case sets the ways in which the two chips can be programmed and lists texts that the
    // header and the source must hold, and texts that the source must not hold. A chip that cannot
    // be programmed in some way has kp_apiInvalid in that table as long as the other chip needs
    // the table.
    const struct
    {
        const char* what;
        bool primary10, primary2, clocks10, clocks2, grow10, grow2;
        int crc;
        std::vector<std::string> header, source, notInSource;
    } cases[] = {
        // Chip2 programmable only through its primary configuration, Chip10 only through its CAM.
        {"primary or CAM",
         false,
         true,
         false,
         false,
         true,
         false,
         2,
         {"#ifndef API_H\n#define API_H\n", "#define kp_apiChipCount                2\n",
          "#define kp_Chip10                      0         /* \"Chip10\" */\n",
          "#define kp_Chip2                       1         /* \"Chip2\" */\n", "   short nGrowby;\n"},
         {"#include \"Api.h\"\n\n", "Impl.c", "      (kp_Byte*) kp_apiInvalid,",
          "   &kp_Chip10_ReconfigInfo,", "   (kp_apiReconfigInfo*) kp_apiInvalid /* Chip2 */\n",
          "   32,     /* nGrowby */\n", "   0x1,                 /* kp_Chip10: 00000001 */\n"},
         {"kp_apiCRCTable", "kp_Chip2_ReconfigInfo =", "kp_Chip10_PrimaryConfigInfo[]", "0x2,  "}},
        // Both need reconfiguration, growth on for Chip2 only; clock code on for Chip2 at 4000 kHz.
        {"clocks and growth elsewhere",
         true,
         true,
         false,
         true,
         false,
         true,
         1,
         {"extern const unsigned short kp_apiCRCTable[256];\n"},
         {growth0, crcFirst, "0x1EF0\n};\n", "   (long) 4000000.000000\n",
          "   (kp_ClockDivisor) kp_apiInvalid       /* ClockD */\n", "   kp_Chip10_Clocks,\n",
          "   kp_Chip2_Clocks\n", "      kp_Chip10_PrimaryConfigInfo,"},
         {"kp_apiInvalid,\n};"}},
        // Chip10 programmable three ways (CAM, primary configuration, clock code), Chip2 not at all; a
        // chopper divisor outside the table gives codes 0, written as 1.
        {"three ways",
         true,
         false,
         true,
         false,
         false,
         false,
         0,
         {"#define kp_apiChipCount                1\n"},
         {"   0x1                  /* kp_Chip10: 00000001 */\n};\n",
          "   1,      /* ChopClockDiv2 */\n   1,      /* ChopClockDiv1 */\n", "   kp_Chip10_Clocks\n};\n",
          "   &kp_Chip10_ReconfigInfo        /* Chip10 */\n};\n"},
         {"Chip2", "nGrowby"}},
    };
    for (const auto& k : cases) {
        // Both chips get all their options anew, because the design lives through the loop and a
        // setting of the case before would still hold.
        options().SetPrimaryConfigOn(c10, k.primary10);
        options().SetPrimaryConfigOn(c2, k.primary2);
        options().SetClocksOn(c10, k.clocks10);
        options().SetClocksOn(c2, k.clocks2);
        options().SetReconfigSettings(c10, k.grow10, 64, 32);
        options().SetReconfigSettings(c2, k.grow2, 64, 32);
        options().SetCrc16Mode(k.crc);
        McuFileWriter writer;
        // Builds the data in code() without writing files. The maker reads that data, so this must
        // come first and must end without problems.
        writer.PrepareGeneration();
        ASSERT_TRUE(writer.GetProblems().empty()) << k.what;
        McuApiFileMaker maker(code());
        // The base names show up in the text: "Api" gives the guard API_H and the include of
        // Api.h, "Impl" the source name Impl.c.
        ASSERT_TRUE(maker.MakeFiles("Api", "Impl"));
        std::string h, c;
        // Takes the two texts directly, so the output folder plays no part here.
        maker.GetText(h, c);
        for (const std::string& s : k.header)
            EXPECT_NE(h.find(s), std::string::npos) << k.what << ": " << s;
        for (const std::string& s : k.source)
            EXPECT_NE(c.find(s), std::string::npos) << k.what << ": " << s;
        for (const std::string& s : k.notInSource)
            EXPECT_EQ(c.find(s), std::string::npos) << k.what << ": " << s;
        // Declarations in the header, bodies in the source only.
        EXPECT_NE(h.find("     void kp_InitializeReconfigData(kp_Chip chip);   "), std::string::npos)
            << k.what;
        // The start of this function's body is looked for, since its name alone stands in the
        // header too, in the declaration.
        EXPECT_EQ(h.find("\n{\n   kp_apiReconfigInfo* pInfo"), std::string::npos) << k.what;
        EXPECT_NE(c.find("     void kp_InitializeReconfigData(kp_Chip chip)\n{\n"), std::string::npos)
            << k.what;
    }
}

TEST_F(McuGenerationTest, ChangedSelectionsSavedAndReopenedGiveTheSameFiles)
{
    chip* c10 = newChip(0, "Chip10", 5);
    CAMg* a = gain(c10, "A", 30);
    ASSERT_TRUE(a);
    // Changes the default selection, so the saved file has to carry it: if it were lost, Open
    // would be back in the second set of files.
    deselect(a, "Tools", "Open");
    const auto generate = [this] {
        boxTexts.clear();
        McuFileWriter writer;
        writer.Generate();
        std::string all;
        // Joins the files with a form feed between them, so that text moving from the end of one
        // file to the start of the next still shows as a difference.
        for (const std::string& p : McuFileWriter::OutputPaths())
            all += readFile(p) + "\f";
        return all;
    };
    const std::string first = generate();
    ASSERT_EQ(boxTexts.back(), "C Code Generated Successfully\n");
    // Open is gone while Clock, from the same function set, stays: the selection works on single
    // functions.
    EXPECT_EQ(first.find("kp_Open("), std::string::npos);
    EXPECT_NE(first.find("kp_Clock("), std::string::npos);

    const std::string path = root + "roundtrip.vmo";
    ASSERT_TRUE(BuildAndWriteCircuitFile(path, *view));
    // Drops the generated data, so the second run has to build it again from the design that was
    // loaded.
    code().Clear();
    // load returns the error text, so an empty string means success.
    ASSERT_EQ(load(path), "");
    // The sheet is drawn once, as the window does; the chip frames then hold their CAMs.
    view->DrawWorkspace();
    // Set again after loading, so that the second run writes to the folder of the first and the
    // same paths are compared.
    McuFileSettings s = options().GetFileSettings();
    s.directory = out;
    options().SetFileSettings(s);
    const std::string second = generate();
    EXPECT_EQ(boxTexts.back(), "C Code Generated Successfully\n");
    EXPECT_EQ(second, first);
}

TEST_F(McuGenerationTest, AModuleWithoutTablesAndAFunctionOfThreeInstances)
{
    // All three CAMs sit on one chip and come from one type, so their functions are shared while
    // the component tables belong to the single instance.
    chip* c10 = newChip(0, "Chip10", 5);
    CAMg* a = gain(c10, "A", 30);
    CAMg* b = gain(c10, "B", 70);
    CAMg* c = gain(c10, "C", 50);
    ASSERT_TRUE(a && b && c);
    // C keeps only Clock, which names no component: no table, no map.
    deselect(c, "Gain", "SetGain");
    deselect(c, "Tools", "Open");
    McuFileWriter writer;
    writer.Generate();
    ASSERT_EQ(boxTexts.back(), "C Code Generated Successfully\n");
    const std::string h = readFile(out + "ApiCode.h"), s = readFile(out + "ApiCode.c");
    const std::string mh = readFile(out + "CAMCode.h");
    // SetGain names Cin and Open names SI, which makes two components and so a table of two
    // entries for B.
    EXPECT_NE(h.find("extern void* kp_Chip10_B_Components[2];\n"), std::string::npos);
    EXPECT_EQ(h.find("kp_Chip10_C_Components"), std::string::npos);
    EXPECT_EQ(h.find("Component tables for C"), std::string::npos);
    // The comments line up in one column: B's entry has 3 + 23 characters and 18 blanks, C's below
    // 3 + 22 and 19, both 44. C's entry is the last and has no comma.
    EXPECT_NE(s.find("   kp_Chip10_B_Components," + std::string(17, ' ') + " /* kp_Chip10_B */\n"),
              std::string::npos)
        << s;
    // C still needs its entry, or the table would no longer match the CAM numbers; it is filled
    // with the invalid value in place of a table.
    EXPECT_NE(s.find("   (void**) kp_apiInvalid" + std::string(19, ' ') + "/* kp_Chip10_C */\n};\n"),
              std::string::npos)
        << s;
    // Finds the comment box of Clock by its centred title line, with borders and blanks, so that
    // other places with the word do not match.
    const size_t box = mh.find("|                             Clock                              |");
    ASSERT_NE(box, std::string::npos) << mh;
    // Takes the part from the title down to the bottom edge of the box. The instance names are
    // searched there alone, as they also stand elsewhere in the header. All three must be listed,
    // because Clock is still selected in A, B and C.
    const std::string rows = mh.substr(box, mh.find("\\*---", box) - box);
    for (const char* m : {"kp_Chip10_A", "kp_Chip10_B", "kp_Chip10_C"})
        EXPECT_NE(rows.find(m), std::string::npos) << m << "\n" << rows;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString o = QString::fromStdString(out);
    int rc = -1;
    for (const char* f : {"ApiCode.c", "CAMCode.c"}) {
        // Compiles without linking, so no host program is needed. The object file is overwritten
        // by the second source; just the exit code matters.
        const std::string built =
            run("gcc", {"-Wall", "-Werror", "-std=c99", "-c", o + f, "-o", dir.path() + "/x.o"}, &rc);
        EXPECT_EQ(rc, 0) << f << "\n" << built;
    }
}

namespace {

// The gain CAM with its switch renamed ASw and its input capacitor Cap: the switch's identifier (0)
// comes before the capacitor's (1), against the kind order of the tables.
class McuRenamedComponentsTest : public McuGenerationTest
{
protected:
    McuRenamedComponentsTest()
    {
        // The word boundaries keep longer words that contain Cin or SI from being changed.
        myCCode = std::regex_replace(myCCode, std::regex("\\bCin\\b"), "Cap");
        myCCode = std::regex_replace(myCCode, std::regex("\\bSI\\b"), "ASw");
    }
    void SetUp() override
    {
        // The base fixture goes first, since it prepares the environment that this step then
        // edits.
        McuGenerationTest::SetUp();
        // The CAM library under the test's root gets the same new names as myCCode. Both must
        // agree, or the code would name components that the CAM does not have.
        const std::string lib = root + "Libraries/KPx10 Standard/GainInv.cam";
        std::string text = readFile(lib);
        text = std::regex_replace(text, std::regex("\\bCin\\b"), "Cap");
        text = std::regex_replace(text, std::regex("\\bSI\\b"), "ASw");
        // Binary mode writes the line ends as they were read. The temporary stream closes with the
        // statement, so the file is complete when the test places the CAM.
        std::ofstream(lib, std::ios::binary) << text;
    }
};

} // namespace

TEST_F(McuRenamedComponentsTest, EachIdentifierFindsItsRowByName)
{
    chip* c10 = newChip(0, "Chip10", 5);
    chip* c2 = newChip(0, "Chip2", 105);
    ASSERT_TRUE(gain(c10, "A", 30));
    options().SetPrimaryConfigOn(c10, true);
    options().SetPrimaryConfigOn(c2, true);
    options().SetClocksOn(c2, true);
    McuFileWriter writer;
    writer.Generate();
    ASSERT_EQ(boxTexts.back(), "C Code Generated Successfully\n") << boxTexts.back();
    const std::string s = readFile(out + "ApiCode.c");
    // The map follows the identifiers, so ASw comes before Cap, and its entries point into the
    // table of their own kind. Were it filled in kind order, the identifier of the switch would
    // reach the capacitor.
    EXPECT_NE(s.find("   (void*) &kp_Chip10_A_Switch[0],        /* ASw */\n"
                     "   (void*) &kp_Chip10_A_Capacitor[0]      /* Cap */\n"),
              std::string::npos)
        << s;

    // The host program's Open reaches the switch through the map.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString o = QString::fromStdString(out);
    int rc = -1;
    const std::string built =
        run("gcc",
            {"-Wall", "-Werror", "-std=c99", "-I", o, o + "ApiCode.c", o + "CAMCode.c",
             QString::fromStdString(std::string(VEMO_FIXTURES_DIR) + "/mcucode/generation_host.c"), "-o",
             dir.path() + "/host"},
            &rc);
    ASSERT_EQ(rc, 0) << built;
    const std::string text = run(dir.path() + "/host", {}, &rc);
    ASSERT_EQ(rc, 0) << text;
    const std::vector<int> stream = hostBytes(text, "STREAM 0");
    // Looks in the stream for a block at the place of each component. SetGain and Open must both
    // have arrived at their own component, which a mixed-up map would prevent.
    for (McuFileComponentSet* set : (*code().GetModules().begin())->GetComponentSets())
        for (const auto& [id, comp] : set->GetComponents()) {
            const auto* cap = dynamic_cast<const McuFileCapacitor*>(comp.get());
            ASSERT_NE(cap, nullptr);
            bool found = false;
            // Steps over three leading bytes, the data and one closing byte, so this walk fits a
            // stream whose blocks end without a CRC. With a count of 1 the next block starts 5
            // bytes further on.
            for (size_t i = 3; i + 2 < stream.size(); i += 3 + size_t(stream[i + 2]) + 1)
                found = found || ((stream[i] & 0x1F) == cap->GetByteNum() && stream[i + 1] == cap->GetBank());
            EXPECT_TRUE(found) << comp->GetName() << ": " << text;
        }
}

namespace {

// Names that gcc's default dialect (gnu17, glibc) or avr-libc declare in <stdlib.h> or <math.h>.
const char* const kHeaderNames[] = {"M_PI", "M_E", "fd_set", "random"};

// The library gain functions and two that call what nothing defines, each in a set of its own; one
// that names an unknown call in a comment and a literal only, and one with blanks around "::".
class McuNameClashTest : public McuGenerationTest
{
protected:
    McuNameClashTest()
    {
        const std::string faults = "FUNCTIONSET: Faults\nBroken Lost Noted Spaced\nENDFUNCTIONSET:\n"
                                   "FUNCTIONSET: Named\nM_PI M_E fd_set random\nENDFUNCTIONSET:\n";
        // Goes in front of the end of the code group, so the two new sets follow Gain and Tools in
        // the group Main.
        myCCode.insert(myCCode.find("ENDCODEGROUP:"), faults);
        std::string functions =
            "FUNCTION: Broken(DataType::Byte value) : void\n"
            "BODY:\n  ApiCall::NoSuchCall(value);\nENDBODY:\nENDFUNCTION:\n"
            "FUNCTION: Lost(DataType::Byte value) : void\n"
            "BODY:\n  InternalCall::Missing(value);\nENDBODY:\nENDFUNCTION:\n"
            "FUNCTION: Noted(DataType::Byte value) : void\n"
            "BODY:\n  /* not ApiCall::NoSuchCall(value) nor InternalCall::Missing() */\n"
            "  (void) \"ApiCall::NoSuchCall\";\n"
            "  ApiCall::SetCapValue(Component::Cin, value);\nENDBODY:\nENDFUNCTION:\n"
            "FUNCTION: Spaced(DataType::Byte value) : void\n"
            "BODY:\n  ApiCall :: SetCapValue(Component::Cin, value);\nENDBODY:\nENDFUNCTION:\n";
        // Functions named as what the included headers declare beyond ISO C.
        for (const char* name : kHeaderNames)
            functions += std::string("FUNCTION: ") + name + "(DataType::Byte value) : void\n" +
                         "BODY:\n  ApiCall::SetCapValue(Component::Cin, value);\nENDBODY:\nENDFUNCTION:\n";
        // Inserted before the end of the whole list. The search does not stop at the end of a
        // single function, because "ENDFUNCTION:" has no S before the colon.
        myCCode.insert(myCCode.find("ENDFUNCTIONS:"), functions);
    }
};

// Firmware written against the library's documented names, beside the generated files.
const char* const kNamedHost = "#include \"ApiCode.h\"\n#include \"CAMCode.h\"\n"
                               "int main(void)\n{\n    Byte value = 3;\n    SetCapValue(0, 0, value);\n"
                               "    return 0;\n}\n";

} // namespace

TEST_F(McuNameClashTest, EveryGeneratedSetCompilesOrIsRefusedWithNothingWritten)
{
    // A case gives one chip and one CAM a name, sets the prefix and leaves at most one of the
    // added functions selected. A name that clashes gets _1 at its end after the prefix has been
    // applied: "static" with the prefix kp_ is already free and stays kp_static, while "Byte" with
    // kp_ meets the library's type and becomes kp_Byte_1. A call that leads nowhere is refused
    // instead.
    const struct
    {
        std::string chip, cam, prefix;
        // The function of the Faults or Named set left selected.
        std::string kept;
        bool refused;
        // The chip's define or the function's declaration, or the refusal's problem line.
        std::string expected;
    } cases[] = {
        {"int", "static", "", "", false, "#define int_1 "},
        {"register", "while", "", "", false, "#define register_1 "},
        {"static", "int", "kp_", "", false, "#define kp_static "},
        // The guard of the API header, and a local name of the library's functions.
        {"APICODE_H", "A", "", "", false, "#define APICODE_H_1 "},
        {"chip", "A", "", "", false, "#define chip_1 "},
        {"Chip10", "A", "", "", false, "#define Chip10 "},
        // The preprocessor's operator, predefined macros, names C reserves by their form, main, and what
        // <stdlib.h> and <math.h> define.
        {"defined", "A", "", "", false, "#define defined_1 "},
        {"__cplusplus", "A", "", "", false, "#define __cplusplus_1 "},
        {"__LINE__", "A", "", "", false, "#define __LINE___1 "},
        {"__STDC__", "A", "", "", false, "#define __STDC___1 "},
        {"_Chip", "A", "", "", false, "#define _Chip_1 "},
        {"main", "A", "", "", false, "#define main_1 "},
        {"NAN", "A", "", "", false, "#define NAN_1 "},
        {"INFINITY", "A", "", "", false, "#define INFINITY_1 "},
        {"HUGE_VAL", "A", "", "", false, "#define HUGE_VAL_1 "},
        {"RAND_MAX", "A", "", "", false, "#define RAND_MAX_1 "},
        {"EXIT_FAILURE", "A", "", "", false, "#define EXIT_FAILURE_1 "},
        {"isnan", "A", "", "", false, "#define isnan_1 "},
        {"sqrt", "A", "", "", false, "#define sqrt_1 "},
        {"sqrtf", "A", "", "", false, "#define sqrtf_1 "},
        {"abs", "A", "", "", false, "#define abs_1 "},
        // What the headers declare beyond ISO C under gcc's default dialect or in avr-libc, as the name of
        // a chip and of a function.
        {"M_PI", "A", "", "", false, "#define M_PI_1 "},
        {"M_E", "A", "", "", false, "#define M_E_1 "},
        {"fd_set", "A", "", "", false, "#define fd_set_1 "},
        {"random", "A", "", "", false, "#define random_1 "},
        {"Chip10", "A", "", "M_PI", false, "void M_PI_1("},
        {"Chip10", "A", "", "M_E", false, "void M_E_1("},
        {"Chip10", "A", "", "fd_set", false, "void fd_set_1("},
        {"Chip10", "A", "", "random", false, "void random_1("},
        // Names of headers the generated files do not include are left as they are.
        {"BUFSIZ", "A", "", "", false, "#define BUFSIZ "},
        {"stdin", "A", "", "", false, "#define stdin "},
        {"strlen", "A", "", "", false, "#define strlen "},
        // The template library's own names stay its own, whatever registers first.
        {"SetCapValue", "A", "", "", false, "#define SetCapValue_1 "},
        {"Byte", "A", "", "", false, "#define Byte_1 "},
        {"Byte", "A", "kp_", "", false, "#define kp_Byte_1 "},
        {"Chip10", "A", "kp_", "Broken", true,
         "A, Broken: ApiCall::NoSuchCall - no library function has that name"},
        {"Chip10", "while", "", "Lost", true,
         "while, Lost: InternalCall::Missing - the CAM has no function of that name"},
        // Comments and literals are not read for calls; a call written with blanks is not one.
        {"Chip10", "A", "", "Noted", false, "#define Chip10 "},
        {"Chip10", "A", "", "Spaced", true,
         "A, Spaced: ApiCall :: SetCapValue - no library function has that name"},
    };
    for (const auto& k : cases) {
        const std::string what = k.chip + "/" + k.cam + " prefix '" + k.prefix + "' " + k.kept;
        // Emptied for each case: the check for a refused set needs a folder in which nothing was
        // left by the case before.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        options().SetPrefix(k.prefix);
        chip* c = newChip(0, k.chip, 5);
        CAMg* cam = gain(c, k.cam, 30);
        ASSERT_TRUE(cam) << what;
        // kept is a std::string, so the comparison is by content. With an empty kept all eight
        // added functions are deselected, and their faults cannot disturb cases about names.
        for (const char* f : {"Broken", "Lost", "Noted", "Spaced"})
            if (f != k.kept)
                deselect(cam, "Faults", f);
        for (const char* f : kHeaderNames)
            if (f != k.kept)
                deselect(cam, "Named", f);
        // Gives the chip a primary configuration on top of the CAM, so more of the generated
        // tables carry its name.
        options().SetPrimaryConfigOn(c, true);
        const bool ok = generate();
        if (k.refused) {
            EXPECT_FALSE(ok) << what;
            ASSERT_FALSE(boxTexts.empty()) << what;
            // The whole text is compared, so the expected line must be the single problem: neither
            // a second one nor a follow-up error may appear.
            EXPECT_EQ(boxTexts.back(), "The C code files were not written:\n" + k.expected + "\n") << what;
            EXPECT_TRUE(std::filesystem::is_empty(out)) << what;
        } else {
            ASSERT_TRUE(ok) << what << ": " << (boxTexts.empty() ? "" : boxTexts.back());
            // The two headers are searched as one text, because a chip's define and a function's
            // declaration need not stand in the same file.
            const std::string header = readFile(out + "ApiCode.h") + readFile(out + "CAMCode.h");
            EXPECT_NE(header.find(k.expected), std::string::npos) << what;
            // Library names keep their plain form with the prefix in front, also when a chip has
            // the same name. It is the chip that gives way, since firmware is written against the
            // library's names.
            for (const char* library : {"SetCapValue", "Byte", "InitializeReconfigData", "apiReconfigInfo"})
                EXPECT_EQ(names().GetName(library, 1), k.prefix + library) << what;
            const QString o = QString::fromStdString(out);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString host = dir.path() + "/host.c";
            // Written to the temporary folder, not beside the generated files, and closed at the
            // end of the statement before gcc reads it.
            std::ofstream(host.toStdString()) << kNamedHost;
            // gcc's own dialect (gnu17) with no -std.
            for (const char* standard : {"-std=c89", "-std=c99", ""}) {
                // Stricter than in the other tests: -pedantic together with -std=c89 also reports
                // what is allowed just in later C or as a gcc extension.
                QStringList strict{"-Wall", "-Wextra", "-pedantic", "-Werror", "-I", o};
                // The empty entry must not be passed on, as gcc would take an empty argument for a
                // file name.
                if (*standard)
                    strict << standard;
                // The sources are first compiled one by one, so an error is reported for the file
                // it is in, and for prefixed cases too, which have no host program.
                for (const char* f : {"ApiCode.c", "CAMCode.c"}) {
                    int rc = -1;
                    const std::string built =
                        run("gcc", strict + QStringList{"-c", o + f, "-o", dir.path() + "/x.o"}, &rc);
                    EXPECT_EQ(rc, 0) << what << " " << standard << " " << f << "\n" << built;
                }
                // The host program names the library without a prefix.
                if (!k.prefix.empty())
                    continue;
                int rc = -1;
                // Linking shows what compiling alone cannot: two definitions of one name, a
                // missing one, or a clash with the C or math library. The host brings its own
                // main, so a chip called main must have been renamed.
                const std::string built = run("gcc",
                                              strict + QStringList{o + "ApiCode.c", o + "CAMCode.c", host,
                                                                   "-lm", "-o", dir.path() + "/host"},
                                              &rc);
                EXPECT_EQ(rc, 0) << what << " " << standard << " host\n" << built;
            }
            // The 8-bit target's compiler and library, where installed.
            const QString avr = QStandardPaths::findExecutable("avr-gcc");
            for (const char* f : {"ApiCode.c", "CAMCode.c"}) {
                // Without avr-gcc on the machine this part is passed over and the test can still
                // succeed.
                if (avr.isEmpty())
                    break;
                int rc = -1;
                // Compiles without linking, with avr-libc's headers, which declare other names
                // than those of the host and so can clash where gcc found nothing.
                const std::string built = run(avr,
                                              {"-mmcu=atmega328p", "-std=c99", "-Wall", "-Werror", "-I", o,
                                               "-c", o + f, "-o", dir.path() + "/avr.o"},
                                              &rc);
                EXPECT_EQ(rc, 0) << what << " avr-gcc " << f << "\n" << built;
            }
        }
        // Clears the generated data, the design and then the lists of CAMs and chips. The next
        // case places its chip in the same spot and may use the same names again, so nothing of
        // this one may remain.
        code().Clear();
        view->NewDesign();
        Singleton<CAMManager>::Instance()->DeleteAllCAMs();
        Singleton<ChipManager>::Instance()->DeleteAllChips();
    }
}

// Chip a_b with CAM c and chip a with CAM b_c give one C name: the generation is refused, naming both
// CAMs and what to do.
TEST_F(McuGenerationTest, TwoCamsOfOneCNameAreRefusedByBothNames)
{
    // Chip and CAM name are joined with an underscore: "a_b" with "c" and "a" with "b_c" both give
    // a_b_c. The names are different within the design, so the clash appears only when the C names
    // are made.
    chip* first = newChip(0, "a_b", 5);
    chip* second = newChip(0, "a", 105);
    ASSERT_TRUE(gain(first, "c", 30));
    ASSERT_TRUE(gain(second, "b_c", 30));
    EXPECT_FALSE(generate());
    ASSERT_FALSE(boxTexts.empty());
    // Unlike a clash with a word of C or the library, this one is not settled by adding _1. Both
    // CAMs are named by chip and CAM, since the C name alone would not tell them apart.
    EXPECT_EQ(boxTexts.back(), "The C code files were not written:\n"
                               "a_b/c and a/b_c both give the C name a_b_c: rename one of them\n");
    EXPECT_TRUE(std::filesystem::is_empty(out));
}
