/*
 * Checks the C text written for component tables: the struct definitions, the rows for each kind
 * of component and the tables of whole CAM modules. The first tests build components by hand over
 * a chip image with chosen bytes, so the rows can be compared exactly. The later ones place CAMs,
 * deselect functions and then call collect(), which leaves each module with component sets for
 * what its remaining functions use. Deselecting therefore has to come before collect(). One test
 * hands the text to gcc.
 */
#include "McuDesignFixture.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace mcutest;

namespace {

class McuComponentsTest : public McuDesignFixture
{
protected:
    // A chip entry whose image holds the given bytes at bank * 32 + byte.
    McuFileChip& entryWith(const std::vector<std::tuple<int, int, int>>& bytes)
    {
        chip* c = newChip(0, "Fix", 5);
        // The fixture owns the entry, so the returned reference stays good until the test ends. A
        // second call replaces the entry and leaves the earlier reference dangling.
        entry = std::make_unique<McuFileChip>(c);
        // Starts at zero, so bytes that a test does not list read as 0. Bank 3, byte 6 lands at
        // index 102.
        ConfigurationImage image{};
        for (const auto& [bank, byte, value] : bytes)
            image[size_t(bank * 32 + byte)] = uint8_t(value);
        entry->GetConfigData().BuildFromImage(image, 0, 1);
        return *entry;
    }
    std::unique_ptr<McuFileChip> entry;
};

const std::string kByte = "kp_Byte";

// Capacitor, comparator and switch structs open with these two members; the IOCell struct does not
// have them.
std::string byteMembers()
{
    return "   /* The actual byte number within the memory bank  */\n   kp_Byte nByteNum;\n\n"
           "   /* Which memory bank this is located in.  */\n   kp_Byte nBank;\n\n";
}

} // namespace

TEST_F(McuComponentsTest, StructDefinitions)
{
    // No design is collected here, so the names are registered by hand: the types supply kp_Byte,
    // and the data names supply struct names such as kp_apiCapacitor.
    Singleton<McuApiDataTypes>::Instance()->RegisterNames();
    api().RegisterApiDataNames();
    McuFileChip& chipEntry = entryWith({});
    McuFileCapacitor cap("C", 0, 0, "id", 0);
    McuFileComparator comp(chipEntry, "K", 0, 0, "id", 0);
    McuFileSwitch sw(chipEntry, "S", 8, 0, 0, "", "id", 0);
    McuFileIOCell cell(chipEntry, "InputCell1", "IOCell", "id", 0);
    EXPECT_EQ(cap.WriteType(),
              "/* This is the data structure for a capacitor. */\ntypedef struct kp_apiCapacitor\n{\n" +
                  byteMembers() + "} kp_apiCapacitor;\n\n");
    EXPECT_EQ(comp.WriteType(),
              "/* This is the data structure for a comparator. */\ntypedef struct kp_apiComparator\n{\n" +
                  byteMembers() +
                  "   /* The local copy of the comparator's value */\n   short nCacheValue;\n\n"
                  "} kp_apiComparator;\n\n");
    EXPECT_EQ(sw.WriteType(),
              "/* This is the data structure for a switch. */\ntypedef struct kp_apiSwitch\n{\n" +
                  byteMembers() +
                  "   /* The controller, state, & clock data we need. */\n   short nSwitchData;\n\n"
                  "   /* The function that is used to swap the channels */\n"
                  "   void (*SwapChannels)(short*);\n\n} kp_apiSwitch;\n\n");
    EXPECT_EQ(cell.WriteType(),
              "/* This structure contains all the information about the current state of an IOCell. */\n"
              "typedef struct kp_apiIOCell\n{\n"
              "   /* Value of the filter byte of the IOCell. */\n   kp_Byte filterValue;\n\n"
              "   /* Byte number within bank 1 where this value is. */\n   kp_Byte filterByteNum;\n\n"
              "   /* Value of the gain byte of the IOCell. */\n   kp_Byte gainValue;\n\n} kp_apiIOCell;\n\n");
}

