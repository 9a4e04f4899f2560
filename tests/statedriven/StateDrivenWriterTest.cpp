// The raw-data and C-code writers: the files, their bytes, their failures, and the generated C compiled
// and run by a host program that switches the circuits.
#include "statedriven/StateDrivenWriter.h"
#include "StateDrivenTestSupport.h"
#include "FullDisk.h"
#include "foundation/VMMsgBox.h"
#include "mcucode/McuFileCodeOptions.h"
#include "mcucode/McuFileFormat.h"
#include "mcucode/McuNameChecker.h"
#include "statedriven/StateDrivenOptions.h"

#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <cstdlib>
#include <sys/stat.h>

using namespace sdtest;
namespace fs = std::filesystem;

namespace {

// It ends with a slash because file names are appended to it directly.
const std::string kFixtures = std::string(VEMO_FIXTURES_DIR) + "/statedriven/";

// Each test works in its own temporary folder, with the writer options pointing there. The
// circuits go into the shared manager, a writer turns them into files, and the test compares the
// files, the writer's own texts and the message boxes. SetUp replaces process-wide hooks and
// settings, so TearDown has to put them back.
struct Writers : ::testing::Test
{
    ManagerEmptied emptied;
    QTemporaryDir dir;
    std::string out;
    // Both are filled by the same hook call, so an index means the same box in each.
    std::vector<std::string> boxes, captions;
    // The text of the button to press, without its ampersand. A test changes it before generating,
    // and the hook reads it when a box appears.
    const char* answer = "Yes";
    VMMsgBox::AutoAnswer previous;

    void SetUp() override
    {
        // The closing slash is needed because the expected paths are made by appending names to
        // it.
        out = dir.path().toStdString() + "/out/";
        fs::create_directories(out);
        Singleton<McuFileCodeOptions>::Instance()->SetDefaults();
        // Names stay at full length, so tests can spell them out. The truncation test switches
        // this on again for itself.
        Singleton<McuFileCodeOptions>::Instance()->SetTruncate(false);
        options().SetDefaults();
        // With this off the files go to the specified directory, and the circuits' own locations
        // play no part.
        options().SetUseCircuitDirectory(false);
        options().SetSpecifyDirectory(out);
        // A fixed time and fixed strings make the file headers come out the same on each run,
        // which the comparison with the stored golden pair depends on.
        SetMcuFileHeaderSource({[] { return std::time_t(0); }, [] { return std::string("1.0"); },
                                [] { return std::string("states.vmo"); }});
        // The hook stands in for the user, so no test waits at a box. It records text and caption
        // first and then presses the visible button whose text equals the answer. If none matches,
        // it presses nothing. One closing line feed is cut from the text so that tests can compare
        // it with a plain string.
        previous = VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            std::string text = box.RichEdit()->toPlainText().toStdString();
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            boxes.push_back(text);
            captions.push_back(box.windowTitle().toStdString());
            for (int i = 0; i < 4; ++i)
                if (box.Button(i) && !box.Button(i)->isHidden() &&
                    box.Button(i)->text().remove('&') == answer)
                    box.PressButton(VMMsgBox::kButtonIds[size_t(i)]);
        });
    }
    void TearDown() override
    {
        // The installed hook holds a pointer to this fixture, so it must be taken out before the
        // fixture is destroyed.
        VMMsgBox::SetAutoAnswer(previous);
        SetMcuFileHeaderSource({});
        Singleton<McuFileCodeOptions>::Instance()->SetDefaults();
        options().SetDefaults();
    }
    static StateDrivenOptions& options() { return *Singleton<StateDrivenOptions>::Instance(); }

    // Device 7: A (primary) and B; device 12: C (primary) and D.
    void twoDevices()
    {
        // The circuit added first in a device becomes its primary. The images within a device
        // differ, so its circuits have transitions. Offset 767 is the last byte of the 768-byte
        // image, which brings its far end into the test.
        addLoaded("A", 7, 0, imageWith({{0, 1}, {40, 2}, {300, 3}}));
        addLoaded("B", 7, 0, imageWith({{0, 9}, {41, 2}, {700, 4}}));
        addLoaded("C", 12, 2, imageWith({{5, 5}}));
        addLoaded("D", 12, 2, imageWith({{5, 6}, {767, 1}}));
    }
    // The bytes of a raw file's lines, each line two hexadecimal digits and CR LF.
    static std::vector<uint8_t> rawBytes(const std::string& text)
    {
        // For example, "D5\r\n07\r\n" gives the bytes 0xD5 and 0x07.
        std::vector<uint8_t> bytes;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find("\r\n", at);
            // A fatal assertion cannot be used in a function that returns a value, so the failure
            // is recorded here and the break below ends the loop by hand.
            EXPECT_NE(end, std::string::npos);
            if (end == std::string::npos)
                break;
            const std::string line = text.substr(at, end - at);
            EXPECT_EQ(line.size(), 2u) << line;
            bytes.push_back(uint8_t(std::strtoul(line.c_str(), nullptr, 16)));
            at = end + 2;
        }
        return bytes;
    }
    static std::vector<std::string> listing(const std::string& folder)
    {
        // Only regular files count, so empty folders and a folder named like a file do not show.
        // Directory order is unspecified, hence the sort. "(" sorts before letters, which puts the
        // "(Primary)" names first in the expected lists.
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file())
                names.push_back(fs::relative(e.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    const Circuit& circuit(const std::string& name)
    {
        // A missing name throws, so a misspelt name fails the test with a message and callers can
        // use the reference without a check.
        for (Circuit* c : manager().GetAllCircuits())
            if (c->GetName() == name)
                return *c;
        throw std::runtime_error("no circuit " + name);
    }
};

} // namespace

