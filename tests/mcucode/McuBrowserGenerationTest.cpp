// Functions chosen in the "CAM C Code Functions" browser reach the generated CAM source, which an
// outside compiler accepts, and a saved and reopened design keeps the choices.
#include "McuDesignFixture.h"

#include "statedriven/McuFileWriter.h"
#include "statedriven/ui/McuCheckBox.h"
#include "statedriven/ui/McuCodeView.h"
#include "statedriven/ui/McuModuleTree.h"
#include "statedriven/ui/McuSettingsDlg.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace mcutest;

namespace {

// SetGain, Open and Clock all start out selected, so a click in the browser switches a function
// off. Open and Clock share the set Tools, which lets the test switch them separately within one
// set.
const std::string kBrowserCCode =
    "CCODE:\n"
    "CODEGROUP: Main\n"
    "FUNCTIONSET: Gain\nSetGain\nENDFUNCTIONSET:\n"
    "FUNCTIONSET: Tools\nOpen Clock\nENDFUNCTIONSET:\n"
    "ENDCODEGROUP:\n"
    "FUNCTIONS:\n"
    "FUNCTION: SetGain(DataType::Byte value) : void\n"
    "DESCRIPTION:\nSets the input capacitor.\nENDDESCRIPTION:\n"
    "BODY:\n  ApiCall::SetCapValue(Component::Cin, value);\nENDBODY:\nENDFUNCTION:\n"
    "FUNCTION: Open() : void\n"
    "BODY:\n  ApiCall::SetSwitchState(Component::SI, 0);\nENDBODY:\nENDFUNCTION:\n"
    "FUNCTION: Clock() : DataType::Frequency\n"
    "BODY:\n  return ApiCall::GetClockFrequency(0);\nENDBODY:\nENDFUNCTION:\n"
    "ENDFUNCTIONS:\n"
    "ENDCCODE:\n";

class McuBrowserGenerationTest : public McuDesignFixture
{
protected:
    // Set in the constructor because GoogleTest runs it before SetUp, where the base class does
    // its work.
    McuBrowserGenerationTest() { myCCode = kBrowserCCode; }
    void SetUp() override
    {
        McuDesignFixture::SetUp();
        out = root + "out/";
        std::filesystem::create_directories(out);
        McuFileSettings s = options().GetFileSettings();
        s.directory = out;
        options().SetFileSettings(s);
        std::string text;
        // The generated code goes to a real compiler, so this test loads the actual library text
        // instead of a small fixture.
        ASSERT_TRUE(McuApi::LoadLibraryText(text));
        api().Load(text, McuApi::LibraryFileName);
        // Answers Yes wherever a box offers it, so generation does not wait for a user. The texts
        // are kept for generate(), which checks the last one.
        VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            boxTexts.push_back(box.RichEdit()->toPlainText().toStdString());
            for (int i = 0; i < 4; ++i)
                if (box.Button(i) && box.Button(i)->text() == "Yes")
                    box.PressButton(VMMsgBox::kButtonIds[size_t(i)]);
        });
    }
    void TearDown() override
    {
        // The driver captures locals of the test by reference, so it must not stay installed once
        // the test body has returned.
        McuSettingsDlg::SetDriver(nullptr);
        McuFileSettings s = options().GetFileSettings();
        s.directory = GetCircuitsFolder();
        options().SetFileSettings(s);
        McuDesignFixture::TearDown();
    }

    std::string generate()
    {
        // Cleared so that the last text belongs to this run.
        boxTexts.clear();
        McuFileWriter writer;
        writer.Generate();
        EXPECT_FALSE(boxTexts.empty());
        // EXPECT does not end the function, and ASSERT cannot be used in one that returns a value,
        // so this guards back() against an empty vector.
        if (!boxTexts.empty()) {
            EXPECT_EQ(boxTexts.back(), "C Code Generated Successfully\n");
        }
        return readFile(out + "CAMCode.c");
    }

    static void clickItem(McuModuleTree* t, const std::string& parent, const std::string& text)
    {
        QTreeWidgetItem* at = nullptr;
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            if (t->topLevelItem(i)->text(0).toStdString() == parent)
                at = t->topLevelItem(i);
        ASSERT_NE(at, nullptr) << parent;
        // An item under a collapsed parent has no visible rectangle to click, so the parent is
        // opened first. The rectangle is in viewport coordinates, which is why the click goes to
        // the viewport and not to the tree.
        at->setExpanded(true);
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < at->childCount(); ++i)
            if (at->child(i)->text(0).toStdString() == text)
                item = at->child(i);
        ASSERT_NE(item, nullptr) << text;
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(item).center());
    }

    static void clickFunction(QWidget* dialog, const std::string& name)
    {
        for (McuCodeView* v : dialog->findChildren<McuCodeView*>()) {
            // The dialog can hold several code views, and the same function name may be listed in
            // a hidden one. The search ends after one click, since a second would switch the
            // function back.
            if (!v->isVisible())
                continue;
            for (McuVariableWnd* s : v->GetVariables())
                for (McuFunctionWnd* f : s->GetEntries())
                    if (f->GetFunction()->GetName() == name) {
                        QTest::mouseClick(f->GetCheckBox(), Qt::LeftButton, {}, QPoint(2, 2));
                        return;
                    }
        }
        ADD_FAILURE() << "no entry " << name;
    }

    std::string out;
};

} // namespace