TEST_F(McuComponentsTest, RowsPerKind)
{
    // The switch rows hold the names of swap functions, which are library calls and need their
    // registered identifiers.
    for (const auto& g : api().GetGroups())
        g->RegisterApiCallNames();
    // Bank 3: comparator at byte 6 (0x23, 0x81); switches at bytes 10 (0x47, 0x12) and 20 (0xC2, 0x01).
    McuFileChip& chipEntry = entryWith({{3, 6, 0x23},
                                        {3, 7, 0x81},
                                        {3, 10, 0x47},
                                        {3, 11, 0x12},
                                        {3, 20, 0xC2},
                                        {3, 21, 0x01},
                                        {1, 22, 0x5A},
                                        {1, 28, 0x11},
                                        {1, 29, 0x99}});
    // The position is given in bits, and the three low bits do not reach the row: 12 * 8 + 3 is
    // 99, which gives byte 12. The argument of WriteRow tells whether another row follows; for the
    // last one, blanks take the place of the commas.
    McuFileCapacitor cap("Cin", 5, 12 * 8 + 3, "id", 0);
    EXPECT_EQ(cap.WriteRow(true), "   /* Cin */\n   {\n      /* nByteNum: 12 */\n      0xC ,\n\n"
                                  "      /* nBank:    5 */\n      0x5 ,\n   },\n");
    EXPECT_EQ(cap.WriteRow(false), "   /* Cin */\n   {\n      /* nByteNum: 12 */\n      0xC ,\n\n"
                                   "      /* nBank:    5 */\n      0x5  \n   } \n");
    // The cached value takes its low byte from byte 6 and its high byte from byte 7, which gives
    // 0x8123. As a short that is negative, so it is printed sign-extended as 0xFFFF8123.
    McuFileComparator comp(chipEntry, "CP", 3, 6 * 8, "id", 0);
    EXPECT_EQ(comp.WriteRow(false), "   /* CP */\n   {\n      /* nByteNum: 6 */\n      0x6 ,\n\n"
                                    "      /* nBank:    3 */\n      0x3 ,\n\n      /* nCacheValue */\n"
                                    "      (short) 0xFFFF8123 \n   } \n");
    // The data word keeps the upper ten bits of the two image bytes, low byte first, and the two
    // clock bits. The bits between are set anew: 0x4 for the states openSwap1 and phase1, and 0x8
    // for fields 24 and 25. The first row gives 0x1240 | 0x3 = 0x1243, so the 0x4 already present
    // in 0x47 does not get through. The third gives 0x01C0 | 0x2 | 0x8 = 0x01CA, and the fourth
    // adds 0x4 for 0x01CE.
    const struct
    {
        int field, byte;
        std::string state, swap;
        unsigned data;
    } switches[] = {
        // USB: clock bits 0x47 & 3, no channel-1 state; controller bits of 0x1247.
        {16, 10, "Phase1", "kp_SwapSwitchChannels_USB", (0x1247 & 0xFFC0) | 0x3},
        {8, 10, "openSwap1", "kp_SwapSwitchChannels_LSB", (0x1247 & 0xFFC0) | 0x3 | 0x4},
        {24, 20, "", "kp_SwapSwitchChannels_FB", (0x01C2 & 0xFFC0) | 0x2 | 0x8},
        {25, 20, "phase1", "kp_SwapSwitchChannels_FB", (0x01C2 & 0xFFC0) | 0x2 | 0x8 | 0x4},
    };
    for (const auto& s : switches) {
        // Two rows share the FB function, so without this the mark left by the first would satisfy
        // the check for the second.
        api().ClearUsed();
        McuFileSwitch sw(chipEntry, "Sw", s.field, 3, s.byte * 8, s.state, "id", 0);
        EXPECT_EQ(sw.GetSwitchData(), s.data) << s.field << " " << s.state;
        EXPECT_EQ(sw.GetSwapFunctionName(), s.swap);
        // The used set is keyed by the plain library name, so the three characters of the prefix
        // are cut off.
        EXPECT_TRUE(api().IsUsed(s.swap.substr(3))) << s.swap;
        EXPECT_EQ(sw.WriteRow(true), "   /* Sw */\n   {\n      /* nByteNum: " + std::to_string(s.byte) +
                                         " */\n      0x" + vemo::strFormat("%X", unsigned(s.byte)) +
                                         ",\n\n      /* nBank:    3 */\n      0x3,\n\n" +
                                         "      /* nSwitchData: " + s.state + " */\n" +
                                         vemo::strFormat("      (short) 0x%X,\n\n", s.data) +
                                         "      /* SwapChannels */\n      " + s.swap + ",\n   },\n");
    }
    // The cell name OutputCell1 picks the bytes, while the second name is what the row prints.
    // This cell takes its filter value from byte 22 of bank 1 and has a gain of 0.
    McuFileIOCell out(chipEntry, "OutputCell1", "IOCell", "id", 0);
    EXPECT_EQ(out.WriteRow(false), "   /* IOCell */\n   {\n      /* filterValue */\n      0x5A,\n\n"
                                   "      /* filterByteNum: 22 */\n      0x16,\n\n      /* gainValue */\n"
                                   "      0x0  \n   } \n");
    // An input cell has both values: the filter in byte 29 and the gain in byte 28, just before
    // it.
    McuFileIOCell in(chipEntry, "InputCell1", "IOCell", "id", 0);
    EXPECT_EQ(in.GetFilterByteNum(), 29);
    EXPECT_EQ(in.GetFilterValue(), 0x99);
    EXPECT_EQ(in.GetGainValue(), 0x11);
}

