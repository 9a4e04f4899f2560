/*
 * Fills the three display schemes once, when the manager is built, and from then on only switches
 * which one the colour and font getters read. A scheme switch goes through SetScheme, which can
 * tell the observers; the five flags are plain public members, so whoever changes one has to call
 * NotifyObservers for the windows to follow. McuQColor and McuQFont turn the stored values into Qt
 * ones.
 */
#include "statedriven/McuDisplayManager.h"

#include <QGuiApplication>
#include <algorithm>

McuDisplayManager::McuDisplayManager()
{
    SetDefaults();
    const COLORREF frame[3] = {0x640000, 0x003C00, 0x640000};
    const COLORREF check[3] = {0x502828, 0x285028, 0x141428};
    const COLORREF disabled[3] = {0x282850, 0x282850, 0x8C8CB4};
    for (int s = 0; s < 3; ++s) {
        DisplaySchemeData& d = mySchemes[s];
        d.colors[0] = 0xFAFAFA;
        d.colors[1] = frame[s];
        d.colors[2] = frame[s];
        d.colors[3] = check[s];
        d.colors[4] = check[s];
        d.colors[5] = 0x005A00;
        d.colors[6] = 0x000000;
        d.colors[7] = 0xBE0000;
        d.colors[8] = frame[s];
        d.colors[9] = disabled[s];
        d.fonts[0] = {"System", 150, 700};
        d.fonts[1] = s == 2 ? McuFontRecord{"Tahoma", 100, 700} : McuFontRecord{"Times New Roman", 100, 400};
        d.fonts[2] = {"Times New Roman", 100, 400};
        d.fonts[3] = {"Times New Roman", 100, 400};
        d.fonts[4] = {"Times New Roman", 100, 700};
        d.fonts[5] = {"System", 150, 700};
    }
    // No scheme has the number -1, so the SetScheme call below counts as a change; the getters
    // would throw from at() while it stands.
    myCurrent = -1;
    SetScheme(kGeneralScheme, true);
}

void McuDisplayManager::SetDefaults()
{
    ShowDescription = true;
    ShowArguments = true;
    ShowBoldFace = true;
    HighlightParams = true;
    OnlyShowProgrammable = true;
}

void McuDisplayManager::SetScheme(int scheme, bool notify)
{
    if (scheme < 0 || scheme > 2)
        scheme = kGeneralScheme;
    const bool changed = scheme != myCurrent;
    myCurrent = scheme;
    if (notify && changed)
        NotifyObservers();
}

void McuDisplayManager::AddObserver(McuDisplayObserver* observer)
{
    if (std::find(myObservers.begin(), myObservers.end(), observer) == myObservers.end())
        myObservers.push_back(observer);
}

void McuDisplayManager::RemoveObserver(McuDisplayObserver* observer)
{
    auto it = std::find(myObservers.begin(), myObservers.end(), observer);
    if (it != myObservers.end())
        myObservers.erase(it);
}

void McuDisplayManager::NotifyObservers()
{
    // An observer may leave the list while being told.
    std::vector<McuDisplayObserver*> observers = myObservers;
    // The walk uses the copy because an erase would upset iteration over the live list, and the
    // lookup skips an observer removed earlier in the round, which may be destroyed by now. One
    // added during the round waits for the next.
    for (McuDisplayObserver* o : observers)
        if (std::find(myObservers.begin(), myObservers.end(), o) != myObservers.end())
            o->OnDisplayChanged();
}

COLORREF McuDisplayManager::AdjustColor(COLORREF color, int delta)
{
    // Working in int lets a sum pass 255 or drop below 0 before the clamp: 0x640000 with delta 40
    // gives 0x8C2828, blue going from 100 to 140 and the two zero channels to 40.
    auto clamp = [delta](int v) { return std::clamp(v + delta, 0, 255); };
    return gdi::RGB(clamp(gdi::GetRValue(color)), clamp(gdi::GetGValue(color)), clamp(gdi::GetBValue(color)));
}

QColor McuQColor(COLORREF color)
{
    return gdi::toQColor(color);
}

QFont McuQFont(const McuFontRecord& font)
{
    // "System" is a raster font of one size, that of dialog text, whatever height is asked: the
    // application's font stands for it.
    if (font.faceName == "System") {
        QFont f = QGuiApplication::font();
        f.setWeight(font.weight >= 700 ? QFont::Bold : QFont::Normal);
        return f;
    }
    QFont f(QString::fromStdString(font.faceName));
    f.setPointSizeF(font.height / 10.0);
    f.setWeight(font.weight >= 700 ? QFont::Bold : QFont::Normal);
    return f;
}
