// Design texts that the program once took and could not read back, each opened with File > Open and
// pasted with Ctrl+V in the real window: each is refused with its line, or loads, saves, and opens
// again the same.
#include "DesignChecksums.h"
#include "WalkSupport.h"

#include "app/ClipboardFormat.h"
#include "app/DesignFile.h"
#include "simulation/instruments/sProbe.h"
#include "wiring/WireMeshManager.h"

#include <QClipboard>
#include <QMimeData>
#include <functional>
#include <optional>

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

// The first and the past-the-end line of what a copy of the two fixture CAMs and their net puts on
// the clipboard: their records and the net's section.
std::pair<int, int> pastedRecords(const Lines& lines)
{
    const int first = camRecord(lines).first;
    const int mesh = lineStarting(lines, "START_KP40_WIRE_MESH:", size_t(std::max(first, 0)));
    const int end = lineStarting(lines, "END_KP40_WIRE_MESH:", size_t(std::max(mesh, 0)));
    EXPECT_GT(mesh, first);
    EXPECT_GT(end, mesh);
    return {first, end + 1};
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

// Keyword lines that begin a record of the design, as a text field may hold them.
const Lines kKeywordLines = {"   BEGIN_VEMO_CHIPSAVE: \"Ghost\"\n", "END_VEMO_CHIPSAVE:\n",
                             "START_KP40_WIRE_MESH:\n", "BEGIN_VEMO_VIEWSAVE:\n"};

// What a design holds, by kind of object.
struct Counts
{
    int chips = 0, cams = 0, cells = 0, nets = 0, wires = 0, nodes = 0;
    bool operator==(const Counts&) const = default;
    Counts operator-(const Counts& o) const
    {
        return {chips - o.chips, cams - o.cams,   cells - o.cells,
                nets - o.nets,   wires - o.wires, nodes - o.nodes};
    }
    Counts operator+(const Counts& o) const
    {
        return {chips + o.chips, cams + o.cams,   cells + o.cells,
                nets + o.nets,   wires + o.wires, nodes + o.nodes};
    }
};

void PrintTo(const Counts& c, std::ostream* os)
{
    *os << "chips " << c.chips << " cams " << c.cams << " cells " << c.cells << " nets " << c.nets
        << " wires " << c.wires << " nodes " << c.nodes;
}

// A row of the table: a design text made from the base, and what its open and its paste give.
struct Row
{
    std::string what;
    // Edits the design; the index of the line the refusal or the message names (-1 for none).
    std::function<int(Lines&)> edit;
    // What the refusal says before "line %d" ("" for a row that loads); for a paste, the clipboard
    // line is one more than the record's line (the version line stands first).
    std::string refusal;
    bool pasted = true; // the row's lines put on the clipboard too
    // For a row that loads: what its message says before "line %d" ("" when it loads silently) and
    // the box its load shows ("" for none); what the paste's refusal says when its paste is refused
    // with the line though the open loads, or when it says other than the open's refusal ("" when the
    // paste goes as the open does).
    std::string told = "";
    std::string box = "";
    std::string pasteRefusal = "";
    // When given: the opened design holds the base's objects less these, and a paste that goes holds
    // them all; a row whose open is refused may still paste (each clipboard piece ends its line).
    std::optional<Counts> lost = std::nullopt;
    bool pasteLoads = false;
    // An edit of the clipboard text alone, after the row's own.
    std::function<void(Lines&)> clipboardEdit = nullptr;
};

class DesignTexts : public RealWindowFixture
{
protected:
    void SetUp() override
    {
        RealWindowFixture::SetUp();
        startWindow();
        if (HasFatalFailure())
            return;
        newDesignCams = cams();
        // The reports a load shows are read and closed; any other window is one nobody expects.
        answers->tolerate([](QWidget* w) { return dynamic_cast<VMMsgBox*>(w) && buttonNamed(w, "OK"); },
                          [this](QWidget* w) {
                              boxTexts.push_back(
                                  static_cast<VMMsgBox*>(w)->RichEdit()->toPlainText().toStdString());
                              QTest::mouseClick(buttonNamed(w, "OK"), Qt::LeftButton);
                          });
        newDesignCounts = counts();
        makeBase();
        frame->GetDocument().SetModifiedFlag(false);
        boxTexts.clear();
    }

    // The design the rows edit: the new design's chip holding two CAMs of the fixture, the first one's
    // output wired to the second one's input and a generator on the first one's input.
    virtual void makeBase()
    {
        chip* c = chips().front();
        CAMg* cam = placeCam(c, "Gain1", 60, 60);
        CAMg* next = placeCam(c, "Gain2", 200, 60);
        view->DrawWorkspace();
        ASSERT_NO_THROW(Singleton<WireMeshManager>::Instance()->ConnectContacts(
            cam->FindContactByName("out1"), next->FindContactByName("in1")));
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
        baseCams = cams();
        pastedCams = 2;
    }

    // The lines of the base a paste takes: the two fixture CAMs' records and their net's section.
    virtual std::pair<int, int> pastedRange() const { return pastedRecords(base); }
    // The clipboard text of a row: the version line, then the records a paste takes as the row left them
    // (their lines in the design, less or more by the edit), from its line first on.
    virtual Lines pastedText(const Lines& edited, int& first) const
    {
        const auto range = pastedRange();
        first = range.first;
        Lines text{edited.front()};
        text.insert(text.end(), edited.begin() + first,
                    edited.begin() + range.second + int(edited.size() - base.size()));
        return text;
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

    // Ctrl+V of a clipboard text in a new design, dropped with the mouse beside the chip (the moves come
    // with Ctrl still down, as the key left it); the status text.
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

    // The CAMs of the design, the chip's cells among them.
    static int cams() { return Singleton<CAMManager>::Instance()->GetCount(); }

    Counts counts()
    {
        Counts c;
        c.chips = int(chips().size());
        CAMManager& all = *Singleton<CAMManager>::Instance();
        for (auto it = all.Begin(); it != all.End(); ++it)
            ++((*it)->GetObjectType() == DRAWABLE_IOCELLS ? c.cells : c.cams);
        WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
        for (int i = 0; i < meshes.GetMeshCount(); ++i)
            c.nets += meshes.GetMeshEntry(i)->free ? 0 : 1;
        c.wires = int(view->Model().wireList.size());
        c.nodes = int(Singleton<WireNodeManager>::Instance()->GetNodes().size());
        return c;
    }

    // Each row through File > Open and through a paste: refused with its line, or loaded (with its
    // message when it has one), then saved and opened again the same.
    void runRows(const std::vector<Row>& rows)
    {
        ASSERT_FALSE(base.empty());
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            Lines edited = base;
            const int named = row.edit(edited);
            const bool refused = !row.refusal.empty();
            const std::string path = root + "edited.vmo";
            ASSERT_TRUE(WriteCircuitLines(path, edited));
            // A row that failed leaves no question behind for the next.
            frame->GetDocument().SetModifiedFlag(false);
            [&] {
                SCOPED_TRACE("File > Open");
                messages.clear();
                const std::string refusal = openByMenu(path);
                showsNoControlCharacter(refusal);
                if (refused) {
                    EXPECT_NE(refusal.find(row.refusal), std::string::npos) << refusal;
                    EXPECT_NE(refusal.find(vemo::strFormat("line %d", named + 1)), std::string::npos)
                        << refusal;
                    EXPECT_EQ(cams(), newDesignCams) << "nothing of the refused design stays";
                    if (row.lost)
                        EXPECT_EQ(counts(), newDesignCounts) << "nothing of the refused design stays";
                    return;
                }
                if (row.box.empty()) {
                    ASSERT_EQ(refusal, "");
                } else {
                    ASSERT_NE(refusal.find(row.box), std::string::npos) << refusal;
                }
                toldOnce(row, named + 1);
                EXPECT_EQ(chips().size(), 1u);
                EXPECT_EQ(cams(), baseCams);
                const Counts loaded = counts();
                if (row.lost)
                    EXPECT_EQ(loaded, baseCounts - *row.lost);
                const Lines first = saveByMenu(path);
                for (const std::string& l : edited)
                    if (row.told.empty() &&
                        std::find(kKeywordLines.begin(), kKeywordLines.end(), l) != kKeywordLines.end()) {
                        EXPECT_NE(std::find(first.begin(), first.end(), l), first.end())
                            << "the text keeps " << l;
                    }
                reopensTheSame(path, first);
                EXPECT_EQ(counts(), loaded) << "the reopened design holds what the first open did";
            }();
            if (!row.pasted)
                continue;
            frame->GetDocument().SetModifiedFlag(false);
            [&] {
                SCOPED_TRACE("paste");
                int first = 0;
                Lines text = pastedText(edited, first);
                if (row.clipboardEdit)
                    row.clipboardEdit(text);
                messages.clear();
                const std::string status = pasteByKeys(text);
                showsNoControlCharacter(status);
                if ((refused && !row.pasteLoads) || !row.pasteRefusal.empty()) {
                    EXPECT_NE(status.find(row.pasteRefusal.empty() ? row.refusal : row.pasteRefusal),
                              std::string::npos)
                        << status;
                    EXPECT_EQ(status.rfind("Paste Error", 0), 0u) << status;
                    EXPECT_NE(status.find(vemo::strFormat("line %d", named - first + 2)), std::string::npos)
                        << status;
                    EXPECT_EQ(cams(), newDesignCams) << "nothing is pasted";
                    return;
                }
                ASSERT_EQ(status, "Paste successful.");
                if (!row.pasteLoads)
                    toldOnce(row, named - first + 2);
                EXPECT_EQ(cams(), newDesignCams + pastedCams);
                if (row.lost)
                    EXPECT_EQ(counts(), newDesignCounts + pastedCounts);
                const std::string pasted = root + "pasted.vmo";
                QFile::remove(QString::fromStdString(pasted));
                saveByMenu(pasted);
                // The new design's cells take their restored variables at their first load.
                messages.clear();
                ASSERT_EQ(openByMenu(pasted), "");
                EXPECT_EQ(cams(), newDesignCams + pastedCams);
                reopensTheSame(pasted, saveByMenu(pasted));
            }();
        }
        EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
    }

    // A name from the file that a text quotes shows its control characters escaped: a raw one would
    // make it read as another name. The messages shown so far are looked at too.
    void showsNoControlCharacter(const std::string& text)
    {
        std::vector<std::string> shown(messages);
        shown.push_back(text);
        for (const std::string& t : shown)
            for (const char ch : t) {
                const unsigned char c = static_cast<unsigned char>(ch);
                if ((c < 0x20 && ch != '\n') || c == 0x7F) {
                    ADD_FAILURE() << vemo::strFormat("the character 0x%02X is shown in: ", unsigned(c)) << t;
                    break;
                }
            }
    }

    // The message of a row that loads: one of those shown, with the line; none for a row without one.
    void toldOnce(const Row& row, int line)
    {
        if (row.told.empty()) {
            for (const std::string& m : messages)
                ADD_FAILURE() << "the design is told: " << m;
            return;
        }
        const std::string want = vemo::strFormat("line %d", line);
        bool seen = false;
        std::string all;
        for (const std::string& m : messages) {
            seen = seen || (m.find(row.told) != std::string::npos && m.find(want) != std::string::npos);
            all += m + "\n";
        }
        EXPECT_TRUE(seen) << "wanted \"" << row.told << "\" and " << want << " in: " << all;
    }

    POINT drop{};
    Lines base;
    int newDesignCams = 0, baseCams = 0, pastedCams = 0;
    // What the new design, the base and a paste of the base's records hold.
    Counts newDesignCounts, baseCounts, pastedCounts;
};

// The rows on a shipped sample: one chip with its cells, three CAMs and four nets. A paste takes its
// records from the first CAM's to the chip's, and its chip is dropped right of the new design's chip.
class SampleTexts : public DesignTexts
{
protected:
    // Whether the base is the sample as a save writes it, with every block the writer makes (the shipped
    // file has no C-code nor state-driven block).
    virtual bool resaved() const { return false; }

    void makeBase() override
    {
        const std::string sample = sampleCopy("OneChip.vmo");
        std::string error;
        ASSERT_EQ(vemo::readDesignLines(sample, base, error), 0) << error;
        ASSERT_EQ(openByMenu(sample), "");
        if (resaved())
            base = saveByMenu(sample);
        baseCams = cams();
        pastedCams = baseCams;
        baseCounts = pastedCounts = counts();
        const RECT pasted = normalized(chips().front()->GetDeviceRect());
        choose({"File", "New"});
        ASSERT_TRUE(answers->settle()) << answers->next();
        const RECT own = normalized(chips().front()->GetDeviceRect());
        // The group is grabbed at one of its objects: a whole chip's width and a margin to the right of the
        // new design's chip, its area is clear of it wherever the grab lies.
        drop = POINT{own.right + (pasted.right - pasted.left) + 60, (own.top + own.bottom) / 2};
        ASSERT_LT(drop.x + 40, view->viewport()->width());
    }

    std::pair<int, int> pastedRange() const override
    {
        const int first = lineStarting(base, "MODULE:\n");
        int chipEnd = -1;
        for (int k = lineStarting(base, "END_VEMO_CHIPSAVE:"); k >= 0;
             k = lineStarting(base, "END_VEMO_CHIPSAVE:", size_t(k) + 1))
            chipEnd = k;
        EXPECT_GT(first, 0);
        EXPECT_GT(chipEnd, first);
        return {first - 1, chipEnd + 1};
    }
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

Lines inComment(const Lines& lines)
{
    Lines out{"/*\n"};
    out.insert(out.end(), lines.begin(), lines.end());
    out.push_back("*/\n");
    return out;
}

// The line of the design that begins with text, at or after the line that begins with after.
int lineAfter(const Lines& lines, const std::string& after, const std::string& text)
{
    const int from = lineStarting(lines, after);
    EXPECT_GE(from, 0) << after;
    const int at = lineStarting(lines, text, size_t(std::max(from, 0)));
    EXPECT_GE(at, 0) << text;
    return at;
}

// A name field of a record: the line that holds it (its beginning, at or after the first line that
// begins with after) and the name in it.
struct NameField
{
    const char* what;
    const char* after;
    const char* line;
    const char* name;
};

// The field's name with the character put after its first one; the saved-variable checksums made
// right again, so that the character is all that is wrong; the index of the line.
std::function<int(Lines&)> controlIn(const NameField& f, char c)
{
    return [f, c](Lines& lines) {
        const int at = lineAfter(lines, f.after, f.line);
        if (at < 0)
            return at;
        std::string& l = lines[size_t(at)];
        const size_t n = l.find(f.name);
        EXPECT_NE(n, std::string::npos) << f.name;
        l.insert(n + 1, 1, c);
        std::string message;
        EXPECT_TRUE(designtext::repairChecksums(lines, message)) << message;
        return at;
    };
}

// The keyword lines of a net's section, each of which a damage may hit.
const char* const kNetKeywordLines[] = {"START_KP40_WIRE_MESH:",      "SAVED_VARIABLES: KP40_wire_mesh",
                                        "START_KP40_COMPOUND_WIRES:", "SAVED_VARIABLES: KP40_compound_wire",
                                        "END_KP40_COMPOUND_WIRES:",   "END_KP40_WIRE_MESH:"};

} // namespace

TEST_F(DesignTexts, EachIsRefusedWithItsLineOrReopensTheSame)
{
    runRows({
        {"the last CAM record without its ENDMODULE: line",
         [](Lines& lines) {
             const int second =
                 lineStarting(lines, " MODULE_NAME: Inverting Gain Stage ", size_t(camRecord(lines).second));
             int module = second;
             while (module > 0 && lines[size_t(module)] != "MODULE:\n")
                 --module;
             lines.erase(lines.begin() + lineStarting(lines, "ENDMODULE: ", size_t(second)));
             return module;
         },
         "CAM record that starts at "},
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
             const int at = replaceLine("SG_ConnectionObject ", "SG_ConnectionObject -1 INTEGER_VARIABLE: \n",
                                        false)(lines);
             std::string message;
             EXPECT_TRUE(designtext::repairChecksums(lines, message)) << message;
             return lineStarting(lines, "SAVED_VARIABLES: KP40_Saved_Sprobe", size_t(at - 3));
         },
         "", false, "is connected to no contact of the design and was dropped"},
    });
}

