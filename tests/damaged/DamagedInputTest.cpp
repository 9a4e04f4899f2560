// Every damaged input kept in tests/fixtures/damaged/<reader>/ (what the fuzz targets found, and the
// reproducers of known faults) goes through its reader: each gives a clear error or a clean load, and
// what loads saves and loads again the same.
#include "DesignChecksums.h"
#include "DesignFileTestSupport.h"

#include "app/ClipboardFormat.h"
#include "app/ClipboardManager.h"
#include "cam/CamFileInfo.h"
#include "cam/io_cells.h"
#include "cam/ui/SelectCamDlg.h"
#include "chip/ChipData.h"
#include "config/ChipConfigData.h"
#include "foundation/DibUtil.h"
#include "foundation/core/Compression.h"
#include "foundation/core/cStdioFileArray.h"
#include "platform/ProfileFile.h"
#include "platform/RtfReader.h"
#include "simulation/instruments/sigGen.h"

#include <QTextDocument>
#include <cmath>
#include <filesystem>
#include <functional>

using namespace designtest;

namespace {

// The regression files of a reader; a missing or empty folder is a failure, not a pass.
std::vector<std::string> damagedFiles(const std::string& reader)
{
    std::vector<std::string> files;
    const std::filesystem::path dir = std::string(VEMO_FIXTURES_DIR) + "/damaged/" + reader;
    // With an error code passed in, a folder that cannot be opened gives an end iterator instead
    // of an exception, so the loop is skipped and the check after it reports the path and the
    // reason.
    std::error_code ec;
    // A folder that holds only a .keep placeholder yields no files and so counts as empty.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().filename() != ".keep")
            files.push_back(e.path().string());
    // EXPECT is used because a fatal ASSERT returns void and cannot stand in a function that
    // returns a value. After a failure here the caller's loop runs over the files found, possibly
    // none, with the failure already recorded.
    EXPECT_FALSE(ec) << dir << ": " << ec.message();
    EXPECT_FALSE(files.empty()) << "no regression files in " << dir;
    // The order of directory iteration is unspecified; sorting makes each run take the files in
    // the same order.
    std::sort(files.begin(), files.end());
    return files;
}

// Cuts the text after each newline and keeps the newline in its line, so the lines joined together
// give the text back. "a\nb" gives "a\n" and "b"; a newline at the very end adds no empty line,
// and an empty text gives no lines.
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

} // namespace

// Adds nothing to the wiring fixture; it gives these tests a suite name of their own.
class DamagedInput : public DesignWiringFixture
{
};

// Takes each definition through three CAMs: the file is read into the first, its saved record into
// the second, and that one's record into the third. The records saved by the second and third must
// match. A refused file only has to leave an error text.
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
        // Set back to 0 before each read, so that every read starts at the top of its own list.
        int index = 0;
        std::unique_ptr<CAMg, DrawableDeleter> again(GetFirstCAMaFromStringArray(first, index));
        ASSERT_TRUE(again);
        // Fatal, because a record saved from a CAM that did not load would make the comparison
        // below meaningless.
        ASSERT_EQ(again->myDefinitionLoaded, 0) << again->GetErrorText();
        std::vector<std::string> second{"\n"};
        again->Save(second);
        index = 0;
        std::unique_ptr<CAMg, DrawableDeleter> third(GetFirstCAMaFromStringArray(second, index));
        ASSERT_TRUE(third);
        ASSERT_EQ(third->myDefinitionLoaded, 0) << third->GetErrorText();
        std::vector<std::string> last{"\n"};
        third->Save(last);
        EXPECT_EQ(designtext::sortedMasked(second), designtext::sortedMasked(last));
    }
}