// ---- raw data

TEST_F(Writers, RawFilesInBothLayouts)
{
    twoDevices();
    options().SetAllRawInOneFile(false);
    StateDrivenRawDataWriter separate;
    ASSERT_TRUE(separate.Generate());
    // Four circuits make six files: a primary gets one file for its primary stream and one for its
    // transition stream, the others only the latter. The device number is padded to three digits.
    EXPECT_EQ(listing(out),
              (std::vector<std::string>{"StateDrivenDevice007/(Primary) A.txt", "StateDrivenDevice007/A.txt",
                                        "StateDrivenDevice007/B.txt", "StateDrivenDevice012/(Primary) C.txt",
                                        "StateDrivenDevice012/C.txt", "StateDrivenDevice012/D.txt"}));
    EXPECT_EQ(boxes.back(), "Code Generated Successfully");
    // Every file's lines read back to its stream.
    EXPECT_EQ(rawBytes(readText(out + "StateDrivenDevice007/(Primary) A.txt")),
              circuit("A").GetPrimaryStream().GetStream());
    EXPECT_EQ(rawBytes(readText(out + "StateDrivenDevice007/B.txt")),
              circuit("B").GetTransitionStream().GetStream());
    EXPECT_EQ(rawBytes(readText(out + "StateDrivenDevice012/D.txt")),
              circuit("D").GetTransitionStream().GetStream());
    const std::string b = readText(out + "StateDrivenDevice007/B.txt");
    // Twelve characters are three lines of two digits plus CR LF. The second line is the device
    // number, 7.
    EXPECT_EQ(b.substr(0, 12), "D5\r\n07\r\n05\r\n");

    // The first layout's files are removed so that the listing shows the second layout alone and
    // no old file can bring up the overwrite question.
    fs::remove_all(out);
    fs::create_directories(out);
    options().SetAllRawInOneFile(true);
    StateDrivenRawDataWriter one;
    ASSERT_TRUE(one.Generate());
    EXPECT_EQ(listing(out),
              (std::vector<std::string>{"StateDrivenDevice007.txt", "StateDrivenDevice012.txt"}));
    const std::string text = readText(out + "StateDrivenDevice007.txt");
    // The first line feed must sit directly behind the first carriage return, and the next line
    // does the same for the first blank line. Together with the comparison after the carriage
    // returns are removed, this shows that the file on disk uses CR LF while GetFiles keeps plain
    // line feeds.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
    EXPECT_EQ(text.find("\n\r"), text.find("\r\n\r\n") + 1);
    std::string lf = text;
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    EXPECT_EQ(lf, one.GetFiles().at(out + "StateDrivenDevice007.txt"));
    const int primaryBytes = int(circuit("A").GetPrimaryStream().GetStream().size());
    // The order is fixed: the section of primaries, then the section of transitions, each dump
    // under a banner with its byte count. Only the start is compared, because B's transition
    // follows A's in the same file.
    const std::string expectedStart =
        WriteSectionBanner("Primary Configurations", BannerStyle("***"), 0, 80, 1) + "\n" +
        WriteSectionBanner(vemo::strFormat("A - Primary (%d bytes)", primaryBytes), BannerStyle("|-|"), 0, 80,
                           0) +
        "\n" + StateDrivenRawDataWriter::FormatHexDump(circuit("A").GetPrimaryStream()) + "\n\n" +
        WriteSectionBanner("Transition Configurations", BannerStyle("***"), 0, 80, 1) + "\n" +
        WriteSectionBanner(
            vemo::strFormat("A (%d bytes)", int(circuit("A").GetTransitionStream().GetStream().size())),
            BannerStyle("|-|"), 0, 80, 0) +
        "\n" + StateDrivenRawDataWriter::FormatHexDump(circuit("A").GetTransitionStream()) + "\n\n";
    EXPECT_EQ(lf.substr(0, expectedStart.size()), expectedStart);
}

