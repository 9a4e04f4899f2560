// Every damaged input kept in tests/fixtures/damaged/<reader>/ (what the fuzz targets found, and the
// reproducers of known faults) goes through its reader: each gives a clear error or a clean load, and
// what loads saves and loads again the same.
#include "DesignFileTestSupport.h"

#include "app/ClipboardFormat.h"
#include "app/ClipboardManager.h"
#include "cam/CamFileInfo.h"
#include "cam/ui/SelectCamDlg.h"
#include "chip/ChipData.h"
#include "foundation/DibUtil.h"
#include "foundation/core/Compression.h"
#include "foundation/core/cStdioFileArray.h"
#include "platform/ProfileFile.h"
#include "platform/RtfReader.h"
#include "simulation/instruments/sigGen.h"

#include <QTextDocument>
#include <cmath>
#include <filesystem>

using namespace designtest;

namespace {

// The regression files of a reader; a missing or empty folder is a failure, not a pass.
std::vector<std::string> damagedFiles(const std::string& reader)
{
    std::vector<std::string> files;
    const std::filesystem::path dir = std::string(VEMO_FIXTURES_DIR) + "/damaged/" + reader;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().filename() != ".keep")
            files.push_back(e.path().string());
    EXPECT_FALSE(ec) << dir << ": " << ec.message();
    EXPECT_FALSE(files.empty()) << "no regression files in " << dir;
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.emplace_back(text, pos, end - pos);
        pos = end;
    }
    return lines;
}

