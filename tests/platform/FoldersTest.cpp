#include <gtest/gtest.h>

#include "platform/Folders.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace vemo;

namespace {

TEST(Folders, ProgramFolderIsTheExecutables)
{
    clearFolderOverrides();
    const std::string exeDir = QCoreApplication::applicationDirPath().toStdString() + "/";
    EXPECT_EQ(GetProgramFolder(), exeDir);
    EXPECT_EQ(GetLibrariesFolder(), exeDir + "Libraries/");
}

TEST(Folders, EveryFolderFollowsAnOverriddenProgramFolder)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    ScopedProgramFolder scoped(root); // no trailing slash given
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
    EXPECT_EQ(GetSettingsFilePath(), root + "/data/VEMO.ini");
    EXPECT_EQ(GetProgramLogFolder(), root + "/prog/Log/");
    setFolderOverride(FolderKind::Data, "");
    EXPECT_EQ(GetDataFolder(), root + "/prog/VMdata/");
    EXPECT_TRUE(ensureFolderExists(GetProgramLogFolder()));
    EXPECT_TRUE(QDir(QString::fromStdString(GetProgramLogFolder())).exists());
}

} // namespace