// Loads each damaged design, saves it, opens the saved file and compares the lines written with
// the lines built from the reopened design. A file that is refused, or that leaves no CAM, ends
// before the save.
TEST_F(DamagedInput, Designs)
{
    for (const std::string& file : damagedFiles("design")) {
        SCOPED_TRACE(file);
        const std::string path = root + "damaged.vmo";
        // The fixture holds plain design text. It is compressed here, so the damage reaches the
        // design reader in its lines and not in the compression around them.
        ASSERT_TRUE(WriteCompressedLines(path, splitLines(readBytes(file))));
        if (!view->OpenDesign(path, false).empty())
            continue; // refused with its report
        if (Singleton<CAMManager>::Instance()->GetCount() == 0)
            continue; // every CAM dropped (and told): an empty design is refused by rule
        std::vector<std::string> first;
        const std::string saved = root + "saved.vmo";
        // The last argument also receives the lines of the design, which spares reading the saved
        // file back for the comparison.
        ASSERT_TRUE(BuildAndWriteCircuitFile(saved, *view, &first));
        ASSERT_EQ(view->OpenDesign(saved, false), "");
        std::vector<std::string> second;
        BuildCircuitLines(*view, second);
        EXPECT_EQ(designtext::sortedMasked(first), designtext::sortedMasked(second));
    }
}

// Checks limits, not success: the result of the read is not looked at, so a file that fills in
// nothing passes with a block count of 0. Whatever the file claims, the counts of blocks and of
// clocks in each block must stay within the chip limits.
TEST_F(DamagedInput, ChipResourceFiles)
{
    for (const std::string& file : damagedFiles("chipdata")) {
        SCOPED_TRACE(file);
        ChipData d("chip", "damaged");
        d.ReadConfigFile(file);
        EXPECT_LE(d.GetCabCount(), kMaxBlocksPerChip);
        // Blocks are numbered from 1, so the loop includes the count itself.
        for (int b = 1; b <= d.GetCabCount(); ++b)
            EXPECT_LE(d.GetCab(b)->Clocks().clockCount, kMaxClocksPerBlock);
    }
}

// A bitmap either fails with an error text or is saved and loaded again. The round trip compares
// the size of the image data, not its bytes.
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

// Three readers share this test, each with its own folder of files: settings profiles, rich text
// and the line reader.
TEST_F(DamagedInput, SettingsRichTextAndLines)
{
    for (const std::string& file : damagedFiles("profile")) {
        SCOPED_TRACE(file);
        const vemo::ProfileFile p = vemo::ProfileFile::parse(readBytes(file));
        // The raw file is not compared, because a damaged text may change when it is first parsed.
        // What must hold is that text written by serialize parses and serializes to itself.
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
        // Refusing the text is allowed, as long as both reads refuse it. The contents are compared
        // in either case, so what a refused read leaves in the document must be repeatable too.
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
        // The stored lines were copied before the first read, so the comparison does not depend on
        // what serving the lines does to the reader. Exactly as many reads are made as there are
        // stored lines.
        std::vector<std::string> served;
        std::string line;
        for (size_t i = 0; i < held.size(); ++i) {
            reader.ReadNextLine(line);
            served.push_back(line);
        }
        EXPECT_EQ(served, held);
        for (size_t i = 0; i < held.size(); ++i) {
            const std::string& l = held[i];
            // The 5998 includes the newline. A line of 6000 characters and a newline, for example,
            // comes as a piece of 5998 without a newline and then one of 3, the last two
            // characters and the newline.
            EXPECT_LE(l.size(), 5998u);
            const size_t nl = l.find('\n');
            if (nl == std::string::npos)
                EXPECT_TRUE(i + 1 == held.size() || l.size() == 5998u) << i;
            else
                EXPECT_EQ(nl, l.size() - 1) << i;
        }
    }
}