TEST_F(Writers, AFiftyByteStreamIsFiftyLines)
{
    ConfigurationImage image{};
    // Only the first 39 image bytes are nonzero. They give a stream of 50 bytes, and the dump has
    // one line for each stream byte, so the count in the banner and the number of lines must both
    // be 50.
    for (int i = 0; i < 39; ++i)
        image[size_t(i)] = uint8_t(i + 1);
    addLoaded("S", 3, 0, image);
    StateDrivenRawDataWriter w;
    ASSERT_TRUE(w.WriteFiles());
    ASSERT_EQ(circuit("S").GetPrimaryStream().GetStream().size(), 50u);
    const std::string text = w.GetFiles().at(out + "StateDrivenDevice003.txt");
    EXPECT_NE(text.find("S - Primary (50 bytes)"), std::string::npos);
    const std::string dump = StateDrivenRawDataWriter::FormatHexDump(circuit("S").GetPrimaryStream());
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 50);
    EXPECT_EQ(dump.substr(0, 3), "D5\n");
    // One circuit: both section banners, an empty transition section.
    const std::string transitions =
        WriteSectionBanner("Transition Configurations", BannerStyle("***"), 0, 80, 1) + "\n";
    // The size is checked first because the subtraction below is unsigned and would wrap around if
    // the text were shorter.
    ASSERT_GE(text.size(), transitions.size());
    EXPECT_EQ(text.substr(text.size() - transitions.size()), transitions);

    options().SetAllRawInOneFile(false);
    StateDrivenRawDataWriter separate;
    ASSERT_TRUE(separate.WriteFiles());
    // A circuit alone in its device has nothing to switch from, so there is a primary file but no
    // "S.txt".
    ASSERT_EQ(separate.GetFiles().size(), 1u);
    EXPECT_EQ(separate.GetFiles().begin()->first, out + "StateDrivenDevice003/(Primary) S.txt");
}

