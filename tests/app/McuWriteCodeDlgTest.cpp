// "Dynamic Config." > "Algorithmic method...": the Generate C Code dialog through the menu bar, its
// folders, what it stores and when it marks the design; the C-code block of opened designs.
#include "statedriven/ui/McuWriteCodeDlg.h"
#include "MenuBarKeys.h"
#include "ViewFixture.h"
#include "app/DesignFile.h"
#include "app/DocManager.h"
#include "foundation/EditableText.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuFileCodeOptions.h"
#include "statedriven/McuDisplayManager.h"
#include "statedriven/StateDrivenOptions.h"
#include "statedriven/ui/McuFolderBrowser.h"
#include "statedriven/ui/McuOutputSettingsDlg.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

using viewtest::ViewFixture;

namespace {

// Drives the Generate C Code dialog the way a user would and checks what it leaves behind. A test
// usually opens a private copy of a shipped design, then runs the dialog from the menu with a
// callback that acts while the dialog is up. Expectations inside the callback see the open dialog,
// while those after runDialog see the stored options, the written files and the document's
// modified flag. The options are program-wide singletons, so tests compare against values they set
// or freshly loaded from a design.
class WriteCodeDialog : public ViewFixture
{
protected:
    // The drivers are set on the dialog classes, not on one dialog, and runDialog does not clear
    // its own. They are reset before the base fixture goes down, because their lambdas refer to
    // locals of functions that have already returned.
    void TearDown() override
    {
        McuWriteCodeDlg::SetDriver(nullptr);
        McuFolderBrowser::SetDriver(nullptr);
        McuOutputSettingsDlg::SetDriver(nullptr);
        ViewFixture::TearDown();
    }

    // Opens a copy of a shipped design in a folder of its own.
    void openCopy(const std::string& sample, const std::string& folder)
    {
        QDir().mkpath(QString::fromStdString(folder));
        // WhatMarksTheDesign calls this in a loop while the previous case's design may still be
        // marked. Clearing the flag keeps those unsaved changes out of the opening of the next
        // design.
        frame->GetDocument().SetModifiedFlag(false);
        // The name is simply appended, so the folder argument must end with a slash:
        // "designs/one/" gives "designs/one/design.vmo".
        const std::string path = folder + "design.vmo";
        // QFile::copy does not overwrite, so each call needs a folder that holds no design.vmo
        // yet. A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(QFile::copy(QString::fromStdString(std::string(VEMO_DATA_DIR) + "/Circuits/" + sample),
                                QString::fromStdString(path)));
        ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), path));
        // This is the baseline for the tests: a modified flag seen later must come from the dialog
        // and not from the opening.
        ASSERT_FALSE(frame->GetDocument().IsModified());
    }

    void clickMenu(const QString& title, const QString& item)
    {
        // The title must match the menu's text exactly, ampersand included, while the item may be
        // given with or without its ampersand.
        viewtest::chooseByKeys(frame->menuBar(), title, item);
    }

    // Runs the dialog from the menu with the driver.
    void runDialog(const McuWriteCodeDlg::Driver& driver)
    {
        // Proves that the dialog really opened. If the menu item is missing, chooseByKeys stops
        // early, the driver's expectations are never reached, and without this flag the test could
        // pass having checked nothing.
        bool ran = false;
        // The wrapper holds references to this function's locals, so it is good only until
        // runDialog returns. Each later run installs a new one.
        McuWriteCodeDlg::SetDriver([&](McuWriteCodeDlg& d) {
            ran = true;
            driver(d);
        });
        clickMenu("&Dynamic Config.", "Algorithmic method...");
        // When the dialog did not come up, the last message box, or else the status bar, is the
        // likeliest place to find the reason.
        EXPECT_TRUE(ran) << (boxTexts.empty() ? statusText() : boxTexts.back());
    }

    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // This is the one shared instance that the dialog also uses. GetFileSettings results are
    // edited as a local value here, so a change counts only after SetFileSettings.
    static McuFileCodeOptions& options() { return *Singleton<McuFileCodeOptions>::Instance(); }
};

} // namespace

