// The program's object model called over the session bus by an outside client (gdbus) while this
// process serves it: configuration files written for a client beside the view's own command's files,
// and the close requests that save first or ask.
// The image decoder names a lambda B0, which <termios.h> defines as a macro: it comes first.
#include "tests/common/PrimaryStream.h"

#include "ObjectModelCallsFixture.h"
#include "app/CamPlacement.h"
#include "app/DesignFile.h"
#include "chip/ChipTypes.h"
#include "chip/chip.h"
#include "config/Router.h"
#include "tests/app/MenuBarKeys.h"
#include "wiring/WireMeshManager.h"

#include <QPushButton>
#include <QScreen>

namespace {

using autotest::ObjectModelCalls;

TEST_F(ObjectModelCalls, WriteConfigDataWritesWhatTheViewsCommandWritesForTheSavedDesign)
{
    startProgram();
    std::vector<std::string> chipPaths{chipPath(0), chipPath(1)};
    ASSERT_FALSE(chipPaths[0].empty());
    ASSERT_FALSE(chipPaths[1].empty());
    EXPECT_NE(chipPaths[0], chipPaths[1]);
    // The client sets clocks and identities.
    EXPECT_EQ(call(chipPaths[0], "QuorlexDesigner2.IChip.SetClockDivider", {"<2>", "4"}), "()");
    EXPECT_EQ(call(chipPaths[1], "QuorlexDesigner2.IChip.SetClockDivider", {"<4>", "510"}), "()");
    EXPECT_EQ(call(chipPaths[1], "QuorlexDesigner2.IChip.SetClockFrequency", {"<0>", "8000.0"}), "()");
    EXPECT_EQ(set(chipPaths[0], "IChip", "DeviceID", "<17>"), "()");
    EXPECT_EQ(set(chipPaths[1], "IChip", "AlternateID", "<3>"), "()");
    const char* const names[] = {"qcf", "bin"};
    const int formats[] = {0, 6};
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(call(chipPaths[size_t(c)], "QuorlexDesigner2.IChip.WriteConfigData",
                           {QString::fromStdString(root + "client" + std::to_string(c) + "." + names[k]),
                            QString::number(formats[k])}),
                      "()");
    // The chips' names, to match the files of the design loaded again.
    std::vector<std::string> clientNames;
    for (const std::string& p : chipPaths) {
        const std::string answer =
            call(p, "org.freedesktop.DBus.Properties.Get", {"QuorlexDesigner2.IChip", "Name"});
        clientNames.push_back(answer);
    }
    const std::string saved = root + "program/Circuits/Clocked.vmo";
    EXPECT_EQ(call(applicationPath + "/Document", "QuorlexDesigner2.IDocument.SaveAs",
                   {QString::fromStdString(saved), "false"}),
              "()");

    // The same design loaded again, its files written by the view's commands.
    CMainFrame* f = app->GetMainFrame();
    ASSERT_TRUE(f->FileNew(f->GetDocument()));
    ASSERT_TRUE(f->OpenDocumentFile(f->GetDocument(), saved));
    settle();
    const std::vector<chip*> order = vemo::ChipsInLoadOrder();
    ASSERT_EQ(order.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(names[k]);
        ui.asked = 0;
        ui.paths.clear();
        for (size_t c = 0; c < order.size(); ++c)
            ui.paths.push_back(root + "view" + std::to_string(c) + "." + names[k]);
        ASSERT_TRUE(f->GetView()->OnCommand(k == 0 ? 33044 : 33158));
        ASSERT_EQ(ui.asked, 2u);
    }
    for (size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(order[c]->GetChipName());
        ASSERT_NE(clientNames[0] == clientNames[1], true);
        const size_t client =
            clientNames[0].find("'" + order[c]->GetChipName() + "'") != std::string::npos ? 0 : 1;
        ASSERT_NE(clientNames[client].find("'" + order[c]->GetChipName() + "'"), std::string::npos);
        for (const char* ext : names) {
            const std::string mine = vemo::test::readFileBytes(root + "view" + std::to_string(c) + "." + ext);
            ASSERT_FALSE(mine.empty());
            EXPECT_EQ(vemo::test::readFileBytes(root + "client" + std::to_string(client) + "." + ext), mine)
                << ext;
        }
    }
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
}

// A chip that cannot be routed: WriteConfigData writes its null configuration, decoded from the chip's bit
// tables as an image without a switch set.
TEST_F(ObjectModelCalls, WriteConfigDataWritesTheNullConfigurationOfAChipThatCannotRoute)
{
    startProgram();
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    for (chip* c : vemo::ChipsInLoadOrder()) {
        std::string error;
        // The band-stop section with its input left open does not route.
        CAMg* cam = vemo::MakeCAM(c, app->GetMainFrame()->GetView()->GetGrafUtil(), "FILTERBIQUAD", "Notch",
                                  900, 600, {0, -1, -1, -1}, error);
        ASSERT_NE(cam, nullptr) << error;
        vemo::ChangeCAM(cam, {{"filt", 3}, {"Q", 3}});
    }
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const std::string path = root + "null" + std::to_string(k) + ".bin";
        EXPECT_EQ(
            call(chipPath(k), "QuorlexDesigner2.IChip.WriteConfigData", {QString::fromStdString(path), "6"}),
            "()");
        std::string why;
        const auto image = imagedecode::imageOfBinaryFile(vemo::test::readFileBytes(path), why);
        ASSERT_TRUE(image) << why;
        EXPECT_TRUE(imagedecode::isNullRouting(imagedecode::decode(*image), why)) << why;
    }
    for (chip* c : vemo::ChipsInLoadOrder())
        EXPECT_TRUE(c->GetRouter()->HasRoutingFailed()) << c->GetChipName();
}

