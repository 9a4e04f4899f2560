// The design file: frame, stored form, version gates, reports, safe saving and refusing damaged files.
#include "DesignFileTestSupport.h"
#include "StoredPieces.h"

#include "foundation/Singleton.h"
#include "foundation/id_table.h"
#include "foundation/core/Compression.h"
#include "foundation/core/StrFormat.h"
#include "statedriven/StateDrivenOptions.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace designtest;

namespace {

// Undoes the scrambler and inflates with zlib directly.
std::string outsideInflate(std::string bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^
                                     static_cast<unsigned char>(vemo::kScrambleConstant + i));
    z_stream zs{};
    EXPECT_EQ(inflateInit(&zs), Z_OK);
    zs.next_in = reinterpret_cast<Bytef*>(bytes.data());
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char buf[65536];
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
    } while (rc == Z_OK);
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(zs.avail_in, 0u);
    inflateEnd(&zs);
    return out;
}

std::vector<std::string> replaceVersionLine(std::vector<std::string> lines, const std::string& line)
{
    lines[0] = line;
    return lines;
}

} // namespace

class DesignFile : public DesignFileFixture
{
};

TEST_F(DesignFile, FrameAndSectionOrder)
{
    addCam("Gain_1", 10, 10);
    std::vector<std::string> lines;
    BuildCircuitLines(*view, lines);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "VEMO_VERSION: \"2.2.3\" \n");
    EXPECT_EQ(lines[1],
              "//WARNING: Do not hand edit this vmo circuit file.\n//Doing so will render the circuit  "
              "unrecoverable\n");
    std::string all = joined(lines);
    size_t cam = all.find("Gain_1");
    size_t viewBegin = all.find("BEGIN_VEMO_VIEWSAVE:\n-----------------------------------------\n");
    size_t info = all.find("INFO1 ");
    size_t viewEnd = all.find("END_VEMO_VIEWSAVE:\n-----------------------------------------\n");
    size_t mcu = all.find("SAVED_VARIABLES: MCU_File_Code_Information");
    size_t sd = all.find("BEGIN_STATEDRIVEN_SAVE:");
    ASSERT_NE(cam, std::string::npos);
    ASSERT_NE(viewBegin, std::string::npos);
    EXPECT_LT(cam, viewBegin);
    EXPECT_LT(viewBegin, info);
    EXPECT_LT(info, viewEnd);
    EXPECT_LT(viewEnd, mcu);
    EXPECT_LT(mcu, sd);
    EXPECT_NE(all.find(ComputeTextDigest("2.2.3")), std::string::npos);
}

TEST_F(DesignFile, StoredFormIsTheScrambledDeflateOfTheLines)
{
    addCam("Gain_1", 10, 10);
    addCam("Gain_2", 40, 10);
    std::string path = root + "outside.vmo";
    std::vector<std::string> lines;
    ASSERT_TRUE(BuildAndWriteCircuitFile(path, *view, &lines));
    std::string bytes = readBytes(path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(outsideInflate(bytes), joined(lines));
}

TEST_F(DesignFile, SaveAndLoadKeepEveryObject)
{
    CAMg* a = addCam("Gain_1", 12.5, 30.25);
    a->SetDoubleVariable("gain", 4.5);
    addCam("Gain_2", 60, 30);
    view->simulationStartTime = 0.001;
    view->simulationEndTime = 0.25;
    view->showSimulationPerfStats = 1;
    Singleton<StateDrivenOptions>::Instance()->SetFileH(std::string(600, 'x'));
    std::string path = root + "round.vmo";
    ASSERT_TRUE(view->SaveCircuit(path));

    std::vector<std::string> before;
    BuildCircuitLines(*view, before);

    ASSERT_EQ(load(path), "");
    std::vector<CAMg*> back = cams();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->GetInstanceName(), "Gain_1");
    EXPECT_EQ(back[0]->GetOrigin().x, 12.5);
    EXPECT_EQ(back[0]->GetOrigin().y, 30.25);
    double g = 0;
    EXPECT_TRUE(back[0]->GetDoubleVariable("gain", g));
    EXPECT_EQ(g, 4.5);
    EXPECT_EQ(back[1]->GetInstanceName(), "Gain_2");
    EXPECT_EQ(view->simulationStartTime, 0.001);
    EXPECT_EQ(view->simulationEndTime, 0.25);
    EXPECT_EQ(view->showSimulationPerfStats, 1);
    EXPECT_EQ(Singleton<StateDrivenOptions>::Instance()->GetFileH(), std::string(600, 'x')); // a long line
    EXPECT_EQ(view->GetLoadedFileVersion(), "2.2.3");

    // Saved again and read again, the objects stay the same.
    std::string again = root + "again.vmo";
    ASSERT_TRUE(view->SaveCircuit(again));
    ASSERT_EQ(load(again), "");
    ASSERT_EQ(cams().size(), 2u);
    EXPECT_EQ(cams()[0]->GetInstanceName(), "Gain_1");
    EXPECT_EQ(cams()[1]->GetOrigin().x, 60);
    EXPECT_EQ(Singleton<StateDrivenOptions>::Instance()->GetFileH(), std::string(600, 'x'));
}