TEST_F(WriteCodeDialog, OpeningShowsTheDesignFolderAndTheStoredSettings)
{
    start();
    openCopy("OneChip.vmo", root + "designs/one/");
    runDialog([&](McuWriteCodeDlg& d) {
        EXPECT_EQ(d.CircuitFolderEdit()->text().toStdString(), root + "designs/one/");
        EXPECT_TRUE(d.CircuitDirRadio()->isChecked());
        EXPECT_FALSE(d.SpecifiedEdit()->isEnabled());
        EXPECT_FALSE(d.BrowseButton()->isEnabled());
        // The specified folder cannot be typed even when its radio button is chosen; it is filled
        // through the Browse button.
        EXPECT_TRUE(d.SpecifiedEdit()->isReadOnly());
        EXPECT_EQ(d.ApiHEdit()->text(), "ApiCode");
        EXPECT_EQ(d.ModCEdit()->text(), "CAMCode");
        // Space selects the radio button from the keyboard. The enabled state then swaps over: the
        // specified folder and Browse become usable and the circuit folder is greyed out.
        QTest::keyClick(d.SpecifyDirRadio(), Qt::Key_Space);
        EXPECT_TRUE(d.SpecifiedEdit()->isEnabled());
        EXPECT_TRUE(d.BrowseButton()->isEnabled());
        EXPECT_FALSE(d.CircuitFolderEdit()->isEnabled());
        // Esc comes while "specify" is selected, so the checks after the dialog show that this
        // choice was thrown away.
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    // Esc stored nothing.
    EXPECT_TRUE(options().GetFileSettings().useCircuitDir);
    EXPECT_FALSE(frame->GetDocument().IsModified());
}

// Close stores pending edits and marks the design only if something changed, while Esc drops them.
// Generate stores at once, so an Esc after it no longer takes the change back and the design stays
// marked.
TEST_F(WriteCodeDialog, WhatMarksTheDesign)
{
    struct Case
    {
        const char* what;
        std::function<void(McuWriteCodeDlg&)> act;
        bool modified;
    };
    const Case cases[] = {
        {"Close without changes", [](McuWriteCodeDlg& d) { click(d.CloseButton()); }, false},
        {"Esc after a change",
         [](McuWriteCodeDlg& d) {
             d.ModHEdit()->setText("Other");
             QTest::keyClick(&d, Qt::Key_Escape);
         },
         false},
        {"Close after a base name change",
         [](McuWriteCodeDlg& d) {
             QTest::keyClicks(d.ModHEdit(), "X");
             click(d.CloseButton());
         },
         true},
        {"Generate then Close",
         [](McuWriteCodeDlg& d) {
             QTest::keyClicks(d.ApiCEdit(), "Y");
             click(d.GenerateButton());
             // Generate leaves the dialog open, which is why the cases must still end it with
             // Close or Esc.
             EXPECT_TRUE(d.isVisible());
             click(d.CloseButton());
         },
         true},
        {"Generate then Esc",
         [](McuWriteCodeDlg& d) {
             QTest::keyClicks(d.ApiCEdit(), "Y");
             click(d.GenerateButton());
             QTest::keyClick(&d, Qt::Key_Escape);
         },
         true},
    };
    start();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The case's position in the array names its folder, marks/0/ to marks/4/, since copying
        // onto an existing design would fail. The loop variable must stay a reference for this
        // subtraction to work.
        openCopy("OneChip.vmo", root + "marks/" + std::to_string(&k - cases) + "/");
        runDialog(k.act);
        EXPECT_EQ(frame->GetDocument().IsModified(), k.modified);
    }
}

// The shipped samples name no folder of the machine that made them: opened anywhere, each offers the
// Circuits folder of the program that opens it.
TEST_F(WriteCodeDialog, EverySampleOffersTheRunningProgramsCircuitsFolder)
{
    start();
    const std::string circuits = GetCircuitsFolder();
    // Pins the program's folder to the test's own root, so the comparisons below cannot be met by
    // a folder that merely exists on this machine.
    ASSERT_EQ(circuits, root + "program/Circuits/");
    int samples = 0;
    for (const auto& f : std::filesystem::directory_iterator(std::string(VEMO_DATA_DIR) + "/Circuits")) {
        if (f.path().extension() != ".vmo")
            continue;
        ++samples;
        const std::string sample = f.path().filename().string();
        SCOPED_TRACE(sample);
        std::vector<std::string> lines;
        std::string error;
        ASSERT_EQ(vemo::readDesignLines(f.path().string(), lines, error), 0) << error;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Finding the marker at position 0 means the line starts with it. The block's
            // variables begin on the following line, hence i + 1 below.
            if (lines[i].rfind("SAVED_VARIABLES:", 0) != 0)
                continue;
            GenericVariableCollection block;
            block.ReadFromStringArray(lines, i + 1);
            for (const char* name : {"Specified", "Directory", "SpecifyDirectory"}) {
                std::string folder;
                if (block.GetString(name, folder)) {
                    // Only an absolute path that does not exist here fails. Relative folders pass,
                    // and a variable that is absent from the block is skipped.
                    EXPECT_FALSE(std::filesystem::path(folder).is_absolute() &&
                                 !std::filesystem::exists(folder))
                        << name << " " << folder;
                }
            }
        }
        // Whatever the previous design chose is gone when the sample opens.
        McuFileSettings files = options().GetFileSettings();
        // Both folders are set to a wrong value first. Without this, correct values left by the
        // previous sample would hide a design that fails to reset them.
        files.specified = files.directory = root + "elsewhere/";
        options().SetFileSettings(files);
        // The state-driven options keep a folder of their own, apart from the file settings, so it
        // is spoiled and checked separately.
        Singleton<StateDrivenOptions>::Instance()->SetSpecifyDirectory(root + "elsewhere/");
        openCopy(sample, root + "samples/" + f.path().stem().string() + "/");
        files = options().GetFileSettings();
        EXPECT_TRUE(files.useCircuitDir);
        EXPECT_EQ(files.specified, circuits);
        EXPECT_EQ(files.directory, circuits);
        EXPECT_EQ(Singleton<StateDrivenOptions>::Instance()->GetSpecifyDirectory(), circuits);
        runDialog([&](McuWriteCodeDlg& d) {
            EXPECT_TRUE(d.CircuitDirRadio()->isChecked());
            EXPECT_EQ(d.SpecifiedEdit()->text().toStdString(), circuits);
            QTest::keyClick(d.SpecifyDirRadio(), Qt::Key_Space);
            EXPECT_EQ(d.SpecifiedEdit()->text().toStdString(), circuits);
            QTest::keyClick(&d, Qt::Key_Escape);
        });
    }
    // Guards against an empty or wrong directory, where the loop would pass without testing a
    // sample. The number must change together with the shipped samples.
    EXPECT_EQ(samples, 5);
}