// A NUL and another control character in each name field of each record kind.
TEST_F(DesignTexts, AControlCharacterInANameIsRefusedWithItsLine)
{
    std::vector<Row> rows;
    const NameField fields[] = {
        {"the CAM's name", " MODULE_NAME: Inverting", " MODULE_NAME:", "Inverting"},
        {"the CAM's id", " MODULE_NAME: Inverting", " MODULE_ID:", "GainInv"},
        {"a revision entry", " MODULE_NAME: Inverting", "IP_REVISION_ENTRY: \"1.0.0\"", "1.0.0"},
        {"a drawing", " MODULE_NAME: Inverting", "LINEDRAWING:", "body"},
        {"a netlist", " MODULE_NAME: Inverting", "NETLIST:  \"main\"", "main"},
        {"a contact", " MODULE_NAME: Inverting", "INPUT:  in2 ", "in2"},
        {"a code group", " MODULE_NAME: Inverting", "CODEGROUP:", "Gain"},
        {"a function set", " MODULE_NAME: Inverting", "FUNCTIONSET:", "Gain"},
        {"a C prototype", " MODULE_NAME: Inverting", "FUNCTION:", "SetGain"},
        {"a dialog list", " MODULE_NAME: Inverting", "DIALOGITEMLIST:  \"Main\"", "Main"},
        {"a dialog value", " MODULE_NAME: Inverting", "VALUE:  \"gain\"", "gain"},
        {"a bitmap", " MODULE_NAME: Inverting", "BITMAP: \"GainBitmap\"", "GainBitmap"},
        {"a note", " MODULE_NAME: Inverting", "NOTETEXT: \"General\"", "General"},
        {"a saved variable", " MODULE_NAME: Inverting", "gain_description ", "gain_description"},
        {"a selection entry's function set", " MODULE_NAME: Inverting", "Gain%20Control SetGain 1",
         "Gain%20Control"},
        {"a selection entry's function", " MODULE_NAME: Inverting", "Gain%20Control SetGain 1", "SetGain"},
        {"the CAM's instance", " MODULE_NAME: Inverting", "UserVisibleInstanceName ", "Gain1"},
        {"a net", "START_KP40_WIRE_MESH:", "MeshName ", "n1"},
        {"the chip", "BEGIN_VEMO_CHIPSAVE:", "BEGIN_VEMO_CHIPSAVE:", "chip1"},
        {"the chip's label", "BEGIN_VEMO_CHIPSAVE:", "ChipName ", "chip1"},
        {"a generator", "BEGIN_VEMO_VIEWSAVE:", "SG_name ", "Sine"},
    };
    const char others[] = {'\x01', '\x0B', '\x1B', '\x7F'};
    int k = 0;
    for (const NameField& f : fields)
        for (const char c : {'\0', others[k++ % 4]}) {
            const bool inPaste = std::string(f.after) != "BEGIN_VEMO_CHIPSAVE:" &&
                                 std::string(f.after) != "BEGIN_VEMO_VIEWSAVE:";
            const std::string why = vemo::strFormat("holds the control character 0x%02X", c);
            // A net whose record cannot be read is dropped, and told so; a generator keeps its own name.
            if (std::string(f.what) == "a net")
                rows.push_back({vemo::strFormat("the character 0x%02X in the name of %s", c, f.what),
                                controlIn(f, c), "", true,
                                vemo::strFormat("The net \"n<0x%02X>1\" was dropped: its record ", c) + why, "",
                                "could not be read"});
            else if (std::string(f.what) == "a generator")
                rows.push_back({vemo::strFormat("the character 0x%02X in the name of %s", c, f.what),
                                controlIn(f, c), "", false, why});
            else
                rows.push_back({vemo::strFormat("the character 0x%02X in the name of %s", c, f.what),
                                controlIn(f, c), why, inPaste});
        }
    runRows(rows);
}

