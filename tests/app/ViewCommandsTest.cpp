// The view's command table and enable rules over design states, and the Tools menu built from the
// settings file and the registered program paths.
#include "app/ViewCommands.h"
#include "app/AppResources.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "chip/ChipManager.h"
#include "chip/ChipSettingsDlg.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "platform/AppPaths.h"
#include "platform/BCMenu.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "wiring/WireMeshManager.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One captured message. The message hook gives no title, so caption stays empty there; a VMMsgBox
// fills it with its window title. Both sources append to the same list, so entries stand in order
// of arrival.
struct Box
{
    std::string caption;
    std::string text;
};

// A program folder of its own (the interpreter component linked in), private settings file and
// registry, message boxes caught, and the frame with its view.
class ViewCommandsFixture : public ::testing::Test
{
protected:
    // Prepares the surroundings only and makes no frame, so a test can still put programs,
    // registrations and settings in place before it calls start(). What is replaced here is kept
    // in the previous... members for TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString() + "/";
        programFolder = root + "program/";
        // mkpath also makes missing parents, so program/ itself comes into being here, and the
        // link below needs it.
        for (const char* sub : {"program/Log", "program/Circuits", "program/tools"})
            QDir().mkpath(QString::fromStdString(root + sub));
        ASSERT_TRUE(QFile::link(QString(VEMO_BIN_DIR) + "/libzuzuririda.so",
                                QString::fromStdString(programFolder + "libzuzuririda.so")));
        program = std::make_unique<vemo::ScopedProgramFolder>(programFolder);
        vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
        vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
        ini = root + "VEMO.ini";
        vemo::setSettingsFileOverride(ini);
        vemo::setRegistryFile(root + "registry.conf");
        // Setting a hook returns the one before it, which TearDown puts back; the lambda captures
        // this and must not outlive the fixture.
        previousHook =
            vemo::setMessageHook([this](vemo::MessageKind, const std::string& text, const std::string&) {
                boxes.push_back({"", text});
            });
        // The text is trimmed so that tests can compare whole messages, and a box without a rich
        // edit is recorded with empty text.
        previousAnswer = VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            boxes.push_back({box.windowTitle().toStdString(),
                             box.RichEdit() ? box.RichEdit()->toPlainText().trimmed().toStdString() : ""});
        });
        previousCwd = QDir::currentPath();
    }

    // The frame goes first, while the managers, hooks and folder overrides it was built with are
    // still in place. The managers are singletons that outlive the fixture, so CAMs, chips and
    // meshes left in them would turn up in the next test.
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

    // As the application starts: the view's first initial update, then the main menu with its Tools.
    void start()
    {
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        view = new CVEMOView(frame.get());
        frame->SetView(view);
        frame->FileNew(frame->GetDocument());
        frame->SetMainMenu(frame->BuildMainMenu());
        // Comes after SetMainMenu because the entries belong in that menu's Tools submenu.
        // Complaints about the settings file are already in boxes when start() returns.
        view->BuildToolsMenu();
        QApplication::processEvents();
    }

    // An executable shell script that writes its working folder into the marker file.
    void writeProgram(const std::string& path, const std::string& marker)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The single quotes keep a marker path with spaces in one piece.
        f.write(("#!/bin/sh\npwd > '" + marker + "'\n").c_str());
        // Closing flushes the script, and Linux refuses to execute a file that is still open for
        // writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The started program is a separate process, so its result is polled for every 20 ms. After 10
    // seconds the empty string comes back, and the caller's comparison fails instead of hanging.
    std::string waitForMarker(const std::string& marker)
    {
        QElapsedTimer t;
        t.start();
        QFile f(QString::fromStdString(marker));
        while (t.elapsed() < 10000) {
            // The shell creates the marker when it sets up the redirection, before pwd has
            // written, so an existing but empty file means the script is not finished.
            if (f.exists() && f.size() > 0 && f.open(QIODevice::ReadOnly))
                return f.readAll().trimmed().toStdString();
            QThread::msleep(20);
        }
        return std::string();
    }

    // Lists the Tools submenu in menu order as "id text", for example "33000 QuorlexFilter", so
    // one comparison covers ids, captions and order.
    std::vector<std::string> toolItems()
    {
        std::vector<std::string> items;
        BCMenu* tools = FindSubMenuByText(frame->GetMainMenu(), "&Tools");
        // An ASSERT cannot be used in a function that returns a value, hence the EXPECT followed
        // by an explicit return on null.
        EXPECT_NE(tools, nullptr);
        if (!tools)
            return items;
        for (QAction* a : tools->actions()) {
            std::string text;
            tools->GetItemText(BCMenu::CommandIdOf(a), text, true);
            items.push_back(std::to_string(BCMenu::CommandIdOf(a)) + " " + text);
        }
        return items;
    }

    // Writes one entry in the form "caption, program name", where the program name is the key used
    // with RegisterAppPath. It has to be called before start() to have an effect on the menu.
    void setTool(int n, const char* value)
    {
        ASSERT_TRUE(vemo::WritePrivateProfileString("DynamicToolsMenu", "ToolsMenuItem" + std::to_string(n),
                                                    value, ini));
    }

    // Declared first and so destroyed last: the folder is removed only after the members that work
    // with paths inside it are gone.
    QTemporaryDir dir;
    std::string root, programFolder, ini;
    std::unique_ptr<vemo::ScopedProgramFolder> program;
    std::unique_ptr<CMainFrame> frame;
    // Null until start() has run.
    CVEMOView* view = nullptr;
    std::vector<Box> boxes;
    vemo::MessageHook previousHook;
    VMMsgBox::AutoAnswer previousAnswer;
    QString previousCwd;
};

} // namespace

