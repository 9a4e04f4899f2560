/*
 * Translates contact-type codes to and from their names and sorts codes into groups by range. Both
 * lookups share one table in which a name's position is its code, and the group tests rely on that
 * same numbering.
 */
#include "wiring/ContactTypes.h"

#include <array>

namespace {

// The order must match the constants in the header: moving a row changes its code and can shift it
// out of the ranges tested below. The mesh loader compares a record's ContactType text with the
// name at 30, so renaming that row would make it skip wire nodes saved under the old name.
const std::array<const char*, kContactTypeCount> kContactTypeNames = {
    "INPUT_CONTACT_TYPE",
    "COMP1_INPUT_CONTACT_TYPE",
    "OUTPUT_IOCELL_INCHIP_INPUT_CONTACT",
    "INPUT_IOCELL_INCHIP_INPUT_CONTACT",
    "SPARE_INPUT_CONTACT_2",
    "SPARE_INPUT_CONTACT_3",
    "SPARE_INPUT_CONTACT_4",
    "SPARE_INPUT_CONTACT_5",
    "OUTPUT_CONTACT_TYPE",
    "INPUT_IOCELL_INCHIP_OUTPUT_CONTACT",
    "VDC_OUTPUT_CONTACT_TYPE",
    "SAR_OUTPUT_CONTACT_TYPE",
    "SPARE_OUTPUT_CONTACT_1",
    "SPARE_OUTPUT_CONTACT_2",
    "SPARE_OUTPUT_CONTACT_3",
    "SPARE_OUTPUT_CONTACT_4",
    "SPARE_OUTPUT_CONTACT_5",
    "INPUT_IOCELL_OUTSIDECHIP_CONTACT",
    "NULL_INPUT_IOCELL_OUTSIDECHIP_CONTACT",
    "SPARE_OUTSIDECHIP_INPUT_CONTACT_1",
    "SPARE_OUTSIDECHIP_INPUT_CONTACT_2",
    "SPARE_OUTSIDECHIP_INPUT_CONTACT_3",
    "SPARE_OUTSIDECHIP_INPUT_CONTACT_4",
    "SPARE_OUTSIDECHIP_INPUT_CONTACT_5",
    "OUTPUT_IOCELL_OUTSIDECHIP_CONTACT",
    "INPUT_IOCELL_OUTSIDECHIP_OUTPUT_CONTACT",
    "SPARE_OUTSIDECHIP_OUTPUT_CONTACT_2",
    "SPARE_OUTSIDECHIP_OUTPUT_CONTACT_3",
    "SPARE_OUTSIDECHIP_OUTPUT_CONTACT_4",
    "SPARE_OUTSIDECHIP_OUTPUT_CONTACT_5",
    "NODE_CONTACT_TYPE",
    "SPARE_SPECIAL_CONTACT_1",
    "SPARE_SPECIAL_CONTACT_2",
    "SPARE_SPECIAL_CONTACT_3",
    "SPARE_SPECIAL_CONTACT_4",
    "SPARE_SPECIAL_CONTACT_5",
};

} // namespace

std::string GetContactTypeName(int code)
{
    // Stored codes are checked by their readers; an out-of-range code must not read past the table.
    if (code < 0 || code >= kContactTypeCount)
        return std::string();
    return kContactTypeNames[code];
}

int GetContactTypeFromName(const std::string& name)
{
    for (int i = 0; i < kContactTypeCount; ++i)
        if (name == kContactTypeNames[i])
            return i;
    return kUnknownContactType;
}

// A negative int passed here converts to a huge unsigned value and so gives false.
bool IsOutputContactType(unsigned code)
{
    // The gap 17..23 holds the outside-chip inputs: 20 fails here but passes
    // IsOutsideChipContactType, while 24 passes both.
    return (code >= 8 && code <= 16) || (code >= 24 && code <= 29);
}

bool IsOutsideChipContactType(unsigned code)
{
    return code >= 17 && code <= 29;
}
