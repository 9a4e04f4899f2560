// Definitions and records from damaged or foreign files: library names from either path separator,
// contact places outside the sheet, and the CAM records that must load again after a save.
#include "CAMgTestSupport.h"

#include "foundation/core/GenericVariable.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

std::string standardText()
{
    return readFileText(camFixturePath("standard.cam"));
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The value of the "library" block's myLibrary in a saved record.
std::string savedLibrary(CAMg& cam)
{
    for (const std::string& l : designLines(cam))
        if (l.rfind("myLibrary", 0) == 0)
            return l;
    return "";
}

} // namespace

TEST(DamagedDefinition, LibraryIsTheDefinitionFolderWithEitherSeparator)
{
    QuietMessages quiet;
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    for (const char* lib : {"Filters", "Gains"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/Libs/" + lib)));
    writeFileText(root + "/Libs/Filters/gain.cam", standardText());
    writeFileText(root + "/Libs/Gains/gain.cam", standardText());

    int r = 0;
    CamPtr filters = loadCam(root + "/Libs/Filters/gain.cam", r);
    ASSERT_EQ(r, 0) << filters->GetErrorText();
    EXPECT_EQ(filters->GetLibraryName(), "Filters");
    EXPECT_NE(savedLibrary(*filters).find("\"Filters\""), std::string::npos) << savedLibrary(*filters);
    // One MODULE_ID in two libraries gives two qualified ids.
    CamPtr gains = loadCam(root + "/Libs/Gains/gain.cam", r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(gains->GetLibraryQualifiedId('_'), "Gains_GainInv");
    EXPECT_NE(filters->GetLibraryQualifiedId('_'), gains->GetLibraryQualifiedId('_'));

    struct Case
    {
        const char* path;
        const char* library;
    } cases[] = {
        {"C:\\Libs\\Filters\\gain.cam", "Filters"},
        {"Libs/Mixed\\gain.cam", "Mixed"},
        {"Filters/gain.cam", "Filters"},
        {"gain.cam", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        CAMg cam("cam");
        cam.SetDefinitionPath(k.path);
        EXPECT_EQ(cam.GetLibraryName(), k.library);
    }
}

TEST(DamagedDefinition, SavedWithAnEmptyLibraryLoadsAsBefore)
{
    QuietMessages quiet;
    int r = 0;
    CamPtr cam = loadCam(camFixturePath("standard.cam"), r);
    ASSERT_EQ(r, 0);
    std::vector<std::string> lines = designLines(*cam);
    for (std::string& l : lines)
        if (l.rfind("myLibrary", 0) == 0)
            l = "myLibrary \"\" STRING_VARIABLE:\n";
    int index = 0;
    CamPtr back(GetFirstCAMaFromStringArray(lines, index));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->myDefinitionLoaded, 0) << back->GetErrorText();
    EXPECT_EQ(back->GetModuleId(), "GainInv");
}

TEST(DamagedDefinition, ContactPlaceOutsideTheSheetIsRefusedWithItsLine)
{
    QuietMessages quiet;
    QTemporaryDir dir;
    const std::string cases[] = {"INPUT: in1 1 0 left 1e308 10", "OUTPUT: out1 0 1 right 50 -1e308",
                                 "INPUT: in1 1 0 left nan 10", "INPUT: in1 1 0 left 0 inf"};
    const std::string original[] = {"INPUT: in1 1 0 left 0 10", "OUTPUT: out1 0 1 right 50 10",
                                    "INPUT: in1 1 0 left 0 10", "INPUT: in1 1 0 left 0 10"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i]);
        const std::string path = dir.path().toStdString() + "/far.cam";
        writeFileText(path, replaced(standardText(), original[i], cases[i]));
        int r = 0;
        CamPtr cam = loadCam(path, r);
        EXPECT_NE(r, 0);
        EXPECT_NE(cam->GetErrorText().find("outside the sheet"), std::string::npos) << cam->GetErrorText();
        EXPECT_NE(cam->GetErrorText().find("line"), std::string::npos) << cam->GetErrorText();
    }
}

// A header value whose written line the reader could not take back is refused when the definition is
// read, with its line; one that fits comes back the same after a save.
TEST(DamagedDefinition, HeaderTooLongToWriteBackIsRefusedAtRead)
{
    QuietMessages quiet;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/long.cam";
    struct Case
    {
        const char* original;
        std::string edited;
        int line;
    } cases[] = {
        {"MODULE_VERSION: 1.2.0", "MODULE_VERSION: " + std::string(182, '7'), 10},
        {"MODULE_ID: GainInv", "MODULE_ID: " + std::string(190, 'G'), 9},
        {"CHIPVERSION: KP310R06 KP410R06", "CHIPVERSION: KP310R06 " + std::string(175, 'K'), 11},
        {"MODULE_NAME: Inverting Gain Stage", "MODULE_NAME: " + std::string(185, 'N'), 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.original);
        writeFileText(path, replaced(standardText(), k.original, k.edited));
        int r = 0;
        CamPtr cam = loadCam(path, r);
        EXPECT_NE(r, 0);
        EXPECT_NE(cam->GetErrorText().find("error on line " + std::to_string(k.line) + ":"),
                  std::string::npos)
            << cam->GetErrorText();
        EXPECT_NE(cam->GetErrorText().find("longer than a definition line can hold"), std::string::npos);
    }
    // Just within the limit: saved and read back the same.
    writeFileText(
        path, replaced(standardText(), "MODULE_VERSION: 1.2.0", "MODULE_VERSION: " + std::string(150, '7')));
    int r = 0;
    CamPtr cam = loadCam(path, r);
    ASSERT_EQ(r, 0) << cam->GetErrorText();
    std::vector<std::string> lines = designLines(*cam);
    int index = 0;
    CamPtr back(GetFirstCAMaFromStringArray(lines, index));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->myDefinitionLoaded, 0) << back->GetErrorText();
    EXPECT_EQ(back->GetModuleVersion(), std::string(150, '7'));
}
