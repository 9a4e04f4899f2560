/*
 * Checks that a library handle takes the first of its candidate names that loads and binds
 * functions from it, and that a handle without a library binds nothing.
 */
#include <gtest/gtest.h>

#include "platform/SharedLibrary.h"

#include <zlib.h>

using vemo::SharedLibrary;

TEST(SharedLibrary, OpensTheFirstNameThatLoadsAndBindsItsFunctions)
{
    const SharedLibrary z({"libno-such-library.so.9", "libz.so.1"});
    ASSERT_TRUE(z.IsOpen());
    EXPECT_EQ(z.GetName(), "libz.so.1");
    decltype(&::zlibVersion) version = nullptr;
    ASSERT_TRUE(z.Bind(version, "zlibVersion"));
    EXPECT_STREQ(version(), zlibVersion());
    // A failed bind also clears the pointer that the earlier bind had set.
    EXPECT_FALSE(z.Bind(version, "noSuchFunction"));
    EXPECT_EQ(version, nullptr);
}

TEST(SharedLibrary, AMissingLibraryBindsNothing)
{
    const SharedLibrary missing({"libno-such-library.so.9"});
    EXPECT_FALSE(missing.IsOpen());
    int (*fn)() = nullptr;
    EXPECT_FALSE(missing.Bind(fn, "anything"));
}