TEST_F(WriteCodeDialog, ASpecifiedFolderFromTheBrowserMarksTheDesign)
{
    start();
    openCopy("OneChip.vmo", root + "picked/");
    const std::string target = root + "out/";
    QDir().mkpath(QString::fromStdString(target));
    // The browser opens from inside the other dialog's driver, so its own driver has to be in
    // place before runDialog starts.
    McuFolderBrowser::SetDriver([&](McuFolderBrowser& b) {
        EXPECT_EQ(b.windowTitle(), "Select Folder");
        b.FolderEdit()->setText(QString::fromStdString(target));
        click(b.OpenButton());
    });
    runDialog([&](McuWriteCodeDlg& d) {
        QTest::keyClick(d.SpecifyDirRadio(), Qt::Key_Space);
        // The click returns only after the browser has closed, so the chosen folder can be checked
        // on the next line.
        click(d.BrowseButton());
        EXPECT_EQ(d.SpecifiedEdit()->text().toStdString(), target);
        click(d.CloseButton());
    });
    EXPECT_TRUE(frame->GetDocument().IsModified());
    const McuFileSettings files = options().GetFileSettings();
    EXPECT_FALSE(files.useCircuitDir);
    EXPECT_EQ(files.specified, target);
    // The directory follows the specified folder here because useCircuitDir is false;
    // TheCircuitFolderWinsOverTheSpecifiedOne covers the opposite choice.
    EXPECT_EQ(files.directory, target);
}

TEST_F(WriteCodeDialog, TheCircuitFolderWinsOverTheSpecifiedOne)
{
    start();
    openCopy("OneChip.vmo", root + "here/");
    McuFileSettings files = options().GetFileSettings();
    // Only the specified folder is changed, and useCircuitDir keeps the value the design opened
    // with.
    files.specified = root + "elsewhere/";
    options().SetFileSettings(files);
    runDialog([&](McuWriteCodeDlg& d) {
        click(d.GenerateButton());
        click(d.CloseButton());
    });
    // The directory takes the design's own folder, yet the specified one is kept, so switching the
    // radio button later can still offer it.
    EXPECT_EQ(options().GetFileSettings().directory, root + "here/");
    EXPECT_EQ(options().GetFileSettings().specified, root + "elsewhere/");
}

TEST_F(WriteCodeDialog, AnUnsavedDesignTakesTheLastFolderUsedAndMakesIt)
{
    start();
    const std::string last = root + "last/used/";
    SetLastFolder(last);
    chip* c = view->CreateChip(0, 10, 10);
    ASSERT_NE(c, nullptr);
    // The folder must be missing beforehand, otherwise its existence at the end would prove
    // nothing. Close alone is enough to get it made, without Generate.
    ASSERT_FALSE(QDir(QString::fromStdString(last)).exists());
    runDialog([&](McuWriteCodeDlg& d) {
        EXPECT_EQ(d.CircuitFolderEdit()->text().toStdString(), last);
        click(d.CloseButton());
    });
    EXPECT_TRUE(QDir(QString::fromStdString(last)).exists());
}