// A C function without a prototype, followed by each keyword line that may come there.
TEST_F(DesignTexts, AnEmptyPrototypeIsRefusedWithItsLine)
{
    std::vector<Row> rows;
    for (const char* next : {"DESCRIPTION:", "BODY:", "ENDFUNCTION:", "FUNCTIONSET: Set", "CODEGROUP: Group",
                             "ENDFUNCTIONS:", "ENDCCODE:", "ENDMODULE:", "BEGIN_VEMO_CHIPSAVE: \"Ghost\""})
        rows.push_back({std::string("an empty prototype before ") + next,
                        [next](Lines& lines) {
                            const int at = lineAfter(lines, " MODULE_NAME: Inverting", "FUNCTION:");
                            lines[size_t(at)] = "FUNCTION: \n";
                            lines.insert(lines.begin() + at + 1, std::string(next) + "\n");
                            return at;
                        },
                        "FUNCTION: has no prototype"});
    runRows(rows);
}

// A net that cannot be read whole is told with its name and line: a keyword line in its variables, after
// a damaged variable line, and each damaged keyword line of its section.
TEST_F(DesignTexts, ADamagedNetIsToldWithItsNameAndLine)
{
    std::vector<Row> rows;
    for (const std::string& keyword : kKeywordLines)
        rows.push_back({"a keyword line in a net's variables: " + keyword.substr(0, keyword.size() - 1),
                        [keyword](Lines& lines) {
                            const int at = lineAfter(lines, "START_KP40_WIRE_MESH:", "color_green ");
                            lines[size_t(at)] = "color_green 204\n";
                            lines.insert(lines.begin() + at + 1, keyword);
                            return at + 1;
                        },
                        "", true, "The net \"n1\" was dropped", "", "could not be read"});
    // Each keyword line of the net's section damaged: misspelt, a NUL in it, or another keyword in its
    // place. The net is told dropped with its name and the line the reader stopped at, or, for a
    // section without its start line, that line; a routed wire's record that does not start leaves a
    // wire without ends, which is dropped as such.
    for (const char* keyword : kNetKeywordLines)
        for (const char* damage : {"misspelt", "a NUL", "SUBNET:"}) {
            const std::string k = keyword;
            const bool noSection = k == "START_KP40_WIRE_MESH:";
            // A NUL in the wire's own record line is told there: the wire's record holds it.
            const bool nulInWire =
                k == "SAVED_VARIABLES: KP40_compound_wire" && std::string(damage) == "a NUL";
            const bool noWireRecord = k == "SAVED_VARIABLES: KP40_compound_wire" && !nulInWire;
            const bool noEnd = k == "END_KP40_WIRE_MESH:";
            rows.push_back({"the net's " + k + " line, " + damage,
                            [k, damage, noWireRecord, noEnd](Lines& lines) {
                                const int at = lineAfter(lines, "START_KP40_WIRE_MESH:", k);
                                std::string& l = lines[size_t(at)];
                                if (std::string(damage) == "misspelt")
                                    l.insert(4, "X");
                                else if (std::string(damage) == "a NUL")
                                    l.insert(4, 1, '\0');
                                else
                                    l = "SUBNET:\n";
                                // The line each message names.
                                if (noWireRecord)
                                    return lineAfter(lines,
                                                     "START_KP40_WIRE_MESH:", "START_KP40_COMPOUND_WIRES:");
                                if (noEnd)
                                    return lineStarting(lines, "START_KP40_WIRE_MESH:");
                                return at;
                            },
                            "", true,
                            noWireRecord ? "A wire of net \"n1\" was dropped"
                            : nulInWire  ? "A wire of net \"n1\" was dropped: its record holds the control "
                                           "character 0x00"
                                         : "The net \"n1\" was dropped",
                            noWireRecord ? "Some wires were corruped" : "",
                            noSection ? "the wire mesh record ending at line" : "could not be read"});
        }
    runRows(rows);
}

