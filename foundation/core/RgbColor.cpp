/*
 * Copies pairs of text pointers into a fixed table, up to the empty name that ends the list, and
 * finds a value by linear search.
 */
#include "foundation/core/RgbColor.h"

const ColorNamePair kBuiltInColorNames[] = {
    {"BLACK", "RGB(0,0,0)"},     {"WHITE", "RGB(255,255,255)"},  {"RED", "RGB(255,0,0)"},
    {"GREEN", "RGB(0,255,0)"},   {"BLUE", "RGB(0,0,255)"},       {"YELLOW", "RGB(255,255,0)"},
    {"CYAN", "RGB(0,255,255,)"}, {"MAGENTA", "RGB(255,0,255,)"}, {"", nullptr},
};

ColorNameTable::ColorNameTable()
{
    Fill(kBuiltInColorNames);
}

ColorNameTable::ColorNameTable(const ColorNamePair* list)
{
    Fill(list);
}

void ColorNameTable::Fill(const ColorNamePair* list)
{
    // Starting again from 0 makes a refill replace the earlier pairs; a null list leaves the table
    // empty.
    m_count = 0;
    if (!list)
        return;
    // Pairs beyond the room of the table are ignored.
    for (int i = 0; i < kMaxPairs && list[i].name && list[i].name[0] != '\0'; ++i)
        m_pairs[m_count++] = list[i];
}

const char* ColorNameTable::Lookup(const std::string& name) const
{
    // Case counts: "red" does not find RED.
    for (int i = 0; i < m_count; ++i)
        if (name == m_pairs[i].name)
            return m_pairs[i].value;
    return nullptr;
}