// Every geometry put leaves the window's frame on the available desktop, however far the value lies
// past it; a put whose rectangle fits reads back as given. The same while the window is maximized:
// the rectangle it gets back when restored is held the same way.
TEST_F(ObjectModelCalls, GeometryPutsKeepTheFrameOnTheDesktop)
{
    startProgram();
    CMainFrame* f = app->GetMainFrame();
    ASSERT_TRUE(f->isVisible());
    const std::string app_ = applicationPath;
    const auto get = [&](const char* name) {
        return call(app_, "org.freedesktop.DBus.Properties.Get", {"QuorlexDesigner2.IApplication", name});
    };
    const QRect desk = f->screen()->availableGeometry();
    ASSERT_GT(desk.width(), 420);
    ASSERT_GT(desk.height(), 340);
    struct Row
    {
        const char* name;
        const char* value;
        bool readsBack; // the rectangle fits: the value is read back
    } rows[] = {
        {"WindowState", "0", false},
        {"Width", "400", true},
        {"Height", "300", true},
        {"Left", "10", true},
        {"Top", "20", true},
        {"Height", "2", false},
        {"Width", "2147483647", false},
        {"Height", "300", true},
        {"Width", "400", true},
        {"Left", "-2147483648", false},
        {"Top", "2147483647", false},
        {"Width", "-5", false},
        {"Height", "-2147483648", false},
        {"Width", "400", true},
        {"Height", "300", true},
        {"Left", "12", true},
        {"Top", "24", true},
        {"WindowState", "1", false},
        {"Width", "2147483647", false},
        {"Top", "-2147483648", false},
        {"WindowState", "0", false},
        {"Width", "410", true},
        {"Top", "30", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + r.value);
        ASSERT_EQ(set(app_, "IApplication", r.name, QStringLiteral("<%1>").arg(QLatin1String(r.value))), "()");
        settle();
        if (!f->isMaximized() && std::string(r.name) != "WindowState") {
            const QRect frame = f->frameGeometry();
            EXPECT_TRUE(desk.contains(frame)) << frame.x() << " " << frame.y() << " " << frame.width() << "x"
                                              << frame.height();
        }
        if (r.readsBack) {
            EXPECT_EQ(get(r.name), std::string("(<") + r.value + ">,)");
        }
    }
    EXPECT_EQ(get("Height"), "(<300>,)");
    EXPECT_TRUE(boxTexts.empty());
}

