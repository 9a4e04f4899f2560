// The parameter file through File > Save As and Open, and the analysis export, as a user reaches them.
#include "FilterUiFixture.h"

#include "foundation/core/StrFormat.h"

#include <QFile>

#include <fstream>
#include <sstream>

namespace {

// Saves, opens and exports through the main frame and compares the bytes on disk, the form's
// fields and the message boxes. Callbacks stand in for the file dialogs and return a path chosen
// by the test. The text from defaultFile() serves both ways: it is what a save must produce, and
// the stock from which the open tests make other versions, a bad value and shortened files. Files
// are read and written in binary mode, so line ends are compared as they are.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before the program opens it.
void writeAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string defaultFile()
{
    std::string t = "V200 Quorlex Filter Designer Parameters\n3\n2\n10\n1\n20\n0\n16000\n30\n";
    for (int v : {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})
        t += vemo::strFormat("%10u\n", unsigned(v));
    return t + "50.314\n         0\n4\n";
}

} // namespace

TEST_F(FilterUi, SaveAsWritesTheDefaultFileByteForByte)
{
    EXPECT_FALSE(frame->Action(57603)->isEnabled()) << "Save is greyed while unmodified";
    EXPECT_FALSE(frame->Action(57604)->isEnabled());
    // Two edits mark the document as modified, which enables Save As, while the values end where
    // they began, so the saved bytes can still equal the default text.
    type(1019, "1");
    type(1019, "0.0");
    EXPECT_TRUE(frame->Action(57604)->isEnabled());
    std::string target = path("default.tzo");
    MainFrame::SetFileDialog([&](bool save, const QString&, const QString& filter) {
        EXPECT_TRUE(save);
        EXPECT_EQ(filter.toStdString(), "QuorlexFilter parameter file (*.tzo)");
        return QString::fromStdString(target);
    });
    trigger(57604);
    EXPECT_EQ(readAll(target), defaultFile());
    EXPECT_FALSE(frame->IsModified());
    EXPECT_EQ(frame->windowTitle().toStdString(), "default - QuorlexFilter");
}

TEST_F(FilterUi, OpenChecksTheVersionAndTheValues)
{
    // The body starts at the header's own newline, so each case only puts another first line
    // before it.
    std::string body = defaultFile().substr(defaultFile().find('\n'));
    struct Case
    {
        const char* name;
        std::string text;
        bool accepted;
        const char* message;
    };
    std::vector<Case> cases = {
        {"V014", "V014 old" + body, true, ""},
        {"V100", "V100 old" + body, true, ""},
        {"V104", "V104 mixed" + body, true, ""},
        {"V300", "V300 new" + body, false, "Bad save file\nI can't handle this version"},
        {"empty", "", false, "Save File is Empty"},
    };
    for (const Case& c : cases) {
        // The boxes are cleared for each case, so a count of 1 means this file raised exactly one
        // message.
        boxes.clear();
        std::string file = path(std::string(c.name) + ".tzo");
        writeAll(file, c.text);
        EXPECT_EQ(frame->OnOpenDocument(file), c.accepted) << c.name;
        if (!c.accepted) {
            ASSERT_EQ(boxes.size(), 1u) << c.name;
            EXPECT_EQ(boxes[0], c.message) << c.name;
            EXPECT_EQ(boxCaptions[0], "ERROR ") << c.name;
        }
    }

    // Approximation 7: refused with its line, the form as it was.
    type(1019, "2.5");
    std::string bad = defaultFile();
    bad.replace(bad.find("         0\n         0\n         1"), 10, "         7");
    std::string file = path("bad.tzo");
    writeAll(file, bad);
    boxes.clear();
    EXPECT_FALSE(frame->OnOpenDocument(file));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Bad save file\n" + file + " line 10");
    EXPECT_EQ(text(1019), "2.5");

    // A file cut short, opened by File > Open: "Bad save file" with its first missing line; the design,
    // title and modified flag stay as they were.
    std::string opened;
    // The callback holds opened by reference, so one registration serves every pass of the loop.
    MainFrame::SetFileDialog(
        [&](bool, const QString&, const QString&) { return QString::fromStdString(opened); });
    for (int kept : {1, 6, 20, 22}) {
        SCOPED_TRACE(kept);
        std::string cut;
        std::size_t at = 0;
        // Each step moves just past the next newline, so the kept text ends with a complete line
        // and the next one is missing altogether, not half there.
        for (int line = 0; line < kept; ++line)
            at = defaultFile().find('\n', at) + 1;
        opened = path("cut" + std::to_string(kept) + ".tzo");
        writeAll(opened, defaultFile().substr(0, at));
        const std::string title = frame->windowTitle().toStdString();
        // Only a modified document brings up the question about saving, which the count of two
        // boxes below includes.
        ASSERT_TRUE(frame->IsModified());
        std::vector<std::string> texts;
        // This handler replaces the current one for the length of the open, because the question
        // must be answered with No for the open to go on. The old handler is put back before the
        // checks, since a failed ASSERT leaves the test at once.
        auto previous = VMMsgBox::SetAutoAnswer([&](VMMsgBox& box) {
            texts.push_back(box.RichEdit()->toPlainText().toStdString());
            for (int p = 0; p < 4; ++p) // "Save changes to ...?": No
                if (box.Button(p) && box.Button(p)->text().remove(QChar('&')) == "No")
                    QTest::mouseClick(box.Button(p), Qt::LeftButton);
        });
        QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
        settle();
        VMMsgBox::SetAutoAnswer(previous);
        ASSERT_EQ(texts.size(), 2u) << (texts.empty() ? "" : texts[0]);
        EXPECT_EQ(texts[0].rfind("Save changes to", 0), 0u) << texts[0];
        // Trailing newlines of the box text are cut off before comparing; for a text of nothing
        // but newlines npos + 1 wraps to 0 and leaves an empty string.
        EXPECT_EQ(texts[1].substr(0, texts[1].find_last_not_of('\n') + 1),
                  "Bad save file\n" + opened + " line " + std::to_string(kept + 1));
        EXPECT_EQ(text(1019), "2.5");
        EXPECT_EQ(frame->windowTitle().toStdString(), title);
        EXPECT_TRUE(frame->IsModified());
    }
}