TEST_F(DesignFile, VersionGates)
{
    addCam("Gain_1", 10, 10);
    struct Case
    {
        const char* written; // the version the design is written with (line and INFO1)
        bool loads;
        const char* reportPart;
    } cases[] = {
        {"2.0.15", false, "not compatible with the current version"},
        {"2.0.16", true, ""},
        {"2.2.3", true, ""},
        {"2.2.4", false, "This circuit must be read with QuorlexDesigner \\cf3version 2.2.4 \\cf0 or later."},
        {"two.two", false, "not compatible with the current version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        view->fileFormatVersion = c.written;
        std::string path = root + "gate.vmo";
        // The writer keeps the CAMs registered; write, then load into a fresh design.
        ASSERT_TRUE(BuildAndWriteCircuitFile(path, *view));
        std::vector<std::string> keep;
        BuildCircuitLines(*view, keep);
        view->fileFormatVersion = VEMOViewModel::kFileFormatVersion;
        std::string report = load(path);
        if (c.loads) {
            EXPECT_EQ(report, "");
            EXPECT_EQ(cams().size(), 1u);
        } else {
            EXPECT_NE(report.find(c.reportPart), std::string::npos) << report;
            EXPECT_EQ(report.rfind("{\\rtf1", 0), 0u);
            EXPECT_TRUE(cams().empty());
        }
        if (std::string(c.written) == "2.2.4") {
            EXPECT_NE(
                report.find("You are currently running \\bversion " + view->GetProgramVersion() + "\\b0."),
                std::string::npos);
        }
        view->ClearWorkspace();
        addCam("Gain_1", 10, 10);
    }
}

TEST_F(DesignFile, FirstWordMustBeTheVersionLine)
{
    addCam("Gain_1", 10, 10);
    std::vector<std::string> lines;
    BuildCircuitLines(*view, lines);
    struct Case
    {
        std::vector<std::string> lines;
        bool loads;
        const char* name;
    } cases[] = {
        {lines, true, "as written"},
        {[&] {
             auto l = lines;
             l.insert(l.begin(), "MODULE:\n");
             return l;
         }(),
         false, "other word first"},
        {replaceVersionLine(lines, "VEMO_VERSION: \"2.2.1\" \n"), false, "hand edited"},
        {[&] {
             auto l = lines;
             l.insert(l.begin(), {"// saved by hand\n", "\n", "  // indented comment\n"});
             return l;
         }(),
         true, "comments before the version line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->ClearWorkspace();
        std::string report = LoadCircuitLines(*view, nullptr, root + "x.vmo", c.lines, view->wireList);
        EXPECT_EQ(report.empty(), c.loads) << report;
        if (c.loads) {
            ASSERT_EQ(cams().size(), 1u);
            EXPECT_EQ(cams()[0]->GetInstanceName(), "Gain_1");
        }
        view->ClearWorkspace();
    }
    // A hand-edited version gives the corrupted report.
    view->ClearWorkspace();
    std::string report =
        LoadCircuitLines(*view, nullptr, root + "x.vmo",
                         replaceVersionLine(lines, "VEMO_VERSION: \"2.2.1\" \n"), view->wireList);
    EXPECT_NE(
        report.find("\\par\n This File is Corrupted \\par\n\\par\n\\cf10 ERROR \\cf0  - This circuit file "
                    "cannot be loaded. Loading has been aborted\n\\par }"),
        std::string::npos)
        << report;
}

TEST_F(DesignFile, PlainTextDesignLoads)
{
    addCam("Gain_1", 10, 10);
    std::vector<std::string> lines;
    BuildCircuitLines(*view, lines);
    std::string path = root + "plain.vmo";
    writeBytes(path, joined(lines));
    ASSERT_EQ(load(path), "");
    EXPECT_EQ(cams().size(), 1u);
}

TEST_F(DesignFile, WithoutCamIsRefused)
{
    std::string path = root + "empty.vmo";
    ASSERT_TRUE(BuildAndWriteCircuitFile(path, *view));
    std::string report = load(path);
    EXPECT_NE(report.find("\\cf10ERROR\\cf0  - Unable to read CAM from file " + path + "\\par\n"),
              std::string::npos)
        << report;
}

TEST_F(DesignFile, CamThatFailsRefusesTheWholeDesign)
{
    addCam("Gain_1", 10, 10);
    addCam("Gain_2", 30, 10);
    std::vector<std::string> lines;
    BuildCircuitLines(*view, lines);
    // Break the second CAM's definition: an unknown keyword in its header.
    int seen = 0, fileLine = 1;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (it->rfind("MODULE:", 0) == 0 && ++seen == 2) {
            lines.insert(it + 1, "MODULE_ID:\n");
            break;
        }
        fileLine += int(std::count(it->begin(), it->end(), '\n'));
    }
    ASSERT_EQ(seen, 2);
    std::string path = root + "broken.vmo";
    ASSERT_TRUE(WriteCircuitLines(path, lines));
    std::string report = load(path);
    EXPECT_NE(report.find("\\cf10 ERROR loading circuit file " + path + "\\cf0\\par\n  -  "),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("see file broken.err for further detail"), std::string::npos);
    EXPECT_NE(report.find(vemo::strFormat("the CAM record that starts at line %d: ", fileLine)), std::string::npos)
        << report;
    EXPECT_TRUE(cams().empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(root + "program/Log/broken.err")));
}

