#pragma once
// Shared set-up of the design-file tests: private folders, captured messages, a view model and CAMs
// read from the definition fixtures.
#include "app/DesignFile.h"
#include "app/Singleton.h"
#include "app/VEMOViewModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace designtest {

inline std::string fixture(const std::string& name)
{
    return std::string(VEMO_FIXTURES_DIR) + "/" + name;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l;
    return s;
}

class DesignFileFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString() + "/";
        QDir().mkpath(QString::fromStdString(root + "program/Log"));
        program = std::make_unique<vemo::ScopedProgramFolder>(root + "program");
        vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
        vemo::setRegistryFile(root + "registry.conf");
        previousHook = vemo::setMessageHook(
            [this](vemo::MessageKind, const std::string& text, const std::string& caption) {
                messages.push_back(text);
                captions.push_back(caption);
            });
        previousAnswer = VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) { boxes++; });
        view = std::make_unique<VEMOViewModel>();
        view->ClearWorkspace();
    }

    void TearDown() override
    {
        view->NewDesign();
        view.reset();
        Singleton<CAMManager>::Instance()->DeleteAllCAMs();
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        VMMsgBox::SetAutoAnswer(previousAnswer);
        vemo::setMessageHook(previousHook);
        vemo::setRegistryFile("");
        vemo::setFolderOverride(vemo::FolderKind::Data, "");
        program.reset();
    }

    // A CAM read from a definition fixture, named and placed, registered in the CAM manager.
    CAMg* addCam(const std::string& instance, double x, double y, const std::string& def = "cam/standard.cam")
    {
        CAMg* cam = new CAMg("cam", nullptr);
        EXPECT_EQ(cam->readloadDatafromFile(fixture(def)), 0) << cam->GetErrorText();
        cam->SetUserVisibleInstanceName(instance);
        cam->MoveTo(DPoint(x, y));
        Singleton<CAMManager>::Instance()->AddCAM(cam);
        return cam;
    }

    std::vector<CAMg*> cams() const
    {
        CAMManager& m = *Singleton<CAMManager>::Instance();
        return std::vector<CAMg*>(m.Begin(), m.End());
    }

    std::string load(const std::string& path)
    {
        view->NewDesign();
        return LoadCircuitFile(*view, nullptr, path, view->wireList);
    }

    QTemporaryDir dir;
    std::string root;
    std::unique_ptr<vemo::ScopedProgramFolder> program;
    std::unique_ptr<VEMOViewModel> view;
    std::vector<std::string> messages;
    std::vector<std::string> captions;
    int boxes = 0;
    vemo::MessageHook previousHook;
    VMMsgBox::AutoAnswer previousAnswer;
};

} // namespace designtest