// The same three-step round trip as for the definition files, but starting from a record as it
// stands inside a design, read from a list of lines instead of from a file.
TEST_F(DamagedInput, CamRecordsOfADesign)
{
    for (const std::string& file : damagedFiles("camrecord")) {
        SCOPED_TRACE(file);
        std::vector<std::string> lines{"\n"};
        // The loop keeps the returned vector alive until it ends, so its strings can be moved out
        // instead of copied.
        for (std::string& l : splitLines(readBytes(file)))
            lines.push_back(std::move(l));
        int index = 0;
        std::unique_ptr<CAMg, DrawableDeleter> cam(GetFirstCAMaFromStringArray(lines, index));
        // No CAM at all is an accepted outcome with nothing further to check. A CAM that reports a
        // failed load must say why.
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
        EXPECT_EQ(designtext::sortedMasked(second), designtext::sortedMasked(last));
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
        // Keeps the file's bytes, since decoding writes into text and may have changed it by the
        // time it fails.
        const std::string block = text;
        // A fixture may be an encoded clipboard block or plain clipboard text. Bytes that do not
        // decode as a block are pasted just as they are.
        if (!vemo::clip::DecodeBlock(block, text, error))
            text = block;
        // The sample is opened anew for every file, so CAMs pasted from one file do not count
        // towards the next. The count must be taken after this.
        ASSERT_EQ(view->OpenDesign(sample, false), "");
        const int before = Singleton<CAMManager>::Instance()->GetCount();
        int records = 0;
        // Counts the records independently of the paste code. After leading blanks a line must go
        // on with "MODULE: " or "MODULE:" and a newline; the two differ in the eighth character,
        // so one line adds at most 1. "MODULE_NAME:" does not count, nor does a bare "MODULE:"
        // that ends the text without a newline.
        for (const std::string& l : vemo::clip::SplitLines(text)) {
            const size_t b = l.find_first_not_of(" \t");
            records += b != std::string::npos && l.compare(b, 8, "MODULE: ") == 0 ? 1 : 0;
            records += b != std::string::npos && l.compare(b, 8, "MODULE:\n") == 0 ? 1 : 0;
        }
        ClipboardManager& clip = *Singleton<ClipboardManager>::Instance();
        if (!clip.PasteText(text, POINT{300, 300})) {
            // The refused paste is cancelled before counting, so the check covers the state the
            // design is left in.
            clip.CancelPaste();
            EXPECT_EQ(Singleton<CAMManager>::Instance()->GetCount(), before);
            continue;
        }
        // An accepted text is only fully pasted once it is dropped, so this comes before the count
        // and the save.
        clip.PasteDropped();
        EXPECT_EQ(Singleton<CAMManager>::Instance()->GetCount(), before + records);
        std::vector<std::string> first;
        const std::string saved = root + "pasted.vmo";
        ASSERT_TRUE(BuildAndWriteCircuitFile(saved, *view, &first));
        ASSERT_EQ(view->OpenDesign(saved, false), "");
        std::vector<std::string> second;
        BuildCircuitLines(*view, second);
        EXPECT_EQ(designtext::sortedMasked(first), designtext::sortedMasked(second));
    }
}