// A damaged CAM record gives the same report and error file whether the open takes the record's lines
// out of the file's text as it reads them or reads them from lines it is handed: the error names the
// line of the design's text.
TEST_F(DesignFile, DamagedRecordReportsTheSameLineWhenItsLinesAreTaken)
{
    addCam("Gain_1", 10, 10);
    addCam("Gain_2", 30, 10);
    addCam("Gain_3", 50, 10);
    const std::string path = root + "damaged.vmo";
    ASSERT_TRUE(BuildAndWriteCircuitFile(path, *view));
    std::vector<std::string> read;
    std::string error;
    ASSERT_EQ(vemo::readDesignLines(path, read, error), 0) << error;
    // The third CAM's first clock ratio loses its ratio.
    int seen = 0;
    size_t damaged = 0;
    for (size_t i = 0; i < read.size() && !damaged; ++i) {
        seen += read[i].rfind("MODULE:", 0) == 0 ? 1 : 0;
        if (seen == 3 && read[i].rfind("CLOCKRATIO:", 0) == 0) {
            read[i] = "CLOCKRATIO: CLOCKB: CLOCKA: x\n";
            damaged = i + 1;
        }
    }
    ASSERT_GT(damaged, 0u);
    ASSERT_TRUE(WriteCircuitLines(path, read));
    const std::string errorFile = root + "program/Log/damaged.err";
    const std::string taken = load(path);
    const std::string takenErrors = readBytes(errorFile);
    EXPECT_TRUE(cams().empty());
    EXPECT_NE(taken.find("ERROR loading circuit file " + path), std::string::npos) << taken;
    EXPECT_NE(taken.find(vemo::strFormat("line %zu: NETLIST: main", damaged)), std::string::npos) << taken;
    EXPECT_NE(takenErrors.find(vemo::strFormat("ERROR on line %zu: NETLIST: main", damaged)), std::string::npos)
        << takenErrors;

    QFile::remove(QString::fromStdString(errorFile));
    view->NewDesign();
    EXPECT_EQ(LoadCircuitLines(*view, nullptr, path, read, view->wireList), taken);
    EXPECT_EQ(readBytes(errorFile), takenErrors);
    EXPECT_TRUE(cams().empty());
}

TEST_F(DesignFile, LongLineWarnsAndIsWrittenWhole)
{
    std::vector<std::string> lines = {"VEMO_VERSION: \"2.2.3\" \n", std::string(2000, 'a') + "\n"};
    std::string path = root + "long.vmo";
    ASSERT_TRUE(WriteCircuitLines(path, lines));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "File Compression Error");
    EXPECT_EQ(captions[0], "error");
    EXPECT_EQ(outsideInflate(readBytes(path)), joined(lines));
}

// The save compresses the lines as each record is made: the file holds the bytes the whole array would
// give, and every line over 1024 bytes warns once.
TEST_F(DesignFile, SaveMadeRecordByRecordGivesTheBytesOfTheWholeArray)
{
    // A variable's name is written whole on its line.
    addCam("Gain_1", 10, 10)->SetIntVariable(std::string(1500, 'n'), 1);
    addCam("Gain_2", 40, 10)->SetIntVariable(std::string(3000, 'm'), 2);
    addCam("Gain_3", 70, 10);
    std::vector<std::string> lines;
    BuildCircuitLines(*view, lines);
    std::string whole;
    ASSERT_EQ(vemo::compressLines(lines, whole), 0);
    size_t longLines = 0;
    for (const std::string& l : lines)
        longLines += l.size() > vemo::kLongestCompressedLine ? 1 : 0;
    ASSERT_EQ(longLines, 2u);
    messages.clear();
    const std::string path = root + "pieces.vmo";
    ASSERT_TRUE(BuildAndWriteCircuitFile(path, *view));
    EXPECT_EQ(readBytes(path), whole);
    EXPECT_EQ(messages, std::vector<std::string>(2, "File Compression Error"));
    std::string stored;
    ASSERT_EQ(vemo::storeDesign(*view, stored), vemo::StoreResult::Stored);
    EXPECT_EQ(stored, whole);
}

TEST_F(DesignFile, FailedSaveLeavesTheOldFile)
{
    addCam("Gain_1", 10, 10);
    std::string path = root + "keep.vmo";
    ASSERT_TRUE(view->SaveCircuit(path));
    std::string old = readBytes(path);
    addCam("Gain_2", 30, 10);
    vemo::setDesignWriteFailureForTesting(100);
    EXPECT_FALSE(view->SaveCircuit(path));
    vemo::setDesignWriteFailureForTesting(-1);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(QDir(QString::fromStdString(root)).entryList(QDir::Files).filter("keep").size(), 1);
    // A folder that cannot be written fails the save.
    EXPECT_FALSE(view->SaveCircuit(root + "no/such/folder/x.vmo"));
}

