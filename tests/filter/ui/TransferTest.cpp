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
// The parameters VEMO did not meet have the box's caption; the designer's notes on the circuit stand
// under their own heading below them, or have the box to themselves.
const char* const kErrors = "QuorlexDesigner has detected Parameter Errors";
const char* const kNotes = "QuorlexFilter: Notes on the Circuit";
const std::string kHeading = "What the circuit QuorlexFilter built cannot give:";
// The default design's second stage peaks past the swing for the form's 4 V input, which the box tells
// after every reply that can be read.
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
        {"tested version", "QuorlexDesigner2", "2.2.1", "", true, false, {kNotes}, true},
        {"new version",
         "QuorlexDesigner2",
         "2.3.0",
         "",
         true,
         false,
         {"WARNING: Unknown QuorlexDesigner2 Version", kNotes},
         true},
        {"no version",
         "QuorlexDesigner2",
         "",
         "",
         true,
         false,
         {"WARNING: Unknown QuorlexDesigner2 Version", kNotes},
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
         {"Existing QuorlexDesigner circuit!", kNotes},
         true},
        {"warning off", "QuorlexDesigner2", "2.2.1", kModified, false, false, {kNotes}, true},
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
        {head + "ChipInstance Filter0 CAMInstance Stage0 \nFo 1 -1 -1 1.005 ;\n\n",
         {kNotes},
         kHeading + "\nChipInstance:   \"Filter0\"   CAMInstance   \"Stage1\"    Clips from a "},
        {head + "ChipInstance Filter0 CAMInstance Stage0 \nFo 1 -1 -1 1.02 ;\n\n",
         {kErrors},
         "ChipInstance:   \"Filter0\"   CAMInstance   \"Stage0\"    Parameter: \"Fo\" Requested: 1 Actual: "
         "1.02\n\n" +
             kHeading + "\nChipInstance:   \"Filter0\"   CAMInstance   \"Stage1\"    Clips from a "},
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
        // The text, up to the figures of the notes, which follow the stages as VEMO realised them.
        if (!c.text.empty() && !boxes.empty()) {
            EXPECT_EQ(boxes[0].substr(0, c.text.size()), c.text);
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

// Designs typed into the form and sent: after VEMO's reply, which finds nothing wrong, the box, captioned
// as the designer's notes, tells under their heading what the circuit itself cannot give: the high-pass's
// held output under the design towards ten times its corner and above it, the 158-pole low-pass's sampled
// stages over the design at its corner, each with the CAM clock that mends it, and that low-pass's stages
// that clip below the 4 V input; a band-stop made for small signals has nothing to tell, and no box comes.
// Every line shows without scrolling.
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
        bool smallSignal;
        const char* line; // the first line under the heading; none: no box
        int lines;
    } cases[] = {
        {"inverse-Chebyshev high-pass",
         1001,
         1006,
         {{1016, "1"}, {1021, "35"}, {1032, "1"}, {1040, "3"}},
         false,
         "ChipInstance:   \"Filter0\"   CAMInstance   \"Hold0\"    Output at the pins against the design "
         "from 3 "
         "to 30 kHz, ten times the corner: -1.73 dB at 30 kHz (sampled stages -0.00, realised values +0.00, "
         "held output -1.73 dB); above it the output still passes, 3 dB under the design from 39.28 kHz",
         2},
        {"158-pole Butterworth low-pass",
         1000,
         1004,
         {{1016, "1"}, {1021, "40"}, {1038, "1"}, {1036, "1.034"}},
         false,
         "ChipInstance:   \"Filter19\"   CAMInstance   \"Stage78\"    Output at the pins against the design "
         "from 0.001 to 1 kHz, the corner: +0.89 dB at 1 kHz (sampled stages +0.89, realised values +0.00, "
         "held output -0.01 dB)",
         80},
        {"elliptic band-stop, small signal",
         1003,
         1007,
         {{1016, "0.5"}, {1021, "40"}, {1038, "0.9"}, {1036, "0.98"}, {1032, "1.02"}, {1040, "1.1"}},
         true,
         nullptr,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newDesign();
        click(radio(c.type));
        click(radio(c.approximation));
        for (const auto& [id, value] : c.fields)
            type(id, value);
        if (c.smallSignal)
            click(check(1042));
        ASSERT_TRUE(form->design.DesignValid);
        ASSERT_EQ(form->design.SmallSignal, c.smallSignal);
        std::vector<std::string> captions, lines;
        int scrollRange = -1, scrollWidth = -1;
        auto previous = VMMsgBox::SetAutoAnswer([&](VMMsgBox& box) {
            captions.push_back(box.windowTitle().toStdString());
            box.show();
            QCoreApplication::processEvents();
            scrollRange = box.RichEdit()->verticalScrollBar()->maximum();
            scrollWidth = box.RichEdit()->horizontalScrollBar()->maximum();
            std::istringstream in(box.RichEdit()->toPlainText().toStdString());
            for (std::string line; std::getline(in, line);)
                if (!line.empty())
                    lines.push_back(line);
            box.hide();
        });
        click(button(1048));
        VMMsgBox::SetAutoAnswer(previous);
        if (!c.line) {
            EXPECT_TRUE(captions.empty());
            continue;
        }
        ASSERT_EQ(captions, std::vector<std::string>{kNotes});
        ASSERT_EQ(int(lines.size()), c.lines + 1);
        EXPECT_EQ(lines[0], kHeading);
        EXPECT_EQ(lines[1], c.line);
        if (c.lines < 20) {
            EXPECT_EQ(scrollRange, 0);
        }
        EXPECT_EQ(scrollWidth, 0);
    }
    form->SetDesignerLink(nullptr);
}
