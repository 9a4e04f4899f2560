#pragma once
// The one table of the four chip types' names, by type index.
#include <array>
#include <string>

inline constexpr int kChipTypeCount = 4;

inline constexpr std::array<const char*, kChipTypeCount> kChipTypeNames = {"KP410R06", "KP310R06", "KP411R06",
                                                                           "KP311R06"};

// The first index whose name equals the text exactly; unknown when none does.
inline int ChipTypeIndex(const std::string& name, int unknown)
{
    for (int i = 0; i < kChipTypeCount; ++i)
        if (name == kChipTypeNames[size_t(i)])
            return i;
    return unknown;
}

// The name of an index, clamped to the four types.
inline const char* ClampedChipTypeName(int type)
{
    return kChipTypeNames[size_t(type < 0 ? 0 : type >= kChipTypeCount ? kChipTypeCount - 1 : type)];
}