// An empty, blank or line-end entry after each netlist keyword, and a text whose lines end in CR LF: a
// paste's lines end as the design file's do, so each loads and pastes as its text without the carriage
// returns does.
TEST_F(DesignTexts, EntriesAfterNetlistKeywordsAndCrLfLineEndsReadAsTheFileReadsThem)
{
    std::vector<Row> rows;
    for (const char* keyword : {"OUTPUT:", "INPUT:", "NULL_INPUT:", "CLOCKA:"})
        for (const char* entry : {"", " ", "\n", "\r\n"}) {
            std::string shown = entry;
            for (const auto& [from, to] : {std::pair<std::string, std::string>{"\r", "CR"}, {"\n", "LF"}})
                for (size_t at = shown.find(from); at != std::string::npos; at = shown.find(from))
                    shown.replace(at, from.size(), to);
            // The keyword and its entry as the netlist writer makes them: two elements of the text.
            rows.push_back({std::string(keyword) + " followed by \"" + shown + "\"",
                            [keyword, entry](Lines& lines) {
                                const int at = lineAfter(lines, " MODULE_NAME: Inverting", "OUTPUT:  out1 ");
                                lines.insert(lines.begin() + at + 1, {std::string(keyword) + "  ", entry});
                                return -1;
                            },
                            ""});
        }
    rows.push_back({"every line ending in CR LF",
                    [](Lines& lines) {
                        for (std::string& l : lines)
                            if (!l.empty() && l.back() == '\n')
                                l.insert(l.size() - 1, "\r");
                        return -1;
                    },
                    ""});
    runRows(rows);
}

