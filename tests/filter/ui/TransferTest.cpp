// Send Data through the form's button against a scripted automation link.
#include "FilterUiFixture.h"

#include "filter/ui/DesignTransfer.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextEdit>

#include <sstream>

namespace {

struct ScriptedLink : DesignerLink
{
    std::string name = "QuorlexDesigner2", version = "2.2.1";
    std::string dirtyAnswer = "//Response to:\nCAMQueryDirtyFlag\n;\nFALSE;";
    std::string parameterAnswer;
    std::vector<std::string> sent; // texts of every call, in order
    std::function<void()> duringWait;

    int GetCommandServerVersion(std::string& v) override
    {
        v = version;
        return 0;
    }
    int GetCommandServerName(std::string& n) override
    {
        n = name;
        return 0;
    }
    int SendCommandGetResponse(const std::string& text, int timeoutMs, std::string& response) override
    {
        EXPECT_EQ(timeoutMs, 600000);
        sent.push_back(text);
        response = text == kDirtyFlagQuery ? dirtyAnswer : parameterAnswer;
        if (text == kParameterQuery && duringWait)
            duringWait();
        return 0;
    }
    int GetServerWindowHandle(uint32_t& handle) override
    {
        handle = 7;
        return 0;
    }
    int SendCommandAndWait(const std::string& text, int timeoutMs) override
    {
        EXPECT_EQ(timeoutMs, 600000);
        sent.push_back(text);
        return 0;
    }
};

const std::string kModified = "//Response to:\nCAMQueryDirtyFlag\n;\nTRUE;";
// The default design's circuit: its second stage peaks above the output, which the box tells after every
// reply that can be read.
const char* const kBox = "QuorlexDesigner has detected Parameter Errors";
const std::string kDefaultNote =
    "ChipInstance:   \"Filter0\"   CAMInstance   \"Stage1\"    Peak gain: 1.7 dB at 0.778 "
    "kHz in the pass band, past the CAMs' 4 V swing for a full-scale input";

} // namespace

class Transfer : public FilterUi
{
};

