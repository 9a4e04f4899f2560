/*
 * Holds the routing, colour and label font preferences of wires and stores them in a profile file.
 * One value packs seven fields in a fixed order and a second holds the font face. Loading parses
 * the first and then hands the font fields to SetSampleFont together with the face. Other code
 * reads the current preferences through wirePreferences.
 */
#include "wiring/WirePreferences.h"

#include "foundation/SheetHost.h"
#include "foundation/core/StrFormat.h"
#include "platform/ProfileFile.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kSection = "Settings";
constexpr const char* kDefaultFace = vemo::kLabelFace;
} // namespace

WirePreferences::WirePreferences()
{
    labelFont.weight = 400;
    labelFont.italic = 1;
    std::strncpy(labelFont.faceName, kDefaultFace, sizeof labelFont.faceName - 1);
}

COLORREF WirePreferences::GetWireColor() const
{
    switch (colorChoice) {
    case 0:
        return kWireYellow;
    case 1:
        return kWireGreen;
    case 2:
        return kWireBlue;
    default:
        return otherColor;
    }
}

void WirePreferences::SetSampleFont(const std::string& face, int size, int weight, bool italic)
{
    // This face name leaves size, weight and italic untouched too, not just the face.
    if (face == "default")
        return;
    labelScale = size / 12.0;
    // Zeroed first so that a shorter name leaves no tail of the old one; longer names are cut to
    // 31 characters.
    std::memset(labelFont.faceName, 0, sizeof labelFont.faceName);
    std::strncpy(labelFont.faceName, face.c_str(), 31);
    labelFont.weight = weight;
    labelFont.italic = italic ? 1 : 0;
}

std::string WirePreferences::GetFontDescription() const
{
    // Weight 700 with italic ends in "Bold Italic)", weight 400 upright in "Regular)".
    std::string d = vemo::strFormat("%s (%d pt - ", labelFont.faceName, GetFontSize());
    const bool bold = labelFont.weight == 700;
    if (bold)
        d += "Bold";
    if (labelFont.italic) {
        if (bold)
            d += " ";
        d += "Italic";
    } else if (labelFont.weight == 400) {
        d += "Regular";
    }
    return d + ")";
}

bool WirePreferences::LoadSettings(const std::string& file)
{
    // "ERROR" is the fallback text that marks a missing key. The result tells only whether this
    // key was found, not the font key or how many fields were read.
    std::string wireValue = vemo::GetPrivateProfileString(kSection, "Wire", "ERROR", file);
    if (wireValue.size() > 256)
        wireValue.resize(256);
    bool present = false;
    int weight = 400, italic = 1, size = 8;
    if (wireValue == "ERROR") {
        *this = WirePreferences();
        displayLabel = 1;
    } else {
        // Fields the text does not reach keep these values: "1 0" sets route method 1 and colour
        // choice 0, and leaves the label shown and the size 8.
        int rm = 2, cc = 2, dl = 1;
        unsigned oc = 0xFFFFFF;
        if (std::sscanf(wireValue.c_str(), "%d %d %x %d %d %d %d", &rm, &cc, &oc, &dl, &weight, &italic,
                        &size) >= 1) {
        }
        routeMethod = rm;
        colorChoice = cc;
        otherColor = oc;
        displayLabel = dl;
        present = true;
    }
    std::string face = vemo::GetPrivateProfileString(kSection, "WireFont", "ERROR", file);
    if (face == "ERROR")
        face = kDefaultFace;
    // Comes last because the reset for a missing key replaces the whole object, font included.
    SetSampleFont(face, size, weight, italic != 0);
    return present;
}

bool WirePreferences::SaveSettings(const std::string& file, bool useDefaults) const
{
    WirePreferences d;
    d.displayLabel = 1;
    const WirePreferences& p = useDefaults ? d : *this;
    const int size = useDefaults ? 8 : p.GetFontSize();
    // The field order and the hexadecimal colour must match the sscanf format in LoadSettings.
    const std::string wireValue =
        vemo::strFormat("%d %d %x %d %d %d %d", p.routeMethod, p.colorChoice, p.otherColor, p.displayLabel,
                        p.labelFont.weight, int(p.labelFont.italic), size);
    const bool a = vemo::WritePrivateProfileString(kSection, "Wire", wireValue, file);
    // Written even when the first write failed; success needs both.
    const bool b = vemo::WritePrivateProfileString(kSection, "WireFont", p.labelFont.faceName, file);
    return a && b;
}

const WirePreferences& wirePreferences()
{
    static const WirePreferences defaults;
    // The host is asked on each call, and the shared defaults serve while it has no preferences.
    const WirePreferences* p = vemo::sheetHost().GetWirePreferences();
    return p ? *p : defaults;
}
