// Design texts that the program once took and could not read back, each opened with File > Open and
// pasted with Ctrl+V in the real window: each is refused with its line, or loads, saves, and opens
// again the same.
#include "DesignChecksums.h"
#include "WalkSupport.h"

#include "app/ClipboardFormat.h"
#include "app/DesignFile.h"
#include "simulation/instruments/sProbe.h"

#include <QClipboard>
#include <QMimeData>
#include <functional>

using namespace walk;

namespace {

using Lines = std::vector<std::string>;

// The index of the first line at or after from that begins with the text; -1 when none.
int lineStarting(const Lines& lines, const std::string& text, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(text, 0) == 0)
            return int(i);
    return -1;
}

// The first and the past-the-end line of the record of the CAM of the definition fixture, from the
// rule line before its MODULE: line to the rule line after its ENDMODULE: line.
std::pair<int, int> camRecord(const Lines& lines)
{
    const int name = lineStarting(lines, " MODULE_NAME: Inverting Gain Stage ");
    int module = name;
    while (module > 0 && lines[size_t(module)] != "MODULE:\n")
        --module;
    const int end = lineStarting(lines, "ENDMODULE: ", size_t(std::max(name, 0)));
    EXPECT_GT(name, 0);
    EXPECT_GT(end, name);
    return {module - 1, end + 2};
}

// The lines only one of two sorted line lists holds.
std::string differences(const Lines& before, const Lines& after)
{
    Lines gone, added;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    std::string s;
    for (const std::string& l : gone)
        s += "- " + l;
    for (const std::string& l : added)
        s += "+ " + l;
    return s;
}

class DesignTexts : public RealWindowFixture
{
protected:
    void SetUp() override
    {
        RealWindowFixture::SetUp();
        startWindow();
        if (HasFatalFailure())
            return;
        // The design the rows edit: the new design's chip holding one CAM of the fixture, with a
        // generator on its input.
        chip* c = chips().front();
        CAMg* cam = placeCam(c, "Gain1", 60, 60);
        auto* g = new sProbe(view->GetGrafUtil());
        g->OnContextMenuCommand(sProbe::kCmdToggleOutput); // single-ended
        g->GetGenerator().frequency = 440;
        ASSERT_TRUE(g->AttachToContact(cam->FindContactByName("in1")));
        view->Model().AddSignalGenerator(g);
        view->DrawWorkspace();
        // Pasted, the CAM is dropped beside the chip: a new design's chip is of another type.
        const RECT chipRect = normalized(c->GetDeviceRect());
        drop = POINT{chipRect.right + 120, (chipRect.top + chipRect.bottom) / 2};
        // The lines as a file holds them (an element of the line array may hold several).
        const std::string path = root + "base.vmo";
        ASSERT_TRUE(BuildAndWriteCircuitFile(path, view->Model()));
        std::string error;
        ASSERT_EQ(vemo::readDesignLines(path, base, error), 0) << error;
        frame->GetDocument().SetModifiedFlag(false);
        // The reports a load shows are read and closed; any other window is one nobody expects.
        answers->tolerate([](QWidget* w) { return dynamic_cast<VMMsgBox*>(w) && buttonNamed(w, "OK"); },
                          [this](QWidget* w) {
                              boxTexts.push_back(
                                  static_cast<VMMsgBox*>(w)->RichEdit()->toPlainText().toStdString());
                              QTest::mouseClick(buttonNamed(w, "OK"), Qt::LeftButton);
                          });
    }

    std::string boxesShown()
    {
        std::string s;
        for (const std::string& b : boxTexts)
            s += b + "\n";
        boxTexts.clear();
        return s;
    }

    // File > Open of a design; the refusal the load showed, empty when it loaded.
    std::string openByMenu(const std::string& path)
    {
        boxTexts.clear();
        answers->expectFile("Open", QString::fromStdString(path));
        choose({"File", "Open..."});
        EXPECT_TRUE(answers->settle()) << answers->next();
        waitUntil([] { return false; }, 50); // the refused load's posted New
        // A refused load shows its report and starts a new design.
        return boxesShown();
    }

    // File > Save of the open design, or Save As to path when it has none; the lines written.
    Lines saveByMenu(const std::string& path)
    {
        if (frame->GetDocument().GetPathName().empty())
            answers->expectFile("Save As", QString::fromStdString(path));
        choose({"File", frame->GetDocument().GetPathName().empty() ? "Save As..." : "Save"});
        EXPECT_TRUE(answers->settle()) << answers->next();
        Lines lines;
        std::string error;
        EXPECT_EQ(vemo::readDesignLines(path, lines, error), 0) << error;
        return lines;
    }

