/*
 * Drives the wire settings page through its real controls and compares them with the page's
 * preferences and with the keys in a settings file. A test loads the page, clicks controls or
 * calls a button's handler, then saves and reads the raw keys back. The colour and font dialogs
 * are replaced by callbacks, so no window waits for input. Controls are found by type and text,
 * which ties the tests to the captions the page shows.
 */
#include <gtest/gtest.h>

#include "platform/ProfileFile.h"
#include "wiring/CWirePage.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

class WirePageTest : public ::testing::Test
{
protected:
    // Every test gets its own folder and names a file in it that does not exist yet, so a page
    // loaded before anything is written meets absent keys.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("VEMO.ini").toStdString();
    }

    // The fallback "ERROR" tells an absent key from one that is present but empty.
    std::string key(const char* name)
    {
        return vemo::GetPrivateProfileString("Settings", name, "ERROR", file);
    }
    // A null face leaves WireFont as it is; it does not delete it. A failed ASSERT here leaves
    // only this helper, and the calling test goes on.
    void setKeys(const char* wireValue, const char* face)
    {
        ASSERT_TRUE(vemo::WritePrivateProfileString("Settings", "Wire", wireValue, file));
        if (face) {
            ASSERT_TRUE(vemo::WritePrivateProfileString("Settings", "WireFont", face, file));
        }
    }

    // The text must match in full. The callers use the result without a null check, so a caption
    // changed on the page has to be changed here as well.
    static QRadioButton* radio(CWirePage& page, const char* text)
    {
        for (QRadioButton* b : page.findChildren<QRadioButton*>())
            if (b->text() == QString::fromLatin1(text))
                return b;
        return nullptr;
    }
    static QCheckBox* labelCheck(CWirePage& page) { return page.findChild<QCheckBox*>(); }
    // The text of the font description control.
    static QString description(CWirePage& page)
    {
        // Each description has this piece between size and style, as in "Arial (12 pt - Bold)",
        // and it picks the label out from the page's others.
        for (QLabel* l : page.findChildren<QLabel*>())
            if (l->text().contains(QStringLiteral(" pt - ")))
                return l->text();
        return QString();
    }

    QTemporaryDir dir;
    std::string file;
};

// The position in each table is the value stored in the Wire key: route 2 is the horizontal start,
// colour 3 is Other.
const char* const kRoutes[] = {"Straight Line Routing", "Right Angle Routing - Vertical Start",
                               "Right Angle Routing - Horizontal Start"};
const char* const kColours[] = {"Yellow", "Green", "Blue", "Other"};

} // namespace

// The default choice is Blue, so the wire colour is 0xFFCC33, while the file gets ffffff: the
// third field is the other colour, kept even when it is not in use.
TEST_F(WirePageTest, AbsentKeysGiveDefaultsAndSaveWritesThem)
{
    CWirePage page;
    EXPECT_EQ(page.Caption(), QStringLiteral("Wires"));
    EXPECT_FALSE(page.LoadSettings(file));
    EXPECT_TRUE(radio(page, "Right Angle Routing - Horizontal Start")->isChecked());
    EXPECT_TRUE(radio(page, "Blue")->isChecked());
    EXPECT_TRUE(labelCheck(page)->isChecked());
    EXPECT_EQ(description(page), QStringLiteral("Times New Roman (8 pt - Italic)"));
    EXPECT_EQ(page.Preferences().GetWireColor(), 0xFFCC33u);

    ASSERT_TRUE(page.SaveSettings(file, true));
    EXPECT_EQ(key("Wire"), "2 2 ffffff 1 400 1 8");
    EXPECT_EQ(key("WireFont"), "Times New Roman");
    // and the page reads them back as present
    CWirePage again;
    EXPECT_TRUE(again.LoadSettings(file));
    EXPECT_EQ(description(again), QStringLiteral("Times New Roman (8 pt - Italic)"));
}

