#include "chip/ChipTypes.h"

#include <array>

namespace {
const std::array<const char*, kChipTypeCount> kNames = {"KP410R06", "KP310R06", "KP411R06", "KP311R06"};
}

std::string GetChipTypeName(int type)
{
    if (type < 0 || type >= kChipTypeCount)
        return {};
    return kNames[size_t(type)];
}

int ChipTypeFromName(const std::string& name)
{
    for (int i = 0; i < kChipTypeCount; ++i)
        if (name == kNames[size_t(i)])
            return i;
    return kChipTypeCount;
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