    // Ctrl+V of a clipboard text in a new design, dropped with the mouse beside the chip; the status text.
    std::string pasteByKeys(const Lines& text)
    {
        choose({"File", "New"});
        EXPECT_TRUE(answers->settle()) << answers->next();
        std::string block;
        EXPECT_TRUE(vemo::clip::EncodeBlock(vemo::clip::JoinLines(text), block));
        auto* data = new QMimeData;
        data->setData(vemo::clip::kMimeType, QByteArray(block.data(), int(block.size())));
        QGuiApplication::clipboard()->setMimeData(data);
        frame->activateWindow();
        QTest::keyClick(frame.get(), Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
        if (statusText().rfind("Paste successful", 0) == 0) {
            QWidget* sheet = view->viewport();
            for (const QPoint& p :
                 {QPoint(int(drop.x) - 30, int(drop.y) - 20), QPoint(int(drop.x), int(drop.y))})
                QTest::mouseMove(sheet, p);
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(int(drop.x), int(drop.y)));
            QApplication::processEvents();
        }
        return statusText();
    }

    // The saved design opened again and saved once more gives the same lines.
    void reopensTheSame(const std::string& path, const Lines& saved)
    {
        messages.clear();
        ASSERT_EQ(openByMenu(path), "");
        for (const std::string& m : messages)
            ADD_FAILURE() << "the reopened design is told: " << m;
        const Lines again = designtext::sortedMasked(saveByMenu(path)),
                    before = designtext::sortedMasked(saved);
        EXPECT_TRUE(again == before) << differences(before, again);
    }

    // The CAMs of the definition fixture in the design.
    static int fixtureCams()
    {
        int n = 0;
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            n += (*it)->GetModuleId() == "GainInv" ? 1 : 0;
        return n;
    }

    POINT drop{};
    Lines base;
};

// A text inserted after the first line of the fixture CAM's record that begins with after.
std::function<int(Lines&)> insertAfter(const std::string& after, const Lines& text)
{
    return [after, text](Lines& lines) {
        const auto [first, past] = camRecord(lines);
        const int at = lineStarting(lines, after, size_t(first));
        EXPECT_TRUE(at > first && at < past) << after;
        lines.insert(lines.begin() + at + 1, text.begin(), text.end());
        return -1;
    };
}

// The first line of the fixture CAM's record that begins with from, replaced; the index of that line.
std::function<int(Lines&)> replaceLine(const std::string& from, const std::string& to, bool inRecord = true)
{
    return [from, to, inRecord](Lines& lines) {
        const int first = inRecord ? camRecord(lines).first : 0;
        const int at = lineStarting(lines, from, size_t(first));
        EXPECT_GT(at, first) << from;
        if (at >= 0)
            lines[size_t(at)] = to;
        return at;
    };
}

// Keyword lines that begin a record of the design, as a text field may hold them.
const Lines kKeywordLines = {"   BEGIN_VEMO_CHIPSAVE: \"Ghost\"\n", "END_VEMO_CHIPSAVE:\n",
                             "START_KP40_WIRE_MESH:\n", "BEGIN_VEMO_VIEWSAVE:\n"};

Lines inComment(const Lines& lines)
{
    Lines out{"/*\n"};
    out.insert(out.end(), lines.begin(), lines.end());
    out.push_back("*/\n");
    return out;
}

} // namespace