TEST_F(McuComponentsTest, TablesOfARoutedDesign)
{
    chip* c = newChip(0, "Chip", 5);
    CAMg* a = gain(c, "A", 30);
    CAMg* b = gain(c, "B", 70);
    ASSERT_TRUE(a && b);
    // Done before collect(), which is what turns the remaining choices into component sets.
    deselect(b, "Gain", "SetGain");
    collect();
    ASSERT_EQ(namesOf(code().GetModules()), "Chip_A Chip_B");
    McuFileModule& ma = *code().GetModules().Find(a);
    McuFileModule& mb = *code().GetModules().Find(b);
    // A writes SetGain (Cin, Cout) and, through Limit, Reset (SI, aux); B only Limit and Reset.
    std::string kinds;
    for (McuFileComponentSet* t : ma.GetComponentSets()) {
        kinds += t->GetTypeWord() + ":";
        for (const auto& [id, r] : t->GetComponents())
            kinds += " " + r->GetName() + "=" + std::to_string(id);
        kinds += ";";
    }
    // The ids run on across the kinds, so the switch gets 2 although it is the first row of its
    // own table.
    EXPECT_EQ(kinds, "Capacitor: Cin=0 Cout=1;Switch: SI=2;");
    ASSERT_EQ(mb.GetComponentSets().size(), 1u);
    const McuFileComponentSet& bSwitches = **mb.GetComponentSets().begin();
    ASSERT_EQ(bSwitches.GetComponents().size(), 1u);
    // SI keeps id 2 here even though B has no capacitor rows. The id belongs to the component
    // within its CAM and is not a position in the table.
    EXPECT_EQ(bSwitches.GetComponents().begin()->first, 2);
    EXPECT_EQ(bSwitches.GetTableName(), "kp_Chip_B_Switch");

    // The capacitor values the router stored are what the rows name.
    const McuFileComponentSet& caps = **ma.GetComponentSets().begin();
    // The stored value is a double and the image holds whole bytes, so adding 0.5 before the cast
    // rounds to the nearest one. The cast to McuFileCapacitor relies on the capacitor set being
    // the first, as checked above.
    for (const auto& [id, r] : caps.GetComponents()) {
        const auto& cap = static_cast<const McuFileCapacitor&>(*r);
        double value = 0;
        ASSERT_TRUE(a->GetDoubleVariable(r->GetName(), value)) << r->GetName();
        EXPECT_EQ(ma.GetChip()->GetImageByte(cap.GetBank(), cap.GetByteNum()), int(value + 0.5))
            << r->GetName();
    }

    std::string declarations, definitions;
    caps.Write(declarations, definitions);
    // The array length is the number of components in the set, here Cin and Cout.
    EXPECT_EQ(declarations, "extern const kp_apiCapacitor kp_Chip_A_Capacitor[2];\n");
    EXPECT_EQ(definitions.substr(0, definitions.find("{\n") + 2),
              "/* Component data table for the apiCapacitor's of A. */\nconst kp_apiCapacitor "
              "kp_Chip_A_Capacitor[2] = \n{\n");
    EXPECT_EQ(definitions.substr(definitions.size() - 10), "   } \n};\n\n");
    EXPECT_NE(definitions.find("   },\n\n   /* Cout */"), std::string::npos) << definitions;

    // One struct per kind that has a table: capacitor, then switch.
    const std::string structs = Singleton<McuComponentDefinitions>::Instance()->GetText();
    EXPECT_LT(structs.find("typedef struct kp_apiCapacitor"), structs.find("typedef struct kp_apiSwitch"));
    // A kind without a table in any module gets no struct.
    EXPECT_EQ(structs.find("apiComparator"), std::string::npos);
    EXPECT_EQ(structs.find("apiIOCell"), std::string::npos);
}

