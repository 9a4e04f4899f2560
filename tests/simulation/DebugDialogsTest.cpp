// The equation debug dialogs: the debug settings kept in the CAM's variables, and the text window
// with its line handling, its RUN and STEP flag and its place as the traffic window of a run.
#include "EquationTestSupport.h"

#include "simulation/ui/DebugDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

class DebugDialogs : public EquationFixture
{
protected:
    // A CAM with n netlists "net0", "net1", ...
    CamPtr camWithNetlists(int n)
    {
        // The netlists differ only in their names, so a box can be matched to its netlist by its
        // text.
        std::string t =
            "VMVERSION: 2.2.0\nMODULE:\nMODULE_TYPE: STANDARD\nMODULE_NAME: Many\nMODULE_ID: Many\n"
            "MODULE_VERSION: 1.0.0\nCHIPVERSION: KP410R06\nCIRCUIT:\n";
        for (int k = 0; k < n; ++k)
            t += "NETLIST: \"net" + std::to_string(k) +
                 "\"\nCLOCKA:\nINPUT: in 1 0 left 0 10\nOUTPUT: out 0 1 right 50 10\nSUBNET:\nSUBNETINPUT: "
                 "in\n"
                 "opamp clockA n1\nSUBNETOUTPUT: out\nENDSUBNET:\nENDNETLIST:\n";
        t += "ENDCIRCUIT:\nSIMSTEP: FROMCLOCK:\nENDMODULE:\n";
        const std::string path = tempPath("many.cam");
        std::ofstream(path, std::ios::binary) << t;
        CamPtr cam(new CAMg("many"));
        // EXPECT and not ASSERT, because a fatal gtest check returns without a value and does not
        // compile in a function that returns one.
        EXPECT_EQ(cam->readloadDatafromFile(path), 0) << cam->GetAndClearLoadErrors();
        return cam;
    }
    int intVar(CAMg& cam, const std::string& name)
    {
        // The start value is none of the flag values the tests expect, so a call that leaves v
        // untouched cannot pass for a stored 0 or 1.
        int v = -999;
        cam.GetIntVariable(name, v);
        return v;
    }
};

} // namespace

TEST_F(DebugDialogs, NetlistBoxesFollowTheNetlists)
{
    CamPtr cam = camWithNetlists(3);
    const auto& nets = cam->GetNetlists();
    for (const auto& n : nets)
        cam->SetIntVariable(n->GetName() + "_available", 0);
    // Only the middle netlist is on, which shows that each box reads the variable of its own
    // netlist.
    cam->SetIntVariable(nets[1]->GetName() + "_available", 1);
    Ip_debug_dialog d(cam.get(), nullptr);
    d.OnInitDialog();
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(d.IsBoxShown(k)) << k;
        EXPECT_EQ(d.NetlistBox(k)->text().toStdString(), nets[size_t(k)]->GetName());
        EXPECT_EQ(d.NetlistBox(k)->isChecked(), k == 1) << k;
    }
    // The dialog has a fixed set of boxes; those past the last netlist are hidden and disabled
    // too.
    for (int k = 3; k < Ip_debug_dialog::kCheckCount; ++k) {
        EXPECT_FALSE(d.IsBoxShown(k)) << k;
        EXPECT_FALSE(d.NetlistBox(k)->isEnabled()) << k;
    }
    // The three samples fit 3081 plus the index: 3 gives 3084, 4 gives 3085 and 59 gives 3140.
    EXPECT_EQ(Ip_debug_dialog::CheckIds()[3], 3084);
    EXPECT_EQ(Ip_debug_dialog::CheckIds()[4], 3085);
    EXPECT_EQ(Ip_debug_dialog::CheckIds()[59], 3140);
    // One box goes on, one goes off and the third stays as it was, so OnOK is checked in both
    // directions and for an untouched box.
    d.NetlistBox(0)->setChecked(true);
    d.NetlistBox(1)->setChecked(false);
    d.OnOK();
    EXPECT_EQ(intVar(*cam, nets[0]->GetName() + "_available"), 1);
    EXPECT_EQ(intVar(*cam, nets[1]->GetName() + "_available"), 0);
    EXPECT_EQ(intVar(*cam, nets[2]->GetName() + "_available"), 0);
}

TEST_F(DebugDialogs, OnlyTheFirstSixtyNetlistsAreShown)
{
    // One netlist more than there are boxes; the last box has index 59, so net60 gets none.
    CamPtr cam = camWithNetlists(61);
    const auto& nets = cam->GetNetlists();
    ASSERT_EQ(nets.size(), 61u);
    for (const auto& n : nets)
        cam->SetIntVariable(n->GetName() + "_available", 0);
    cam->SetIntVariable(nets[59]->GetName() + "_available", 1);
    // 7 is a value no check box stands for, so OnOK writing a 0 or 1 for the netlist without a box
    // would show.
    cam->SetIntVariable(nets[60]->GetName() + "_available", 7);
    Ip_debug_dialog d(cam.get(), nullptr);
    d.OnInitDialog();
    EXPECT_TRUE(d.IsBoxShown(59));
    EXPECT_TRUE(d.NetlistBox(59)->isChecked());
    d.NetlistBox(59)->setChecked(false);
    d.OnOK();
    EXPECT_EQ(intVar(*cam, nets[59]->GetName() + "_available"), 0);
    EXPECT_EQ(intVar(*cam, nets[60]->GetName() + "_available"), 7);
}

