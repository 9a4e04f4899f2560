#pragma once
// A main frame with its design view over private folders and registry, with captured messages, and
// CAMs read from the definition fixture and placed into a chip.
#include "app/MainFrame.h"
#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "cam/Netlist.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace viewtest {

// The pixels a device rectangle covers.
inline QRect qrect(RECT r)
{
    r = normalized(r);
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

class ViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString() + "/";
        QDir().mkpath(QString::fromStdString(root + "program/Log"));
        QDir().mkpath(QString::fromStdString(root + "program/Circuits"));
        program = std::make_unique<vemo::ScopedProgramFolder>(VEMO_BIN_DIR);
        vemo::setFolderOverride(vemo::FolderKind::Log, root + "program/Log");
        vemo::setFolderOverride(vemo::FolderKind::Recovery, root + "program/Recovery");
        vemo::setFolderOverride(vemo::FolderKind::Circuits, root + "program/Circuits");
        vemo::setFolderOverride(vemo::FolderKind::Libraries, root + "program/Libraries");
        vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
        vemo::setSettingsFileOverride(root + "VEMO.ini");
        vemo::setRegistryFile(root + "registry.conf");
        previousHook = vemo::setMessageHook([this](vemo::MessageKind, const std::string& text,
                                                   const std::string&) { messages.push_back(text); });
        previousAnswer = VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            boxTexts.push_back(box.RichEdit() ? box.RichEdit()->toPlainText().toStdString() : "");
        });
        previousCwd = QDir::currentPath();
    }

    void TearDown() override
    {
        frame.reset();
        Singleton<CAMManager>::Instance()->DeleteAllCAMs();
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        Singleton<WireMeshManager>::Instance()->DeleteAllMeshes();
        VMMsgBox::SetAutoAnswer(previousAnswer);
        vemo::setMessageHook(previousHook);
        vemo::setRegistryFile("");
        vemo::clearFolderOverrides();
        program.reset();
        QDir::setCurrent(previousCwd);
    }

    // The frame and view as the document template makes them; the view starts a new design.
    void start(bool newDesign = true)
    {
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        frame->resize(1024, 768);
        view = new CVEMOView(frame.get());
        frame->SetView(view);
        frame->SetMainMenu(frame->BuildMainMenu());
        frame->show();
        if (newDesign)
            frame->FileNew(frame->GetDocument());
        QApplication::processEvents();
    }

    // A shipped sample design copied into the fixture's designs folder, so that what its routing or
    // saving makes lies there and not in data/Circuits; its path.
    std::string sampleCopy(const std::string& name)
    {
        const std::string path = root + "program/Circuits/" + name;
        QFile::remove(QString::fromStdString(path));
        EXPECT_TRUE(QFile::copy(QString::fromStdString(std::string(VEMO_DATA_DIR) + "/Circuits/" + name),
                                QString::fromStdString(path)))
            << name;
        return path;
    }

    std::string statusText() const { return frame->statusBar()->currentMessage().toStdString(); }

    // A CAM of a definition fixture placed into the chip at a window-pixel offset from its corner.
    CAMg* placeCam(chip* on, const std::string& name, int dx, int dy,
                   const std::string& definition = std::string(VEMO_FIXTURES_DIR) + "/cam/standard.cam")
    {
        auto* cam = new CAMg("cam");
        EXPECT_EQ(cam->readloadDatafromFile(definition), 0);
        cam->SetUserVisibleInstanceName(name);
        cam->SetGrafUtil(view->GetGrafUtil());
        RECT r = normalized(on->GetDeviceRect());
        cam->MoveTo(view->GetGrafUtil()->DeviceToLogical(r.left + dx, r.top + dy, true));
        Singleton<CAMManager>::Instance()->AddCAM(cam);
        if (cam->myCurrentNetlistName.empty() && !cam->GetNetlists().empty())
            cam->myCurrentNetlistName = cam->GetNetlists().front()->GetName();
        cam->SetOwner(on);
        EXPECT_TRUE(cam->PlaceMeInChip(on)) << name;
        cam->CreateContacts();
        return cam;
    }

    // The window point of a contact.
    POINT at(Contact* c) const { return view->GetGrafUtil()->LogicalToDevice(c->GetLocation(), true); }

    static std::vector<chip*> chips() { return Singleton<ChipManager>::Instance()->GetChips(); }

    QTemporaryDir dir;
    std::string root;
    std::unique_ptr<vemo::ScopedProgramFolder> program;
    std::unique_ptr<CMainFrame> frame;
    CVEMOView* view = nullptr;
    std::vector<std::string> messages;
    std::vector<std::string> boxTexts;
    vemo::MessageHook previousHook;
    VMMsgBox::AutoAnswer previousAnswer;
    QString previousCwd;
};

// Wires two contacts as the wiring tool does; a refusal fails the test.
inline void connectContacts(Contact* a, Contact* b)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    try {
        Singleton<WireMeshManager>::Instance()->ConnectContacts(a, b);
    } catch (const std::string& e) {
        FAIL() << e;
    }
}

} // namespace viewtest
