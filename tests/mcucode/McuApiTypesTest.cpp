/*
 * Checks how the type and enumeration tables turn names such as DataType::Chip into prefixed C
 * identifiers and then write the matching C declarations. ResolveNames rewrites a text in place
 * and marks the types it meets as used. The write methods put out the marked types, so resolving
 * or marking has to come first. The identifiers come from a shared name table that the fixture
 * fills before each test.
 */
#include "McuTestSupport.h"

#include "mcucode/McuApiTypes.h"

using namespace mcutest;

namespace {

class McuApiTypesTest : public McuFixture
{
protected:
    // Without these registrations the tables would have no identifiers to put in place of the
    // qualified names.
    void SetUp() override
    {
        McuFixture::SetUp();
        types.RegisterNames();
        enums.RegisterNames();
    }
    McuApiDataTypes types;
    McuApiEnumerations enums;
};

} // namespace

TEST_F(McuApiTypesTest, TablesInOrder)
{
    std::string order;
    // For an alias, cType names another entry of the table instead of a C type. The bases stand
    // ahead of the aliases, which suits C, where a typedef name must be declared before it is
    // used.
    for (const McuApiDataType& t : types.GetTable())
        order += t.name + (t.alias ? "=" + t.cType : "") + " ";
    EXPECT_EQ(order, "Byte Fixed Frequency Component Bool=Byte Chip=Byte CAM=Byte ");
    size_t values = 0;
    std::string typeNames;
    for (const McuApiEnumType& t : enums.GetTable()) {
        values += t.values.size();
        typeNames += t.name + " ";
    }
    EXPECT_EQ(typeNames,
              "IOMuxPad CAMClock ClockDivisor ControlByte ApiReconfigState ComparatorMask Comparator "
              "SwitchDataMask SwitchStateMask SwitchState ");
    EXPECT_EQ(values, 54u);
}

TEST_F(McuApiTypesTest, AliasBringsItsBaseFirst)
{
    // Only Chip is named, but its typedef is built on kp_Byte, so the Byte line has to be written
    // too, and ahead of it.
    std::string text = "DataType::Chip nChip;";
    types.ResolveNames(text);
    EXPECT_EQ(text, "kp_Chip nChip;");
    std::string header;
    types.WriteTypedefs(header);
    EXPECT_EQ(header, "/* All basic data types required by the C code. */\n"
                      "typedef unsigned char        kp_Byte;\n"
                      "typedef kp_Byte              kp_Chip;\n"
                      "\n");
}

// The CAM type is a Byte while the CAM numbers fit one, and the 16-bit type of the table past that.
TEST_F(McuApiTypesTest, TheCamTypeWidensPastTheNumbersAByteHolds)
{
    std::string text = "DataType::CAM nCAM;";
    types.ResolveNames(text);
    // The argument is a count while CAM numbers start at 0: 256 CAMs end at number 255, which a
    // byte holds, and the 257th needs 256. The used marks survive a write, so one ResolveNames
    // call serves all three headers.
    for (const auto& [count, line] :
         {std::pair<size_t, const char*>{0, "typedef kp_Byte              kp_CAM;\n"},
          {256, "typedef kp_Byte              kp_CAM;\n"},
          {257, "typedef short                kp_CAM;\n"}}) {
        std::string header;
        types.WriteTypedefs(header, count);
        EXPECT_EQ(header, std::string("/* All basic data types required by the C code. */\n"
                                      "typedef unsigned char        kp_Byte;\n") +
                              line + "\n")
            << count;
    }
}

TEST_F(McuApiTypesTest, NothingUsedWritesNothing)
{
    std::string header;
    types.WriteTypedefs(header);
    enums.WriteEnumerations(header);
    EXPECT_EQ(header, "");
    // The writer's own mark of Byte gives the comment and the Byte line.
    types.MarkUsed("Byte");
    types.WriteTypedefs(header);
    EXPECT_EQ(header, "/* All basic data types required by the C code. */\n"
                      "typedef unsigned char        kp_Byte;\n\n");
}