// ---- enable rules

TEST_F(ViewCommandsFixture, EnableRulesFollowTheDesignState)
{
    start();
    // The values index Case::enabled, so their order must match the three columns of the table.
    enum State { NoChip, OneChip, ChannelsTaken };
    struct Case
    {
        unsigned id;
        bool enabled[3];
    };
    // Rows with true in the first column need no chip. 33048 is the one row whose second and third
    // columns differ: a chip enables it, and claiming all four scope channels disables it again.
    const Case cases[] = {
        {57643, {false, false, false}}, {57644, {false, false, false}}, {33022, {false, true, true}},
        {33027, {false, true, true}},   {33028, {false, true, true}},   {33030, {false, true, true}},
        {33033, {false, true, true}},   {33041, {false, true, true}},   {33044, {false, true, true}},
        {33046, {false, true, true}},   {33047, {false, true, true}},   {33048, {false, true, false}},
        {33049, {false, true, true}},   {33051, {false, true, true}},   {33052, {false, true, true}},
        {33053, {false, true, true}},   {33056, {false, true, true}},   {33137, {false, true, true}},
        {33138, {false, true, true}},   {33139, {false, true, true}},   {33148, {false, false, false}},
        {33158, {false, true, true}},   {33159, {false, true, true}},   {33023, {false, false, false}},
        {33115, {false, false, false}}, {33116, {false, false, false}}, {33114, {false, false, false}},
        {33020, {true, true, true}},    {33032, {true, true, true}},    {33035, {true, true, true}},
        {33078, {true, true, true}},    {33120, {true, true, true}},    {33136, {true, true, true}},
        {33160, {true, true, true}},    {33000, {true, true, true}},    {33123, {true, true, true}},
    };
    for (State state : {NoChip, OneChip, ChannelsTaken}) {
        // Each round starts from no chips and four free channels, so that no state inherits
        // anything from the one before.
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        for (int n = 1; n <= 4; ++n)
            view->Model().FreeScopeChannel(n);
        if (state != NoChip)
            view->InsertChip(2, false);
        if (state == ChannelsTaken) {
            for (int n = 1; n <= 4; ++n)
                ASSERT_EQ(view->Model().ClaimScopeChannel(n), 1);
        }
        for (const Case& c : cases)
            EXPECT_EQ(view->IsCommandEnabled(c.id), c.enabled[state]) << c.id << " in state " << state;
        // The menu items show the same.
        BCMenu* simulation = FindSubMenuByText(frame->GetMainMenu(), "&Simulation");
        ASSERT_NE(simulation, nullptr);
        // Qt emits this signal just before a menu opens; emitting it by hand lets the items update
        // without showing the menu.
        emit simulation->aboutToShow();
        EXPECT_EQ(simulation->IsItemEnabled(33048), state == OneChip) << state;
    }
    // The loop ended in ChannelsTaken, so there is a chip here but no selection.
    BCMenu* edit = FindSubMenuByText(frame->GetMainMenu(), "&Edit");
    ASSERT_NE(edit, nullptr);
    emit edit->aboutToShow();
    for (const auto& [id, text] :
         {std::pair<int, const char*>{57643, "Undo Unavailable"}, {57644, "Redo Unavailable"}}) {
        ASSERT_NE(edit->FindAction(id), nullptr);
        EXPECT_EQ(edit->FindAction(id)->text().toStdString(), text);
        EXPECT_FALSE(edit->IsItemEnabled(id));
        EXPECT_EQ(vemo::CommandUpdateText(unsigned(id)), text);
    }
    // Cut, Copy and Delete stay disabled with nothing selected, and the clipboard is left alone.
    EXPECT_FALSE(edit->IsItemEnabled(33115));
    EXPECT_FALSE(edit->IsItemEnabled(33116));
    EXPECT_FALSE(edit->IsItemEnabled(33023));
}