TEST_F(ObjectModelCalls, QuitSavesFirstOrAsksTheUser)
{
    startProgram();
    CMainFrame* f = app->GetMainFrame();
    ASSERT_TRUE(f->isVisible());
    CVEMODoc& doc = f->GetDocument();
    const std::string app_ = applicationPath;
    int asked = 0;
    std::string answer = "Cancel";
    VMMsgBox::SetAutoAnswer([&](VMMsgBox& box) {
        ++asked;
        for (int i = 0; i < 4; ++i)
            if (box.Button(i) && box.Button(i)->text() == QString::fromStdString(answer))
                box.PressButton(VMMsgBox::kButtonIds[i]);
    });

    // Ask the user (-2) on a modified design: Cancel keeps the program and the changes.
    doc.SetModifiedFlag(true);
    EXPECT_EQ(call(app_, "QuorlexDesigner2.IApplication.Quit", {"-2"}), "()");
    settle();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(doc.IsModified());

    // Save first (-1) on a design never saved: the name prompt is cancelled, the program stays.
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(f->FileNew(doc));
    doc.SetModifiedFlag(true);
    asked = 0;
    EXPECT_EQ(call(app_, "QuorlexDesigner2.IApplication.Quit", {"-1"}), "()");
    settle();
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(doc.IsModified());

    // Save first (-1) on a design with its file: saved, then closed, no question.
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(f->OpenDocumentFile(doc, design));
    settle();
    const std::string before = vemo::test::readFileBytes(design);
    const std::string chip = chipPath(0);
    EXPECT_EQ(set(chip, "IChip", "DeviceID", "<99>"), "()");
    doc.SetModifiedFlag(true);
    EXPECT_EQ(call(app_, "QuorlexDesigner2.IApplication.Quit", {"-1"}), "()");
    settle();
    EXPECT_EQ(asked, 0);
    EXPECT_NE(vemo::test::readFileBytes(design), before);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(f->isVisible());
}

TEST_F(ObjectModelCalls, SavedTrueLetsQuitAskNothing)
{
    startProgram();
    CMainFrame* f = app->GetMainFrame();
    int asked = 0;
    VMMsgBox::SetAutoAnswer([&](VMMsgBox&) { ++asked; });
    f->GetDocument().SetModifiedFlag(true);
    EXPECT_EQ(call(applicationPath + "/Document", "org.freedesktop.DBus.Properties.Set",
                   {"QuorlexDesigner2.IDocument", "Saved", "<true>"}),
              "()");
    EXPECT_EQ(call(applicationPath, "QuorlexDesigner2.IApplication.Quit", {"-2"}), "()");
    settle();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(ObjectModelCalls, OpenWithSaveChangesOnANeverSavedDesignAsksForAName)
{
    startProgram();
    CMainFrame* f = app->GetMainFrame();
    CVEMODoc& doc = f->GetDocument();
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(f->FileNew(doc));
    doc.SetModifiedFlag(true);
    int prompts = 0;
    DocumentManager::SetFileDialog([&](const std::string&, const std::string&, bool, const std::string&) {
        ++prompts;
        return std::string();
    });
    // The name prompt is cancelled: nothing is opened, the changes stay.
    const std::string answer = call(applicationPath + "/Document", "QuorlexDesigner2.IDocument.Open",
                                    {QString::fromStdString(design), "-1", "false", "false"});
    EXPECT_EQ(prompts, 1);
    EXPECT_NE(answer.find("QuorlexDesigner2.IDocument.Error"), std::string::npos) << answer;
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().empty());
}

// A design file that loads in part and is then refused: the sample's text cut inside a record.
std::string refusedDesign(const std::string& sample, const std::string& path)
{
    std::vector<std::string> lines;
    std::string error;
    EXPECT_EQ(vemo::readDesignLines(sample, lines, error), 0) << error;
    lines.resize(lines.size() * 2 / 3);
    EXPECT_TRUE(WriteCircuitLines(path, lines));
    return path;
}

// What is left of the design: its chips and CAMs (not the cells) and its nets.
std::string designLeft()
{
    size_t cams = 0;
    CAMManager& m = *Singleton<CAMManager>::Instance();
    for (auto it = m.Begin(); it != m.End(); ++it)
        cams += (*it)->GetObjectType() == DRAWABLE_IOCELLS ? 0 : 1;
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    int nets = 0;
    for (int i = 0; i < meshes.GetMeshCount(); ++i)
        nets += meshes.GetMeshEntry(i)->free ? 0 : 1;
    return std::to_string(Singleton<ChipManager>::Instance()->GetChipCount()) + " chips " +
           std::to_string(cams) + " cams " + std::to_string(nets) + " nets";
}