TEST_F(Writers, RawOutcomes)
{
    // One row for each outcome. An empty lastBox means the box text is not compared with a fixed
    // string, and files is the sorted listing expected afterwards, including files that were there
    // before.
    struct Case
    {
        const char* what;
        std::function<void(Writers&)> arrange;
        bool generated;
        std::string lastBox;
        std::vector<std::string> files;
    };
    auto oldFile = [](Writers& w) { writeText(w.out + "StateDrivenDevice007/B.txt", "old"); };
    const Case cases[] = {
        {"no devices", [](Writers&) {}, true, "Code Generated Successfully", {}},
        {"No to the overwrite question",
         [&](Writers& w) {
             // B.txt is the only file that exists beforehand. Since it is also the only one listed
             // afterwards, answering No must stop the writing of the other files too.
             addLoaded("B", 7, 0, imageWith({{1, 1}}));
             addLoaded("A", 7, 0, imageWith({}));
             oldFile(w);
             w.answer = "No";
         },
         false,
         "The output files already exist.\nReplace existing files?",
         {"StateDrivenDevice007/B.txt"}},
        {"a folder where a file goes",
         [&](Writers& w) {
             // The folder named A.txt makes that one write fail after the overwrite question about
             // B.txt is answered Yes. The listing must still show B.txt alone, so the files that
             // could have been written must not remain after the failure.
             addLoaded("A", 7, 0, imageWith({}));
             addLoaded("B", 7, 0, imageWith({{1, 1}}));
             fs::create_directories(w.out + "StateDrivenDevice007/A.txt");
             oldFile(w);
         },
         false,
         "",
         {"StateDrivenDevice007/B.txt"}},
        {"a name with slashes stays in its folder",
         [](Writers&) {
             // Both kinds of slash become underscores and the dots stay: "a/../../x" turns into
             // "a_.._.._x". The name therefore no longer contains a path that could lead out of
             // the device folder.
             addLoaded("a/../../x", 7, 0, imageWith({}));
             addLoaded("b\\y", 7, 0, imageWith({{1, 1}}));
         },
         true,
         "Code Generated Successfully",
         {"StateDrivenDevice007/(Primary) a_.._.._x.txt", "StateDrivenDevice007/a_.._.._x.txt",
          "StateDrivenDevice007/b_y.txt"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Manager, folder, boxes and answer are reset for each row, because the rows share one
        // fixture. arrange has to come after this, since a row may change the answer or put old
        // files in place.
        manager().RemoveAll();
        fs::remove_all(out);
        fs::create_directories(out);
        boxes.clear();
        answer = "Yes";
        options().SetAllRawInOneFile(false);
        k.arrange(*this);
        StateDrivenRawDataWriter w;
        EXPECT_EQ(w.Generate(), k.generated);
        if (!k.lastBox.empty()) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back(), k.lastBox);
        }
        EXPECT_EQ(listing(out), k.files);
        // When generating fails, the old file must keep its content as well as its name.
        if (fs::exists(out + "StateDrivenDevice007/B.txt") && !k.generated) {
            EXPECT_EQ(readText(out + "StateDrivenDevice007/B.txt"), "old");
        }
        if (std::string(k.what) == "a folder where a file goes") {
            // The failed write names its file under the program's caption; no success message.
            EXPECT_EQ(captions.back(), "QuorlexDesigner2");
            EXPECT_NE(boxes.back().find(out + "StateDrivenDevice007/A.txt"), std::string::npos)
                << boxes.back();
        }
    }
}

TEST_F(Writers, AFolderThatCannotBeMadeIsReported)
{
    // "plain" is a regular file, so a folder below it cannot be created.
    writeText(dir.path().toStdString() + "/plain", "x");
    options().SetSpecifyDirectory(dir.path().toStdString() + "/plain/");
    options().SetAllRawInOneFile(false);
    addLoaded("A", 7);
    StateDrivenRawDataWriter w;
    EXPECT_FALSE(w.Generate());
    // The count is asserted before boxes[1] is read, as an index past the end would be undefined.
    ASSERT_EQ(boxes.size(), 2u); // the identical-device report, then the folder
    EXPECT_EQ(boxes[1],
              "Cannot make the folder " + dir.path().toStdString() + "/plain/StateDrivenDevice007/.");
    EXPECT_EQ(captions[1], "QuorlexDesigner2");
    EXPECT_TRUE(w.GetFiles().empty());
}

