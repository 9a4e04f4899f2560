#pragma once
// Colours of design-sheet objects and the colour words of CAM symbol line drawings.
#include <cstdint>
#include <string>

class RgbColor
{
public:
    RgbColor(std::int32_t red = 255, std::int32_t green = 255, std::int32_t blue = 255)
        : m_red(red), m_green(green), m_blue(blue)
    {
    }

    void SetRed(std::int32_t v) { m_red = v; }
    void SetGreen(std::int32_t v) { m_green = v; }
    void SetBlue(std::int32_t v) { m_blue = v; }
    std::int32_t GetRed() const { return m_red; }
    std::int32_t GetGreen() const { return m_green; }
    std::int32_t GetBlue() const { return m_blue; }

    bool operator==(const RgbColor& o) const = default;

private:
    std::int32_t m_red;
    std::int32_t m_green;
    std::int32_t m_blue;
};

// One colour word and its value text; a list ends with a pair whose name is empty.
struct ColorNamePair
{
    const char* name;
    const char* value;
};

// The built-in colour words, ending with the empty pair.
extern const ColorNamePair kBuiltInColorNames[];

// Translates colour words into colour texts. The texts are not copied: the list must outlive the table.
class ColorNameTable
{
public:
    static constexpr int kMaxPairs = 50;

    ColorNameTable();
    explicit ColorNameTable(const ColorNamePair* list);

    void Fill(const ColorNamePair* list);
    // The value text of the first pair named exactly name, or null.
    const char* Lookup(const std::string& name) const;
    int GetCount() const { return m_count; }

private:
    ColorNamePair m_pairs[kMaxPairs] = {};
    std::int32_t m_count = 0;
};
