#pragma once
// Writers on a full disk: each row writes where its old files fit but the old and the new side by side
// do not. Two ways to fill the disk: a small tmpfs (where the test may mount one), whose writes fail
// with ENOSPC, and a file-size limit (RLIMIT_FSIZE, SIGXFSZ ignored) below the largest new file, whose
// writes fail with EFBIG. Every row must report failure with the system's text for that errno and leave
// every old file byte for byte, with no temporary file beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <vector>

namespace fulldisk {

struct Row
{
    std::string name;
    // The files the writer writes, relative to its folder; empty: every file it wrote with room to spare.
    std::vector<std::string> files;
    // Runs the writer into folder (ending in '/'); the failure text it showed, "" when it reported success.
    std::function<std::string(const std::string& folder)> write;
    // Every new file stays within Qt's write buffer, so that only the final flush can fail.
    bool withinBuffer = true;
};

inline std::string bytesOf(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> regularFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            names.push_back(std::filesystem::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::size_t pages(std::size_t bytes)
{
    return (bytes + 4095) / 4096;
}

// Runs every row on a full tmpfs (when one can be mounted here) and under a file-size limit; scratch is a
// private folder ending in '/'.
inline void runTable(const std::vector<Row>& rows, const std::string& scratch)
{
    enum Kind { Tmpfs, SizeLimit };
    for (const Row& row : rows)
        for (Kind kind : {Tmpfs, SizeLimit}) {
            const std::string label = row.name + (kind == Tmpfs ? " on a full tmpfs" : " over the file-size limit");
            SCOPED_TRACE(label);
            // What the writer writes when there is room.
            const std::string probe = scratch + "probe/";
            std::filesystem::remove_all(probe);
            std::filesystem::create_directories(probe);
            ASSERT_EQ(row.write(probe), "") << "the writer fails with room to spare";
            const std::vector<std::string> files = row.files.empty() ? regularFiles(probe) : row.files;
            ASSERT_FALSE(files.empty());
            std::vector<std::size_t> newSizes;
            for (const std::string& f : files) {
                ASSERT_TRUE(std::filesystem::exists(probe + f)) << f;
                newSizes.push_back(std::filesystem::file_size(probe + f));
            }
            const std::size_t largest = *std::max_element(newSizes.begin(), newSizes.end());
            ASSERT_GT(largest, 0u);
            if (row.withinBuffer) {
                EXPECT_LT(largest, 16384u);
            }

            const std::string folder = scratch + (kind == Tmpfs ? "tmpfs/" : "limited/");
            std::filesystem::create_directories(folder);
            if (kind == Tmpfs && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4m") != 0) {
                std::cout << "[ note ] " << label << ": no tmpfs here (" << std::strerror(errno) << ")\n";
                continue;
            }
            // The old files, unlike the new ones.
            std::map<std::string, std::string> old;
            std::size_t oldPages = 0;
            for (const std::string& f : files) {
                std::string text;
                while (text.size() < 1500)
                    text += "old contents of " + f + "\r\n";
                std::filesystem::create_directories(std::filesystem::path(folder + f).parent_path());
                std::ofstream(folder + f, std::ios::binary) << text;
                old[f] = text;
                oldPages += pages(text.size());
            }
            std::size_t newPages = 0;
            for (std::size_t s : newSizes)
                newPages += pages(s);

            rlimit before{};
            ::getrlimit(RLIMIT_FSIZE, &before);
            void (*previous)(int) = SIG_DFL;
            bool limited = true;
            if (kind == Tmpfs) {
                // The old files fit, the new ones beside them do not.
                const std::string size = "size=" + std::to_string((oldPages + newPages - 1) * 4096);
                limited = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT, size.c_str()) == 0;
                EXPECT_TRUE(limited) << std::strerror(errno);
            } else {
                previous = std::signal(SIGXFSZ, SIG_IGN);
                rlimit small = before;
                small.rlim_cur = rlim_t(largest - 1);
                limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
                EXPECT_TRUE(limited) << std::strerror(errno);
            }
            const std::string message = limited ? row.write(folder) : std::string();
            if (kind == SizeLimit) {
                ::setrlimit(RLIMIT_FSIZE, &before);
                std::signal(SIGXFSZ, previous);
            }
            if (limited) {
                EXPECT_NE(message, "") << "the writer reported success";
                const char* reason = std::strerror(kind == Tmpfs ? ENOSPC : EFBIG);
                EXPECT_NE(message.find(reason), std::string::npos) << message << "\nlacks \"" << reason << "\"";
                for (const auto& [f, text] : old)
                    EXPECT_TRUE(bytesOf(folder + f) == text) << f << " was changed";
                EXPECT_EQ(regularFiles(folder), regularFiles(probe)) << "a file was left beside the old ones";
            }
            if (kind == Tmpfs)
                ::umount(folder.c_str());
            std::filesystem::remove_all(folder);
        }
}

} // namespace fulldisk