TEST_F(Writers, AFullDiskLeavesTheOldFiles)
{
    twoDevices();
    // Runs one generation into the given folder. Success gives an empty string, and failure gives
    // the text of the boxes it raised, one after another. The boxes are cleared first so that
    // earlier runs do not mix in.
    const auto boxesOf = [this](const std::string& folder, const std::function<bool()>& generate) {
        options().SetSpecifyDirectory(folder);
        boxes.clear();
        std::string shown;
        if (!generate())
            for (const std::string& b : boxes)
                shown += b + "\n";
        return shown;
    };
    std::vector<fulldisk::Row> rows;
    // The rows run later, in runTable, when this loop is over. They therefore capture by value: a
    // reference to oneFile would be dangling by then.
    for (bool oneFile : {false, true})
        rows.push_back({oneFile ? "the raw data in one file" : "the raw data", {}, [=](const std::string& folder) {
                            options().SetAllRawInOneFile(oneFile);
                            return boxesOf(folder, [] { return StateDrivenRawDataWriter().Generate(); });
                        }});
    rows.push_back({"the state-driven C", {}, [=](const std::string& folder) {
                        return boxesOf(folder, [] { return StateDrivenCCodeWriter().Generate(); });
                    }});
    fulldisk::runTable(rows, dir.path().toStdString() + "/disk/");
}

// ---- C code

namespace {

// The generated pair and a host program that links them, each compiled with gcc.
struct HostRun
{
    std::string log;
    // Becomes true only when both gcc calls and the host program have returned 0. The log keeps
    // the output up to the step that failed.
    bool ok = false;
};

std::string run(const QString& program, const QStringList& args, int* rc)
{
    QProcess p;
    // Compiler errors arrive on the error channel, so merging the channels puts them into the log
    // that a failing test prints.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // The limit of 30 seconds keeps a hanging host program from blocking the test run. A program
    // that cannot be started also ends up here, with -1 as its result. A crash is turned into -1
    // further down, because the exit code means nothing then.
    if (!p.waitForFinished(30000)) {
        *rc = -1;
        return "did not finish";
    }
    *rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAll().toStdString();
}

std::string bytesInitialiser(const std::vector<uint8_t>& bytes)
{
    // The bytes 0xD5 and 0x07 become "{0xD5,0x07}". The comma goes in front of each byte but the
    // first, so none is left over at the end.
    std::string s = "{";
    for (size_t i = 0; i < bytes.size(); ++i)
        s += vemo::strFormat("%s0x%02X", i ? "," : "", bytes[i]);
    return s + "}";
}

} // namespace