TEST_F(DebugDialogs, TrafficFileIsStoredAtOnceAndKeptByCancel)
{
    CamPtr cam = camWithNetlists(1);
    std::string chosen;
    // The chooser captures chosen by reference, so each later change of chosen is what the next
    // file choice returns. It starts empty, which counts as a cancelled choice and stores nothing.
    Ip_debug_dialog::FileChooser previous = Ip_debug_dialog::SetFileChooser([&](QWidget*) { return chosen; });
    {
        Ip_debug_dialog d(cam.get(), nullptr);
        d.OnInitDialog();
        d.OnTraceFile(); // cancelled
        EXPECT_FALSE(cam->GetGenericVariables().Find("traffic_save_status"));
        chosen = tempPath("traffic.txt");
        d.OnTraceFile();
        EXPECT_EQ(d.TraceName()->text().toStdString(), chosen);
        // The name and the save status were stored by OnTraceFile itself, so leaving through
        // Cancel does not take them back.
        d.OnCancel();
    }
    std::string name;
    EXPECT_TRUE(cam->GetStringVariable("traffic_dump_file_name", name));
    EXPECT_EQ(name, chosen);
    EXPECT_EQ(intVar(*cam, "traffic_save_status"), 1);
    EXPECT_EQ(GetEquationTrafficFile(*cam), chosen) << "chosen in this run: the runs may write there";
    // The chooser refers to a local of this test, so the previous one must be back before the test
    // ends.
    Ip_debug_dialog::SetFileChooser(previous);

    // A second dialog on the same CAM finds the name in the CAM's variables, not in the first
    // dialog.
    Ip_debug_dialog again(cam.get(), nullptr);
    again.OnInitDialog();
    EXPECT_EQ(again.TraceName()->text().toStdString(), chosen);
}

TEST_F(DebugDialogs, SimulationTraceAtOnceDisplayTrafficOnlyByOk)
{
    CamPtr cam = camWithNetlists(1);
    // The driver acts as the user inside DoModal. The mouse click makes the trace box emit
    // clicked, whereas setChecked on the other box does not; after Cancel only the trace setting
    // has reached the CAM.
    Ip_debug_dialog::Driver previous = Ip_debug_dialog::SetDriver([](Ip_debug_dialog& d) {
        QTest::mouseClick(d.SimulationTraceBox(), Qt::LeftButton);
        d.DisplayTrafficBox()->setChecked(true);
        d.OnCancel();
    });
    Ip_debug_dialog d(cam.get(), nullptr);
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(intVar(*cam, "m_simulation_trace"), 1);
    EXPECT_FALSE(cam->GetGenericVariables().Find("m_display_eq_traffic"));

    Ip_debug_dialog::SetDriver([](Ip_debug_dialog& dialog) {
        // The trace box comes up checked from the variable that the cancelled dialog stored.
        EXPECT_TRUE(dialog.SimulationTraceBox()->isChecked());
        dialog.DisplayTrafficBox()->setChecked(true);
        dialog.OnOK();
    });
    Ip_debug_dialog e(cam.get(), nullptr);
    EXPECT_EQ(e.DoModal(), IDOK);
    EXPECT_EQ(intVar(*cam, "m_display_eq_traffic"), 1);
    Ip_debug_dialog::SetDriver(previous);
}

TEST_F(DebugDialogs, TextWindowLines)
{
    EXPECT_EQ(DisplayText::FormatText("a\nb\n"), "a\r\nb\r\n");
    EXPECT_EQ(DisplayText::FormatText("a\nb"), "a\r\nb\r\n") << "the last line without a line feed";
    EXPECT_EQ(DisplayText::FormatText("\n\nx"), "\r\n\r\nx\r\n");
    // A line keeps at most 4095 characters: of 5000, the last 905 are dropped and not carried over
    // to a new line.
    const std::string longLine(5000, 'z');
    EXPECT_EQ(DisplayText::FormatText(longLine), std::string(4095, 'z') + "\r\n");
    DisplayText d(nullptr, "one\ntwo");
    d.OnInitDialog();
    // The control reads back with bare line feeds and without a closing line break, unlike the
    // output of FormatText.
    EXPECT_EQ(d.TextControl()->toPlainText().toStdString(), "one\ntwo");
}

TEST_F(DebugDialogs, RunStepAndEscape)
{
    struct Case
    {
        const char* name;
        std::function<void(DisplayText&)> act;
        int flag;
    };
    // RUN alone gives 1. Enter gives the same 0 as STEP, and so does Escape. The buttons are found
    // by their object names, which are numbers written as text.
    const std::vector<Case> cases = {
        {"RUN", [](DisplayText& d) { d.findChild<QPushButton*>("3163")->click(); }, 1},
        {"STEP", [](DisplayText& d) { d.findChild<QPushButton*>("3164")->click(); }, 0},
        {"Enter", [](DisplayText& d) { QTest::keyClick(&d, Qt::Key_Return); }, 0},
        {"Escape", [](DisplayText& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 0},
    };
    for (const Case& c : cases) {
        DisplayText::Driver previous = DisplayText::SetDriver(c.act);
        EXPECT_EQ(vemo::showDisplayText(nullptr, "text"), c.flag) << c.name;
        DisplayText::SetDriver(previous);
    }
}

TEST_F(DebugDialogs, TextWindowShowsTheTrafficOfARun)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    // Without this variable a run shows no traffic window.
    cam->SetIntVariable("m_display_eq_traffic", 1);
    std::vector<std::string> shown;
    // The driver notes the text of each window and answers it with STEP, so the run goes on
    // without a user.
    DisplayText::Driver previous = DisplayText::SetDriver([&](DisplayText& d) {
        shown.push_back(d.TextControl()->toPlainText().toStdString());
        d.OnStep();
    });
    cam->runDialogEquations();
    DisplayText::SetDriver(previous);
    ASSERT_FALSE(shown.empty());
    // One window holds both the program that was sent and the data that came back.
    EXPECT_NE(shown[0].find("Equations:"), std::string::npos);
    EXPECT_NE(shown[0].find("return Data:"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
}
