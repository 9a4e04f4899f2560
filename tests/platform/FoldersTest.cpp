/*
 * Checks how the folder functions derive their paths from overrides, the place of the executables
 * and the environment. Three layouts are covered: everything beneath an overridden program folder,
 * data beside the programs, and an installed prefix whose data lies under share while the user's
 * files go to the home or XDG folders. Overrides are process-wide, so what one test sets must be
 * undone before the next one asks. Folder results end in a slash.
 */
#include <gtest/gtest.h>

#include "platform/Folders.h"
#include "tests/common/ScopedEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

using namespace vemo;

namespace {

TEST(Folders, ProgramFolderIsTheExecutables)
{
    // An override left in force would decide the result instead of the real executable folder.
    clearFolderOverrides();
    // Qt gives the path without a closing slash, while the folder functions add one.
    const std::string exeDir = QCoreApplication::applicationDirPath().toStdString() + "/";
    EXPECT_EQ(GetProgramFolder(), exeDir);
    EXPECT_EQ(GetLibrariesFolder(), exeDir + "Libraries/");
}

TEST(Folders, EveryFolderFollowsAnOverriddenProgramFolder)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    ScopedProgramFolder scoped(root); // no trailing slash given
    // Function pointers let one loop check all the getters. The settings entry is a file path, so
    // it alone has no slash at its end.
    const struct
    {
        std::string (*get)();
        std::string expected;
    } cases[] = {
        {&GetProgramFolder, root + "/"},
        {&GetDataFolder, root + "/VMdata/"},
        {&GetCircuitsFolder, root + "/Circuits/"},
        {&GetLibrariesFolder, root + "/Libraries/"},
        {&GetProgramLogFolder, root + "/Log/"},
        {&GetRecoveryFolder, root + "/Recovery/"},
        {&GetSettingsFilePath, root + "/VMdata/VEMO.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.get(), c.expected);
}

TEST(Folders, SingleFoldersCanBeOverridden)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    ScopedProgramFolder scoped(root + "/prog/");
    setFolderOverride(FolderKind::Data, root + "/data");
    // The override was given without a slash and gains one before the file name is added. Only the
    // data folder moves; the log folder stays under prog.
    EXPECT_EQ(GetSettingsFilePath(), root + "/data/VEMO.ini");
    EXPECT_EQ(GetProgramLogFolder(), root + "/prog/Log/");
    // An empty path takes the override away, so the data folder follows the program folder again.
    setFolderOverride(FolderKind::Data, "");
    EXPECT_EQ(GetDataFolder(), root + "/prog/VMdata/");
    EXPECT_TRUE(ensureFolderExists(GetProgramLogFolder()));
    EXPECT_TRUE(QDir(QString::fromStdString(GetProgramLogFolder())).exists());
}

// A prefix as cmake/Install.cmake lays it out: programs in bin/, data under share/vemo/.
struct InstalledPrefix
{
    // The order of these members matters: root reads dir, and home reads root. The temporary tree
    // is removed with dir, after the destructor body has cleared the overrides.
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    std::string home = root + "/home";
    InstalledPrefix()
    {
        QDir().mkpath(QString::fromStdString(root + "/prefix/bin"));
        // Data exists under share while bin has no VMdata of its own, which is the state an
        // installed copy is recognised in. The home folder is only named here, not made.
        QDir().mkpath(QString::fromStdString(root + "/prefix/share/vemo/VMdata"));
        setExecutableFolderOverride(root + "/prefix/bin");
    }
    ~InstalledPrefix() { clearFolderOverrides(); }
};

TEST(Folders, AnInstalledCopyReadsUnderShareAndWritesToTheUsersFolders)
{
    InstalledPrefix p;
    const std::string share = p.root + "/prefix/share/vemo/";
    const struct
    {
        const char* label;
        const char* config;
        const char* data;
        const char* state;
        std::string settings, userData, log, recovery;
    } cases[] = {
        {"XDG folders set", "/x/config", "/x/data", "/x/state", "/x/config/Quorlex/VEMO.ini", "/x/data/vemo/",
         "/x/state/vemo/Log/", "/x/state/vemo/Recovery/"},
        // Unset or relative values fall back to the folders under $HOME.
        {"XDG folders unset", nullptr, nullptr, nullptr, p.home + "/.config/Quorlex/VEMO.ini",
         p.home + "/.local/share/vemo/", p.home + "/.local/state/vemo/Log/",
         p.home + "/.local/state/vemo/Recovery/"},
        {"XDG folders relative", "config", "data", "state", p.home + "/.config/Quorlex/VEMO.ini",
         p.home + "/.local/share/vemo/", p.home + "/.local/state/vemo/Log/",
         p.home + "/.local/state/vemo/Recovery/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedEnvironment env;
        // HOME points into the temporary tree, so the fallback paths do not depend on the account
        // that runs the test. A null pointer in the table stands for an unset variable.
        env.set("HOME", p.home.c_str());
        env.set("XDG_CONFIG_HOME", c.config);
        env.set("XDG_DATA_HOME", c.data);
        env.set("XDG_STATE_HOME", c.state);
        EXPECT_TRUE(isInstalledCopy());
        EXPECT_EQ(GetProgramFolder(), share);
        EXPECT_EQ(GetDataFolder(), share + "VMdata/");
        EXPECT_EQ(GetLibrariesFolder(), share + "Libraries/");
        // The executable folder stays bin, while data and components are found beside it: from
        // prefix/bin come prefix/share/vemo and prefix/lib/vemo.
        EXPECT_EQ(GetExecutableFolder(), p.root + "/prefix/bin/");
        EXPECT_EQ(GetComponentFolder(), p.root + "/prefix/lib/vemo/");
        // Settings go under the configuration folder, user data under the data folder, and both
        // log and recovery under the state folder.
        EXPECT_EQ(GetSettingsFilePath(), c.settings);
        EXPECT_EQ(GetUserDataFolder(), c.userData);
        EXPECT_EQ(GetProgramLogFolder(), c.log);
        EXPECT_EQ(GetRecoveryFolder(), c.recovery);
        // This one depends on HOME alone, so it is the same in all three cases.
        EXPECT_EQ(GetCircuitsFolder(), p.home + "/Documents/VEMO/");
    }
}

TEST(Folders, TheBuildTreesLayoutWinsOverAnInstalledOne)
{
    InstalledPrefix p;
    // A program folder set by a test keeps every folder under it.
    {
        ScopedProgramFolder scoped(p.root + "/prog");
        // Both overrides are now in force at once, and the program folder has to win over the
        // installed prefix.
        setExecutableFolderOverride(p.root + "/prefix/bin");
        EXPECT_FALSE(isInstalledCopy());
        EXPECT_EQ(GetCircuitsFolder(), p.root + "/prog/Circuits/");
        EXPECT_EQ(GetComponentFolder(), p.root + "/prog/");
        EXPECT_EQ(GetUserDataFolder(), p.root + "/prog/VMdata/");
    }
    // Data beside the programs is a build tree, whatever lies under ../share.
    setExecutableFolderOverride(p.root + "/prefix/bin");
    // This folder tips the choice: share/vemo/VMdata is still there, yet every path now starts
    // from bin.
    QDir().mkpath(QString::fromStdString(p.root + "/prefix/bin/VMdata"));
    EXPECT_FALSE(isInstalledCopy());
    EXPECT_EQ(GetProgramFolder(), p.root + "/prefix/bin/");
    EXPECT_EQ(GetSettingsFilePath(), p.root + "/prefix/bin/VMdata/VEMO.ini");
    EXPECT_EQ(GetProgramLogFolder(), p.root + "/prefix/bin/Log/");
    // Reports success without making the log folder, which must still be missing.
    EXPECT_TRUE(ensureUserFolders());
    EXPECT_FALSE(QDir(QString::fromStdString(GetProgramLogFolder())).exists());
}

TEST(Folders, AnInstalledCopyMakesTheUsersFolders)
{
    InstalledPrefix p;
    ScopedEnvironment env;
    env.set("HOME", p.home.c_str());
    // With these unset, the folders have to land under HOME whatever the calling shell had set.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        env.set(name, nullptr);
    // The home folder does not exist yet, so its missing parents have to be made as well.
    ASSERT_TRUE(ensureUserFolders());
    for (const char* sub :
         {"/Documents/VEMO", "/.local/state/vemo/Log", "/.local/share/vemo", "/.config/Quorlex"})
        EXPECT_TRUE(QDir(QString::fromStdString(p.home + sub)).exists()) << sub;
    EXPECT_FALSE(QDir(QString::fromStdString(p.root + "/prefix/share/vemo/Log")).exists());
}

} // namespace
