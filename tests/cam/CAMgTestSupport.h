#pragma once
// Helpers of the CAM definition tests: fixture paths, temporary files and reading a definition.
#include "TestFolders.h"
#include "cam/CAMg.h"
#include "foundation/core/MessageHook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

inline std::string camFixturePath(const std::string& name)
{
    return std::string(VEMO_FIXTURES_DIR) + "/cam/" + name;
}

inline constexpr auto& readFileText = vemo::test::readFileBytes;
inline constexpr auto& writeFileText = vemo::test::writeFileBytes;

// Splits a text into lines that keep their newline.
inline std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

// The text with the first from replaced by to; a missing from fails the test.
inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

inline std::string joinLines(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l;
    return s;
}

// Silences the message boxes of the core for the life of the object.
class QuietMessages
{
public:
    QuietMessages()
    {
        myPrevious = vemo::setMessageHook(
            [this](vemo::MessageKind, const std::string& t, const std::string&) { shown.push_back(t); });
    }
    ~QuietMessages() { vemo::setMessageHook(myPrevious); }
    std::vector<std::string> shown;

private:
    vemo::MessageHook myPrevious;
};

// A chip stand-in named "Chip1".
struct NamedChip : Drawable
{
    NamedChip() { SetObjectType(DRAWABLE_CHIP); }
    std::string GetName() override { return "Chip1"; }
};

struct CamDeleter
{
    void operator()(CAMg* c) const { delete c; }
};
using CamPtr = std::unique_ptr<CAMg, CamDeleter>;

// A fresh CAM that read the file at path.
inline CamPtr loadCam(const std::string& path, int& result)
{
    CamPtr cam(new CAMg("test"));
    result = cam->readloadDatafromFile(path);
    return cam;
}

// The record of a CAM after a save, as a design file's lines (a version line and two comments first).
inline std::vector<std::string> designLines(CAMg& cam)
{
    std::vector<std::string> lines = {"VMVERSION: 2.2.7\n", "// design\n", "// do not edit\n"};
    cam.Save(lines);
    return lines;
}