TEST_F(McuBrowserGenerationTest, ChosenFunctionsAreGeneratedCompiledAndKept)
{
    chip* c10 = newChip(0, "Chip10", 5);
    ASSERT_TRUE(gain(c10, "A", 30));
    ASSERT_TRUE(gain(c10, "B", 60));
    QWidget parent;
    parent.show();
    McuSettingsDlg::SetDriver([&](McuSettingsDlg& d) {
        // Grouping comes first, because clickItem looks for a top-level entry with this very text.
        d.GroupByCombo()->setCurrentIndex(d.GroupByCombo()->findText("Instance Name"));
        clickItem(d.GetTree(), "Instance Name", "A");
        clickFunction(&d, "Open");
        clickFunction(&d, "Clock");
        clickItem(d.GetTree(), "Instance Name", "B");
        clickFunction(&d, "Open");
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    });
    McuSettingsDlg dialog(&parent);
    ASSERT_EQ(dialog.DoModal(), QDialog::Accepted);

    const std::string first = generate();
    // Open was switched off for both A and B, so it disappears from the source. Clock was switched
    // off for A alone and must still be written for B.
    EXPECT_NE(first.find("kp_SetGain("), std::string::npos);
    EXPECT_NE(first.find("kp_Clock("), std::string::npos);
    EXPECT_EQ(first.find("kp_Open("), std::string::npos);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both files are compiled but not linked, and -Werror makes any warning fail the test. The
    // channels are merged so that the compiler's messages reach the failure text.
    for (const char* f : {"ApiCode.c", "CAMCode.c"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("gcc", {"-Wall", "-Werror", "-std=c99", "-I", QString::fromStdString(out), "-c",
                        QString::fromStdString(out + f), "-o", dir.path() + "/x.o"});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << f << ": " << p.readAll().toStdString();
    }

    const std::string path = root + "browser.vmo";
    ASSERT_TRUE(BuildAndWriteCircuitFile(path, *view));
    code().Clear();
    ASSERT_EQ(load(path), "");
    view->DrawWorkspace();
    // The design has been loaded anew, so A is found by its instance name and not through a
    // pointer from before the load.
    CAMg* a = nullptr;
    for (auto it = Singleton<CAMManager>::Instance()->Begin(); it != Singleton<CAMManager>::Instance()->End();
         ++it)
        if ((*it)->GetInstanceName() == "A")
            a = *it;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetMcuCode().GetMethodState(false).GetState("Tools", "Open"), 0);
    EXPECT_EQ(a->GetMcuCode().GetMethodState(false).GetState("Tools", "Clock"), 0);
    EXPECT_EQ(a->GetMcuCode().GetMethodState(false).GetState("Gain", "SetGain"), 1);
    // Equal text shows that the choices of both instances came back, as well as the order in which
    // their code is written.
    EXPECT_EQ(generate(), first);
}
