#pragma once
// The preferences the view holds for the whole run, page by page, with their defaults. The sheet's
// dialog and the settings file come with the preferences work; until then the values stay at their
// defaults.
#include <string>

struct CChipPage
{
    float defaultFrequency = 16000.0f; // kHz
    int defaultChipType = 2;
    int defaultChipTypeItem = 0;
    int autoplaceChips = 1;
};

struct CCAMPage
{
    int showDialogOnCreate = 1;
};

struct CSerialPage
{
    std::string portStatusText;
    std::string baudRate;
    std::string appliedPort;
    std::string selectedPort;
};

struct CDisplayPage
{
    int chipDragMode = 0;
    int camDragMode = 1;
    int chipDisplayMode = 1;
    int enableSound = 1;
    int snapChipToGrid = 0;
    int snapCamToGrid = 0;
    int wireLabelState = 0;
};

class CPreferenceSheet
{
public:
    CChipPage chipPage;
    CCAMPage camPage;
    CSerialPage serialPage;
    CDisplayPage displayPage;

    // Reading and writing "VEMO.ini" come with the preferences work: until then both leave the values
    // as they are.
    void LoadFromSettingsFile() {}
    void SaveToSettingsFile() {}
    // The board-target entries of the display page in the main menu; nothing to add yet.
    void UpdateFlashMenuItems(bool reset) { (void)reset; }
};