// Adds a check by execution to the text comparisons. generate writes the pair and keeps its texts
// in header and source. compileAndRun then derives expected data from the circuits in the manager,
// writes it as expect.h next to the pair, and builds and runs the host program against both. It
// needs a generation that succeeded, with the manager unchanged since.
struct CCode : Writers
{
    // Writes the expectations beside the generated files, then compiles and runs the host program.
    HostRun compileAndRun(const StateDrivenCCodeWriter& w)
    {
        // The generated names depend on the name settings, so they are asked of the name checker
        // and given fixed SD_ aliases. The expectations then hold with truncated names too.
        McuNameChecker& names = *Singleton<McuNameChecker>::Instance();
        std::string e = "#include \"" + options().GetFileH() + ".h\"\n";
        e += "#define SD_BYTE " + names.GetName("Byte", 5) + "\n";
        e += "#define SD_PRIMARY " + names.GetName("GetCircuitPrimaryData", 5) + "\n";
        bool transitions = false;
        // Primaries and circuits with a transition are numbered separately, across the groups in
        // manager order, and -1 marks a circuit that has no such number. With chip1 and chip2 in
        // one device and chip3 and chip4 in the next, the pairs are (0, 0), (-1, 1), (1, 2) and
        // (-1, 3). These must agree with the ids in the generated header.
        int primary = 0, circuit = 0;
        std::string table, data;
        int k = 0;
        for (int g = 0; g < manager().GetGroupCount(); ++g)
            for (const Circuit* c : manager().GetGroup(g)) {
                // The expected stream is built anew from the circuit's image, chip type and
                // device, so it does not rely on the data the writer has put into its files.
                ChipConfigData expected(false);
                expected.BuildFromImage(c->GetImage(), c->GetChipType(), c->GetDeviceId());
                data += vemo::strFormat("static const unsigned char sd_p%d[] = ", k) +
                        bytesInitialiser(expected.GetStream()) + ";\n";
                // The values must keep the order of the fields of struct sd_expect, which is
                // written as text further down. Changing one means changing the other.
                table += vemo::strFormat("  {%d, %d, %d, %d, sd_p%d, ", c->GetDeviceId(),
                                         c->IsPrimary() ? primary++ : -1, c->HasTransition() ? circuit++ : -1,
                                         int(expected.GetStream().size()), k) +
                         bytesInitialiser(std::vector<uint8_t>(c->GetImage().begin(), c->GetImage().end())) +
                         "},\n";
                transitions = transitions || c->HasTransition();
                ++k;
            }
        // Without transitions the generated header does not declare this function, so the alias is
        // left undefined as well.
        if (transitions)
            e += "#define SD_TRANSITION " + names.GetName("GetCircuitTransitionData", 5) + "\n";
        e += "struct sd_expect { int device; int primary; int circuit; int length; const unsigned char* "
             "bytes; "
             "unsigned char image[768]; };\n";
        // The byte arrays come before the table because its entries point to them by name.
        e += data + "static const struct sd_expect sd_expected[] = {\n" + table + "};\n";
        e += vemo::strFormat("#define SD_COUNT %d\n", k);
        writeText(out + "expect.h", e);

        HostRun r;
        int rc = 0;
        const QString o = QString::fromStdString(out);
        // The generated source is first compiled by itself as C99 with warnings as errors, so a
        // mere warning in the generated code fails the test.
        r.log += run("gcc",
                     {"-Wall", "-Werror", "-std=c99", "-c", QString::fromStdString(w.GetSourcePath()), "-o",
                      o + "sd.o"},
                     &rc);
        if (rc != 0)
            return r;
        // The include folder is the output folder, where the host source finds expect.h and,
        // through it, the generated header.
        r.log += run("gcc",
                     {"-Wall", "-Werror", "-std=c99", "-I", o,
                      QString::fromStdString(kFixtures + "host_check.c"), o + "sd.o", "-o", o + "host"},
                     &rc);
        if (rc != 0)
            return r;
        r.log += run(o + "host", {}, &rc);
        r.ok = rc == 0;
        return r;
    }
    std::string header, source;
    bool generate(StateDrivenCCodeWriter& w)
    {
        // The texts are copied whether or not generating succeeded, so a test can also check that
        // a failure left them empty.
        const bool ok = w.Generate();
        header = w.GetHeaderText();
        source = w.GetSourceText();
        return ok;
    }
};

TEST_F(CCode, GoldenPairCompilesAndSwitchesCircuits)
{
    addLoaded("chip1", 5, 0, imageWith({{0, 0x11}, {33, 0x22}, {400, 0x33}}));
    addLoaded("chip2", 5, 0, imageWith({{0, 0x12}, {34, 0x22}, {767, 0x44}}));
    addLoaded("st1", 9, 2, imageWith({{10, 1}}));
    addLoaded("st2", 9, 2, imageWith({{10, 2}, {11, 3}}));
    StateDrivenCCodeWriter w;
    ASSERT_TRUE(generate(w));
    EXPECT_EQ(boxes.back(), "Code Generated Successfully");
    // The files must equal the texts in memory byte for byte. Unlike the raw data, the C pair gets
    // no carriage returns on its way to disk.
    EXPECT_EQ(readText(w.GetHeaderPath()), header);
    EXPECT_EQ(readText(w.GetSourcePath()), source);
    // Setting this variable stores the current output as the new golden pair. The two comparisons
    // below then read back what was just written, so look over the changed fixtures before keeping
    // them.
    if (std::getenv("VEMO_WRITE_GOLDEN")) {
        writeText(kFixtures + "golden.h", header);
        writeText(kFixtures + "golden.c", source);
    }
    EXPECT_EQ(header, readText(kFixtures + "golden.h"));
    EXPECT_EQ(source, readText(kFixtures + "golden.c"));
    const HostRun r = compileAndRun(w);
    EXPECT_TRUE(r.ok) << r.log;
}

