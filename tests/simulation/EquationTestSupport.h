#pragma once
// Helpers of the equation tests: fixture CAMs, a temporary log folder, the real interpreter component
// from the build's bin folder, and message boxes answered automatically and recorded.
#include "TestFolders.h"
#include "cam/CAMg.h"
#include "cam/DialogEquations.h"
#include "cam/Netlist.h"
#include "cam/io_cells.h"
#include "foundation/VMMsgBox.h"
#include "platform/Folders.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

inline std::string equationFixture(const std::string& name)
{
    return std::string(VEMO_FIXTURES_DIR) + "/equations/" + name;
}

inline constexpr auto& readWholeFile = vemo::test::readFileBytes;

inline int countOccurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size()))
        ++n;
    return n;
}

struct CamDeleter
{
    void operator()(CAMg* c) const { delete c; }
};
using CamPtr = std::unique_ptr<CAMg, CamDeleter>;

// A CAM's variables by name; -999 when it has none of that name.
inline double doubleVar(CAMg& cam, const std::string& name)
{
    double v = -999.0;
    cam.GetDoubleVariable(name, v);
    return v;
}

inline int intVar(CAMg& cam, const std::string& name)
{
    int v = -999;
    cam.GetIntVariable(name, v);
    return v;
}

// The value item of the current dialog list by name.
inline Dialog_Value* valueItem(CAMg& cam, const std::string& name)
{
    for (auto& v : cam.GetCurrentDialogItemList().GetValues())
        if (v->name == name)
            return v.get();
    return nullptr;
}

// A CAM read from an equation fixture, with the first netlist and the given list current.
inline CamPtr loadEquationCam(const std::string& file, const std::string& list, bool ioCell = false)
{
    CamPtr cam(ioCell ? new io_cells("cell") : new CAMg("test"));
    int result = cam->readloadDatafromFile(equationFixture(file));
    EXPECT_EQ(result, 0) << cam->GetAndClearLoadErrors();
    if (!list.empty()) {
        EXPECT_NE(cam->SelectDialogItemList(list), nullptr) << list;
        cam->myCurrentDialogName = list;
    }
    if (!cam->GetNetlists().empty())
        cam->myCurrentNetlistName = cam->GetNetlists().front()->GetName();
    return cam;
}

// Program folder at the build's bin (the component), log folder in a temporary folder; every message
// box is recorded; a Yes/No box is answered with answer (IDYES or IDNO), any other with its default.
class EquationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folder = std::make_unique<vemo::ScopedProgramFolder>(VEMO_BIN_DIR);
        vemo::setFolderOverride(vemo::FolderKind::Log, logFolder());
        ResetEquationTrafficFiles();
        previousAnswer = VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            std::string text = box.RichEdit()->toPlainText().toStdString();
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            boxes.push_back(text);
            if (answer != IDYES && answer != IDNO)
                return; // the default button
            const auto cells = VMMsgBox::ButtonRow(MB_YESNO);
            for (int p = 0; p < 4; ++p)
                if (cells[p].kind == VMMsgBox::ButtonCell::Result && cells[p].result == answer)
                    box.PressButton(VMMsgBox::kButtonIds[p]);
        });
    }
    void TearDown() override
    {
        VMMsgBox::SetAutoAnswer(previousAnswer);
        ResetEquationTrafficFiles();
        folder.reset();
    }
    std::string logFolder() const { return tmp.path().toStdString() + "/log/"; }
    std::string tempPath(const std::string& name) const { return tmp.path().toStdString() + "/" + name; }

    QTemporaryDir tmp;
    std::unique_ptr<vemo::ScopedProgramFolder> folder;
    VMMsgBox::AutoAnswer previousAnswer;
    std::vector<std::string> boxes;
    int answer = 0;
};