TEST_F(McuComponentsTest, GccCompilesTheTables)
{
    chip* c = newChip(0, "Chip", 5);
    CAMg* a = gain(c, "A");
    ASSERT_TRUE(a);
    collect();
    std::string text;
    // The structs use kp_Byte, but no text was resolved here that would mark it, so it is marked
    // by hand to get its typedef.
    Singleton<McuApiDataTypes>::Instance()->MarkUsed("Byte");
    Singleton<McuApiDataTypes>::Instance()->WriteTypedefs(text);
    text += Singleton<McuComponentDefinitions>::Instance()->GetText();
    // The switch rows store addresses of these functions, so C needs their declarations ahead of
    // the tables. They can stay without bodies because nothing is linked.
    for (const char* s : {"USB", "LSB", "FB"})
        text += vemo::strFormat("void kp_SwapSwitchChannels_%s(short* s);\n", s);
    std::string declarations, definitions;
    for (McuFileModule* m : code().GetModules())
        for (McuFileComponentSet* t : m->GetComponentSets())
            t->Write(declarations, definitions);
    ASSERT_FALSE(definitions.empty());
    // A comparator row with a cached value past 0x7FFF, and an input cell row.
    McuFileChip& chipEntry = *code().GetChips().Find(c);
    McuFileComparator comp(chipEntry, "CP", 0, 0, "id", 0);
    McuFileIOCell cell(chipEntry, "InputCell2", "IOCell", "id", 0);
    // The design has neither a comparator nor an IOCell table, so their structs are not in the
    // text yet and can be added without defining them twice. C needs them ahead of the rows below.
    text += comp.WriteType() + cell.WriteType();
    text += declarations + definitions;
    text += "kp_apiComparator comps[1] = {\n" + comp.WriteRow(false) + "};\n";
    text += "kp_apiIOCell cells[1] = {\n" + cell.WriteRow(false) + "};\n";
    QTemporaryDir dir;
    const QString file = dir.path() + "/tables.c";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before gcc opens it.
    std::ofstream(file.toStdString(), std::ios::binary) << text;
    QProcess gcc;
    gcc.start("gcc", {"-Wall", "-Werror", "-std=c99", "-c", file, "-o", dir.path() + "/tables.o"});
    ASSERT_TRUE(gcc.waitForFinished(30000)) << "gcc did not run";
    EXPECT_EQ(gcc.exitCode(), 0) << gcc.readAllStandardError().toStdString() << "\n" << text;
}

namespace {

// Two functions naming one capacitor, and one naming nothing.
class McuSharedComponentTest : public McuComponentsTest
{
protected:
    McuSharedComponentTest()
    {
        // F1 and F2 name the same capacitor with different values, and F3 names no component. F3
        // sits in a set of its own so that it can be chosen without the other two.
        myCCode = "CCODE:\nCODEGROUP: Main\nFUNCTIONSET: Set\nF1 F2\nENDFUNCTIONSET:\n"
                  "FUNCTIONSET: Other\nF3\nENDFUNCTIONSET:\nENDCODEGROUP:\nFUNCTIONS:\n"
                  "FUNCTION: F1() : void\nBODY:\n  ApiCall::SetCapValue(Component::Cin, "
                  "1);\nENDBODY:\nENDFUNCTION:\n"
                  "FUNCTION: F2() : void\nBODY:\n  ApiCall::SetCapValue(Component::Cin, "
                  "2);\nENDBODY:\nENDFUNCTION:\n"
                  "FUNCTION: F3() : void\nBODY:\n  return;\nENDBODY:\nENDFUNCTION:\n"
                  "ENDFUNCTIONS:\nENDCCODE:\n";
    }
};

} // namespace

TEST_F(McuSharedComponentTest, OneRecordPerComponentAndNoTableWithoutComponents)
{
    chip* c = newChip(0, "Chip", 5);
    CAMg* x = gain(c, "X", 30);
    CAMg* y = gain(c, "Y", 70);
    ASSERT_TRUE(x && y);
    // X is left with F1 and F2, and Y with F3 alone.
    deselect(x, "Other", "F3");
    deselect(y, "Set", "F1");
    deselect(y, "Set", "F2");
    collect();
    const McuFileModule& mx = *code().GetModules().Find(x);
    const McuFileModule& my = *code().GetModules().Find(y);
    ASSERT_EQ(mx.GetComponentSets().size(), 1u);
    // Two functions use Cin, yet the table has one row for it: records are kept per component, not
    // per use.
    EXPECT_EQ((*mx.GetComponentSets().begin())->GetComponents().size(), 1u);
    // A module whose functions name no component gets no set at all, rather than an empty one that
    // would be written as an array of length 0. The next check shows that this is not reported as
    // a problem.
    EXPECT_TRUE(my.GetComponentSets().empty());
    EXPECT_TRUE(code().GetProblems().empty());
    const std::string structs = Singleton<McuComponentDefinitions>::Instance()->GetText();
    EXPECT_NE(structs.find("kp_apiCapacitor"), std::string::npos);
    EXPECT_EQ(structs.find("kp_apiSwitch"), std::string::npos);
}