TEST_F(CCode, NamesIdsCountsAndTables)
{
    addLoaded("chip1", 5, 0, imageWith({{0, 1}}));
    addLoaded("chip2", 5, 0, imageWith({{0, 2}}));
    addLoaded("chip3", 6, 0, imageWith({{0, 3}}));
    addLoaded("chip4", 6, 0, imageWith({{0, 4}}));
    StateDrivenCCodeWriter w;
    ASSERT_TRUE(w.BuildFiles());
    const std::string& h = w.GetHeaderText();
    const std::string& s = w.GetSourceText();
    EXPECT_NE(h.find("typedef unsigned char kp_Byte;\n"), std::string::npos);
    // Primary ids and circuit ids count separately and run on across devices: chip3 is the second
    // primary and gets 1, while chip4 is the fourth circuit and gets 3. The counts are therefore 2
    // and 4. The device number is part of each name, in three digits.
    const std::vector<std::string> lines = {
        "#define kp_chip1_005_Primary           0         /* \"chip1\" */\n",
        "#define kp_chip1_005                   0         /* \"chip1\" */\n",
        "#define kp_chip2_005                   1         /* \"chip2\" */\n",
        "#define kp_chip3_006_Primary           1         /* \"chip3\" */\n",
        "#define kp_chip4_006                   3         /* \"chip4\" */\n",
        "#define kp_ssPrimaryCount              2\n\n",
        "#define kp_ssCircuitCount              4\n\n",
        "extern const kp_Byte kp_chip1_005_Data_Primary[];\n",
        "extern const kp_Byte kp_chip1_005_Data[];\n",
        "/* Configuration Data for Device 5*/\n",
        "extern const kp_ssConfigInfo kp_ssCircuitData[kp_ssCircuitCount];\n\n",
    };
    for (const std::string& l : lines)
        EXPECT_NE(h.find(l), std::string::npos) << l;
    EXPECT_NE(s.find("const kp_Byte kp_chip1_005_Data_Primary[] = \n{\n"), std::string::npos);
    // The last entry of a table has no comma and closes with "   }\n"; the others with "   },\n\n".
    const std::string lastCircuit = vemo::strFormat(
        "   /* chip4 */\n   {\n%-35s /* pStream */\n%-35s /* nLength */\n   }\n};\n\n",
        "      kp_chip4_006_Data,",
        vemo::strFormat("      %d", int(circuit("chip4").GetTransitionStream().GetStream().size())).c_str());
    EXPECT_NE(s.find(lastCircuit), std::string::npos) << s;
    // chip1 is the first of two primaries, so its length and its closing brace are each followed
    // by a comma, unlike those of chip4 above. Padding to 35 columns lines up the comments: the
    // pStream text here has 32 characters and gets three blanks.
    const std::string firstPrimary = vemo::strFormat(
        "   /* chip1 */\n   {\n%-35s /* pStream */\n%-35s /* nLength */\n   },\n\n",
        "      kp_chip1_005_Data_Primary,",
        vemo::strFormat("      %d,", int(circuit("chip1").GetPrimaryStream().GetStream().size())).c_str());
    EXPECT_NE(s.find(firstPrimary), std::string::npos);
    EXPECT_NE(s.find("kp_GetCircuitTransitionData"), std::string::npos);
}

