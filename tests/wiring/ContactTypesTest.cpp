/*
 * Pins the contact type codes 0 to 35 to their names and to the output and outside-chip classes,
 * with 36 as the answer for an unknown name.
 */
#include "wiring/ContactTypes.h"

#include <gtest/gtest.h>

TEST(ContactTypes, NamesAndLookups)
{
    EXPECT_EQ(GetContactTypeName(0), "INPUT_CONTACT_TYPE");
    EXPECT_EQ(GetContactTypeName(25), "INPUT_IOCELL_OUTSIDECHIP_OUTPUT_CONTACT");
    EXPECT_EQ(GetContactTypeName(35), "SPARE_SPECIAL_CONTACT_5");
    // The round trip also proves the 36 names distinct, since a repeated name would return one
    // code for two.
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(GetContactTypeFromName(GetContactTypeName(i)), i) << i;
    EXPECT_EQ(GetContactTypeFromName("NODE_CONTACT_TYPE"), 30);
    EXPECT_EQ(GetContactTypeFromName("node_contact_type"), 36);
    EXPECT_EQ(GetContactTypeFromName(""), 36);
    EXPECT_EQ(GetContactTypeFromName("SPARE_OUTSIDECHIP_OUTPUT_CONTACT_1"), 36);
    EXPECT_EQ(GetContactTypeName(36), "");
}

TEST(ContactTypes, Classifiers)
{
    // The codes sit on both sides of each change of class: 7 to 8, 16 to 17, 23 to 24 and 29 to
    // 30.
    struct Case
    {
        unsigned code;
        bool output, outside;
    } cases[] = {{0, false, false},  {7, false, false},  {8, true, false},   {16, true, false},
                 {17, false, true},  {23, false, true},  {24, true, true},   {29, true, true},
                 {30, false, false}, {35, false, false}, {36, false, false}, {1000, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsOutputContactType(c.code), c.output) << c.code;
        EXPECT_EQ(IsOutsideChipContactType(c.code), c.outside) << c.code;
    }
}