// A refused open leaves a new design on every road at once: no path, "Untitled", not modified, nothing
// of the file nor of the design before it; the user's roads start it as File New does (its default
// chip), a client's as its own OpenNew does (no chips). Nothing is left queued to clear what comes next.
TEST_F(ObjectModelCalls, ARefusedOpenLeavesANewUntitledDesignOnEveryRoad)
{
    const std::string refused = refusedDesign(design, root + "program/Circuits/Refused.vmo");
    design = refused; // the command line names it
    startProgram();
    CMainFrame* f = app->GetMainFrame();
    CVEMODoc& doc = f->GetDocument();
    const std::string good = root + "program/Circuits/Good.vmo";
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(VEMO_DATA_DIR "/Circuits/TwoChips.vmo"), QString::fromStdString(good)));
    const std::string documentPath = applicationPath + "/Document";
    const auto expectNew = [&](const char* chips) {
        EXPECT_TRUE(doc.GetPathName().empty()) << doc.GetPathName();
        EXPECT_EQ(doc.GetTitle(), "Untitled");
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(designLeft(), std::string(chips) + " chips 0 cams 0 nets");
    };
    const auto openGood = [&] {
        doc.SetModifiedFlag(false);
        ASSERT_TRUE(f->OpenDocumentFile(doc, good));
        ASSERT_EQ(designLeft(), "2 chips 2 cams 4 nets");
        doc.SetModifiedFlag(true);
    };
    int asked = 0;
    VMMsgBox::SetAutoAnswer([&](VMMsgBox& box) {
        ++asked;
        for (int i = 0; i < 4; ++i)
            if (box.Button(i) && (box.Button(i)->text() == QLatin1String("No") ||
                                  box.Button(i)->text() == QLatin1String("OK")))
                box.PressButton(VMMsgBox::kButtonIds[i]);
    });

    {
        SCOPED_TRACE("command line");
        expectNew("1");
        settle();
        expectNew("1");
    }
    {
        SCOPED_TRACE("File > Open");
        openGood();
        DocumentManager::SetFileDialog(
            [&](const std::string&, const std::string&, bool, const std::string&) { return refused; });
        asked = 0;
        viewtest::chooseByItemKey(f->menuBar(), QStringLiteral("&File"), Qt::Key_O);
        EXPECT_EQ(asked, 2) << "the changes, then the refusal";
        expectNew("1");
        settle();
        expectNew("1");
    }
    {
        SCOPED_TRACE("IDocument.Open");
        openGood();
        const std::string answer = call(documentPath, "QuorlexDesigner2.IDocument.Open",
                                        {QString::fromStdString(refused), "0", "false", "false"});
        EXPECT_NE(answer.find("Unable to open circuit with the specified path."), std::string::npos)
            << answer;
        expectNew("0");
        EXPECT_EQ(call(documentPath, "org.freedesktop.DBus.Properties.Get",
                       {"QuorlexDesigner2.IDocument", "Saved"}),
                  "(<true>,)");
        EXPECT_EQ(
            call(documentPath, "org.freedesktop.DBus.Properties.Get", {"QuorlexDesigner2.IDocument", "Name"}),
            "(<'Untitled'>,)");
        // What the client makes next stays.
        EXPECT_NE(call(applicationPath + "/Workspace/Chips", "QuorlexDesigner2.IChips.Add",
                       {"0", "<''>", "<''>", "<''>", "<''>"})
                      .find("objectpath"),
                  std::string::npos);
        settle();
        EXPECT_EQ(designLeft(), "1 chips 0 cams 0 nets");
    }
    {
        SCOPED_TRACE("IDocument.RevertToSaved");
        openGood();
        const std::string kept = vemo::test::readFileBytes(good);
        vemo::test::writeFileBytes(good, vemo::test::readFileBytes(refused));
        const std::string answer = call(documentPath, "QuorlexDesigner2.IDocument.RevertToSaved", {});
        EXPECT_NE(answer.find("Unable to revert to the saved circuit."), std::string::npos) << answer;
        expectNew("0");
        settle();
        expectNew("0");
        vemo::test::writeFileBytes(good, kept);
    }
}

} // namespace