// A net's section without its start line, or with a misspelt one or one holding a NUL, for the first
// net of a design of four and for one in the middle: the net is told dropped with its name and the line
// the start line should be at.
TEST_F(SampleTexts, ANetWithoutItsStartLineIsToldDroppedWithItsNameAndLine)
{
    std::vector<Row> rows;
    for (const std::string net : {"Vin", "Mid"})
        for (const std::string damage : {"missing", "misspelt", "a NUL"})
            rows.push_back({"the start line of net " + net + " " + damage,
                            [net, damage](Lines& lines) {
                                int at = lineStarting(lines, "MeshName \"" + net + "\"");
                                while (at > 0 && lines[size_t(at)] != "START_KP40_WIRE_MESH:\n")
                                    --at;
                                if (damage == "missing")
                                    lines.erase(lines.begin() + at);
                                else if (damage == "misspelt")
                                    lines[size_t(at)].insert(4, "X");
                                else
                                    lines[size_t(at)].insert(4, 1, '\0');
                                return damage == "missing"
                                           ? lineStarting(lines, "SAVED_VARIABLES: KP40_wire_mesh",
                                                          size_t(at))
                                           : at;
                            },
                            "", true, "The net \"" + net + "\" was dropped", "", "could not be read"});
    runRows(rows);
}

// One damaged byte in each field of the chip record: its name on the begin line, and the name, value
// and type of each variable in turn, the byte a carriage return or above 0x7F. A line that is no
// variable any more is named; a variable changed in place is told by the record's checksum, at the
// record's line; the begin line's name is not the chip's.
TEST_F(SampleTexts, ADamagedByteInAChipRecordIsRefusedWithItsLine)
{
    std::vector<Row> rows;
    const int begin = lineStarting(base, "BEGIN_VEMO_CHIPSAVE:");
    const int end = lineStarting(base, "ENDSAVED_VARIABLES:", size_t(std::max(begin, 0)));
    ASSERT_GT(end, begin);
    const char bytes[] = {'\xFF', '\r', '\x80'};
    int k = 0;
    for (int at = begin; at < end; ++at) {
        const std::string& line = base[size_t(at)];
        std::vector<std::string> words;
        const bool variable = SplitSavedVariableLine(line, words) == 3;
        if (at != begin && !variable)
            continue; // the comment and the block's keyword line
        const bool checksum = variable && words[0] == "__123Vr";
        // The field: 0 the variable's name, 1 its value, 2 its type; the begin line's name.
        const int field = at == begin ? 1 : checksum ? 1 : k % 3;
        const char byte = bytes[(k / 3) % 3];
        ++k;
        const size_t valueAt = line.find(' ') + 1, typeAt = line.rfind(' ', line.size() - 3) + 1;
        const size_t damagedAt = field == 0   ? 1
                                 : field == 2 ? typeAt + 1
                                              : valueAt + (line[valueAt] == '"' ? 1 : 0);
        const bool noVariable = variable && (byte == '\r' || field == 2);
        std::string what = at == begin ? "the begin line's name" : words[0];
        what +=
            vemo::strFormat(" (field %d) holding 0x%02X", field, unsigned(static_cast<unsigned char>(byte)));
        auto edit = [at, damagedAt, byte, noVariable, begin](Lines& lines) {
            lines[size_t(at)][damagedAt] = byte;
            return noVariable ? at : begin;
        };
        if (at == begin)
            rows.push_back({what, edit, ""});
        else
            rows.push_back({what, edit, "Corrupted chip (", true, "", "", "the chip record ending at line"});
    }
    runRows(rows);
}

// The blank lines the writer puts after each net's section carry nothing: sections that follow one
// another without them all load, as the file opens and as a paste.
TEST_F(SampleTexts, NetSectionsWithoutBlankLinesBetweenThemAllLoad)
{
    runRows({{"no blank line after any net's end line",
              [](Lines& lines) {
                  for (int at = lineStarting(lines, "END_KP40_WIRE_MESH:"); at >= 0;
                       at = lineStarting(lines, "END_KP40_WIRE_MESH:", size_t(at) + 1))
                      while (lines[size_t(at) + 1] == "\n")
                          lines.erase(lines.begin() + at + 1);
                  return -1;
              },
              ""}});
}