TEST_F(ViewCommandsFixture, CommandsOfLaterWorkReportThatTheyAreNotAvailable)
{
    start();
    // Rules that ask for a chip are met only with one present; without it the loop below would
    // skip their commands.
    ASSERT_FALSE(Singleton<ChipManager>::Instance()->IsEmpty());
    const vemo::ViewCommandState state = vemo::CurrentViewCommandState(*view);
    // Every command of the table has its handler now; one added without it reports itself.
    for (const vemo::ViewCommand& c : vemo::ViewCommandTable()) {
        if (c.handler || !vemo::IsRuleMet(c.rule, state))
            continue;
        // An entry covers a range of ids, and both ends are tried.
        for (unsigned id : {c.first, c.last}) {
            boxes.clear();
            // False means that no handler took the command. A command blocked by its rule returns
            // true instead, as the last loop of this test shows.
            EXPECT_FALSE(frame->OnCommand(id)) << id;
            ASSERT_EQ(boxes.size(), 1u) << id;
            EXPECT_EQ(boxes[0].text, "This command (" + std::to_string(id) + ") is not available yet.");
        }
    }
    // A command whose rule is not met does nothing at all, from a menu or an accelerator.
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    boxes.clear();
    // The first three need a chip, and 57643 is disabled in every state of the table above.
    for (unsigned id : {33030u, 33028u, 33027u, 57643u})
        EXPECT_TRUE(frame->OnCommand(id)) << id;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewCommandsFixture, DebugModeToggles)
{
    start();
    EXPECT_FALSE(view->Model().IsDebugModeOn());
    EXPECT_TRUE(view->OnCommand(33143));
    EXPECT_TRUE(view->Model().IsDebugModeOn());
    EXPECT_TRUE(view->OnCommand(33143));
    EXPECT_FALSE(view->Model().IsDebugModeOn());
}

// ---- the Tools menu

