#pragma once
// How the C-code browser shows functions: five display flags, three schemes of colours and fonts, and
// the windows told when either changes. Reached through McuDisplay(),
// Singleton<McuDisplayManager>::Instance().
#include <QFont>
#include <map>
#include <string>
#include <vector>

#include "foundation/GrafUtilTypes.h"
#include "foundation/Singleton.h"

class McuDisplayObserver
{
public:
    virtual ~McuDisplayObserver() = default;
    virtual void OnDisplayChanged() = 0;
};

// A font as the schemes describe it: face, height in tenths of a point, weight (400 normal, 700 bold).
struct McuFontRecord
{
    std::string faceName;
    int height = 100;
    int weight = 400;
};

class McuDisplayManager
{
public:
    enum DisplayScheme { kInstanceScheme = 0, kTypeScheme = 1, kGeneralScheme = 2 };

    struct DisplaySchemeData
    {
        COLORREF colors[10] = {};
        McuFontRecord fonts[6];
    };

    McuDisplayManager();
    virtual ~McuDisplayManager() = default;

    // The five flags on; the scheme is kept.
    void SetDefaults();

    // A value naming no scheme selects scheme 2; observers are told only when the scheme changed.
    void SetScheme(int scheme, bool notify);
    int GetScheme() const { return myCurrent; }
    COLORREF GetColor(int index) const { return mySchemes.at(myCurrent).colors[index]; }
    const McuFontRecord& GetFont(int index) const { return mySchemes.at(myCurrent).fonts[index]; }

    void AddObserver(McuDisplayObserver* observer);
    void RemoveObserver(McuDisplayObserver* observer);
    void NotifyObservers();

    // Adds delta to red, green and blue, each clamped to 0..255.
    static COLORREF AdjustColor(COLORREF color, int delta);

    bool ShowDescription = true;
    bool ShowArguments = true;
    bool ShowBoldFace = true;
    bool HighlightParams = true;
    bool OnlyShowProgrammable = true;

private:
    std::map<int, DisplaySchemeData> mySchemes;
    int myCurrent = kGeneralScheme;
    std::vector<McuDisplayObserver*> myObservers;
};

// The program's display manager.
inline McuDisplayManager& McuDisplay()
{
    return *Singleton<McuDisplayManager>::Instance();
}

// The Qt colour of a COLORREF (0x00BBGGRR).
QColor McuQColor(COLORREF color);
// The Qt font of a scheme font: the face name kept (fontconfig substitutes), the point size from the
// tenths of a point, the weight mapped onto Qt's scale.
QFont McuQFont(const McuFontRecord& font);