// Saved lines with what changes from load to load masked (object ids and the checksums over them),
// sorted: lists that a load reads in reverse order come back in the other order.
std::vector<std::string> sortedMasked(std::vector<std::string> lines)
{
    for (std::string& l : lines) {
        if (l.rfind("IPCHECKSUM:", 0) == 0 || l.rfind("__123Vr", 0) == 0 || l.rfind("INFO1", 0) == 0) {
            l = l.substr(0, l.find(' '));
            continue;
        }
        const bool idLine = l.find("INTEGER_VARIABLE:") != std::string::npos &&
                            (l.find("id") != std::string::npos || l.find("Id") != std::string::npos ||
                             l.find("ID") != std::string::npos || l.find("Object") != std::string::npos ||
                             l.find("chip") != std::string::npos || l.find("Side") != std::string::npos);
        if (!idLine)
            continue;
        std::string out;
        for (char c : l)
            if (c < '0' || c > '9')
                out += c;
            else if (out.empty() || out.back() != '#')
                out += '#';
        l = out;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

class DamagedInput : public DesignWiringFixture
{
};

TEST_F(DamagedInput, CamDefinitions)
{
    for (const std::string& file : damagedFiles("cam")) {
        SCOPED_TRACE(file);
        std::unique_ptr<CAMg, DrawableDeleter> cam(new CAMg("cam"));
        if (cam->readloadDatafromFile(file) != 0) {
            EXPECT_FALSE(cam->GetErrorText().empty());
            continue;
        }
        // The first reload adds a restored instance's variables; the next ones give the same record
        // (ids aside, lists in either order).
        std::vector<std::string> first{"\n"};
        cam->Save(first);
        int index = 0;
        std::unique_ptr<CAMg, DrawableDeleter> again(GetFirstCAMaFromStringArray(first, index));
        ASSERT_TRUE(again);
        ASSERT_EQ(again->myDefinitionLoaded, 0) << again->GetErrorText();
        std::vector<std::string> second{"\n"};
        again->Save(second);
        index = 0;
        std::unique_ptr<CAMg, DrawableDeleter> third(GetFirstCAMaFromStringArray(second, index));
        ASSERT_TRUE(third);
        ASSERT_EQ(third->myDefinitionLoaded, 0) << third->GetErrorText();
        std::vector<std::string> last{"\n"};
        third->Save(last);
        EXPECT_EQ(sortedMasked(second), sortedMasked(last));
    }
}

TEST_F(DamagedInput, Designs)
{
    for (const std::string& file : damagedFiles("design")) {
        SCOPED_TRACE(file);
        const std::string path = root + "damaged.vmo";
        ASSERT_TRUE(WriteCompressedLines(path, splitLines(readBytes(file))));
        if (!view->OpenDesign(path, false).empty())
            continue; // refused with its report
        if (Singleton<CAMManager>::Instance()->GetCount() == 0)
            continue; // every CAM dropped (and told): an empty design is refused by rule
        std::vector<std::string> first;
        const std::string saved = root + "saved.vmo";
        ASSERT_TRUE(BuildAndWriteCircuitFile(saved, *view, &first));
        ASSERT_EQ(view->OpenDesign(saved, false), "");
        std::vector<std::string> second;
        BuildCircuitLines(*view, second);
        EXPECT_EQ(sortedMasked(first), sortedMasked(second));
    }
}

TEST_F(DamagedInput, ChipResourceFiles)
{
    for (const std::string& file : damagedFiles("chipdata")) {
        SCOPED_TRACE(file);
        ChipData d("chip", "damaged");
        d.ReadConfigFile(file);
        EXPECT_LE(d.GetCabCount(), kMaxBlocksPerChip);
        for (int b = 1; b <= d.GetCabCount(); ++b)
            EXPECT_LE(d.GetCab(b)->Clocks().clockCount, kMaxClocksPerBlock);
    }
}

TEST_F(DamagedInput, Bitmaps)
{
    for (const std::string& file : damagedFiles("bmp")) {
        SCOPED_TRACE(file);
        std::unique_ptr<DibSection> dib;
        std::string error;
        if (!LoadBmpData(readBytes(file), file, dib, &error)) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        const std::string saved = root + "saved.bmp";
        ASSERT_TRUE(SaveBmpFile(saved, *dib));
        std::unique_ptr<DibSection> back;
        ASSERT_TRUE(LoadBmpFile(saved, back, nullptr, &error)) << error;
        EXPECT_EQ(back->image.size(), dib->image.size());
    }
}

TEST_F(DamagedInput, SettingsRichTextAndLines)
{
    for (const std::string& file : damagedFiles("profile")) {
        SCOPED_TRACE(file);
        const vemo::ProfileFile p = vemo::ProfileFile::parse(readBytes(file));
        EXPECT_EQ(vemo::ProfileFile::parse(p.serialize()).serialize(), p.serialize());
        // No value holds a line end (a bare CR ends its line), so every value can be written back.
        for (const std::string& section : p.sectionNames())
            for (const std::string& key : p.keys(section)) {
                const std::string v = p.get(section, key).value_or("");
                EXPECT_EQ(v.find_first_of("\r\n"), std::string::npos) << section << " " << key;
            }
    }
    for (const std::string& file : damagedFiles("rtf")) {
        SCOPED_TRACE(file);
        // Two reads of one text give the same document, whose text holds no control word.
        QTextDocument first, second;
        const bool a = vemo::readRtf(readBytes(file), first);
        const bool b = vemo::readRtf(readBytes(file), second);
        EXPECT_EQ(a, b);
        EXPECT_EQ(first.toPlainText(), second.toPlainText());
        EXPECT_FALSE(first.toPlainText().contains("\\rtf")) << first.toPlainText().toStdString();
    }
    for (const std::string& file : damagedFiles("lines")) {
        SCOPED_TRACE(file);
        cStdioFileArray reader;
        if (reader.Open(file) != 1) {
            EXPECT_FALSE(reader.GetErrorText().empty());
            continue;
        }
        // The lines are served in order, none longer than the reader's buffer; a newline only ends a
        // line, and a line without one is the last or a full buffer of a longer line.
        const std::vector<std::string> held = reader;
        std::vector<std::string> served;
        std::string line;
        for (size_t i = 0; i < held.size(); ++i) {
            reader.ReadNextLine(line);
            served.push_back(line);
        }
        EXPECT_EQ(served, held);
        for (size_t i = 0; i < held.size(); ++i) {
            const std::string& l = held[i];
            EXPECT_LE(l.size(), 5998u);
            const size_t nl = l.find('\n');
            if (nl == std::string::npos)
                EXPECT_TRUE(i + 1 == held.size() || l.size() == 5998u) << i;
            else
                EXPECT_EQ(nl, l.size() - 1) << i;
        }
    }
}

TEST_F(DamagedInput, CamRecordsOfADesign)
{
    for (const std::string& file : damagedFiles("camrecord")) {
        SCOPED_TRACE(file);
        std::vector<std::string> lines{"\n"};
        for (std::string& l : splitLines(readBytes(file)))
            lines.push_back(std::move(l));
        int index = 0;
        std::unique_ptr<CAMg, DrawableDeleter> cam(GetFirstCAMaFromStringArray(lines, index));
        if (!cam || cam->myDefinitionLoaded != 0) {
            if (cam) {
                EXPECT_FALSE(cam->GetErrorText().empty());
            }
            continue;
        }
        std::vector<std::string> first{"\n"};
        cam->Save(first);
        index = 0;
        std::unique_ptr<CAMg, DrawableDeleter> again(GetFirstCAMaFromStringArray(first, index));
        ASSERT_TRUE(again);
        ASSERT_EQ(again->myDefinitionLoaded, 0) << again->GetErrorText();
        std::vector<std::string> second{"\n"};
        again->Save(second);
        index = 0;
        std::unique_ptr<CAMg, DrawableDeleter> third(GetFirstCAMaFromStringArray(second, index));
        ASSERT_TRUE(third);
        ASSERT_EQ(third->myDefinitionLoaded, 0) << third->GetErrorText();
        std::vector<std::string> last{"\n"};
        third->Save(last);
        EXPECT_EQ(sortedMasked(second), sortedMasked(last));
    }
}

// A clipboard text pasted into an open design either pastes every CAM record it holds or is refused
// leaving the design as it was; what it pasted saves and loads again the same.
TEST_F(DamagedInput, ClipboardTexts)
{
    const std::string sample = std::string(VEMO_DATA_DIR) + "/Circuits/TwoChips.vmo";
    for (const std::string& file : damagedFiles("clipboard")) {
        SCOPED_TRACE(file);
        std::string text = readBytes(file), error;
        const std::string block = text;
        if (!vemo::clip::DecodeBlock(block, text, error))
            text = block;
        ASSERT_EQ(view->OpenDesign(sample, false), "");
        const int before = Singleton<CAMManager>::Instance()->GetCount();
        int records = 0;
        for (const std::string& l : vemo::clip::SplitLines(text)) {
            const size_t b = l.find_first_not_of(" \t");
            records += b != std::string::npos && l.compare(b, 8, "MODULE: ") == 0 ? 1 : 0;
            records += b != std::string::npos && l.compare(b, 8, "MODULE:\n") == 0 ? 1 : 0;
        }
        ClipboardManager& clip = *Singleton<ClipboardManager>::Instance();
        if (!clip.PasteText(text, POINT{300, 300})) {
            clip.CancelPaste();
            EXPECT_EQ(Singleton<CAMManager>::Instance()->GetCount(), before);
            continue;
        }
        clip.PasteDropped();
        EXPECT_EQ(Singleton<CAMManager>::Instance()->GetCount(), before + records);
        std::vector<std::string> first;
        const std::string saved = root + "pasted.vmo";
        ASSERT_TRUE(BuildAndWriteCircuitFile(saved, *view, &first));
        ASSERT_EQ(view->OpenDesign(saved, false), "");
        std::vector<std::string> second;
        BuildCircuitLines(*view, second);
        EXPECT_EQ(sortedMasked(first), sortedMasked(second));
    }
}

TEST_F(DamagedInput, SignalDataFiles)
{
    for (const std::string& file : damagedFiles("signal")) {
        SCOPED_TRACE(file);
        sigGen g;
        g.SetType(sigGen::kDataFile);
        g.SetDifferential(false);
        if (!g.LoadDataFile(file))
            continue;
        std::vector<double> times{-1.0, 0.0};
        for (const DPoint& p : g.GetSamples()) {
            times.push_back(p.x);
            times.push_back(p.x * 1.0001 + 1e-6);
        }
        g.RestartPlayback();
        for (double t : times)
            for (bool positive : {true, false})
                ASSERT_TRUE(std::isfinite(g.GetValue(t, positive))) << t;
    }
}

// The library browser lists a damaged definition as the CAM reader reads it: approval and module name
// agree.
TEST_F(DamagedInput, LibraryScan)
{
    const std::string folder = root + "program/Libraries/Damaged/";
    QDir().mkpath(QString::fromStdString(folder));
    SelectCamDlg browser;
    for (const std::string& file : damagedFiles("library")) {
        SCOPED_TRACE(file);
        {
            std::ofstream out(folder + "damaged.cam", std::ios::binary | std::ios::trunc);
            out << readBytes(file);
        }
        browser.FillCamList("Damaged");
        CamFileInfo info;
        if (!info.Load("damaged", "Damaged"))
            continue;
        std::unique_ptr<CAMg, DrawableDeleter> cam(new CAMg("cam"));
        if (cam->readloadDatafromFile(folder + "damaged.cam") != 0)
            continue;
        EXPECT_EQ(info.IsApproved(), cam->IsApproved());
        EXPECT_EQ(QString::fromStdString(info.GetModuleName()).simplified(),
                  QString::fromStdString(cam->GetModuleName()).simplified());
    }
}