TEST_F(ViewCommandsFixture, FirstStartWritesTheDefaultToolsAndFindsTheFilterBesideTheProgram)
{
    // The script must be there before start(), which registers the filter only if it finds it. The
    // file has no extension, although its registration key ends in .exe.
    writeProgram(programFolder + "QuorlexFilter", root + "filter.txt");
    start();
    EXPECT_EQ(vemo::GetPrivateProfileString("DynamicToolsMenu", "ToolsMenuItem0", "ERROR", ini),
              "QuorlexFilter, QuorlexFilter.exe");
    // The fallback "ERROR" tells a key that was never written from one written as "unused".
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(vemo::GetPrivateProfileString("DynamicToolsMenu", "ToolsMenuItem" + std::to_string(n),
                                                "ERROR", ini),
                  "unused");
    // The preferences were written with the defaults.
    EXPECT_EQ(vemo::GetPrivateProfileString("Settings", "Chip", "ERROR", ini), "2 16000 1");
    EXPECT_EQ(vemo::GetRegisteredAppPath("QuorlexFilter.exe"), programFolder + "QuorlexFilter");
    EXPECT_EQ(toolItems(), (std::vector<std::string>{"33000 QuorlexFilter"}));
    EXPECT_TRUE(boxes.empty());

    // The item starts the registered program in its own folder.
    ASSERT_TRUE(frame->OnCommand(33000));
    EXPECT_TRUE(boxes.empty());
    // canonicalPath resolves symbolic links on the way to the temporary folder and has no trailing
    // slash. A timeout leaves just "/" on the left, which cannot match.
    EXPECT_EQ(waitForMarker(root + "filter.txt") + "/",
              QDir(QString::fromStdString(programFolder)).canonicalPath().toStdString() + "/");
}