TEST_F(WirePageTest, LoadsControlsAndSavesTheSameValuesBack)
{
    struct Case
    {
        const char* wire;
        const char* face; // null: key absent
        int route, colour;
        COLORREF wireColour;
        bool label;
        const char* description;
    };
    // The second row chooses Yellow, so the wire is 0x00FFFF although ff00ff is stored, and the
    // save must still write ff00ff back. The fourth has no face: loading succeeds on the Wire key
    // alone, the face falls back to Times New Roman, and the save writes it.
    const Case cases[] = {
        {"0 3 ff00ff 0 700 0 12", "Arial", 0, 3, 0xFF00FF, false, "Arial (12 pt - Bold)"},
        {"1 0 ff00ff 1 700 1 10", "Arial", 1, 0, 0x00FFFF, true, "Arial (10 pt - Bold Italic)"},
        {"2 1 123456 1 600 0 10", "Arial", 2, 1, 0x00FF00, true, "Arial (10 pt - )"},
        {"1 2 ffffff 0 400 0 9", nullptr, 1, 2, 0xFFCC33, false, "Times New Roman (9 pt - Regular)"},
        {"0 3 c0ffee 1 400 1 14", "Courier New", 0, 3, 0xC0FFEE, true, "Courier New (14 pt - Italic)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.wire);
        // The face left by the previous case must go, or the row with a null face would read it.
        // On the first pass there is no key to delete, so a failed delete is accepted when the key
        // reads as absent.
        ASSERT_TRUE(vemo::DeletePrivateProfileKey("Settings", "WireFont", file) ||
                    key("WireFont") == "ERROR");
        setKeys(k.wire, k.face);
        CWirePage page;
        ASSERT_TRUE(page.LoadSettings(file));
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(radio(page, kRoutes[r])->isChecked(), r == k.route) << kRoutes[r];
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(radio(page, kColours[c])->isChecked(), c == k.colour) << kColours[c];
        EXPECT_EQ(labelCheck(page)->isChecked(), k.label);
        EXPECT_EQ(page.Preferences().GetWireColor(), k.wireColour);
        EXPECT_EQ(description(page), QString::fromLatin1(k.description));
        // Setting the controls from the file must not count as a change by the user.
        EXPECT_FALSE(page.IsModified());

        ASSERT_TRUE(page.SaveSettings(file, false));
        EXPECT_EQ(key("Wire"), k.wire);
        EXPECT_EQ(key("WireFont"), k.face ? k.face : "Times New Roman");
    }
}

// Any click marks the page modified, and OnApply moves the control states into the preferences and
// clears the mark. Three clicks turn route, colour and label to 0; the other fields keep their
// defaults, giving "0 0 ffffff 0 400 1 8".
TEST_F(WirePageTest, ControlsMarkThePageModifiedAndApplyStoresThem)
{
    CWirePage page;
    page.LoadSettings(file);
    ASSERT_FALSE(page.IsModified());
    radio(page, kRoutes[0])->click();
    EXPECT_TRUE(page.IsModified());
    radio(page, "Yellow")->click();
    labelCheck(page)->click();
    EXPECT_TRUE(page.OnApply());
    EXPECT_FALSE(page.IsModified());
    EXPECT_EQ(page.Preferences().routeMethod, 0);
    EXPECT_EQ(page.Preferences().colorChoice, 0);
    EXPECT_EQ(page.Preferences().displayLabel, 0);
    ASSERT_TRUE(page.SaveSettings(file, false));
    EXPECT_EQ(key("Wire"), "0 0 ffffff 0 400 1 8");
}

TEST_F(WirePageTest, SelectColorSwitchesToOtherUnlessCancelled)
{
    CWirePage page;
    page.LoadSettings(file);
    COLORREF offered = 0;
    // Stands in for the colour dialog. It receives the colour to start from by reference, and
    // returning false means cancelled, after which neither the choice nor the modified mark may
    // change.
    page.colorChooser = [&](COLORREF& c) {
        offered = c;
        return false;
    };
    page.OnSelectColor();
    EXPECT_EQ(offered, 0xFFFFFFu); // opened on the other colour
    EXPECT_FALSE(page.IsModified());
    EXPECT_TRUE(radio(page, "Blue")->isChecked());

    page.colorChooser = [](COLORREF& c) {
        c = 0x112233;
        return true;
    };
    page.OnSelectColor();
    EXPECT_TRUE(page.IsModified());
    EXPECT_TRUE(radio(page, "Other")->isChecked());
    EXPECT_EQ(page.Preferences().colorChoice, 3);
    EXPECT_EQ(page.Preferences().GetWireColor(), 0x112233u);
    // the sample shows the colour (0x00BBGGRR)
    EXPECT_EQ(page.ColorSample().pixelColor(4, 4), QColor(0x33, 0x22, 0x11));
    // a colour of 0 stands for the other colour
    page.UpdateColorSample(0);
    EXPECT_EQ(page.Preferences().otherColor, 0x112233u);
    ASSERT_TRUE(page.SaveSettings(file, false));
    EXPECT_EQ(key("Wire"), "2 3 112233 1 400 1 8");
}

// The font callback edits the preferences it is given, and its result decides whether the page
// counts as modified. The new description must show at once, before any save.
TEST_F(WirePageTest, DefaultFontRefreshesTheDescriptionAndIsSaved)
{
    CWirePage page;
    page.LoadSettings(file);
    page.fontChooser = [](WirePreferences&) { return false; };
    page.OnDefaultFont();
    EXPECT_FALSE(page.IsModified());
    EXPECT_EQ(description(page), QStringLiteral("Times New Roman (8 pt - Italic)"));

    page.fontChooser = [](WirePreferences& p) {
        // Size 14, weight 700 and no italic end up as the last three fields, "700 0 14", while the
        // face goes to WireFont.
        p.SetSampleFont("Courier New", 14, 700, false);
        return true;
    };
    page.OnDefaultFont();
    EXPECT_TRUE(page.IsModified());
    EXPECT_EQ(description(page), QStringLiteral("Courier New (14 pt - Bold)"));
    ASSERT_TRUE(page.SaveSettings(file, false));
    EXPECT_EQ(key("Wire"), "2 2 ffffff 1 700 0 14");
    EXPECT_EQ(key("WireFont"), "Courier New");
    // a save with defaults ignores the chosen font
    ASSERT_TRUE(page.SaveSettings(file, true));
    EXPECT_EQ(key("Wire"), "2 2 ffffff 1 400 1 8");
    EXPECT_EQ(key("WireFont"), "Times New Roman");
}
