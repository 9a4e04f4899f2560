// The document: title and read-only marks, saving over a read-only file, caption override, automation
// options and the file dialog's folder memory.
#include "DesignFileTestSupport.h"

#include "app/DocManager.h"
#include "app/VEMODoc.h"

#include <QPushButton>
#include <QTextEdit>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace designtest;

namespace {

// The box's text without the line end the rich-text control adds.
std::string plain(VMMsgBox& box)
{
    std::string t = box.RichEdit()->toPlainText().toStdString();
    // Each trailing newline goes, so a message that itself ends in line breaks is compared without
    // them. The empty check keeps back() off an empty string.
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    return t;
}

// Titles and recent entries are only recorded, but a save is counted and then carried out by the
// base class, so a test sees both the request and its effect on the document.
struct RecordingFramework : CVEMODoc::Framework
{
    std::vector<std::string> recent;
    std::string shownTitle;
    int saves = 0;
    void AddToRecentFileList(const std::string& path) override { recent.push_back(path); }
    void SetWindowTitle(const std::string& title) override { shownTitle = title; }
    bool FileSave(CVEMODoc& doc) override
    {
        // Counted before the base runs, so a save that then fails still counts.
        ++saves;
        return CVEMODoc::Framework::FileSave(doc);
    }
};

} // namespace

class Document : public DesignFileFixture
{
protected:
    void SetUp() override
    {
        DesignFileFixture::SetUp();
        // Each box's text is recorded before it is answered, so an empty boxTexts means that no
        // box came up. The hook reads answer when a box appears, not when it is installed.
        VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            boxTexts.push_back(plain(box));
            if (answer != 0)
                box.PressButton(answer);
        });
        doc.SetFramework(&framework);
        doc.SetView(view.get());
        view->SetDocument(&doc);
    }
    void TearDown() override
    {
        // Both links are cut before the base teardown, because doc is a member and lives on until
        // the fixture object itself is destroyed.
        view->SetDocument(nullptr);
        doc.SetView(nullptr);
        DesignFileFixture::TearDown();
    }

    // The control id of a button of the Yes/No box.
    int buttonWithText(VMMsgBox& box, const char* text)
    {
        // Slot i and kButtonIds[i] belong to the same button. Null slots are skipped, the text
        // must match exactly, and 0 means no such button.
        for (int i = 0; i < 4; ++i)
            if (box.Button(i) && box.Button(i)->text() == text)
                return VMMsgBox::kButtonIds[i];
        return 0;
    }

    // Leaves its CAM in the view as well as in the file, so a caller starts with one CAM. The
    // check is EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string savedDesign(const std::string& name)
    {
        addCam("Gain_1", 10, 10);
        std::string path = root + name;
        EXPECT_TRUE(view->SaveCircuit(path));
        return path;
    }

    // Declared before doc, so it is destroyed after it; doc is given its address.
    RecordingFramework framework;
    CVEMODoc doc;
    std::vector<std::string> boxTexts;
    // The control id the default hook presses; 0 presses nothing.
    int answer = 0;
};

TEST_F(Document, PathTitleAndReadOnly)
{
    std::string path = savedDesign("a.vmo");
    doc.SetPathName(path);
    EXPECT_EQ(doc.GetTitle(), "a.vmo");
    EXPECT_EQ(framework.recent, std::vector<std::string>{path});
    EXPECT_FALSE(doc.IsFileReadOnly());
    EXPECT_EQ(doc.GetFileName(), "a.vmo");

    // A user who may write any file passes the access check below despite mode 0444, and the
    // read-only case cannot be set up then.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    if (::access(path.c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights to write any file";
    doc.SetNoRecentFile(true);
    // The same path is set again after the mode change, and the title then carries the mark. The
    // recent list stays at one entry because of the flag set just before.
    doc.SetPathName(path);
    EXPECT_EQ(doc.GetTitle(), "a.vmo (Read Only)");
    EXPECT_EQ(framework.recent.size(), 1u);
    EXPECT_TRUE(doc.IsFileReadOnly());
    ::chmod(path.c_str(), 0644);
}

TEST_F(Document, SavingOverReadOnlyAsks)
{
    std::string path = savedDesign("ro.vmo");
    std::string old = readBytes(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    if (::access(path.c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights to write any file";
    doc.SetModifiedFlag(true);
    answer = IDNO;
    // Replaces the fixture's hook, since the button ids are looked up by text here. It reads
    // answer at each box, so setting IDYES later is enough to switch it.
    VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
        boxTexts.push_back(plain(box));
        box.PressButton(buttonWithText(box, answer == IDNO ? "No" : "Yes"));
    });
    // Makes the design differ from the file, so an overwrite shows in the bytes.
    addCam("Gain_2", 30, 10);
    EXPECT_FALSE(doc.OnSaveDocument(path));
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], "The file \"ro.vmo\" is read only.\n\nAttempt to overwrite this file?");
    EXPECT_EQ(readBytes(path), old);
    EXPECT_TRUE(CVEMODoc::IsPathReadOnly(path));
    EXPECT_TRUE(doc.IsModified());

    answer = IDYES;
    EXPECT_TRUE(doc.OnSaveDocument(path));
    EXPECT_NE(readBytes(path), old);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(Document, FailedSaveShowsItsMessage)
{
    addCam("Gain_1", 10, 10);
    // The folder does not exist, so opening the file fails with ENOENT, whose system text ends the
    // expected message.
    std::string path = root + "missing/folder/x.vmo";
    doc.SetModifiedFlag(true);
    EXPECT_FALSE(doc.OnSaveDocument(path));
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], "Could not write to the file:  \n\n" + path + "\n" + std::strerror(ENOENT));
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(Document, CaptionOverrideSurvivesOpening)
{
    std::string a = savedDesign("first.vmo");
    doc.SetPathName(a);
    doc.SetCaptionText("Automation");
    EXPECT_EQ(framework.shownTitle, "Automation");
    std::string b = root + "second.vmo";
    ASSERT_TRUE(view->SaveCircuit(b));
    doc.SetPathName(b);
    EXPECT_EQ(framework.shownTitle, "Automation");
    // An empty caption ends the override. The title that appears is that of the second file, so
    // the path set during the override was not lost.
    doc.SetCaptionText("");
    EXPECT_EQ(framework.shownTitle, "second.vmo");
    EXPECT_EQ(doc.GetTitle(), "second.vmo");
}