TEST_F(WriteCodeDialog, OptionsTravelWithTheDesignFile)
{
    start();
    openCopy("OneChip.vmo", root + "saved/");
    // A design without a C-code block opens with the defaults.
    EXPECT_EQ(options().GetPrefix(), "kp_");
    EXPECT_TRUE(Singleton<McuDisplayManager>::Instance()->ShowArguments);
    // This pointer belongs to the design now open. After FileNew and reopening, the chip is
    // fetched again through chips() and this pointer must not be used.
    chip* c = chips().front();
    options().SetPrefix("vm");
    options().SetClocksOn(c, true);
    Singleton<McuDisplayManager>::Instance()->ShowArguments = false;
    const std::string path = root + "saved/design.vmo";
    ASSERT_TRUE(frame->SaveAs(frame->GetDocument(), path));
    // A new design brings the prefix back to "kp_", so the "vm" seen after reopening must have
    // come from the file and not from the surviving singleton.
    ASSERT_TRUE(frame->FileNew(frame->GetDocument()));
    EXPECT_EQ(options().GetPrefix(), "kp_");
    ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), path));
    EXPECT_EQ(options().GetPrefix(), "vm");
    EXPECT_TRUE(options().IsClocksOn(chips().front()));
    EXPECT_FALSE(Singleton<McuDisplayManager>::Instance()->ShowArguments);
}

TEST_F(WriteCodeDialog, GeneratedFilesUseTheNewIdentifiersAndCompile)
{
    start();
    const std::string folder = root + "gen/";
    openCopy("OneChip.vmo", folder);
    // The General page of "Generation Options..." sets the prefix and the truncation.
    McuOutputSettingsDlg::SetDriver([](McuOutputSettingsDlg& s) {
        for (auto [field, text] :
             {std::pair{s.General()->PrefixEdit(), "vm"}, {s.General()->CountEdit(), "8"}}) {
            // Selecting the whole text first makes the typed text replace the old value instead of
            // being added to it.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, text);
        }
        click(s.OkButton());
    });
    runDialog([&](McuWriteCodeDlg& d) {
        // Opens the options dialog, whose driver fills the fields and presses OK before this click
        // returns, so Generate already works with the new prefix.
        click(d.OptionsButton());
        click(d.GenerateButton());
        click(d.CloseButton());
    });
    McuOutputSettingsDlg::SetDriver(nullptr);
    EXPECT_EQ(options().GetPrefix(), "vm");
    EXPECT_EQ(options().GetTruncateCount(), 8);
    EXPECT_TRUE(frame->GetDocument().IsModified());
    ASSERT_FALSE(boxTexts.empty());
    EXPECT_EQ(boxTexts.back(), "C Code Generated Successfully\n");
    for (const char* name : {"ApiCode.h", "ApiCode.c", "CAMCode.h", "CAMCode.c"})
        EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + name))) << name;
    QFile api(QString::fromStdString(folder + "ApiCode.h"));
    ASSERT_TRUE(api.open(QIODevice::ReadOnly));
    const std::string header = api.readAll().toStdString();
    // The leading space limits the match to words that begin with the prefix, and the next check
    // makes sure the default prefix is gone from the header.
    EXPECT_NE(header.find(" vm"), std::string::npos);
    EXPECT_EQ(header.find("kp_"), std::string::npos);
    for (const char* source : {"ApiCode.c", "CAMCode.c"}) {
        QProcess gcc;
        // gcc reports its diagnostics on standard error; merging the channels lets readAll put
        // them into the failure message.
        gcc.setProcessChannelMode(QProcess::MergedChannels);
        gcc.setWorkingDirectory(QString::fromStdString(folder));
        // Needs gcc on the path. Warnings count as errors, and -c stops before linking, as the
        // generated files have no main function to link.
        gcc.start("gcc", {"-Wall", "-Werror", "-std=c99", "-c", "-I", QString::fromStdString(folder),
                          QString::fromStdString(folder + source), "-o",
                          QString::fromStdString(folder + source + std::string(".o"))});
        ASSERT_TRUE(gcc.waitForFinished(60000));
        EXPECT_EQ(gcc.exitCode(), 0) << source << "\n" << gcc.readAll().toStdString();
    }
}

