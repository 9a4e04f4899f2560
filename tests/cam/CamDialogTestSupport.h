#pragma once
// Shared set-up of the CAM dialog tests: the real interpreter component, a temporary log folder, a
// recording sheet host, message boxes recorded and answered, and CAMs read from the equation fixtures
// or from definition texts written in the test.
#include "CAMgTestSupport.h"
#include "RecordingSheetHost.h"
#include "cam/CAMManager.h"
#include "cam/DialogEquations.h"
#include "cam/Netlist.h"
#include "cam/ui/CamDialog.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "platform/Folders.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

inline std::string equationFixturePath(const std::string& name)
{
    return std::string(VEMO_FIXTURES_DIR) + "/equations/" + name;
}

class CamDialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folder = std::make_unique<vemo::ScopedProgramFolder>(VEMO_BIN_DIR);
        vemo::setFolderOverride(vemo::FolderKind::Log, tmp.path().toStdString() + "/log/");
        ResetEquationTrafficFiles();
        previousHost = vemo::setSheetHost(&host);
        previousAnswer = VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            std::string text = box.RichEdit()->toPlainText().toStdString();
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            boxes.push_back(text);
            if (answers.empty())
                return; // the default button
            const int answer = answers.front();
            answers.erase(answers.begin());
            for (unsigned group : {MB_YESNO, MB_OKCANCEL}) {
                const auto row = VMMsgBox::ButtonRow(group);
                for (int p = 0; p < 4; ++p)
                    if (row[p].kind == VMMsgBox::ButtonCell::Result && row[p].result == answer &&
                        !box.Button(p)->isHidden()) {
                        box.PressButton(VMMsgBox::kButtonIds[p]);
                        return;
                    }
            }
        });
    }
    void TearDown() override
    {
        CAM_Dialog::SetDriver(nullptr);
        VMMsgBox::SetAutoAnswer(previousAnswer);
        vemo::setSheetHost(previousHost);
        Singleton<CAMManager>::Instance()->DeleteAllCAMs();
        ResetEquationTrafficFiles();
        vemo::setFolderOverride(vemo::FolderKind::Log, "");
        folder.reset();
    }

    // A CAM of an equation fixture with the list current and its first netlist.
    CamPtr loadFixture(const std::string& file, const std::string& list)
    {
        CamPtr cam(new CAMg("test"));
        EXPECT_EQ(cam->readloadDatafromFile(equationFixturePath(file)), 0) << cam->GetAndClearLoadErrors();
        EXPECT_NE(cam->SelectDialogItemList(list), nullptr);
        cam->myCurrentDialogName = list;
        cam->myCurrentNetlistName = cam->GetNetlists().front()->GetName();
        cam->SetUserVisibleInstanceName("Filter1");
        return cam;
    }

    // A CAM read from a definition text written into the temporary folder.
    CamPtr loadText(const std::string& text, const std::string& list)
    {
        const std::string path = tmp.path().toStdString() + "/generated.cam";
        writeFileText(path, text);
        CamPtr cam(new CAMg("generated"));
        EXPECT_EQ(cam->readloadDatafromFile(path), 0) << cam->GetAndClearLoadErrors();
        if (!list.empty()) {
            EXPECT_NE(cam->SelectDialogItemList(list), nullptr);
            cam->myCurrentDialogName = list;
        }
        if (!cam->GetNetlists().empty())
            cam->myCurrentNetlistName = cam->GetNetlists().front()->GetName();
        cam->SetUserVisibleInstanceName("Gen1");
        return cam;
    }

    // Runs CAMg::DoModal with the driver in place of the modal loop.
    int runDialog(CAMg& cam, std::function<void(CAM_Dialog&)> driver)
    {
        CAM_Dialog::SetDriver(std::move(driver));
        const int result = cam.DoModal();
        CAM_Dialog::SetDriver(nullptr);
        return result;
    }

    QTemporaryDir tmp;
    std::unique_ptr<vemo::ScopedProgramFolder> folder;
    vemo::test::RecordingSheetHost host;
    vemo::SheetHost* previousHost = nullptr;
    VMMsgBox::AutoAnswer previousAnswer;
    std::vector<std::string> boxes;
    // Answers (IDYES, IDNO, IDOK, IDCANCEL) of the next boxes, in order; the default button after.
    std::vector<int> answers;
};

inline double doubleVariable(const CAMg& cam, const std::string& name)
{
    double v = -999.0;
    cam.GetDoubleVariable(name, v);
    return v;
}

inline int intVariable(const CAMg& cam, const std::string& name)
{
    int v = -999;
    cam.GetIntVariable(name, v);
    return v;
}

inline Dialog_Value* valueItem(CAMg& cam, const std::string& name)
{
    for (auto& v : cam.GetCurrentDialogItemList().GetValues())
        if (v->name == name)
            return v.get();
    return nullptr;
}
