#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/PreferenceDialog.h"
#include "app/PreferenceSheet.h"
#include "chip/ChipTypes.h"
#include "config/CommPorts.h"
#include "platform/ProfileFile.h"
#include "tests/config/FakeBoard.h"

namespace {

class PreferenceSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("VEMO.ini").toStdString();
        // No serial port of this machine takes part.
        for (int n = 1; n <= 8; ++n)
            SetCommPortDevice("COM" + std::to_string(n), dir.filePath("noport").toStdString());
    }
    void TearDown() override
    {
        for (int n = 1; n <= 8; ++n)
            SetCommPortDevice("COM" + std::to_string(n), "");
    }
    std::string key(const char* name)
    {
        return vemo::GetPrivateProfileString("Settings", name, "ERROR", file);
    }
    void set(const char* name, const char* value)
    {
        ASSERT_TRUE(vemo::WritePrivateProfileString("Settings", name, value, file));
    }

    QTemporaryDir dir;
    std::string file;
};

} // namespace

TEST_F(PreferenceSheetTest, MissingKeysGiveDefaultsAndSaveWritesTheRecords)
{
    CPreferenceSheet sheet;
    sheet.chipPage.defaultChipType = 0;
    EXPECT_FALSE(sheet.LoadSettings(file));
    EXPECT_EQ(sheet.chipPage.defaultChipType, 2);
    EXPECT_FLOAT_EQ(sheet.chipPage.defaultFrequency, 16000.0f);
    EXPECT_EQ(sheet.chipPage.autoplaceChips, 1);
    EXPECT_EQ(sheet.serialPage.baudRate, "57600");
    EXPECT_EQ(sheet.serialPage.appliedPort, "");

    ASSERT_TRUE(sheet.SaveSettings(file, false));
    EXPECT_EQ(key("Chip"), "2 16000 1");
    EXPECT_EQ(key("CAM"), "1");
    EXPECT_EQ(key("Display"), "0 1 0 0 1 1 0");
    EXPECT_EQ(key("SerialBaudRate"), "57600");
    // No port known: the key stays absent rather than empty.
    EXPECT_EQ(key("SerialPort"), "ERROR");
    EXPECT_EQ(key("Wire"), "2 2 ffffff 1 400 1 8");
}

TEST_F(PreferenceSheetTest, RecordsRoundTripWithSixSignificantDigits)
{
    CPreferenceSheet sheet;
    sheet.chipPage.defaultChipType = 1;
    sheet.chipPage.defaultFrequency = 1234.5678f;
    sheet.chipPage.autoplaceChips = 0;
    sheet.camPage.showDialogOnCreate = 0;
    sheet.displayPage.enableSound = 0;
    sheet.displayPage.enableFlashMenuItems = 1;
    sheet.serialPage.appliedPort = "COM4";
    sheet.serialPage.baudRate = "9600";
    ASSERT_TRUE(sheet.SaveSettings(file, false));
    EXPECT_EQ(key("Chip"), "1 1234.57 0");
    EXPECT_EQ(key("SerialPort"), "COM4");

    CPreferenceSheet back;
    EXPECT_TRUE(back.LoadSettings(file));
    EXPECT_EQ(back.chipPage.defaultChipType, 1);
    EXPECT_FLOAT_EQ(back.chipPage.defaultFrequency, 1234.57f);
    EXPECT_EQ(back.chipPage.autoplaceChips, 0);
    EXPECT_EQ(back.camPage.showDialogOnCreate, 0);
    EXPECT_EQ(back.displayPage.enableSound, 0);
    EXPECT_EQ(back.displayPage.enableFlashMenuItems, 1);
    EXPECT_EQ(back.serialPage.appliedPort, "COM4");
    EXPECT_EQ(back.serialPage.selectedPort, "COM4");
    EXPECT_EQ(back.serialPage.baudRate, "9600");

    // The defaults flag writes the defaults whatever the fields hold.
    ASSERT_TRUE(sheet.SaveSettings(file, true));
    EXPECT_EQ(key("Chip"), "2 16000 1");
    EXPECT_EQ(key("Display"), "0 1 0 0 1 1 0");
}

TEST_F(PreferenceSheetTest, UnusableChipRecordsFallBackToTheDefaults)
{
    struct Case
    {
        const char* record;
        int type;
        float frequency;
        int autoplace;
    };
    const Case cases[] = {
        {"3 250.5 0", 3, 250.5f, 0},   {"2 nan 0", 2, 16000.0f, 1},    {"2 inf 0", 2, 16000.0f, 1},
        {"2 0x1p4 0", 2, 16000.0f, 1}, {"2 0 0", 2, 16000.0f, 0},      {"2 100001 0", 2, 16000.0f, 0},
        {"2 -5 0", 2, 16000.0f, 0},    {"2 0.0009 0", 2, 16000.0f, 0}, {"7 500 0", 2, 500.0f, 0},
        {"-1 500 0", 2, 500.0f, 0},    {"1", 1, 16000.0f, 1},          {"2 1e400 0", 2, 16000.0f, 1},
    };
    for (const Case& c : cases) {
        set("Chip", c.record);
        CChipPage page;
        EXPECT_TRUE(page.ReadSettings(file)) << c.record;
        EXPECT_EQ(page.defaultChipType, c.type) << c.record;
        EXPECT_FLOAT_EQ(page.defaultFrequency, c.frequency) << c.record;
        EXPECT_EQ(page.autoplaceChips, c.autoplace) << c.record;
    }
}