// Plays each data file that loads and requires a finite value at every time tried, for both the
// positive and the other side. A file that is refused is passed over without a check.
TEST_F(DamagedInput, SignalDataFiles)
{
    for (const std::string& file : damagedFiles("signal")) {
        SCOPED_TRACE(file);
        sigGen g;
        g.SetType(sigGen::kDataFile);
        g.SetDifferential(false);
        if (!g.LoadDataFile(file))
            continue;
        // Starts with a time before the data and the zero point, then adds each sample's own time
        // and one just past it: 2 gives 2 and 2.000201. The small constant moves the second time
        // even when the sample lies at 0. The times keep the order of the samples and are not
        // sorted here.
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
    // The folder's last part must be the library name that is passed to the browser and to the
    // file info below.
    const std::string folder = root + "program/Libraries/Damaged/";
    QDir().mkpath(QString::fromStdString(folder));
    SelectCamDlg browser;
    for (const std::string& file : damagedFiles("library")) {
        SCOPED_TRACE(file);
        {
            // The enclosing block closes the stream, and so flushes it, before the browser and the
            // readers open the file. Truncation removes the previous fixture, which had the same
            // path.
            std::ofstream out(folder + "damaged.cam", std::ios::binary | std::ios::trunc);
            out << readBytes(file);
        }
        // Nothing is checked on the list itself; the call makes the browser scan the damaged file,
        // and must come through it.
        browser.FillCamList("Damaged");
        CamFileInfo info;
        // The two readers are compared only when both accept the file; a refusal by either one
        // ends the case.
        if (!info.Load("damaged", "Damaged"))
            continue;
        std::unique_ptr<CAMg, DrawableDeleter> cam(new CAMg("cam"));
        if (cam->readloadDatafromFile(folder + "damaged.cam") != 0)
            continue;
        EXPECT_EQ(info.IsApproved(), cam->IsApproved());
        // Runs of white space count as one space and the ends are trimmed, so a difference in
        // spacing alone does not fail.
        EXPECT_EQ(QString::fromStdString(info.GetModuleName()).simplified(),
                  QString::fromStdString(cam->GetModuleName()).simplified());
    }
}

namespace {

// Corrects the lines in place. The ASSERT leaves only this helper: the calling test goes on, with
// the failure recorded.
void repairChecksums(std::vector<std::string>& lines)
{
    std::string message;
    ASSERT_TRUE(designtext::repairChecksums(lines, message)) << message;
}

// Finds an I/O cell by instance name, or gives null. The object type is checked before the cast,
// so another kind of CAM with the same name is passed over.
io_cells* cellNamed(const std::string& name)
{
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetInstanceName() == name && (*it)->GetObjectType() == DRAWABLE_IOCELLS)
            return static_cast<io_cells*>(*it);
    return nullptr;
}

// Looks the chip up afresh on every call, because the tests reopen the design between calls and a
// kept pointer would be to a chip of the earlier one. Null when the design has no chip.
chip* firstChip()
{
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    return chips.Begin() == chips.End() ? nullptr : *chips.Begin();
}

ConfigurationImage chipImage(const chip& c)
{
    // Starts from zeros, so a byte that the chip settings do not write has a defined value.
    ConfigurationImage image{};
    ChipConfigData::StoreChipSettings(c, image, false);
    return image;
}

} // namespace