TEST_F(Transfer, SendDataByPeerVersionAndDirtyFlag)
{
    struct Case
    {
        const char* what;
        std::string name, version, dirty;
        bool warning; // Existing Design Warning on
        bool cancel;  // the question is answered with Cancel
        std::vector<std::string> captions;
        bool circuitSent;
    } cases[] = {
        {"wrong peer",
         "QuorlexDesigner",
         "2.2.1",
         "",
         true,
         false,
         {"ERROR: Can't find QuorlexDesigner2"},
         false},
        {"tested version", "QuorlexDesigner2", "2.2.1", "", true, false, {kBox}, true},
        {"new version",
         "QuorlexDesigner2",
         "2.3.0",
         "",
         true,
         false,
         {"WARNING: Unknown QuorlexDesigner2 Version", kBox},
         true},
        {"no version",
         "QuorlexDesigner2",
         "",
         "",
         true,
         false,
         {"WARNING: Unknown QuorlexDesigner2 Version", kBox},
         true},
        {"modified, Cancel",
         "QuorlexDesigner2",
         "2.2.1",
         kModified,
         true,
         true,
         {"Existing QuorlexDesigner circuit!"},
         false},
        {"modified, OK",
         "QuorlexDesigner2",
         "2.2.1",
         kModified + "\n",
         true,
         false,
         {"Existing QuorlexDesigner circuit!", kBox},
         true},
        {"warning off", "QuorlexDesigner2", "2.2.1", kModified, false, false, {kBox}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedLink link;
        link.name = c.name;
        link.version = c.version;
        link.dirtyAnswer = c.dirty;
        form->SetDesignerLink(&link);
        form->ExistingDesignWarning = c.warning;
        std::vector<std::string> captions;
        auto previous = VMMsgBox::SetAutoAnswer([&](VMMsgBox& box) {
            captions.push_back(box.windowTitle().toStdString());
            if (box.windowTitle() == "Existing QuorlexDesigner circuit!")
                for (int p = 0; p < 4; ++p)
                    if (box.Button(p)->text() == (c.cancel ? "Cancel" : "OK"))
                        box.Button(p)->click();
        });
        for (int round = 0; round < 2; ++round) { // a warning comes at every transfer
            captions.clear();
            link.sent.clear();
            click(button(1048));
            EXPECT_EQ(captions, c.captions);
            bool circuit = false;
            for (const std::string& s : link.sent)
                circuit |= s.rfind("//Prototype COM based command interface", 0) == 0;
            EXPECT_EQ(circuit, c.circuitSent);
            EXPECT_EQ(!link.sent.empty() && link.sent.back() == kParameterQuery, c.circuitSent);
            EXPECT_EQ(!link.sent.empty() && link.sent.front() == kDirtyFlagQuery,
                      c.warning && c.name == link.name && c.name == "QuorlexDesigner2");
        }
        VMMsgBox::SetAutoAnswer(previous);
        form->SetDesignerLink(nullptr);
    }
}

TEST_F(Transfer, ParameterRepliesAndInputDuringTheWait)
{
    const std::string head = "//Response to:\nCAMQueryParameters\n;\n";
    struct Case
    {
        std::string reply;
        std::vector<std::string> captions;
        std::string text;
    } cases[] = {
        {head + "ChipInstance Filter0 CAMInstance Stage0 \nFo 10 -1 -1 10.05 ;\n\n", {kBox}, kDefaultNote},
        {head + "ChipInstance Filter0 CAMInstance Stage0 \nFo 10 -1 -1 10.2 ;\n\n",
         {kBox},
         "ChipInstance:   \"Filter0\"   CAMInstance   \"Stage0\"    Parameter: \"Fo\" Requested: 10 Actual: "
         "10.2\n" +
             kDefaultNote},
        {head + "ChipInstance Filter0 ;",
         {"QuorlexFilter"},
         "Parameter value response from QuorlexDesigner is corrupted!"},
    };
    for (const Case& c : cases) {
        ScriptedLink link;
        link.parameterAnswer = c.reply;
        QLineEdit* e = edit(1019);
        const QString before = e->text();
        e->setFocus();
        // A key typed while VEMO builds the circuit never reaches the form.
        link.duringWait = [&] {
            QCoreApplication::postEvent(e, new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7"));
        };
        form->SetDesignerLink(&link);
        boxes.clear();
        boxCaptions.clear();
        click(button(1048));
        EXPECT_EQ(boxCaptions, c.captions) << c.reply;
        if (!c.text.empty() && !boxes.empty()) {
            EXPECT_EQ(boxes[0], c.text);
        }
        EXPECT_EQ(e->text(), before);
        form->SetDesignerLink(nullptr);
    }
}

TEST_F(Transfer, TooLargeOrNoLinkSendsNothing)
{
    ScriptedLink link;
    form->SetDesignerLink(&link);
    // 81 second-order sections.
    FilterDesign& d = form->design;
    d.DesignValid = true;
    d.Approximation = Butterworth;
    d.Orders[Butterworth] = 162;
    d.Numerators.assign(81, {0, 0, 1e6});
    d.Denominators.assign(81, {1, 1e3, 1e6});
    click(button(1048));
    EXPECT_EQ(boxCaptions, std::vector<std::string>{"ERROR "});
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0],
              "Filter implemetation is too large\nQuorlex Designer can handle a maximum of 20 chips");
    EXPECT_TRUE(link.sent.empty());

    // A design of more than 1000 poles is not built: the same box, nothing asked or sent, also with
    // Existing Design Warning off.
    for (bool warning : {true, false}) {
        SCOPED_TRACE(warning);
        newDesign();
        form->ExistingDesignWarning = warning;
        boxes.clear();
        boxCaptions.clear();
        type(1016, "0.011");
        type(1021, "80");
        type(1038, "5");
        type(1036, "5.01");
        ASSERT_EQ(edit(1026)->text(), "6106");
        ASSERT_FALSE(form->design.DesignValid);
        click(button(1048));
        EXPECT_EQ(boxCaptions, std::vector<std::string>{"ERROR "});
        EXPECT_TRUE(link.sent.empty());
    }

    newDesign();
    form->SetDesignerLink(nullptr);
    boxes.clear();
    boxCaptions.clear();
    click(button(1048));
    EXPECT_TRUE(boxes.empty()) << "no link: nothing shown";
}

// With automatic resend on (command 32774), Small signal and a parameter changed after the plot was
// drawn send the design; with it off they send nothing.
TEST_F(Transfer, AutomaticResendSendsAfterSmallSignalAndAChangedParameter)
{
    ScriptedLink link;
    form->SetDesignerLink(&link);
    const auto circuitSent = [&link] {
        for (const std::string& s : link.sent)
            if (s.rfind("//Prototype COM based command interface", 0) == 0)
                return true;
        return false;
    };
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "resend on" : "resend off");
        if (on)
            trigger(32774);
        ASSERT_EQ(form->AutoResend != 0, on);
        link.sent.clear();
        click(check(1042));
        EXPECT_EQ(circuitSent(), on) << "Small signal";

        form->Plot()->repaint();
        ASSERT_EQ(form->RedrawnSinceChange, 1);
        link.sent.clear();
        const double gain = std::stod(text(1019));
        type(1019, std::to_string(gain + (on ? -0.5 : 0.5)));
        EXPECT_EQ(circuitSent(), on) << "a changed parameter";
    }
    trigger(32774);
    EXPECT_EQ(form->AutoResend, 0);
    form->SetDesignerLink(nullptr);
}