TEST_F(PreferenceSheetTest, WithoutStoredPortTheLowestPresentOneIsTaken)
{
    vemo::test::FakeBoard third, sixth;
    ASSERT_TRUE(third.ok() && sixth.ok());
    SetCommPortDevice("COM6", sixth.slavePath());
    SetCommPortDevice("COM3", third.slavePath());
    CPreferenceSheet sheet;
    sheet.LoadSettings(file);
    EXPECT_EQ(sheet.serialPage.appliedPort, "COM3");
    EXPECT_EQ(vemo::serial::EnumerateCommPorts(), (std::vector<std::string>{"COM3", "COM6"}));
    EXPECT_EQ(vemo::serial::GetCommPortStatusText("COM3"), "Port is available and ready for use.");
    EXPECT_EQ(vemo::serial::GetCommPortStatusText("COM4").substr(0, 15), "Port not found.");
}

TEST_F(PreferenceSheetTest, SerialPortNumberBecomesAComName)
{
    const std::pair<const char*, const char*> cases[] = {{"3", "COM3"}, {"12abc", "COM12"}, {"COM5", "COM5"}};
    for (const auto& [stored, read] : cases) {
        set("SerialPort", stored);
        CSerialPage page;
        page.ReadSettings(file);
        EXPECT_EQ(page.appliedPort, read) << stored;
    }
}

TEST_F(PreferenceSheetTest, DisplayRecordForcesCamDragMode)
{
    set("Display", "1 0 1 1 0 0 1");
    CDisplayPage page;
    EXPECT_TRUE(page.ReadSettings(file));
    EXPECT_EQ(page.chipDragMode, 1);
    EXPECT_EQ(page.camDragMode, 1);
    EXPECT_EQ(page.snapChipToGrid, 1);
    EXPECT_EQ(page.snapCamToGrid, 1);
    EXPECT_EQ(page.enableSound, 0);
    EXPECT_EQ(page.chipDisplayMode, 0);
    EXPECT_EQ(page.enableFlashMenuItems, 1);
    // A partial record leaves the fields it did not reach.
    set("Display", "0 1 0 0 1 x");
    CDisplayPage partial;
    partial.chipDisplayMode = 0;
    partial.ReadSettings(file);
    EXPECT_EQ(partial.enableSound, 1);
    EXPECT_EQ(partial.chipDisplayMode, 0);
}

TEST_F(PreferenceSheetTest, ColourSchemeStartsWithTheDefaults)
{
    CDisplayPage page;
    EXPECT_EQ(page.ColourByName("Active chip border"), gdi::RGB(255, 0, 0));
    EXPECT_EQ(page.ColourByName("Selected chip background"), gdi::RGB(64, 32, 32));
    EXPECT_EQ(page.ColourByName("Selected item color"), gdi::RGB(255, 128, 128));
}

TEST_F(PreferenceSheetTest, DialogRefusesFrequenciesThatAreNotInRange)
{
    CPreferenceSheet sheet;
    CPreferenceDialog dlg(sheet);
    std::vector<QString> shown;
    dlg.showMessage = [&](const QString& t) { shown.push_back(t); };
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Preferences"));
    const QStringList tabs = {"Chip", "CAM", "Wires", "Serial Port", "Display"};
    ASSERT_EQ(dlg.tabs->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(dlg.tabs->tabText(i), tabs[i]);
    EXPECT_EQ(dlg.chipTypeCombo->currentData().toInt(), 2);

    for (const char* text : {"nan", "inf", "-inf", "0x10", "0x1p4", "0.0005", "100001", "", "kHz"}) {
        shown.clear();
        dlg.frequencyEdit->setText(QString::fromLatin1(text));
        EXPECT_FALSE(dlg.Apply()) << text;
        ASSERT_EQ(shown.size(), 1u) << text;
        EXPECT_EQ(shown[0], QStringLiteral("Please enter a number between 0.001 and 100000."));
        EXPECT_FLOAT_EQ(sheet.chipPage.defaultFrequency, 16000.0f) << text;
    }
    for (const char* text : {"0.001", "100000", "250.5"}) {
        dlg.frequencyEdit->setText(QString::fromLatin1(text));
        EXPECT_TRUE(dlg.Apply()) << text;
    }
    EXPECT_FLOAT_EQ(sheet.chipPage.defaultFrequency, 250.5f);
    dlg.chipTypeCombo->setCurrentIndex(0);
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(sheet.chipPage.defaultChipType, 0);
}