// A chip record without its end line, or with a misspelt one, is refused with the line it starts at:
// read on, it would be left out, and its cells and CAMs with it.
TEST_F(SampleTexts, AChipRecordThatNeverEndsIsRefusedWithItsLine)
{
    std::vector<Row> rows;
    for (const std::string damage : {"missing", "misspelt"})
        rows.push_back({"the chip's end line " + damage,
                        [damage](Lines& lines) {
                            const int end = lineStarting(lines, "END_VEMO_CHIPSAVE:");
                            if (damage == "missing")
                                lines.erase(lines.begin() + end);
                            else
                                lines[size_t(end)].insert(4, "X");
                            int begin = end;
                            while (begin > 0 &&
                                   lines[size_t(begin)].find("BEGIN_VEMO_CHIPSAVE:") == std::string::npos)
                                --begin;
                            return begin;
                        },
                        "chip record that starts at line"});
    runRows(rows);
}

namespace {

// A record of the base text, found by its own lines: its START and END lines, a line of its own values,
// the line that a report of its missing START line names, and the START line of the record after it (-1
// for none).
struct RecordAt
{
    int start = -1, end = -1, value = -1, lostStart = -1, next = -1;
};

// The last line at or before at that begins with text.
int lineBefore(const Lines& lines, int at, const std::string& text)
{
    for (int i = at; i >= 0; --i)
        if (lines[size_t(i)].rfind(text, 0) == 0)
            return i;
    return -1;
}

// A CAM or cell record by the instance name its variables give.
RecordAt camRecordOf(const Lines& lines, const std::string& instance)
{
    RecordAt r;
    const int name = lineStarting(lines, "UserVisibleInstanceName \"" + instance + "\"");
    r.start = lineBefore(lines, name, "MODULE:\n");
    r.end = lineStarting(lines, "ENDMODULE:", size_t(name));
    r.value = lineStarting(lines, " MODULE_NAME:", size_t(r.start));
    r.lostStart = r.start + 1;
    r.next = lineStarting(lines, "MODULE:\n", size_t(r.end));
    return r;
}

// The record from the first line beginning with start at or after from to the next line beginning with
// end. Its line of values is the first beginning with value after its start; a report of its lost START
// line names the line beginning with head (its END line when head is empty); the record after it begins
// with next.
RecordAt sectionAt(const Lines& lines, size_t from, const std::string& start, const std::string& end,
                   const std::string& value, const std::string& head, const std::string& next)
{
    RecordAt r;
    r.start = lineStarting(lines, start, from);
    r.end = lineStarting(lines, end, size_t(r.start + 1));
    r.value = lineStarting(lines, value, size_t(r.start));
    r.lostStart = head.empty() ? r.end : lineStarting(lines, head, size_t(r.start));
    r.next = next.empty() ? -1 : lineStarting(lines, next, size_t(r.end));
    return r;
}

struct RecordKind
{
    const char* what;
    std::function<RecordAt(const Lines&)> find;
};

const RecordKind kRecordKinds[] = {
    {"a CAM", [](const Lines& l) { return camRecordOf(l, "Gain_2"); }},
    {"an input/output cell", [](const Lines& l) { return camRecordOf(l, "InputCell1"); }},
    {"a net",
     [](const Lines& l) {
         return sectionAt(l,
                          size_t(lineBefore(l, lineStarting(l, "MeshName \"Mid\""), "START_KP40_WIRE_MESH:")),
                          "START_KP40_WIRE_MESH:", "END_KP40_WIRE_MESH:", "MeshName ",
                          "SAVED_VARIABLES: KP40_wire_mesh", "START_KP40_WIRE_MESH:");
     }},
    {"a routed wire",
     [](const Lines& l) {
         // The second of the three wires of net Mid.
         const int first =
             lineStarting(l, "START_KP40_COMPOUND_WIRES:", size_t(lineStarting(l, "MeshName \"Mid\"")));
         return sectionAt(l, size_t(first + 1),
                          "START_KP40_COMPOUND_WIRES:", "END_KP40_COMPOUND_WIRES:", "x_0 ",
                          "SAVED_VARIABLES: KP40_compound_wire", "START_KP40_COMPOUND_WIRES:");
     }},
    {"a wire node",
     [](const Lines& l) {
         RecordAt r =
             sectionAt(l, size_t(lineStarting(l, "MeshName \"Mid\"")), "SAVED_VARIABLES: KP40_Saved_Contact",
                       "ENDSAVED_VARIABLES:", "Contact_x_Position ", "", "START_KP40_COMPOUND_WIRES:");
         r.lostStart = r.start + 1; // told where its variables begin
         return r;
     }},
    {"the chip",
     [](const Lines& l) {
         return sectionAt(l, 0, "BEGIN_VEMO_CHIPSAVE:", "END_VEMO_CHIPSAVE:", "ChipName ",
                          "SAVED_VARIABLES: KP40_Saved_Chip_information", "BEGIN_VEMO_VIEWSAVE:");
     }},
    {"the view block",
     [](const Lines& l) {
         return sectionAt(l, 0, "BEGIN_VEMO_VIEWSAVE:", "END_VEMO_VIEWSAVE:", "SG_name ", "",
                          "BEGIN_MCUSAVE:");
     }},
    {"the C-code block",
     [](const Lines& l) {
         return sectionAt(l, 0, "BEGIN_MCUSAVE:", "END_MCUSAVE:", "Prefix ", "", "BEGIN_STATEDRIVEN_SAVE:");
     }},
    {"the state-driven block",
     [](const Lines& l) {
         return sectionAt(l, 0, "BEGIN_STATEDRIVEN_SAVE:", "END_STATEDRIVEN_SAVE:", "FileH ", "", "");
     }},
};

// A carriage return put inside the value of a line: after the first character of its second word.
void crInside(std::string& line)
{
    const size_t word = line.find_first_not_of(' ', line.find(' ', line.find_first_not_of(' ')));
    line.insert(word + 1 + (line[word] == '"' ? 1 : 0), "\r");
}

// The rows on the sample as a save writes it, for every record kind: its START line, its END line, and
// its END line with the next record's START line missing, and a carriage return inside its values.
class RecordKindTexts : public SampleTexts
{
protected:
    bool resaved() const override { return true; }