TEST_F(McuApiTypesTest, EnumerationBlocks)
{
    std::string text = "EnumType::ControlByte c = ControlByte::EndExecute; EnumType::CAMClock k;";
    enums.ResolveNames(text);
    EXPECT_EQ(text, "kp_ControlByte c = kp_ControlByte_EndExecute; kp_CAMClock k;");
    std::string header;
    enums.WriteEnumerations(header);
    // Blocks follow the table, so CAMClock comes first although the text names ControlByte first.
    // A used type is written with its whole list of enumerators, and the last one has a blank
    // where the others have a comma.
    EXPECT_EQ(header, "/* Enumerated type representing CAMClock */\n"
                      "typedef enum kp_CAMClock\n"
                      "{\n"
                      "   kp_CAMClock_ClockA,                      /* ClockA          */\n"
                      "   kp_CAMClock_ClockB,                      /* ClockB          */\n"
                      "   kp_CAMClock_ClockC,                      /* ClockC          */\n"
                      "   kp_CAMClock_ClockD                       /* ClockD          */\n"
                      "} kp_CAMClock;\n"
                      "\n"
                      "/* Enumerated type representing ControlByte */\n"
                      "typedef enum kp_ControlByte\n"
                      "{\n"
                      "   kp_ControlByte_Pullups           = 0x01, /* Pullups         */\n"
                      "   kp_ControlByte_EndExecute        = 0x04, /* EndExecute      */\n"
                      "   kp_ControlByte_SReset            = 0x08, /* SReset          */\n"
                      "   kp_ControlByte_Read              = 0x10, /* Read            */\n"
                      "   kp_ControlByte_InhibitRdbck      = 0x20, /* InhibitRdbck    */\n"
                      "   kp_ControlByte_ResetAll          = 0x40  /* ResetAll        */\n"
                      "} kp_ControlByte;\n"
                      "\n");
}

TEST_F(McuApiTypesTest, PrefixesMatchOnlyTheirOwnType)
{
    // SwitchState and Comparator are also the beginnings of longer type names, so a match has to
    // reach up to the double colon. The used column checks that no neighbouring type is marked
    // along the way.
    const struct
    {
        std::string in, out, used;
    } cases[] = {
        {"SwitchStateMask::Selector", "kp_SwitchStateMask_Selector", "SwitchStateMask"},
        {"SwitchState::Phase1", "kp_SwitchState_Phase1", "SwitchState"},
        {"ComparatorMask::Polarity", "kp_ComparatorMask_Polarity", "ComparatorMask"},
        {"Comparator::Hyst_10", "kp_Comparator_Hyst_10", "Comparator"},
        {"SwitchState::1Swap2", "kp_SwitchState_1Swap2", "SwitchState"},
    };
    for (const auto& c : cases) {
        // A new table per row keeps the marks of one row out of the next. It needs no
        // registration, since the fixture has already registered the same names.
        McuApiEnumerations e;
        std::string text = c.in;
        e.ResolveNames(text);
        EXPECT_EQ(text, c.out) << c.in;
        for (const McuApiEnumType& t : e.GetTable())
            EXPECT_EQ(e.IsUsed(t), t.name == c.used) << c.in << " " << t.name;
    }
}

TEST_F(McuApiTypesTest, UnknownNames)
{
    std::string text = "DataType::Word w; EnumType::Colour c; ControlByte::Nothing; ApiName::fixed";
    types.ResolveNames(text);
    enums.ResolveNames(text);
    EXPECT_EQ(text, "<Not Found: Word> w; <Not Found: Colour> c; <Not Found: ControlByte_Nothing>; "
                    "ApiName::fixed");
    for (const McuApiDataType& t : types.GetTable())
        EXPECT_FALSE(types.IsUsed(t));
    // An unknown enumerator still marks its type as used, because the type part of the name was
    // found.
    for (const McuApiEnumType& t : enums.GetTable())
        EXPECT_EQ(enums.IsUsed(t), t.name == "ControlByte");
}

TEST_F(McuApiTypesTest, TruncatedEnumeratorsStayDistinct)
{
    std::set<std::string> ids;
    size_t count = 0;
    bool cut = false;
    for (const McuApiEnumType& t : enums.GetTable())
        for (const auto& v : t.values) {
            const std::string id = names().GetName(t.name + "_" + v.first, 1);
            EXPECT_LE(id.size(), 31u) << id;
            cut = cut || id.size() < ("kp_" + t.name + "_" + v.first).size();
            ids.insert(id);
            ++count;
        }
    // Guards the test itself: if no name were long enough to be cut, the uniqueness check below
    // would prove nothing.
    EXPECT_TRUE(cut);
    EXPECT_EQ(ids.size(), count);
    // The full name with its prefix has 33 characters, so the last two, n1, are lost to the limit
    // of 31.
    EXPECT_EQ(names().GetName("SwitchStateMask_PrimaryOnChan1", 1), "kp_SwitchStateMask_PrimaryOnCha");
}