TEST_F(DesignFile, SaveKeepsPermissionsAndFollowsALink)
{
    addCam("Gain_1", 10, 10);
    std::string target = root + "target.vmo";
    writeBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    std::string link = root + "link.vmo";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(view->SaveCircuit(link));
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_NE(readBytes(target), "old");
    ASSERT_EQ(load(link), "");
}

// Damaged, truncated or not a design at all: refused with the file named.
TEST_F(DesignFile, DamagedOrTruncatedStoredFileIsRefused)
{
    addCam("Gain_1", 10, 10);
    std::string path = root + "good.vmo";
    ASSERT_TRUE(view->SaveCircuit(path));
    std::string bytes = readBytes(path);
    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"last bytes gone", bytes.substr(0, bytes.size() - 4)},
        {"damaged",
         [&] {
             std::string b = bytes;
             for (size_t i = b.size() / 3; i < b.size() / 3 + 40; ++i)
                 b[i] = static_cast<char>(b[i] ^ 0x55);
             return b;
         }()},
        {"a text file renamed", "Shopping list\nmilk\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string p = root + "bad.vmo";
        writeBytes(p, c.bytes);
        std::string report = load(p);
        EXPECT_NE(report.find(vemo::kReportNotCompatible), std::string::npos) << report;
        EXPECT_NE(report.find(vemo::kReportNotCompatible + std::string("\\par\n") + p), std::string::npos)
            << report;
        EXPECT_TRUE(cams().empty());
    }
}

TEST_F(DesignFile, InflatedSizeIsCapped)
{
    std::vector<std::string> lines = {"VEMO_VERSION: \"2.2.3\" \n"};
    for (int i = 0; i < 200; ++i)
        lines.push_back(std::string(1000, 'z') + "\n");
    std::string path = root + "bomb.vmo";
    ASSERT_TRUE(vemo::writeStoredDesign(path, lines));
    std::vector<std::string> read;
    std::string error;
    EXPECT_EQ(vemo::readDesignLines(path, read, error, 100000), -2);
    EXPECT_NE(error.find("inflates to more than"), std::string::npos);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(vemo::readDesignLines(path, read, error), 0);
    EXPECT_EQ(read.size(), lines.size());
}

namespace {

// A field of this process's memory status, in kilobytes.
long memoryStatus(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// The peak of the memory a read of the design takes, in kilobytes: the read runs alone in a child,
// which tells its peak above what it held before the read.
long readPeakKilobytes(const std::string& path)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const long before = memoryStatus("VmRSS:");
        std::vector<std::string> lines;
        std::string error;
        vemo::readDesignLines(path, lines, error);
        const long peak = memoryStatus("VmHWM:") - before;
        ssize_t written = ::write(channel[1], &peak, sizeof peak);
        ::_exit(written == ssize_t(sizeof peak) ? 0 : 1);
    }
    ::close(channel[1]);
    long peak = -1;
    if (::read(channel[0], &peak, sizeof peak) != ssize_t(sizeof peak))
        peak = -1;
    ::close(channel[0]);
    int code = 0;
    EXPECT_EQ(::waitpid(child, &code, 0), child);
    return peak;
}

} // namespace