// A reply with many parameter errors: the box shows every one of them without scrolling.
TEST_F(Transfer, TheParameterErrorBoxHoldsEveryError)
{
    std::string reply = "//Response to:\nCAMQueryParameters\n;\n";
    for (int stage = 0; stage < 10; ++stage)
        reply +=
            "ChipInstance Filter0 CAMInstance Stage" + std::to_string(stage) + " \nFo 10 -1 -1 10.2 ;\n\n";
    ScriptedLink link;
    link.parameterAnswer = reply;
    form->SetDesignerLink(&link);
    int shown = 0, scrollRange = -1, lines = 0;
    auto previous = VMMsgBox::SetAutoAnswer([&](VMMsgBox& box) {
        if (box.windowTitle() != "QuorlexDesigner has detected Parameter Errors")
            return;
        ++shown;
        box.show();
        QCoreApplication::processEvents();
        scrollRange = box.RichEdit()->verticalScrollBar()->maximum();
        lines = box.RichEdit()->toPlainText().count("Parameter: \"Fo\"");
        box.hide();
    });
    click(button(1048));
    VMMsgBox::SetAutoAnswer(previous);
    form->SetDesignerLink(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(lines, 10);
    EXPECT_EQ(scrollRange, 0);
}

// A band-stop of four notch sections: its Chips box reads 2, the chips of the circuit Send Data sends
// (a chip ending on a notch holds three stages); three sections fit one chip.
TEST_F(Transfer, TheChipsBoxCountsTheChipsOfTheSentCircuit)
{
    ScriptedLink link;
    form->SetDesignerLink(&link);
    click(radio(1003));
    struct Case
    {
        const char* stopHigh;
        const char* poles;
        const char* chips;
    } cases[] = {{"4", "6", "1"}, {"5", "8", "2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopHigh);
        type(1032, c.stopHigh);
        EXPECT_EQ(text(1026), c.poles);
        EXPECT_EQ(text(1043), c.chips);
        link.sent.clear();
        click(button(1048));
        int sentChips = -1;
        for (const std::string& s : link.sent)
            if (s.rfind("//Prototype COM based command interface", 0) == 0) {
                sentChips = 0;
                for (std::size_t at = s.find("MakeChip\t"); at != std::string::npos;
                     at = s.find("MakeChip\t", at + 1))
                    ++sentChips;
            }
        EXPECT_EQ(std::to_string(sentChips), c.chips);
    }
    form->SetDesignerLink(nullptr);
}

// Designs typed into the form and sent: after VEMO's reply, which finds nothing, the box tells what the
// circuit itself cannot give: the high-pass's held output 1.7 dB down at ten times its corner, the
// 158-pole low-pass's stages past the swing.
TEST_F(Transfer, TheBoxTellsWhatTheCircuitCannotGive)
{
    ScriptedLink link;
    link.parameterAnswer = "//Response to:\nCAMQueryParameters\n;\n";
    form->SetDesignerLink(&link);
    struct Case
    {
        const char* name;
        int type, approximation;
        std::vector<std::pair<int, const char*>> fields;
        const char* line; // the start of the first line the box shows
        int lines;
    } cases[] = {
        {"inverse-Chebyshev high-pass",
         1001,
         1006,
         {{1016, "1"}, {1021, "35"}, {1032, "1"}, {1040, "3"}},
         "ChipInstance:   \"Filter0\"   CAMInstance   \"Hold0\"    Output held for a CAM clock period: -1.73 "
         "dB at 30 "
         "kHz, the top of the pass band",
         1},
        {"158-pole Butterworth low-pass",
         1000,
         1004,
         {{1016, "1"}, {1021, "40"}, {1038, "1"}, {1036, "1.034"}},
         "ChipInstance:   \"Filter0\"   CAMInstance   \"Stage1\"    Peak gain: 27.3 dB at 1 kHz in the pass "
         "band, "
         "past the CAMs' 4 V swing for a full-scale input",
         77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newDesign();
        click(radio(c.type));
        click(radio(c.approximation));
        for (const auto& [id, value] : c.fields)
            type(id, value);
        ASSERT_TRUE(form->design.DesignValid);
        boxes.clear();
        boxCaptions.clear();
        click(button(1048));
        ASSERT_EQ(boxCaptions, std::vector<std::string>{"QuorlexDesigner has detected Parameter Errors"});
        std::vector<std::string> lines;
        std::istringstream in(boxes[0]);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_EQ(int(lines.size()), c.lines) << boxes[0];
        EXPECT_EQ(lines[0], c.line);
    }
    form->SetDesignerLink(nullptr);
}