    // The edits reach past the records a paste takes: they are found in the edited text, from the rule line
    // before the first CAM record to the chip's end line.
    Lines pastedText(const Lines& edited, int& first) const override
    {
        first = lineStarting(edited, "MODULE:") - 1;
        int end = -1;
        for (int k = lineStarting(edited, "END_VEMO_CHIPSAVE:"); k >= 0;
             k = lineStarting(edited, "END_VEMO_CHIPSAVE:", size_t(k) + 1))
            end = k;
        if (end < 0) // without the end line: the chip's values
            end = lineStarting(edited, "ENDSAVED_VARIABLES:",
                               size_t(lineStarting(edited, "SAVED_VARIABLES: KP40_Saved_Chip_information")));
        Lines text{edited.front()};
        text.insert(text.end(), edited.begin() + first, edited.begin() + end + 1);
        return text;
    }

    // The edits of one record kind, each with what its open and paste give.
    struct Outcome
    {
        std::string refusal, told, pasteRefusal;
        std::optional<Counts> lost;
    };
    std::vector<Row> kindRows(const RecordKind& kind, bool pasted, const Outcome& cr, const Outcome& noStart,
                              const Outcome& noEnd, const Outcome& neither)
    {
        const RecordAt at = kind.find(base);
        EXPECT_TRUE(at.start >= 0 && at.end > at.start && at.value > at.start && at.lostStart > at.start)
            << kind.what;
        const auto row = [&](const std::string& what, std::function<int(Lines&)> edit, const Outcome& o) {
            Row r{std::string(kind.what) + ": " + what, std::move(edit), o.refusal, pasted, o.told};
            r.pasteRefusal = o.pasteRefusal;
            r.lost = o.lost;
            return r;
        };
        std::vector<Row> rows;
        // The variable blocks' checksums made right again, so that the carriage return is all that is wrong.
        rows.push_back(row(
            "a carriage return inside a line of its values",
            [at](Lines& l) {
                crInside(l[size_t(at.value)]);
                std::string message;
                EXPECT_TRUE(designtext::repairChecksums(l, message)) << message;
                // The repair may move a CAM's checksum line.
                for (size_t k = size_t(at.start); k < l.size(); ++k)
                    if (l[k].find('\r') != std::string::npos)
                        return int(k);
                return -1;
            },
            cr));
        rows.push_back(row(
            "its START line missing",
            [at](Lines& l) {
                l.erase(l.begin() + at.start);
                return at.lostStart - 1;
            },
            noStart));
        rows.push_back(row(
            "its END line missing",
            [at](Lines& l) {
                l.erase(l.begin() + at.end);
                return at.start;
            },
            noEnd));
        if (at.next >= 0)
            rows.push_back(row(
                "its END line and the next record's START line missing",
                [at](Lines& l) {
                    l.erase(l.begin() + at.next);
                    l.erase(l.begin() + at.end);
                    return at.start;
                },
                neither));
        return rows;
    }
};

} // namespace

// The lines between records and their ends, over the whole text: blank lines taken out or put in, every
// line end a CR LF, a lone CR or none on the last line. Each loads and pastes whole and silently, but a
// file whose line ends are lone carriage returns, which holds one line: it is refused with its line (a
// paste is cut at its separators, and each piece ends its line, with or without a line end of its own).
TEST_F(RecordKindTexts, LineEndsAndBlankLinesAroundEveryRecord)
{
    const auto outsideCams = [](Lines& lines, const std::function<void(Lines&, size_t)>& at) {
        bool inCam = false;
        for (size_t i = lines.size(); i-- > 0;) {
            const std::string& l = lines[i];
            inCam = l.rfind("ENDMODULE:", 0) == 0 ? true : l == "MODULE:\n" ? false : inCam;
            if (!inCam && l.rfind("ENDMODULE:", 0) != 0)
                at(lines, i);
        }
    };
    const Counts none{};
    std::vector<Row> rows = {
        {"no blank line between or inside the records",
         [outsideCams](Lines& lines) {
             outsideCams(lines, [](Lines& l, size_t i) {
                 if (l[i] == "\n")
                     l.erase(l.begin() + long(i));
             });
             return -1;
         },
         ""},
        {"three more blank lines before every record or block and after its end",
         [outsideCams](Lines& lines) {
             outsideCams(lines, [](Lines& l, size_t i) {
                 const int32_t code = kw::LineKeyword(l[i]);
                 const std::string word = l[i].substr(0, l[i].find_first_of(" \n"));
                 if (code == kw::ENDSAVED_VARIABLES || word.rfind("END", 0) == 0)
                     l.insert(l.begin() + long(i) + 1, 3, "\n");
                 else if (code == kw::SAVED_VARIABLES || code == kw::MODULE || word.rfind("BEGIN_", 0) == 0 ||
                          word.rfind("START_", 0) == 0)
                     l.insert(l.begin() + long(i), 3, "\n");
             });
             return -1;
         },
         ""},
        {"every line ending in CR LF",
         [](Lines& lines) {
             for (std::string& l : lines)
                 l.insert(l.size() - 1, "\r");
             return -1;
         },
         ""},
        {"no line end on the last line, a record's end line",
         [](Lines& lines) {
             int last = int(lines.size()) - 1;
             while (last > 0 && kw::LineKeyword(lines[size_t(last)]) <= 0)
                 --last;
             lines.resize(size_t(last) + 1);
             lines.back().pop_back();
             return -1;
         },
         "", false},
    };
    Row cr{"every line ending in a lone CR",
           [](Lines& lines) {
               for (std::string& l : lines)
                   l.back() = '\r';
               return 0;
           },
           "holds a carriage return that ends no line"};
    cr.pasteLoads = true;
    rows.push_back(cr);
    // On the clipboard the separator ends a line: none of them needs its own line end.
    Row noEnds{"no line end on any line of the clipboard text", [](Lines&) { return -1; }, ""};
    noEnds.clipboardEdit = [](Lines& text) {
        for (std::string& l : text)
            l.pop_back();
    };
    rows.push_back(noEnds);
    for (Row& r : rows)
        r.lost = none;
    runRows(rows);
}

