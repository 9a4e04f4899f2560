#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "platform/Registry.h"

#include <QTemporaryDir>
#include <string>
#include <sys/stat.h>

namespace {

// The file's identity: a rewrite through a save file gives it a new inode.
ino_t inodeOf(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// A list the registry already holds is not written again; any change of order or of the entries is.
TEST(RecentFileList, AListTheRegistryHoldsIsNotWrittenAgain)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/registry.conf";
    vemo::setRegistryFile(file);
    RecentFileList list(4);
    list.Add("/d/a.vmo");
    list.Add("/d/b.vmo");
    struct Case
    {
        const char* added;
        bool written;
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        {"/d/b.vmo", false, {"/d/b.vmo", "/d/a.vmo"}},
        {"/d/a.vmo", true, {"/d/a.vmo", "/d/b.vmo"}},
        {"/d/c.vmo", true, {"/d/c.vmo", "/d/a.vmo", "/d/b.vmo"}},
        {"/d/c.vmo", false, {"/d/c.vmo", "/d/a.vmo", "/d/b.vmo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        const ino_t before = inodeOf(file);
        ASSERT_NE(before, 0u);
        list.Add(c.added);
        EXPECT_EQ(inodeOf(file) != before, c.written);
        RecentFileList read(4);
        read.ReadList();
        EXPECT_EQ(read.Files(), c.stored);
    }
    // An entry the list does not hold makes the stored list differ: it is written without it.
    vemo::WriteProfileString("Recent File List", "File9", "/d/stray.vmo");
    const ino_t before = inodeOf(file);
    list.Add("/d/c.vmo");
    EXPECT_NE(inodeOf(file), before);
    EXPECT_EQ(vemo::GetProfileString("Recent File List", "File9", "none"), "none");
    vemo::setRegistryFile("");
}