TEST_F(FilterUi, EveryFieldRoundTripsForEachFilterType)
{
    // The loop variable hides the fixture's type() method, hence this->type() in the body.
    for (int type : {0, 1, 2, 3}) {
        newDesign();
        click(radio(1000 + type));
        // Values that fit the type's checks, with more digits than three.
        if (type == 1) {
            this->type(1040, "1234.5");
            this->type(1032, "617.25");
        } else {
            this->type(1038, type == 2 ? "2.345" : "1.234");
            this->type(1036, type == 2 ? "1.125" : type == 3 ? "2.125" : "2.468");
        }
        this->type(1019, "1.25");
        this->type(1023, "12345.5");
        // The values must pass the form's checks first, or the comparison would run on a design
        // the form itself reports as wrong.
        ASSERT_EQ(form->ParameterError, 0) << "type " << type << " " << messageLine();
        std::vector<std::string> before;
        for (int id : {1016, 1019, 1021, 1038, 1036, 1040, 1032, 1023})
            before.push_back(text(id));
        std::string file = path("round" + std::to_string(type) + ".tzo");
        ASSERT_TRUE(frame->OnSaveDocument(file));
        // Starting a new design clears the typed values, so fields that match afterwards must have
        // come from the file.
        newDesign();
        ASSERT_TRUE(frame->OnOpenDocument(file));
        std::vector<std::string> after;
        for (int id : {1016, 1019, 1021, 1038, 1036, 1040, 1032, 1023})
            after.push_back(text(id));
        // Fields are compared as numbers, because the text may be formatted differently after
        // loading without a loss of value.
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(std::stod(after[i]), std::stod(before[i])) << "type " << type << " field " << i;
        EXPECT_TRUE(radio(1000 + type)->isChecked()) << type;
    }
}

TEST_F(FilterUi, FailedSaveKeepsTheOldFile)
{
    // A file in a folder nobody may write into, root included: the new file cannot be made beside it.
    const std::string file = "/proc/version";
    // The content is taken beforehand and must not be empty, or the later comparison would also
    // hold for a file that could not be read at all.
    const std::string before = readAll(file);
    ASSERT_FALSE(before.empty());
    type(1019, "1");
    ASSERT_TRUE(frame->IsModified());
    EXPECT_FALSE(frame->OnSaveDocument(file));
    EXPECT_EQ(readAll(file), before);
    EXPECT_TRUE(frame->IsModified());
    EXPECT_EQ(frame->GetPathName(), "") << "the document keeps its name";
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Unable to open file for writing");
    EXPECT_EQ(boxCaptions.back(), "ERROR ");
}

TEST_F(FilterUi, AnalysisExportRowsAndCancel)
{
    // The dialog callback reads target when it is called: empty stands for a cancelled dialog, and
    // the loop below sets a new path before each export.
    std::string target;
    QString proposedName, suffixSeen;
    TazoView::SetSaveDialog([&](const QString& proposed, const QString& filter, const QString& suffix) {
        proposedName = proposed;
        suffixSeen = suffix;
        EXPECT_EQ(filter.toStdString(), "Microsoft Excel CSV File (*.csv);;All Files (*.*)");
        return QString::fromStdString(target);
    });
    target.clear();
    trigger(32773);
    EXPECT_EQ(proposedName.toStdString(), "Untitled");
    EXPECT_EQ(suffixSeen.toStdString(), "csv");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0) << "a cancelled dialog writes nothing";

    struct Rows
    {
        int decades;
        int approx;
        int rows;
    };
    // The row count depends on both settings: at 3 decades the two approximations give 329 and 328
    // rows, and going to 5 decades raises 329 to 345.
    for (Rows r : {Rows{3, 1004, 329}, Rows{3, 1009, 328}, Rows{5, 1004, 345}}) {
        click(radio(r.approx));
        // The menu command is 32775 plus the decades, so 3 triggers 32778 and 5 triggers 32780.
        // Both settings are made before the export, which writes the response as it then stands.
        trigger(32775 + r.decades);
        target = path(vemo::strFormat("analysis%d%d.csv", r.decades, r.approx));
        trigger(32773);
        std::string csv = readAll(target);
        std::vector<std::string> lines;
        std::stringstream in(csv);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Frequency KHz, Magnitude dB, Magnitude V/V, Phase Degrees, Group Delay ms");
        EXPECT_EQ(int(lines.size()) - 1, r.rows) << r.decades << " decades, approximation " << r.approx;
        const FrequencyResponse& resp = form->design.Response;
        // The first data row ends in the fixed text 0.0, while the next takes its group delay from
        // the response. Frequencies are held in Hz and written in kHz, hence the factor 0.001.
        EXPECT_EQ(lines[1], vemo::strFormat("%6.3f,%6.3f,%6.3f,%6.3f, 0.0", resp.Frequency[0] * 0.001,
                                            resp.MagnitudeDb[0], resp.MagnitudeVV[0], resp.Phase[0]));
        EXPECT_EQ(lines[2], vemo::strFormat("%6.3f,%6.3f,%6.3f,%6.3f,%6.3f", resp.Frequency[1] * 0.001,
                                            resp.MagnitudeDb[1], resp.MagnitudeVV[1], resp.Phase[1],
                                            resp.GroupDelay[1]));
    }
}
