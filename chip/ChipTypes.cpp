/*
 * Translates between a chip type's index and its name and answers family questions, with an empty
 * string, not an error, for an index outside the table.
 */
#include "chip/ChipTypes.h"


std::string GetChipTypeName(int type)
{
    if (type < 0 || type >= kChipTypeCount)
        return {};
    return kChipTypeNames[size_t(type)];
}

int ChipTypeFromName(const std::string& name)
{
    return ChipTypeIndex(name, kChipTypeCount);
}

bool IsReconfigurableChipType(int type)
{
    return type == 0 || type == 2;
}

std::string GetChipFamilyPrefix(int type)
{
    if (type == 0 || type == 1)
        return "KPx10_";
    if (type == 2 || type == 3)
        return "KPx11_";
    return {};
}
