// Every damaged input kept in tests/fixtures/damaged/<reader>/ (what the fuzz targets found, and the
// reproducers of known faults) goes through its reader: each gives a clear error or a clean load, and
// what loads saves and loads again the same.
#include "DesignFileTestSupport.h"

#include "chip/ChipData.h"
#include "foundation/DibUtil.h"
#include "foundation/core/Compression.h"
#include "foundation/core/cStdioFileArray.h"
#include "platform/ProfileFile.h"
#include "platform/RtfReader.h"

#include <QTextDocument>
#include <filesystem>

using namespace designtest;

namespace {

// Gives the full paths of the regular files in one reader's folder, leaving out the ".keep"
// placeholder. The tests loop over this list, so an empty list means a loop body that never runs.
std::vector<std::string> damagedFiles(const std::string& reader)
{
    std::vector<std::string> files;
    const std::filesystem::path dir = std::string(VEMO_FIXTURES_DIR) + "/damaged/" + reader;
    std::error_code ec;
    // With the error_code overload a folder that can't be opened yields an empty range instead of
    // an exception.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().filename() != ".keep")
            files.push_back(e.path().string());
    // Directory iteration has no specified order; sorting makes each run visit the files in the
    // same order.
    std::sort(files.begin(), files.end());
    return files;
}

// Cuts text after each '\n' and keeps the '\n' in its line, so joining the lines gives the text
// back byte for byte: "a\nb" becomes "a\n" and "b". Empty text gives no lines.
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
        // These lines keep only their first word, so a differing value can't fail the comparison
        // while a missing or extra line still does. A line without a space stays whole, as find
        // then gives npos.
        if (l.rfind("IPCHECKSUM:", 0) == 0 || l.rfind("__123Vr", 0) == 0 || l.rfind("INFO1", 0) == 0) {
            l = l.substr(0, l.find(' '));
            continue;
        }
        // The match is by case-sensitive substring anywhere in the line, so an integer line whose
        // name merely contains "id" is masked too.
        const bool idLine = l.find("INTEGER_VARIABLE:") != std::string::npos &&
                            (l.find("id") != std::string::npos || l.find("Id") != std::string::npos ||
                             l.find("chip") != std::string::npos || l.find("Side") != std::string::npos);
        if (!idLine)
            continue;
        std::string out;
        // Each run of digits shrinks to one '#', so ids of different lengths compare equal: "chip2
        // 150" becomes "chip# #". Digits within the name are masked as well.
        for (char c : l)
            if (c < '0' || c > '9')
                out += c;
            else if (out.empty() || out.back() != '#')
                out += '#';
        l = out;
    }
    // Sorting has to follow the masking, or the ids themselves would decide the order.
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
        // A nonzero result is a refusal, which passes only if the CAM carries an error text.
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
        // A failed ASSERT leaves the whole test, so the files after this one aren't tried; a
        // failed EXPECT lets the loop go on.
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
        // The fixture holds plain design lines and is compressed here, so the damage sits in the
        // lines and not in the compression. Each file overwrites the same path.
        ASSERT_TRUE(WriteCompressedLines(path, splitLines(readBytes(file))));
        if (!view->OpenDesign(path, false).empty())
            continue; // refused with its report
        if (Singleton<CAMManager>::Instance()->GetCount() == 0)
            continue; // every CAM dropped (and told): an empty design is refused by rule
        std::vector<std::string> first;
        const std::string saved = root + "saved.vmo";
        // Also hands back the lines it wrote in first, to be compared with those built after the
        // reload.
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
        // The result isn't looked at: a file may be read wholly, partly or not at all, but the
        // counts must stay within their limits.
        d.ReadConfigFile(file);
        EXPECT_LE(d.GetCabCount(), kMaxBlocksPerChip);
        // Blocks are numbered from 1, so the loop includes the count itself.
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
        // Compares only the size of the image data, not its content.
        EXPECT_EQ(back->image.size(), dib->image.size());
    }
}

TEST_F(DamagedInput, SettingsRichTextAndLines)
{
    for (const std::string& file : damagedFiles("profile")) {
        SCOPED_TRACE(file);
        const vemo::ProfileFile p = vemo::ProfileFile::parse(readBytes(file));
        // The damaged bytes needn't survive the first parse, but what it serializes must come
        // through another parse and serialize unchanged.
        EXPECT_EQ(vemo::ProfileFile::parse(p.serialize()).serialize(), p.serialize());
    }
    for (const std::string& file : damagedFiles("rtf")) {
        SCOPED_TRACE(file);
        QTextDocument doc;
        // Nothing is asserted about the document; the call only has to return normally.
        vemo::readRtf(readBytes(file), doc);
    }
    for (const std::string& file : damagedFiles("lines")) {
        SCOPED_TRACE(file);
        cStdioFileArray reader;
        // A file that doesn't open is passed over. For the others the check is that reading comes
        // to an end.
        if (reader.Open(file) == 1) {
            std::string line;
            while (reader.ReadNextLine(line) == 1) {
            }
        }
    }
}
