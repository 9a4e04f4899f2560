/*
 * Tests a store of user settings addressed by section and entry and kept in a file. The fixture
 * points the store at a file in a temporary folder, so its tests neither read nor change the
 * user's own settings. Values go out and come back through the free functions, and the batch test
 * also reads the file directly to see when it changes. The last test works without the fixture,
 * since it checks the default location.
 */
#include <gtest/gtest.h>

#include "platform/Registry.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

using namespace vemo;

namespace {

// The chosen file is process-wide state, so TearDown resets it with an empty path. The folder
// itself goes later, with the fixture object.
class Registry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against a folder
        // that could not be made.
        ASSERT_TRUE(dir.isValid());
        setRegistryFile(dir.path().toStdString() + "/VEMO.conf");
    }
    void TearDown() override { setRegistryFile(""); }
    QTemporaryDir dir;
};

TEST_F(Registry, ValuesComeBackAsWritten)
{
    EXPECT_EQ(GetProfileInt("SelectCam", "Width", -7), -7);
    EXPECT_EQ(GetProfileString("SelectCam", "Folder", "none"), "none");
    ASSERT_TRUE(WriteProfileInt("SelectCam", "Width", 640));
    // Backslashes, a comma and a byte above 0x7F all need care in an INI file; QSettings, for one,
    // takes an unescaped comma as a list separator.
    ASSERT_TRUE(WriteProfileString("SelectCam", "Folder", "C:\\Libraries\\KPx11 Standard, 10 \xB5s"));
    EXPECT_EQ(GetProfileInt("SelectCam", "Width", -7), 640);
    EXPECT_EQ(GetProfileString("SelectCam", "Folder"), "C:\\Libraries\\KPx11 Standard, 10 \xB5s");
    // The length is given because the data starts with a NUL: three bytes and the ten of "
    // placement" make 13.
    const std::string blob("\x00\x01\xFF placement", 13);
    ASSERT_TRUE(WriteProfileBinary("Window", "Placement", blob));
    std::string back;
    ASSERT_TRUE(GetProfileBinary("Window", "Placement", back));
    EXPECT_EQ(back, blob);
    EXPECT_FALSE(GetProfileBinary("Window", "Absent", back));
    // Text that is no number gives the default here, unlike GetPrivateProfileInt, which gives 0.
    EXPECT_EQ(GetProfileInt("SelectCam", "Folder", 3), 3); // not a number
}

TEST_F(Registry, SubSectionsAndDeletion)
{
    ASSERT_TRUE(WriteProfileInt("CheckSheet", "Show", 1));
    // A backslash in the section name leads to a sub-section, so the two Col0 entries are separate
    // values.
    ASSERT_TRUE(WriteProfileInt("CheckSheet\\CAMVersion", "Col0", 120));
    ASSERT_TRUE(WriteProfileInt("CheckSheet\\IOCellVersion", "Col0", 80));
    EXPECT_EQ(GetProfileInt("CheckSheet\\CAMVersion", "Col0", 0), 120);
    // Only the section's own entries are listed, not those of its sub-sections.
    EXPECT_EQ(GetProfileEntries("CheckSheet"), std::vector<std::string>{"Show"});
    ASSERT_TRUE(DeleteProfileEntry("CheckSheet\\IOCellVersion", "Col0"));
    EXPECT_EQ(GetProfileInt("CheckSheet\\IOCellVersion", "Col0", -1), -1);
    // Takes the sub-sections along, as the next check shows.
    ASSERT_TRUE(DeleteProfileSection("CheckSheet"));
    EXPECT_EQ(GetProfileInt("CheckSheet\\CAMVersion", "Col0", -1), -1);
    EXPECT_EQ(GetProfileInt("CheckSheet", "Show", -1), -1);
}

// The user's registry lies under the configuration folder, in Quorlex/VEMO. Checked in a fresh
// process, since the configuration folder is read once.
// Writes in a batch reach the file once, at its commit; reads in the batch see them.
TEST_F(Registry, BatchWritesTheFileAtItsCommit)
{
    const QString file = dir.path() + "/VEMO.conf";
    // Written outside a batch, so the file exists with known content before the comparison starts.
    ASSERT_TRUE(WriteProfileInt("Window", "x1", 1));
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    {
        RegistryWriteBatch batch;
        ASSERT_TRUE(WriteProfileInt("Window", "x1", 10));
        ASSERT_TRUE(WriteProfileString("Recent", "File1", "a.vmo"));
        {
            RegistryWriteBatch inner;
            // The inner batch ends without a commit of its own, yet its deletion holds in the
            // outer one.
            ASSERT_TRUE(DeleteProfileEntry("Recent", "File1"));
        }
        EXPECT_EQ(GetProfileInt("Window", "x1", 0), 10);
        EXPECT_EQ(GetProfileString("Recent", "File1", "none"), "none");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "nothing written before the commit";
        f.close();
        EXPECT_TRUE(batch.Commit());
    }
    // An independent reader of the same file, made only after the commit so that it loads the
    // final content.
    QSettings written(file, QSettings::IniFormat);
    EXPECT_EQ(written.value("Window/x1").toInt(), 10);
    EXPECT_FALSE(written.contains("Recent/File1"));
}

TEST(RegistryDeathTest, UserRegistryIsUnderTheConfigFolder)
{
    // In this style the child starts the test program anew and runs this test from its top, so it
    // has read no configuration folder before the variable is set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const std::string home = dir.path().toStdString();
    // The exit code is 0 only if the write, the read-back and the place of the file are all right.
    EXPECT_EXIT(
        {
            setenv("XDG_CONFIG_HOME", home.c_str(), 1);
            setRegistryFile("");
            bool ok = WriteProfileInt("Settings", "Probe", 42) &&
                      GetProfileInt("Settings", "Probe", 0) == 42 &&
                      QFileInfo::exists(QString::fromStdString(home + "/Quorlex/VEMO.conf"));
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