TEST_F(CCode, WithoutTransitionsTheCircuitTableIsLeftOut)
{
    // "one" is alone in its device, and "two" and "twin" have the same image, so no circuit
    // differs from another in its device. The count is still defined, as 0, but the table and its
    // access function must be missing from both files.
    addLoaded("one", 5, 0, imageWith({{0, 1}}));
    addLoaded("two", 8, 0, imageWith({{0, 1}}));
    addLoaded("twin", 8, 0, imageWith({{0, 1}}));
    StateDrivenCCodeWriter w;
    ASSERT_TRUE(generate(w));
    EXPECT_NE(header.find("#define kp_ssCircuitCount              0\n"), std::string::npos);
    EXPECT_EQ(header.find("ssCircuitData"), std::string::npos);
    EXPECT_EQ(source.find("ssCircuitData"), std::string::npos);
    EXPECT_EQ(header.find("GetCircuitTransitionData"), std::string::npos);
    EXPECT_EQ(source.find("GetCircuitTransitionData"), std::string::npos);
    const HostRun r = compileAndRun(w);
    EXPECT_TRUE(r.ok) << r.log;
}

TEST_F(CCode, TruncatedNamesAndACommentInANameCompile)
{
    Singleton<McuFileCodeOptions>::Instance()->SetTruncate(true);
    Singleton<McuFileCodeOptions>::Instance()->SetTruncateCount(8);
    addLoaded("x*/y", 5, 0, imageWith({{0, 1}}));
    addLoaded("x*/z", 5, 0, imageWith({{0, 2}, {90, 7}}));
    addLoaded("long name here", 6, 2, imageWith({{3, 1}}));
    addLoaded("long name there", 6, 2, imageWith({{3, 2}}));
    StateDrivenCCodeWriter w;
    ASSERT_TRUE(generate(w));
    EXPECT_NE(header.find("typedef unsigned char kp_Byte;"), std::string::npos);
    EXPECT_NE(header.find("/* \"x* /y\" */"), std::string::npos);
    EXPECT_NE(source.find("   /* x* /y */\n"), std::string::npos);
    const HostRun r = compileAndRun(w);
    EXPECT_TRUE(r.ok) << r.log;
}

TEST_F(CCode, FailuresAndTheOverwriteQuestion)
{
    // A load failure writes nothing.
    addLoaded("a", 5);
    FakeCircuit* bad = addLoaded("b", 5);
    // The circuit was loaded when it was added and fails only from now on, so the error shows that
    // Generate loads the circuits again.
    bad->loads = false;
    StateDrivenCCodeWriter w;
    EXPECT_FALSE(generate(w));
    EXPECT_TRUE(header.empty() && source.empty());
    EXPECT_EQ(captions.back(), "Circuit Load Error");
    EXPECT_FALSE(fs::exists(w.GetHeaderPath()));

    // No keeps the old files.
    bad->loads = true;
    // Only the header exists beforehand. That is enough to raise the question, and No must leave
    // the source unwritten too.
    writeText(w.GetHeaderPath(), "old");
    answer = "No";
    EXPECT_FALSE(generate(w));
    EXPECT_EQ(readText(w.GetHeaderPath()), "old");
    EXPECT_FALSE(fs::exists(w.GetSourcePath()));

    // A folder where the source goes: an error box, the old header kept.
    answer = "Yes";
    // The old header raises the question again, and Yes lets the writing go ahead until the source
    // fails. The header must then still read "old", so the two files are replaced together or not
    // at all.
    fs::create_directories(w.GetSourcePath());
    boxes.clear();
    EXPECT_FALSE(generate(w));
    EXPECT_EQ(captions.back(), "QuorlexDesigner2");
    EXPECT_NE(boxes.back().find(w.GetSourcePath()), std::string::npos) << boxes.back();
    EXPECT_EQ(readText(w.GetHeaderPath()), "old");
}