// A base name left empty is refused before anything is written: no hidden ".h" or ".c" file.
TEST_F(WriteCodeDialog, AnEmptyFileNameIsRefused)
{
    start();
    const std::string folder = root + "empty/";
    openCopy("OneChip.vmo", folder);
    struct Case
    {
        // A pointer to the accessor lets the table name an edit field before a dialog exists; it
        // is called on the open dialog further down.
        QLineEdit* (McuWriteCodeDlg::*edit)() const;
        const char* text;
        const char* file;
    };
    const Case cases[] = {
        {&McuWriteCodeDlg::ModHEdit, "", "The .h file of the CAM C Code Files has no name."},
        {&McuWriteCodeDlg::ApiCEdit, "  ", "The .c file of the API C Code Files has no name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Cleared for each case, so the size check below counts only this run's boxes: one from
        // the refused Generate and none from Close.
        boxTexts.clear();
        runDialog([&](McuWriteCodeDlg& d) {
            QLineEdit* edit = (d.*c.edit)();
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, c.text);
            click(d.GenerateButton());
            click(d.CloseButton());
        });
        ASSERT_EQ(boxTexts.size(), 1u);
        EXPECT_NE(boxTexts[0].find("The C code files were not written"), std::string::npos) << boxTexts[0];
        EXPECT_NE(boxTexts[0].find(c.file), std::string::npos) << boxTexts[0];
        // On Unix a file named just ".h" is hidden and a plain listing would skip it, so the
        // Hidden filter is needed to notice it.
        EXPECT_TRUE(QDir(QString::fromStdString(folder))
                        .entryList({"*.h", "*.c"}, QDir::Files | QDir::Hidden)
                        .isEmpty());
        // The name is put back for the next case.
        McuFileSettings files = options().GetFileSettings();
        // Both cases share one open design, and Close stores the emptied name. Left empty, the
        // first case's field could cause the refusal in the second.
        files.modH = "CAMCode";
        files.apiC = "ApiCode";
        options().SetFileSettings(files);
    }
}

// An ID1 typed into a chip's label equal to another chip's: the generation goes on, writes both
// chips with that device ID, and its success box names the two chips.
TEST_F(WriteCodeDialog, ChipsGivenOneDeviceIdByHandAreNamedInTheSuccessBox)
{
    start();
    const std::string folder = root + "shared/";
    openCopy("TwoChips.vmo", folder);
    const std::vector<chip*> all = chips();
    ASSERT_EQ(all.size(), 2u);
    const int id = all[0]->GetId1();
    // The sample must start with two different IDs, otherwise the typing below would change
    // nothing.
    ASSERT_NE(all[1]->GetId1(), id);
    // The second chip's ID1 label clicked in the window, the first chip's ID1 typed into its editor.
    view->viewport()->repaint();
    // The click goes to the middle of the label: edges at 10 and 30 give 20.
    const RECT& r = all[1]->GetId1Label()->GetRect();
    const QPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QTest::mouseMove(view->viewport(), p);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
    QLineEdit* edit = Singleton<CNameEdit>::Instance()->EditWindow();
    ASSERT_NE(edit, nullptr) << "a click on the number opens its editor";
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::number(id));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(all[1]->GetId1(), id);

    runDialog([&](McuWriteCodeDlg& d) {
        click(d.GenerateButton());
        click(d.CloseButton());
    });
    ASSERT_FALSE(boxTexts.empty());
    // The chips in the order of the generated files.
    EXPECT_EQ(boxTexts.back(), "C Code Generated Successfully\n\nWarning: chips share a device ID (ID1), so "
                               "that their configurations cannot be told apart:\n\n    Back and Front share "
                               "ID1 " + std::to_string(id) + ".\n\nGive each chip its own ID1.\n");
    QFile api(QString::fromStdString(folder + "ApiCode.c"));
    ASSERT_TRUE(api.open(QIODevice::ReadOnly));
    const std::string source = api.readAll().toStdString();
    // The ID is typed in decimal but written in hexadecimal, so 18 is typed as "18" and looked for
    // as "0x12".
    const std::string entry = vemo::strFormat("0x%X", id);
    const size_t table = source.find("apiDeviceID");
    ASSERT_NE(table, std::string::npos);
    // The search starts at the table's name, so an equal number earlier in the file does not
    // count. The second search starts one character past the first hit and so cannot find the same
    // entry again.
    const size_t first = source.find(entry, table);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(source.find(entry, first + 1), std::string::npos) << "both chips carry the ID";
}