TEST_F(ViewCommandsFixture, WithoutTheFilterTheToolsMenuIsEmptyAndTheItemSaysSo)
{
    start();
    EXPECT_EQ(vemo::GetRegisteredAppPath("QuorlexFilter.exe"), "");
    EXPECT_TRUE(toolItems().empty());
    EXPECT_TRUE(boxes.empty());
    // Called directly, because the empty menu offers no item to choose.
    view->RunTool(0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Tool Product Information");
    EXPECT_NE(boxes[0].text.find("Tool not found.  This optional tool has not been installed."),
              std::string::npos);
}

TEST_F(ViewCommandsFixture, ToolsEntriesFromTheSettingsFile)
{
    // A relative registered path lies in the program folder and starts there; a registered file that
    // is gone fails only when it is started.
    writeProgram(programFolder + "tools/Rel", root + "rel.txt");
    ASSERT_TRUE(vemo::RegisterAppPath("Rel.exe", "tools/Rel"));
    ASSERT_TRUE(vemo::RegisterAppPath("Gone.exe", root + "nowhere/Gone"));
    setTool(0, "Relative Tool, Rel.exe");
    setTool(1, "Gone Tool,Gone.exe");
    setTool(2, "NoComma");
    setTool(3, "Unregistered, Nobody.exe");
    setTool(4, ",,,");
    setTool(5, "unused, Rel.exe");
    setTool(6, "Again, Rel.exe extra words");
    // item 7 missing: 8 and 9 are not read
    setTool(8, "Late, Rel.exe");
    setTool(9, "unused");
    start();
    // An id is 33000 plus the entry's number, not its place in the menu: entry 6 keeps 33006
    // although 2 to 5 are left out. Entry 5 is dropped for its caption "unused" even though
    // Rel.exe is registered, while extra words after the program name do no harm.
    EXPECT_EQ(toolItems(),
              (std::vector<std::string>{"33000 Relative Tool", "33001 Gone Tool", "33006 Again"}));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "info");
    EXPECT_EQ(boxes[0].text, "Tools menu error in \"" + ini + "\".  Tools menu item 4.");
    EXPECT_EQ(boxes[1].caption, "info");
    EXPECT_EQ(boxes[1].text, "Could not load tools from \"" + ini + "\".");
    EXPECT_EQ(view->GetToolPath(3), "");
    // Rel.exe is registered, so the empty path shows that reading stopped before entry 8.
    EXPECT_EQ(view->GetToolPath(8), "");

    // Drops the two messages from start(), so the count below belongs to RunTool alone.
    boxes.clear();
    view->RunTool(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Tool Execution Error");
    EXPECT_EQ(boxes[0].text, "\"" + root + "nowhere/Gone\" not found.");

    boxes.clear();
    view->RunTool(0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(waitForMarker(root + "rel.txt") + "/",
              QDir(QString::fromStdString(programFolder)).canonicalPath().toStdString() + "/");
}

TEST(AppPaths, SeedingRegistersOnlyAProgramThatIsThere)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    vemo::setRegistryFile(folder + "/registry.conf");
    EXPECT_FALSE(vemo::SeedAppPath("Tool.exe", folder, "Tool"));
    EXPECT_EQ(vemo::GetRegisteredAppPath("Tool.exe"), "");
    QFile f(dir.filePath("Tool"));
    // Opening for writing creates an empty file without execute permission, so the file exists and
    // seeding still refuses it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(vemo::SeedAppPath("Tool.exe", folder, "Tool")); // not executable
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(vemo::SeedAppPath("Tool.exe", folder, "Tool"));
    EXPECT_EQ(vemo::GetRegisteredAppPath("Tool.exe"), folder + "/Tool");
    // A registration whose file is there stays as it is.
    QFile other(dir.filePath("Other"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    ASSERT_TRUE(vemo::RegisterAppPath("Tool.exe", folder + "/Other"));
    // True means that a usable registration exists, not that one was written. Other has no execute
    // permission, yet its registration is kept.
    EXPECT_TRUE(vemo::SeedAppPath("Tool.exe", folder, "Tool"));
    EXPECT_EQ(vemo::GetRegisteredAppPath("Tool.exe"), folder + "/Other");
    // Long paths are cut as the lookup's buffer cuts them.
    ASSERT_TRUE(vemo::RegisterAppPath("Long.exe", "/" + std::string(300, 'x')));
    EXPECT_EQ(vemo::GetRegisteredAppPath("Long.exe").size(), vemo::kMaxAppPath);
    vemo::setRegistryFile("");
}

TEST_F(ViewCommandsFixture, ChipSettingsCommandChangesTheActiveChipsClocksAndMarksTheDesignModified)
{
    start();
    chip* c = view->GetActiveChip(true);
    ASSERT_NE(c, nullptr);
    // Known starting clocks that differ from the values entered below, so the final checks can
    // only pass if the dialog changed them.
    c->masterClock = 4000.0;
    c->SetSystemDivisor(2);
    // Cleared after the setup, so that a set flag at the end comes from the command.
    frame->GetDocument().SetModifiedFlag(false);
    bool seen = false;
    // The driver plays the user in the dialog. It captures locals by reference, which is why it is
    // removed right after the command.
    ChipSettingsDlg::SetDriver([&](ChipSettingsDlg& dlg) {
        seen = true;
        dlg.clocksPage->masterEdit->setText(QStringLiteral("8000"));
        // setText does not emit textEdited as typing would, so the handler is called directly.
        dlg.clocksPage->OnMasterTextChanged();
        dlg.clocksPage->systemSpin->setValue(2); // divisor 4
        dlg.accept();
    });
    EXPECT_TRUE(frame->OnCommand(33027));
    ChipSettingsDlg::SetDriver(nullptr);
    EXPECT_TRUE(seen);
    EXPECT_DOUBLE_EQ(c->masterClock, 8000.0);
    EXPECT_DOUBLE_EQ(c->GetSystemDivisor(), 4.0);
    // 8000 divided by 4 gives 2000.
    EXPECT_DOUBLE_EQ(c->systemClock, 2000.0);
    EXPECT_TRUE(frame->GetDocument().IsModified());
}