// Values a hand edit (checksums brought up to date) puts into the records of a design: each row loads
// with the value held and named with its line, or is refused; what loaded saves and opens again with
// the same chips, CAMs, wires and nets, and no further word.
TEST_F(DamagedInput, RecordValuesAreHeldAndToldAndReopenTheSame)
{
    cStdioFileArray reader;
    ASSERT_EQ(reader.Open(std::string(VEMO_DATA_DIR) + "/Circuits/OneChip.vmo"), 1);
    const std::vector<std::string> shipped(reader.begin(), reader.end());
    const double sheet = kSheetCoordinateLimit;
    // With the sheet limit at 1000000 this is 250000, the figure the rows for the chip's place
    // expect in the message.
    const double chipPlace = kSheetCoordinateLimit / 4; // a chip with its cells stays on the sheet
    // The register byte of a divisor held at the int range's end.
    const uint8_t heldRegister = uint8_t(chip::DivisorToRegisterValue(INT32_MAX));
    // One edit and what must follow from it. The edited line is the first one that starts with the
    // variable's name, counted from the first line that contains the record text.
    struct Row
    {
        const char* record;   // a text of a line at or before the record
        const char* variable; // the value's line after it
        const char* value;
        const char* told; // what the load names beside the variable and its line; null: nothing
        // Runs after the edited design loads and again after it was saved and reopened, so it must
        // look its objects up itself. It may use the first chip unchecked, since the loop asserts
        // that there is one before each call.
        std::function<void()> held;
        bool keepsChip = true; // false: the held chip lies off the sheet and is dropped, and told
    } rows[] = {
        {"BEGIN_VEMO_CHIPSAVE:", "ChipName_x", "1e308", "was held at 250000",
         [&] { EXPECT_EQ(firstChip()->GetNameLabel()->GetPosition().x, chipPlace); }},
        {"BEGIN_VEMO_CHIPSAVE:", "ChipName_y", "nan", "was held at",
         [&] { EXPECT_TRUE(IsSheetCoordinate(firstChip()->GetNameLabel()->GetPosition().y)); }},
        {"BEGIN_VEMO_CHIPSAVE:", "MasterClockFrequency", "1e308", "was held at",
         [&] {
             // A range and not an exact figure: the frequency must have been cut down from 1e308
             // but still be huge.
             const double f = firstChip()->masterClock;
             EXPECT_TRUE(f > 1e200 && f < 1e300) << f;
         }},
        {"BEGIN_VEMO_CHIPSAVE:", "SystemClockFrequency", "-nan", "was held at",
         [&] { EXPECT_TRUE(std::isfinite(firstChip()->systemClock)); }},
        {"BEGIN_VEMO_CHIPSAVE:", "ChopperClockFrequency", "inf", "was held at",
         [&] { EXPECT_TRUE(std::isfinite(firstChip()->chopperClock)); }},
        {"BEGIN_VEMO_CHIPSAVE:", "SystemDivisor", "1e20", "was held at 2147483647",
         [&] {
             EXPECT_EQ(firstChip()->GetSystemDivisor(), 2147483647.0);
             // Byte 18 of the image holds the system divisor. The rows for the clock divisors read
             // byte 17 for clock 0 and byte 15 for clock 2.
             EXPECT_EQ(chipImage(*firstChip())[18], heldRegister);
         }},
        {"BEGIN_VEMO_CHIPSAVE:", "ChopperDivisor", "3e9", "was held at 2147483647",
         [&] {
             EXPECT_EQ(firstChip()->GetChopperDivisor(), 2147483647.0);
             // No byte is compared; building the image from the held divisor is itself the check.
             chipImage(*firstChip());
         }},
        {"BEGIN_VEMO_CHIPSAVE:", "Clock0_Divisor", "1e300", "was held at 2147483648",
         [&] {
             // This limit is 2147483648, one more than the int maximum that holds the system and
             // chopper divisors. The register byte must still be the one the int maximum gives.
             EXPECT_EQ(firstChip()->GetClockDivisor(0), 2147483648.0);
             EXPECT_EQ(chipImage(*firstChip())[17], heldRegister);
         }},
        {"BEGIN_VEMO_CHIPSAVE:", "Clock2_Divisor", "nan", "was held at 8",
         [&] {
             EXPECT_EQ(firstChip()->GetClockDivisor(2), 8.0);
             EXPECT_EQ(chipImage(*firstChip())[15], uint8_t(chip::DivisorToRegisterValue(8)));
         }},
        {"BEGIN_VEMO_CHIPSAVE:", "Clock3_Divisor", "-5", "was held at 64",
         [&] { EXPECT_EQ(firstChip()->GetClockDivisor(3), 64.0); }},
        {"BEGIN_VEMO_CHIPSAVE:", "Chip_x_Offset", "1e308", "was held at 250000",
         [&] { EXPECT_EQ(firstChip()->GetOffset().x, chipPlace); }},
        {"BEGIN_VEMO_CHIPSAVE:", "Chip_y_Offset", "nan", "was held at 0",
         [&] { EXPECT_EQ(firstChip()->GetOffset().y, 0.0); }},
        {"BEGIN_VEMO_CHIPSAVE:", "Chip_x_Origen", "nan", "was held at",
         [&] { EXPECT_TRUE(IsSheetCoordinate(firstChip()->GetOrigin().x)); }},
        {"BEGIN_VEMO_CHIPSAVE:", "Chip_y_Origen", "1e308", "was held at 250000",
         [&] { EXPECT_EQ(firstChip()->GetOrigin().y, chipPlace); }},
        {"BEGIN_VEMO_CHIPSAVE:", "Chip_width", "-20", "was held at 20",
         [&] { EXPECT_EQ(firstChip()->GetSize().x, 20.0); }},
        {"BEGIN_VEMO_CHIPSAVE:", "Chip_Height", "-30", "was held at 30",
         [&] { EXPECT_EQ(firstChip()->GetSize().y, 30.0); }},
        {"BEGIN_VEMO_CHIPSAVE:", "Chip_Height", "-1e308", "was held at 250000", [] {}, false},
        {"SAVED_VARIABLES: KP40_Saved_Contact", "Contact_Size", "1e308", "was held at 1000000",
         [&] {
             for (WireNode* n : Singleton<WireNodeManager>::Instance()->GetNodes())
                 EXPECT_LE(n->GetSize(), sheet);
         }},
        {"SAVED_VARIABLES: KP40_Saved_Contact", "Contact_Size", "-0.5", "was held at 0.5", [] {}},
        {"SAVED_VARIABLES: KP40_Saved_Contact", "Contact_x_Offset", "nan", "is no number and was left out",
         [] {}},
        {"SAVED_VARIABLES: KP40_Saved_Contact", "Contact_y_Position", "-1e308", "was held at -1000000",
         [&] {
             for (WireNode* n : Singleton<WireNodeManager>::Instance()->GetNodes())
                 EXPECT_TRUE(IsSheetCoordinate(n->GetLocation().y));
         }},
        {"SAVED_VARIABLES: KP40_Saved_Contact", "fTextScaleFactor", "1e308", "was held at", [] {}},
        {"SAVED_VARIABLES: KP40_compound_wire", "x_0", "nan", nullptr,
         [&] {
             // The row has no message text, so what the load says is not looked at; only the
             // points of the wires are.
             for (CompoundWire* w : view->wireList)
                 for (const DPoint& p : w->Points())
                     EXPECT_TRUE(IsSheetCoordinate(p.x));
         }},
        {" MODULE_NAME: Inverting Gain", "Cin", "nan", "was held at",
         [&] {
             CAMManager& cams = *Singleton<CAMManager>::Instance();
             for (auto it = cams.Begin(); it != cams.End(); ++it) {
                 double c = 0;
                 if ((*it)->GetDoubleVariable("Cin", c)) {
                     EXPECT_TRUE(std::isfinite(c)) << (*it)->GetInstanceName();
                 }
             }
         }},
        {" MODULE_NAME: Inverting Gain", "Cout", "1e20", nullptr,
         [&] {
             // The row does not know which CAM was edited, so it takes the largest value found.
             // Exactly 1e20 shows that the edited value came through unchanged, as a large but
             // finite value is allowed here.
             double most = 0;
             CAMManager& cams = *Singleton<CAMManager>::Instance();
             for (auto it = cams.Begin(); it != cams.End(); ++it) {
                 double c = 0;
                 if ((*it)->GetDoubleVariable("Cout", c))
                     most = std::max(most, c);
             }
             EXPECT_EQ(most, 1e20);
         }},
        {" MODULE_NAME: Inverting Gain", "CAB_count", "2147483647", "the claim above them was refused",
         [&] {
             // The claimed count is far beyond the chip, so whatever claims remain must name
             // blocks from 1 to the chip's own count.
             const int blocks = firstChip()->GetChipData().GetCabCount();
             CAMManager& cams = *Singleton<CAMManager>::Instance();
             for (auto it = cams.Begin(); it != cams.End(); ++it)
                 for (int cab : (*it)->GetClaimedCabs())
                     EXPECT_TRUE(cab >= 1 && cab <= blocks) << cab;
         }},
        {" MODULE_NAME: KPx10 Output Cell", "edgeOffset", "1e20", "was held at 100", [] {}},
        {" MODULE_NAME: KPx10 Output Cell", "edgeOffset", "nan", "was held at 0", [] {}},
        {" MODULE_NAME: KPx10 Input Cell", "edgeOffset", "2147483647", "was held at 100", [] {}},
        {" MODULE_NAME: KPx10 Input Cell", "edgeOffset", "-3", "was held at 0", [] {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.record) + " " + r.variable + " " + r.value);
        std::vector<std::string> lines = shipped;
        int record = -1, at = -1;
        std::string cell;
        // The search stops at the first match, and the record test comes first in each pass, so a
        // value line ahead of the record is never taken.
        for (int i = 0; i < int(lines.size()) && at < 0; ++i) {
            const std::string& l = lines[size_t(i)];
            if (record < 0 && l.find(r.record) != std::string::npos)
                record = i;
            // Remembers the name between the first and last quote of the latest instance name seen
            // before the value, which is how the edgeOffset rows find their cell after loading.
            if (record >= 0 && l.rfind("UserVisibleInstanceName ", 0) == 0)
                cell = l.substr(l.find('"') + 1, l.rfind('"') - l.find('"') - 1);
            if (record >= 0 && l.rfind(std::string(r.variable) + " ", 0) == 0)
                at = i;
        }
        ASSERT_GE(at, 0);
        std::string& line = lines[size_t(at)];
        // Takes the type keyword with whatever follows it. In "ChipName_x 12 DOUBLE_VARIABLE:\n"
        // the search for a space starts just before the colon and finds the one ahead of
        // DOUBLE_VARIABLE. Starting at the line's end would stop at a trailing space, as in
        // "INTEGER_VARIABLE: \n", and lose the keyword.
        const std::string keyword = line.substr(line.rfind(' ', line.find_last_not_of(" \n") - 1) + 1);
        line = std::string(r.variable) + " " + r.value + " " + keyword;
        // Must come after the edit and before the write, so that the load meets the edited value
        // and not a checksum that fails to match.
        repairChecksums(lines);
        const std::string path = root + "edited.vmo";
        ASSERT_TRUE(vemo::writeStoredDesign(path, lines));
        messages.clear();
        const std::string report = view->OpenDesign(path, false);
        if (!report.empty())
            continue; // refused, with its report
        std::string told;
        for (const std::string& m : messages)
            told += m + "\n";
        if (r.told) {
            EXPECT_NE(told.find(r.variable), std::string::npos) << told;
            EXPECT_NE(told.find(r.told), std::string::npos) << told;
            if (std::string(r.variable) != "CAB_count") {
                EXPECT_NE(told.find(vemo::strFormat("line %d", at + 1)), std::string::npos) << told;
            }
        }
        // With the chip dropped there is nothing to hold or to compare after reopening, so the row
        // ends once the drop has been told.
        if (!r.keepsChip) {
            EXPECT_NE(told.find("Chip Amplifier lay off the sheet and was dropped."), std::string::npos)
                << told;
            continue;
        }
        ASSERT_NE(firstChip(), nullptr) << told;
        r.held();
        if (std::string(r.variable) == "edgeOffset") {
            // The cell stands on its chip's edge, within the edge's length.
            io_cells* c = cellNamed(cell);
            ASSERT_NE(c, nullptr) << cell;
            EXPECT_TRUE(c->GetEdgeOffset() >= 0.0 && c->GetEdgeOffset() <= 100.0) << c->GetEdgeOffset();
        }
        // Taken before the save, as opening the saved file replaces the design.
        const std::vector<std::string> before = describeDesign();
        const std::string saved = root + "saved.vmo";
        ASSERT_TRUE(BuildAndWriteCircuitFile(saved, *view, nullptr));
        // Cleared so that only messages of the second load remain. Any message there is a failure:
        // the held value, not the edited one, must have been saved.
        messages.clear();
        ASSERT_EQ(view->OpenDesign(saved, false), "");
        EXPECT_EQ(describeDesign(), before);
        for (const std::string& m : messages)
            ADD_FAILURE() << m;
        ASSERT_NE(firstChip(), nullptr);
        r.held();
    }
}