TEST_F(DesignTexts, EachIsRefusedWithItsLineOrReopensTheSame)
{
    ASSERT_FALSE(base.empty());
    struct Row
    {
        const char* what;
        // Edits the design; the index of the line the refusal names (-1 for a row that loads).
        std::function<int(Lines&)> edit;
        // What the refusal says before "line %d" ("" for a row that loads); for a paste, the clipboard
        // line is one more than the record's line (the version line stands first).
        const char* refusal;
        bool pasted = true; // the CAM's record put on the clipboard too
    } rows[] = {
        {"the last CAM record without its ENDMODULE: line",
         [](Lines& lines) {
             const auto [first, past] = camRecord(lines);
             lines.erase(lines.begin() + past - 2);
             return first + 1;
         },
         "The CAM record that starts at "},
        {"a saved-variable block without its ENDSAVED_VARIABLES: line",
         [](Lines& lines) {
             const int first = camRecord(lines).first;
             const int block = lineStarting(lines, "SAVED_VARIABLES: CAMg_generic_variables", size_t(first));
             const int end = lineStarting(lines, "ENDSAVED_VARIABLES:", size_t(block));
             lines.erase(lines.begin() + end);
             return lineStarting(lines, "MCUSTATE:", size_t(end));
         },
         "has no ENDSAVED_VARIABLES: line before this MCUSTATE: line"},
        {"keyword lines in the dialog equations", insertAfter("DIALOGEQUATIONS:", inComment(kKeywordLines)),
         ""},
        {"keyword lines in the simulation equations", insertAfter("SIMEQUATIONS:", inComment(kKeywordLines)),
         ""},
        {"keyword lines in a C body", insertAfter("BODY:", inComment(kKeywordLines)), ""},
        {"keyword lines in a C description", insertAfter("DESCRIPTION:", kKeywordLines), ""},
        {"keyword lines in a note", insertAfter("NOTETEXT: \"General\"", kKeywordLines), ""},
        {"keyword lines in a revision entry", insertAfter("IP_REVISION_ENTRY: \"1.0.0\"", kKeywordLines), ""},
        {"a contact word that holds a keyword",
         replaceLine("INPUT:  in2 0 1 left 0 20 ", "INPUT:  \"CIRCUIT: x\" 0 1 left 0 20 \n"), ""},
        {"an empty code group name", replaceLine("CODEGROUP: ", "CODEGROUP: \"\"\n"), ""},
        {"a selection entry without its function",
         replaceLine("Gain%20Control SetGain 1", "Gain%20Control 1\n"),
         "the MCUSTATE: line \"Gain%20Control 1\" is not a function set, a function and a state"},
        {"a generator connected to id -1",
         [](Lines& lines) {
             replaceLine("SG_ConnectionObject ", "SG_ConnectionObject -1 INTEGER_VARIABLE: \n", false)(lines);
             std::string message;
             EXPECT_TRUE(designtext::repairChecksums(lines, message)) << message;
             return -1;
         },
         "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Lines edited = base;
        const int named = row.edit(edited);
        const bool refused = *row.refusal != '\0';
        const std::string path = root + "edited.vmo";
        ASSERT_TRUE(WriteCircuitLines(path, edited));
        // A row that failed leaves no question behind for the next.
        frame->GetDocument().SetModifiedFlag(false);

        [&] {
            SCOPED_TRACE("File > Open");
            messages.clear();
            const std::string refusal = openByMenu(path);
            if (refused) {
                EXPECT_NE(refusal.find(row.refusal), std::string::npos) << refusal;
                EXPECT_NE(refusal.find(vemo::strFormat("line %d", named + 1)), std::string::npos) << refusal;
                EXPECT_EQ(fixtureCams(), 0) << "nothing of the refused design stays";
                return;
            }
            ASSERT_EQ(refusal, "");
            EXPECT_EQ(chips().size(), 1u);
            EXPECT_EQ(fixtureCams(), 1);
            const Lines first = saveByMenu(path);
            for (const std::string& l : edited)
                if (std::find(kKeywordLines.begin(), kKeywordLines.end(), l) != kKeywordLines.end()) {
                    EXPECT_NE(std::find(first.begin(), first.end(), l), first.end())
                        << "the text keeps " << l;
                }
            reopensTheSame(path, first);
        }();
        if (!row.pasted)
            continue;
        frame->GetDocument().SetModifiedFlag(false);
        [&] {
            SCOPED_TRACE("paste");
            // The record as the row left it: its lines in the design, less or more by the edit.
            const auto [first, past] = camRecord(base);
            Lines text{edited.front()};
            text.insert(text.end(), edited.begin() + first,
                        edited.begin() + past + int(edited.size() - base.size()));
            const std::string status = pasteByKeys(text);
            if (refused) {
                EXPECT_EQ(status.rfind("Paste Error", 0), 0u) << status;
                EXPECT_NE(status.find(vemo::strFormat("line %d", named - first + 2)), std::string::npos)
                    << status;
                EXPECT_EQ(fixtureCams(), 0) << "nothing is pasted";
                return;
            }
            ASSERT_EQ(status, "Paste successful.");
            EXPECT_EQ(fixtureCams(), 1);
            const std::string pasted = root + "pasted.vmo";
            QFile::remove(QString::fromStdString(pasted));
            saveByMenu(pasted);
            // The new design's cells take their restored variables at their first load.
            ASSERT_EQ(openByMenu(pasted), "");
            EXPECT_EQ(fixtureCams(), 1);
            reopensTheSame(pasted, saveByMenu(pasted));
        }();
    }
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
}
