#pragma once
// The preferences the view holds for the whole run, page by page, with their defaults, and their
// records in section "Settings" of the settings file. The sheet's dialog shows them for editing.
#include "foundation/DecimalText.h"
#include "foundation/GrafUtilTypes.h"
#include "wiring/WirePreferences.h"

#include <array>
#include <string>
#include <vector>

class BCMenu;
class QWidget;

struct CChipPage
{
    static constexpr double kMinFrequency = 0.001, kMaxFrequency = 100000.0; // kHz
    float defaultFrequency = 16000.0f;                                       // kHz
    int defaultChipType = 2;
    int defaultChipTypeItem = 0;
    int autoplaceChips = 1;

    // True when the key was present.
    bool ReadSettings(const std::string& file);
    bool WriteSettings(const std::string& file, bool defaults) const;
    // A finite value inside the frequency range.
    static bool IsValidFrequency(double kHz);
};

struct CCAMPage
{
    int showDialogOnCreate = 1;

    bool ReadSettings(const std::string& file);
    bool WriteSettings(const std::string& file, bool defaults) const;
};

struct CSerialPage
{
    static constexpr const char* kBaudRates[] = {"110",   "300",   "600",    "1200",   "2400",
                                                 "4800",  "9600",  "14400",  "19200",  "38400",
                                                 "56000", "57600", "115200", "128000", "256000"};
    std::string portStatusText;
    std::string baudRate = "57600";
    std::string appliedPort;
    std::string selectedPort;

    // A stored port whose leading number parses becomes "COM" and that number.
    static std::string NormalizePortName(const std::string& value);
    // "SerialPort" and "SerialBaudRate"; true when both were present.
    bool ReadSettings(const std::string& file);
    // An empty port is not written.
    bool WriteSettings(const std::string& file, bool defaults) const;
};

struct CDisplayPage
{
    static constexpr int kColourCount = 10;
    static const char* const kColourNames[kColourCount];
    static const COLORREF kDefaultColours[kColourCount];

    int chipDragMode = 0;
    int camDragMode = 1;
    int chipDisplayMode = 1;
    int enableSound = 1;
    int snapChipToGrid = 0;
    int snapCamToGrid = 0;
    int wireLabelState = 0;
    int enableFlashMenuItems = 0;
    int activeChipColors = 1;
    std::array<COLORREF, kColourCount> colours{};
    bool soundChanged = false;
    bool wireLabelsChanged = false;
    bool coloursChanged = false;
    bool otherChanged = false;
    bool hiddenColourControls = false;

    CDisplayPage() { ResetColours(); }
    // The scheme names as the page lists them: without active-chip colours "Active" reads "Selected"
    // and "Inactive" "Unselected".
    static std::string ListedColourName(int index, bool activeColours);
    void ResetColours();
    // The colour of a scheme name, or the first colour for an unknown name.
    COLORREF ColourByName(const std::string& name) const;

    bool ReadSettings(const std::string& file);
    bool WriteSettings(const std::string& file, bool defaults) const;

    // The flash items of the main menu's "&Configure" and "Target": taken out (their texts kept) while
    // enableFlashMenuItems is off, put back with those texts when it is on. Reset forgets the kept
    // texts (a new menu holds every item).
    void UpdateFlashMenuItems(bool reset);
    void UpdateFlashMenuItems(BCMenu* mainMenu, bool reset);
    std::vector<std::string> keptConfigureTexts;
    std::vector<std::string> keptTargetTexts;
};

class CPreferenceSheet
{
public:
    CChipPage chipPage;
    CCAMPage camPage;
    WirePreferences wirePage;
    CSerialPage serialPage;
    CDisplayPage displayPage;

    // Reads the Display, CAM, Chip, Serial and Wire records; true only when every key was present.
    bool LoadSettings(const std::string& path);
    // Writes the same records (the defaults when asked); true when every write succeeded.
    bool SaveSettings(const std::string& path, bool defaults);
    // Both on the program's settings file.
    bool LoadFromSettingsFile();
    bool SaveToSettingsFile();
    // The board-target entries of the display page in the main menu.
    void UpdateFlashMenuItems(bool reset) { displayPage.UpdateFlashMenuItems(reset); }

    // Shows the sheet "Preferences" modally; on OK the pages' values are taken. The result is the
    // dialog's (0 for Cancel).
    int DoModal(QWidget* parent);
};