TEST_F(Document, SaveOptions)
{
    std::string path = savedDesign("opt.vmo");
    doc.SetPathName(path);
    doc.SetModifiedFlag(true);
    // -2 reports success without saving and leaves the mark set; -1 saves once through the
    // framework. For 0 only the cleared mark is checked.
    EXPECT_TRUE(doc.SaveModifiedWithOption(-2));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(framework.saves, 0);
    EXPECT_TRUE(doc.SaveModifiedWithOption(-1));
    EXPECT_EQ(framework.saves, 1);
    EXPECT_FALSE(doc.IsModified());
    doc.SetModifiedFlag(true);
    EXPECT_TRUE(doc.SaveModifiedWithOption(0));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(Document, AutomationOpenIsSilentAndLeavesNoRecentEntry)
{
    std::string path = savedDesign("auto.vmo");
    // Emptied first, so the one CAM counted below must come from the file.
    view->ClearWorkspace();
    EXPECT_TRUE(doc.OpenFromAutomation(path, false, 0));
    EXPECT_TRUE(framework.recent.empty());
    EXPECT_FALSE(doc.IsAutomationCall());
    EXPECT_FALSE(doc.GetNoRecentFile());
    EXPECT_EQ(cams().size(), 1u);
    // A broken file opened from automation shows no box.
    std::string bad = root + "bad.vmo";
    writeBytes(bad, "VEMO_VERSION: \"1.0.0\" \n");
    EXPECT_FALSE(doc.OpenFromAutomation(bad, false, 0));
    EXPECT_TRUE(boxTexts.empty());
    // The refusal leaves a new design: untitled, without a path, not modified, empty.
    ASSERT_TRUE(doc.OpenFromAutomation(path, false, 0));
    // The good design is open and marked again, so each part of the reset below is a visible
    // change. With -2 the pending change does not stop the call.
    doc.SetModifiedFlag(true);
    EXPECT_FALSE(doc.OpenFromAutomation(bad, false, -2));
    EXPECT_EQ(doc.GetTitle(), CVEMODoc::kDefaultTitle);
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(cams().empty());
}

TEST_F(Document, OpenChecksTheExtensionCaseSensitively)
{
    std::string path = savedDesign("upper.vmo");
    std::string upper = root + "UPPER.VMO";
    // The content is the same, so only the name can cause the refusal. QFile::copy does not
    // overwrite, so this needs a file system that tells the two names apart.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(path), QString::fromStdString(upper)));
    EXPECT_EQ(view->OpenDesign(upper), "Invalid file type.");
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], "Invalid file type.");
    // The view still held the saved CAM before this call, so the refused opening has also emptied
    // the design.
    EXPECT_TRUE(cams().empty());
    EXPECT_EQ(view->OpenDesign(path), "");
    EXPECT_EQ(cams().size(), 1u);
}

TEST_F(Document, FileDialogStartsInTheLastFolder)
{
    SetLastFolder(root + "designs");
    // An empty name becomes a pattern in the last folder, a bare name is joined to that folder,
    // and a name with its own folder stays as it is.
    EXPECT_EQ(DocumentManager::ProposeFileName(""), root + "designs/*.vmo");
    EXPECT_EQ(DocumentManager::ProposeFileName("x.vmo"), root + "designs/x.vmo");
    EXPECT_EQ(DocumentManager::ProposeFileName("/else/x.vmo"), "/else/x.vmo");
    std::string seen;
    // The old dialog is kept and put back at the end, because this one writes to the local
    // variable seen, which is gone after the test.
    DocumentManager::FileDialog previous = DocumentManager::SetFileDialog(
        [&](const std::string& proposal, const std::string&, bool, const std::string&) {
            seen = proposal;
            return std::string("/chosen/folder/c.vmo");
        });
    DocumentManager manager;
    std::string name = "c.vmo";
    EXPECT_TRUE(manager.DoPromptFileName(name, "Save As", 0, false));
    EXPECT_EQ(seen, root + "designs/c.vmo");
    EXPECT_EQ(name, "/chosen/folder/c.vmo");
    EXPECT_EQ(GetLastFolder(), "/chosen/folder/");
    DocumentManager::SetFileDialog(previous);
}