// Small files that would inflate to a line, or to lines or bytes, past what a design holds (and a plain
// file of more lines than that): each is refused with the limit it passed, and its read stops there, so
// that it takes no more memory than the lines that limit lets through.
TEST_F(DesignFile, CompressedBombsAreReadNoFurtherThanTheirLimit)
{
    const std::string version = "VEMO_VERSION: \"2.2.3\" \n";
    const std::string lines = std::to_string(vemo::kMaxDesignLines) + " lines";
    // A read that stops at a limit takes a small multiple of the bytes limit: the lines it took, the
    // array that holds them as it grows, and for a plain file the file's bytes.
    const long atTheLimit = long(vemo::kMaxInflatedDesignBytes * 5 / 2 >> 10);
    const struct
    {
        const char* name;
        std::string piece;
        size_t count;
        bool stored;
        std::string refusal; // what the file inflates to, or holds
        long mostKilobytes;  // the read's peak above what the process held
    } cases[] = {
        {"one line of 250 MB", "x", size_t(250) << 20, true, "a line of more than 1 MB", 16 << 10},
        {"seventeen million empty lines", "\n", 17000000, true, "more than " + lines, atTheLimit},
        {"sixty-four million empty lines", "\n", 64000000, true, "more than " + lines, atTheLimit},
        {"520 MB of short lines", std::string(99, 'y') + "\n", (size_t(520) << 20) / 100, true,
         "more than 508 MB", atTheLimit},
        {"seventeen million lines of plain text", "\n", 17000000, false, "more than " + lines, atTheLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root + "bomb.vmo";
        if (c.stored) {
            writeBytes(path, designtext::storedPieces(c.piece, c.count));
        } else {
            std::string text = version;
            for (size_t i = 0; i < c.count; ++i)
                text += c.piece;
            writeBytes(path, text);
        }
        if (c.stored)
            ASSERT_LT(QFileInfo(QString::fromStdString(path)).size(), qint64(8) << 20) << "a small file";
        std::vector<std::string> read;
        std::string error;
        EXPECT_EQ(vemo::readDesignLines(path, read, error), -2);
        EXPECT_EQ(error, c.stored
                             ? "The compressed data of file " + path + " inflates to " + c.refusal +
                                   "; it is not a design file.\n"
                             : "The file " + path + " holds " + c.refusal + "; it is not a design file.\n");
        EXPECT_TRUE(read.empty());
        const long peak = readPeakKilobytes(path);
        EXPECT_GE(peak, 0);
        EXPECT_LT(peak, c.mostKilobytes) << "kilobytes more at the peak";
    }
    // Just under the limits the lines are read.
    const std::string path = root + "under.vmo";
    writeBytes(path, designtext::storedPieces(std::string(vemo::kMaxDesignLineBytes, 'x') + "\n", 1));
    std::vector<std::string> read;
    std::string error;
    EXPECT_EQ(vemo::readDesignLines(path, read, error), 0) << error;
    EXPECT_EQ(read.size(), 2u);
    writeBytes(path, version + std::string(vemo::kMaxDesignLines - 1, '\n'));
    read.clear();
    EXPECT_EQ(vemo::readDesignLines(path, read, error), 0) << error;
    EXPECT_EQ(read.size(), vemo::kMaxDesignLines);
}

// A design whose text would pass a limit of the reader is not saved. The limits are passed in as the
// reader takes them, set at what the design's text measures as the reader reads it back: at them the
// design saves and opens again under them; one under any of them the reader refuses the text, the save
// is refused with a reason naming that limit, and the old file keeps its bytes.
TEST_F(DesignFile, TheSaveRefusesWhatTheReaderWouldRefuse)
{
    addCam("Gain_1", 10, 10);
    addCam("Gain_2", 40, 10);
    const std::string measured = root + "measured.vmo";
    ASSERT_TRUE(BuildAndWriteCircuitFile(measured, *view));
    std::vector<std::string> read;
    std::string error;
    ASSERT_EQ(vemo::readDesignLines(measured, read, error), 0) << error;
    size_t bytes = 0, longest = 0;
    for (const std::string& l : read) {
        bytes += l.size();
        longest = std::max(longest, l.size() - 1);
    }
    const size_t lines = read.size();
    const struct
    {
        const char* name;
        vemo::DesignTextLimits under;
        std::string reason;
    } cases[] = {
        {"bytes", {bytes - 1, longest, lines},
         vemo::strFormat("The design's text would be %zu bytes, more than the %zu bytes a design file may hold",
                         bytes, bytes - 1)},
        {"lines", {bytes, longest, lines - 1},
         vemo::strFormat("The design's text would be %zu lines, more than the %zu lines a design file may hold",
                         lines, lines - 1)},
        {"a line's bytes", {bytes, longest - 1, lines},
         vemo::strFormat("A line of the design's text would be %zu bytes, more than the %zu bytes a line of a "
                         "design file may hold",
                         longest, longest - 1)},
    };
    const std::string path = root + "kept.vmo";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> refused;
        EXPECT_EQ(vemo::readDesignLines(measured, refused, error, c.under), -2) << "the reader refuses it";
        writeBytes(path, "the old design");
        std::string reason;
        EXPECT_FALSE(BuildAndWriteCircuitFile(path, *view, nullptr, &reason, c.under));
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        EXPECT_EQ(readBytes(path), "the old design");
    }
    const vemo::DesignTextLimits exact(bytes, longest, lines);
    ASSERT_TRUE(BuildAndWriteCircuitFile(path, *view, nullptr, nullptr, exact));
    read.clear();
    ASSERT_EQ(vemo::readDesignLines(path, read, error, exact), 0) << error;
    view->NewDesign();
    EXPECT_EQ(LoadCircuitLines(*view, nullptr, path, read, view->wireList), "");
    std::vector<std::string> names;
    for (CAMg* cam : cams())
        names.push_back(cam->GetInstanceName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Gain_1", "Gain_2"}));
}

// A design's objects are held to a limit passed in as the text caps are; a load needs no more ids than
// the objects it makes (its contacts take the ids reserved for them when ids run short). At the limit
// the design saves and opens again under it; one under it the save is refused with a reason naming
// the limit and the old file keeps its bytes, and the open gives the load report naming the limit
// without a throw, also over an open design, after which an empty design follows and the design opens
// again under the program's own limit.
TEST_F(DesignFile, TheObjectLimitHoldsTheSaveAndTheOpen)
{
    ASSERT_EQ(load(vemo::test::designSample("OneChip.vmo")), "");
    ASSERT_FALSE(cams().empty());
    const size_t camCount = cams().size();
    const std::string measured = root + "measured.vmo";
    ASSERT_TRUE(BuildAndWriteCircuitFile(measured, *view));
    id_table& ids = *id_table::Global();
    const size_t objects = size_t(ids.GetLiveObjectCount());
    const auto limited = [](size_t most) {
        return vemo::DesignTextLimits(vemo::kMaxInflatedDesignBytes, vemo::kMaxDesignLineBytes,
                                      vemo::kMaxDesignLines, most);
    };
    const std::string path = root + "kept.vmo";

    const vemo::DesignTextLimits exact = limited(objects);
    writeBytes(path, "the old design");
    std::string reason;
    ASSERT_TRUE(BuildAndWriteCircuitFile(path, *view, nullptr, &reason, exact)) << reason;
    view->NewDesign();
    EXPECT_EQ(LoadCircuitFile(*view, nullptr, path, view->wireList, exact), "");
    EXPECT_EQ(size_t(ids.GetLiveObjectCount()), objects);

    const vemo::DesignTextLimits under = limited(objects - 1);
    writeBytes(path, "the old design");
    EXPECT_FALSE(BuildAndWriteCircuitFile(path, *view, nullptr, &reason, under));
    EXPECT_EQ(reason, vemo::strFormat("The design holds %zu objects, more than the %zu objects a design file may "
                                      "hold; the design was not saved.",
                                      objects, objects - 1));
    EXPECT_EQ(readBytes(path), "the old design");
    const std::string refusal =
        vemo::strFormat("holds more than the %zu objects a design may hold.", objects - 1) + vemo::kReportCannotLoad;
    for (const bool overAnOpenDesign : {false, true}) {
        SCOPED_TRACE(overAnOpenDesign ? "over an open design" : "into an empty one");
        std::string report;
        if (overAnOpenDesign) {
            ASSERT_EQ(view->OpenDesign(measured, false), "");
            ASSERT_EQ(cams().size(), camCount);
            EXPECT_NO_THROW(report = view->OpenDesign(measured, false, &under));
        } else {
            view->NewDesign();
            EXPECT_NO_THROW(report = LoadCircuitFile(*view, nullptr, measured, view->wireList, under));
            view->NewDesign();
        }
        EXPECT_NE(report.find(refusal), std::string::npos) << report;
        EXPECT_TRUE(cams().empty());
        EXPECT_EQ(ids.GetLiveObjectCount(), 0);
        EXPECT_EQ(view->OpenDesign(measured, false), "");
        EXPECT_EQ(cams().size(), camCount);
    }
}

// A path that is no regular file: a FIFO would block every open for good. Run by its own ctest entry
// under a TIMEOUT, so a reader that waits fails instead of holding the run.
TEST_F(DesignFile, AFifoGetsTheOpenErrorWithoutBeingOpened)
{
    if (!std::getenv("VEMO_FIFO_ROW"))
        GTEST_SKIP() << "run as design_file_fifo, under its TIMEOUT";
    const std::string path = root + "x.vmo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(FileReadable(path));
    std::vector<std::string> read;
    std::string error;
    messages.clear();
    EXPECT_EQ(vemo::readDesignLines(path, read, error), -1);
    EXPECT_EQ(error, "Cannot find file:  " + path + " \n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Warning:   Cannot find file:  " + path + " \n");
    EXPECT_NE(load(path), "");
    EXPECT_FALSE(FileReadable(root));
}

// A read started early is taken only by a read of the same unchanged file with the default limit.
TEST_F(DesignFile, PrefetchedReadIsTakenOnlyForTheSameUnchangedFile)
{
    const std::string a = root + "a.vmo", b = root + "b.vmo";
    const std::vector<std::string> first = {"VEMO_VERSION: \"2.2.3\" \n", "first\n"};
    const std::vector<std::string> second = {"VEMO_VERSION: \"2.2.3\" \n", "second, longer\n", "x\n"};
    std::vector<std::string> big = {"VEMO_VERSION: \"2.2.3\" \n"};
    for (int i = 0; i < 200; ++i)
        big.push_back(std::string(1000, 'z') + "\n");
    struct Case
    {
        const char* name;
        std::vector<std::string> prefetched;     // a's content when the early read starts
        std::vector<std::string> changedTo;      // a's content after it, when not empty
        std::string readPath;                    // the file then read
        size_t limit;                            // the reader's limit
        int rc;
        std::vector<std::string> lines;
    } cases[] = {
        {"same file", first, {}, a, vemo::kMaxInflatedDesignBytes, 0, first},
        {"changed since", first, second, a, vemo::kMaxInflatedDesignBytes, 0, second},
        {"another file", first, {}, b, vemo::kMaxInflatedDesignBytes, 0, second},
        {"a lower limit", big, {}, a, 100000, -2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vemo::writeStoredDesign(a, c.prefetched));
        ASSERT_TRUE(vemo::writeStoredDesign(b, second));
        vemo::prefetchDesignLines(a);
        if (!c.changedTo.empty()) {
            ASSERT_TRUE(vemo::writeStoredDesign(a, c.changedTo));
        }
        std::vector<std::string> read;
        std::string error;
        EXPECT_EQ(vemo::readDesignLines(c.readPath, read, error, c.limit), c.rc) << error;
        EXPECT_EQ(read, c.lines);
        // Nothing of the early read is left for a later one.
        read.clear();
        EXPECT_EQ(vemo::readDesignLines(a, read, error), 0);
        EXPECT_EQ(read, c.changedTo.empty() ? c.prefetched : c.changedTo);
    }
    // A file missing when read early: the reader shows the message.
    messages.clear();
    vemo::prefetchDesignLines(root + "none.vmo");
    std::vector<std::string> read;
    std::string error;
    EXPECT_EQ(vemo::readDesignLines(root + "none.vmo", read, error), -1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Warning:   Cannot find file:  " + root + "none.vmo \n");
}

TEST_F(DesignFile, MissingFileMessages)
{
    std::vector<std::string> read;
    std::string error;
    EXPECT_EQ(vemo::readDesignLines("", read, error), -1);
    EXPECT_EQ(vemo::readDesignLines(root + "none.vmo", read, error), -1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Error detected:   You did not specify an input file name.\n");
    EXPECT_EQ(messages[1], "Warning:   Cannot find file:  " + root + "none.vmo \n");
    EXPECT_NE(load(root + "none.vmo").find(vemo::kReportNotCompatible), std::string::npos);
}

TEST_F(DesignFile, VersionLineSearch)
{
    EXPECT_EQ(FindVersionInLines({"// c\n", "\n", "VEMO_VERSION: \"2.1.0\" \n"}), "2.1.0");
    EXPECT_EQ(FindVersionInLines({"MODULE:\n", "VEMO_VERSION: \"2.1.0\" \n"}), "");
    EXPECT_EQ(FindVersionInLines({"// only comments\n"}), "");
    view->SetLoadedFileVersion("kept");
    EXPECT_FALSE(ReadFileVersionLine(*view, {"// only comments\n"}));
    EXPECT_EQ(view->GetLoadedFileVersion(), "kept");
    EXPECT_FALSE(ReadFileVersionLine(*view, {"MODULE:\n"}));
    EXPECT_EQ(view->GetLoadedFileVersion(), "");
}

namespace {

// Changes the first line at or after the one containing from that contains what.
bool editLine(std::vector<std::string>& lines, const std::string& from, const std::string& what,
              const std::string& replacement)
{
    size_t i = 0;
    while (i < lines.size() && lines[i].find(from) == std::string::npos)
        ++i;
    for (; i < lines.size(); ++i)
        if (size_t p = lines[i].find(what); p != std::string::npos) {
            lines[i].replace(p, what.size(), replacement);
            return true;
        }
    return false;
}

} // namespace

TEST_F(DesignFile, CorruptedObjectChecks)
{
    addCam("Gain_1", 10, 10);
    std::vector<std::string> lines;
    BuildCircuitLines(*view, lines);
    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
        const char* reportPart; // empty: loads
    };
    std::vector<Case> cases;
    cases.push_back({"as written", lines, ""});
    {
        auto l = lines;
        EXPECT_TRUE(editLine(l, "stateVariables", "simulationEndTime 0.0001", "simulationEndTime 0.0002"));
        cases.push_back({"view block edited", l,
                         "View Corrupted.\\par\nThis corruption can be caused by hand "
                         "editing of the circuit file\\par\n\\par\n"});
    }
    {
        auto l = lines;
        EXPECT_TRUE(editLine(l, "CAMg_generic_variables", "gain", "gain_edited"));
        cases.push_back({"CAM record edited", l, "The following CAMs are corruped in the .vmo file."});
    }
    {
        auto l = lines;
        for (auto it = l.begin(); it != l.end(); ++it)
            if (it->rfind("INFO1 ", 0) == 0) {
                l.erase(it);
                break;
            }
        EXPECT_TRUE(editLine(l, "stateVariables", "simulationEndTime 0.0001", "simulationEndTime 0.0002"));
        cases.push_back({"no INFO1: no checks", l, ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->NewDesign();
        std::string report = LoadCircuitLines(*view, nullptr, root + "c.vmo", c.lines, view->wireList);
        if (*c.reportPart == 0) {
            EXPECT_EQ(report, "");
        } else {
            EXPECT_NE(report.find(c.reportPart), std::string::npos) << report;
            EXPECT_NE(report.find(vemo::kReportCannotLoad), std::string::npos);
        }
    }
}

TEST_F(DesignFile, CamNeedingALaterProgramIsReported)
{
    addCam("Gain_1", 10, 10); // its definition asks for 2.2.0
    std::vector<std::string> lines;
    BuildCircuitLines(*view, lines);
    view->NewDesign();
    view->programVersion = "2.1.9";
    std::string report = LoadCircuitLines(*view, nullptr, root + "v.vmo", lines, view->wireList);
    EXPECT_NE(report.find(
                  "The following CAM's embedded in this .vmo file require a later version of "
                  "VEMO\\par\n\\par\nGain_1 requires VEMO version 2.2.0\\par\n \\par\nQuorlexDesigner2 "
                  "version \\cf3\\b  2.2.0 \\cf0\\b0 or higher is required. You are running \\cf10\\b 2.1.9 "
                  "\\cf0\\b0"),
              std::string::npos)
        << report;
}

TEST_F(DesignFile, ViewBlockReading)
{
    std::vector<std::string> block = {
        "BEGIN_VEMO_VIEWSAVE:\n", "-----------------------------------------\n",
        "SAVED_VARIABLES: KP40_Saved_Oprobe\n", "myProbeChannelNumber 3 INTEGER_VARIABLE: \n",
        "ENDSAVED_VARIABLES:\n", "SAVED_VARIABLES: KP40_Saved_Sprobe\n", "ENDSAVED_VARIABLES:\n",
        // a block left open: its reading stops at the end line
        "SAVED_VARIABLES: stateVariables\n", "simulationEndTime 0.5000000000 DOUBLE: \n",
        "END_VEMO_VIEWSAVE:\n", "-----------------------------------------\n", "after\n"};
    int pos = 0;
    ASSERT_TRUE(view->RestoreViewSettings(block, pos));
    EXPECT_EQ(pos, 10); // right after the end line
    EXPECT_EQ(view->generatorList.size(), 1u);
    EXPECT_EQ(view->probeList.size(), 1u); // on channel 3, not attached
    EXPECT_TRUE(view->IsScopeChannelInUse(3));
    // Without the end line nothing is read.
    std::vector<std::string> open(block.begin(), block.begin() + 9);
    VEMOViewModel other;
    pos = 0;
    EXPECT_FALSE(other.RestoreViewSettings(open, pos));
    EXPECT_EQ(other.simulationEndTime, 0.0001);
    EXPECT_EQ(pos, 9); // past what there is of it
    ASSERT_EQ(other.unreadBlocks.size(), 1u);
    EXPECT_EQ(other.unreadBlocks[0],
              "The block \"BEGIN_VEMO_VIEWSAVE:\" at line 1 has no \"END_VEMO_VIEWSAVE:\" "
              "line: it was not read, and saving the design writes it empty.");
}

TEST_F(DesignFile, ProbeRecordsLoadWithAWarning)
{
    addCam("Gain_1", 10, 10);
    std::vector<std::string> lines;
    BuildCircuitLines(*view, lines);
    auto it = std::find(lines.begin(), lines.end(), "BEGIN_VEMO_VIEWSAVE:\n");
    ASSERT_NE(it, lines.end());
    const int line = int(it - lines.begin()) + 3;
    // A probe record without its channel cannot be restored; it is reported by its line.
    lines.insert(it + 2, {"SAVED_VARIABLES: KP40_Saved_Oprobe\n", "ENDSAVED_VARIABLES:\n"});
    view->NewDesign();
    messages.clear();
    EXPECT_EQ(LoadCircuitLines(*view, nullptr, root + "p.vmo", lines, view->wireList), "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(root + "p.vmo"), std::string::npos);
    EXPECT_NE(messages[0].find(vemo::strFormat("line %d: the record has no channel number", line)),
              std::string::npos)
        << messages[0];
    EXPECT_TRUE(view->probeList.empty());
    EXPECT_EQ(cams().size(), 1u);
}

TEST_F(DesignFile, OwnerChipProblemsAreReported)
{
    CAMg* cam = addCam("Gain_1", 10, 10);
    chip* c = view->CreateChip(2, 0, 0);
    cam->SetOwner(c);
    std::vector<std::string> lines;
    BuildCircuitLines(*view, lines);
    // The chip's record gone: the owner id no longer resolves.
    std::vector<std::string> noChip;
    bool inChip = false;
    for (const std::string& l : lines) {
        if (l.rfind("BEGIN_VEMO_CHIPSAVE:", 0) == 0)
            inChip = true;
        if (!inChip)
            noChip.push_back(l);
        if (l.rfind("END_VEMO_CHIPSAVE:", 0) == 0)
            inChip = false;
    }
    view->NewDesign();
    std::string report = LoadCircuitLines(*view, nullptr, root + "o.vmo", noChip, view->wireList);
    EXPECT_NE(report.find("CAM Gain_1: its chip is missing from the file."), std::string::npos) << report;
    // With the chip present, a CAM the chip cannot take back is reported too.
    view->NewDesign();
    report = LoadCircuitLines(*view, nullptr, root + "o.vmo", lines, view->wireList);
    if (!report.empty()) {
        EXPECT_NE(report.find("could not be placed in chip"), std::string::npos) << report;
    }
}

TEST_F(DesignFile, OffSheetCamIsDroppedAtOpen)
{
    addCam("Gain_1", 10, 10);
    addCam("Gain_2", -5, 10);
    std::string path = root + "off.vmo";
    ASSERT_TRUE(view->SaveCircuit(path));
    EXPECT_EQ(view->OpenDesign(path, false), "");
    ASSERT_EQ(cams().size(), 1u);
    EXPECT_EQ(cams()[0]->GetInstanceName(), "Gain_1");
}
