#pragma once
// The defaults for wires created from now on, as the "Wires" preferences page holds them, with the
// "Wire" and "WireFont" keys of the settings file.
#include "foundation/GrafUtilTypes.h"

#include <string>

struct WirePreferences
{
    int routeMethod = 2; // 0 straight, 1 vertical start, 2 horizontal start
    int colorChoice = 2; // 0 "Yellow", 1 "Green", 2 "Blue", 3 "Other"
    COLORREF otherColor = 0xFFFFFF;
    int displayLabel = 0; // "Display label when new wire created"
    LogFont labelFont;    // font of new net name labels
    double labelScale = 2.0 / 3.0;

    WirePreferences();

    // The colour of the current choice.
    COLORREF GetWireColor() const;
    std::string GetFaceName() const { return labelFont.faceName; }
    // The font of the sample label: face (at most 31 characters), size in points, weight, italic.
    void SetSampleFont(const std::string& face, int size, int weight, bool italic);
    int GetFontSize() const { return int(labelScale * 12.0); }
    // "Times New Roman (8 pt - Regular)" and the like.
    std::string GetFontDescription() const;

    // Reads "Wire" and "WireFont" of section "Settings"; true when "Wire" was present.
    bool LoadSettings(const std::string& file);
    // Writes both keys; true when both were written.
    bool SaveSettings(const std::string& file, bool useDefaults) const;
};

// Colours of the four choices (0x00BBGGRR).
constexpr COLORREF kWireYellow = 0x00FFFF;
constexpr COLORREF kWireGreen = 0x00FF00;
constexpr COLORREF kWireBlue = 0xFFCC33;

// The "Wires" page values of the sheet's host, or the defaults when it has none.
const WirePreferences& wirePreferences();