// A CAM or cell record is read whole or not at all: each damage is refused with its line, by the open and
// by the paste. Without its END line (and the next one's START line) the next record's lines are in it.
TEST_F(RecordKindTexts, CamAndCellRecordsThatLostALine)
{
    std::vector<Row> rows;
    for (const RecordKind& kind : {kRecordKinds[0], kRecordKinds[1]}) {
        const std::vector<Row> more = kindRows(
            kind, true, {"holds the control character 0x0D", "", "", Counts{}},
            {"has no MODULE: line", "", "", Counts{}}, {"Token MODULE: is illegal", "", "", Counts{}},
            {"Token APPROVAL_LVL: is illegal", "", "", Counts{}});
        rows.insert(rows.end(), more.begin(), more.end());
    }
    runRows(rows);
}

// A net, a routed wire or a wire node that cannot be read whole is dropped and told with its line (and
// the wires that ended at a dropped node with it); the rest of the design loads. A paste of it is refused.
// Net Mid holds a node and three wires; the net after it, Vout, one wire.
TEST_F(RecordKindTexts, NetWireAndNodeRecordsThatLostALine)
{
    const Counts mid{0, 0, 0, 1, 3, 1}, wire{0, 0, 0, 0, 1, 0};
    const char* const pasteNet = "wire meshes could not be read";
    const char* const pasteWire = "wires could not be read";
    std::vector<Row> rows;
    const auto add = [&rows](const std::vector<Row>& more) {
        rows.insert(rows.end(), more.begin(), more.end());
    };
    add(kindRows(
        kRecordKinds[2], true,
        {"", "The net \"M<0x0D>id\" was dropped: its record holds the control character 0x0D", pasteNet, mid},
        {"", "The net \"Mid\" was dropped: its section has no START_KP40_WIRE_MESH: line", pasteNet, mid},
        {"", "The net \"Mid\" was dropped: its section has no END_KP40_WIRE_MESH: line", pasteWire, mid},
        {"", "The net \"Mid\" was dropped: its section runs on into the next net's record", pasteNet,
         mid + Counts{0, 0, 0, 1, 1, 0}}));
    add(kindRows(kRecordKinds[3], true,
                 {"", "A wire of net \"Mid\" was dropped: its record holds the control character 0x0D",
                  pasteWire, wire},
                 {"", "A wire of net \"Mid\" was dropped: its record has no START_KP40_COMPOUND_WIRES: line",
                  pasteWire, wire},
                 {"", "A wire of net \"Mid\" was dropped: its record has no END_KP40_COMPOUND_WIRES: line",
                  pasteWire, wire},
                 {"", "A wire of net \"Mid\" was dropped: its record runs on into the next one's", pasteWire,
                  wire + wire}));
    // Its three wires end at the node: without it they go, and the net with them.
    const char* const pasteNode = "1 wire node record could not be read";
    add(kindRows(kRecordKinds[4], true,
                 {"", "A wire node of net \"Mid\" was dropped: its record holds the control character 0x0D",
                  pasteNode, mid},
                 {"", "A wire node of net \"Mid\" was dropped: its record has no SAVED_VARIABLES: line",
                  pasteNode, mid},
                 {"", "A wire node of net \"Mid\" was dropped: its record has no ENDSAVED_VARIABLES: line",
                  pasteNode, mid},
                 {"", "A wire node of net \"Mid\" was dropped: its record has no ENDSAVED_VARIABLES: line",
                  pasteWire, mid}));
    runRows(rows);
}

// The chip record is read whole or the design is refused with its line (its cells and CAMs name it). A
// block of the view, C-code or state-driven settings that lost a line is not read and told; a carriage
// return inside a value is kept, or refused with its line where no value may hold one. The blocks are
// not pasted.
TEST_F(RecordKindTexts, ChipAndBlockRecordsThatLostALine)
{
    const Outcome loads{"", "", "", Counts{}};
    const auto block = [](const std::string& told) { return Outcome{"", told, "", Counts{}}; };
    std::vector<Row> rows;
    const auto add = [&rows](const std::vector<Row>& more) {
        rows.insert(rows.end(), more.begin(), more.end());
    };
    add(kindRows(kRecordKinds[5], true,
                 {"Corrupted chip (", "", "holds the control character 0x0D", Counts{}},
                 {"has no BEGIN_VEMO_CHIPSAVE: line", "", "", Counts{}},
                 {"has no END_VEMO_CHIPSAVE: line", "", "", Counts{}},
                 {"has no END_VEMO_CHIPSAVE: line", "", "", Counts{}}));
    add(kindRows(kRecordKinds[6], false, block("SG_name holds the control character 0x0D"),
                 block("The block \"END_VEMO_VIEWSAVE:\" at line"),
                 block("has no \"END_VEMO_VIEWSAVE:\" line"), block("has no \"END_VEMO_VIEWSAVE:\" line")));
    add(kindRows(kRecordKinds[7], false, loads, block("The block \"END_MCUSAVE:\" at line"),
                 block("has no \"END_MCUSAVE:\" line"), block("has no \"END_MCUSAVE:\" line")));
    add(kindRows(kRecordKinds[8], false, loads, block("The block \"END_STATEDRIVEN_SAVE:\" at line"),
                 block("has no \"END_STATEDRIVEN_SAVE:\" line"), {}));
    runRows(rows);
}
