#pragma once
// Set-up of the library browser and check sheet tests: a temporary program folder holding a copy of
// the fixture libraries, a private registry file, caught messages and a host that takes new CAMs.
#include "RecordingSheetHost.h"
#include "TestFolders.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "foundation/Singleton.h"
#include "foundation/core/MessageHook.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vemo::test {

struct ShownMessage
{
    MessageKind kind;
    std::string text, caption;
};

struct CaughtMessages
{
    std::vector<ShownMessage> shown;
    MessageHook previous;
    CaughtMessages()
    {
        previous = setMessageHook([this](MessageKind k, const std::string& t, const std::string& c) {
            shown.push_back({k, t, c});
        });
    }
    ~CaughtMessages() { setMessageHook(previous); }
};

// A program folder with "Libraries" copied from the fixtures ("Basic": Gain approved, Rectifier not;
// "Filters": Gain, the same id, and Lowpass) and the registry in a file of its own.
struct LibraryProgram
{
    QTemporaryDir dir;
    std::unique_ptr<ScopedProgramFolder> scope;
    LibraryProgram()
    {
        scope = std::make_unique<ScopedProgramFolder>(path());
        std::filesystem::copy(fixturePath("Libraries"), libraries(),
                              std::filesystem::copy_options::recursive);
        setRegistryFile(path() + "/VEMO.conf");
    }
    ~LibraryProgram()
    {
        setRegistryFile("");
        clearFolderOverrides();
    }
    std::string path() const { return dir.path().toStdString(); }
    std::string libraries() const { return GetLibrariesFolder(); }
};

// Takes every new CAM into the CAM manager, as the new-CAM command does before the mouse places it.
struct TakingHost : RecordingSheetHost
{
    bool accept = true;
    std::vector<CAMg*> inserted;
    bool InsertNewCam(CAMg* cam) override
    {
        if (!accept)
            return false;
        inserted.push_back(cam);
        Singleton<CAMManager>::Instance()->AddCAM(cam);
        return true;
    }
    ~TakingHost() override
    {
        for (CAMg* cam : inserted)
            Singleton<CAMManager>::Instance()->DeleteCAM(cam);
    }
};

} // namespace vemo::test
