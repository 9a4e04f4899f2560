#include "app/DesignFile.h"

#include "app/DesignCeiling.h"
#include "app/VEMOViewModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Drawable.h"
#include "foundation/RtfHeader.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/Vu_timer_Object.h"
#include "foundation/core/Compression.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/RecordScan.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextUtils.h"
#include "foundation/core/VersionString.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/crypto.h"
#include "foundation/core/ip_parse.h"
#include "platform/Folders.h"
#include "platform/WholeFile.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WiringOperations.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::string escaped(const std::string& text)
{
    std::string s = text;
    EscapeRtfText(s);
    return s;
}

} // namespace

namespace vemo {

const char* const kReportNotCompatible =
    "\\cf10ERROR\\cf0  - This file is corrupted and / or not compatible with the current version of "
    "QuorlexDesigner.";
const char* const kReportCannotLoad = "\\par\n\\cf10 ERROR \\cf0  - This circuit file cannot be loaded. "
                                      "Loading has been aborted";

namespace {

long long gFailAfterBytes = -1;

} // namespace

void setDesignWriteFailureForTesting(long long afterBytes)
{
    gFailAfterBytes = afterBytes;
}

namespace {

// Which message a failed read shows.
enum class ReadFailure { None, NoName, NotReadable, TooLarge, OpenFailed, Damaged };

struct DesignRead
{
    ReadFailure failure = ReadFailure::None;
    std::string error;
    std::vector<std::string> lines;
};

// A limit's bytes: in MB when whole.
std::string sizeText(size_t bytes)
{
    return bytes % (size_t(1) << 20) == 0 ? strFormat("%d MB", static_cast<int>(bytes >> 20))
                                          : strFormat("%zu bytes", bytes);
}

// The read without its messages, so that it may run on another thread.
DesignRead readQuietly(const std::string& path, const DesignTextLimits& textLimits)
{
    DesignRead r;
    if (path.empty()) {
        r.failure = ReadFailure::NoName;
        r.error = "You did not specify an input file name.\n";
        return r;
    }
    if (!FileReadable(path)) {
        r.failure = ReadFailure::NotReadable;
        r.error = strFormat("Cannot find file:  %s \n", path.c_str());
        return r;
    }
    cStdioFileArray reader;
    // A small file cannot take the memory: the read stops at the first limit it passes.
    cStdioFileArray::Limits limits;
    limits.bytes = textLimits.bytes;
    limits.lineBytes = textLimits.lineBytes;
    limits.lines = textLimits.lines;
    const bool stored = reader.IsCompressedFile(path) == 1;
    if (reader.Open(path, limits) != 1) {
        using Limit = cStdioFileArray::LimitReached;
        const Limit reached = reader.GetLimitReached();
        if (reached == Limit::None) {
            r.failure = ReadFailure::OpenFailed;
            r.error = reader.GetErrorText();
            return r;
        }
        r.failure = ReadFailure::TooLarge;
        const std::string what =
            reached == Limit::Lines   ? strFormat("more than %zu lines", textLimits.lines)
            : reached == Limit::Bytes ? "more than " + sizeText(textLimits.bytes)
                                      : "a line of more than " + sizeText(textLimits.lineBytes);
        r.error =
            stored
                ? strFormat("The compressed data of file %s inflates to %s; it is not a design file.\n",
                            path.c_str(), what.c_str())
                : strFormat("The file %s holds %s; it is not a design file.\n", path.c_str(), what.c_str());
        return r;
    }
    // A damaged or truncated stream opens with what could be inflated: refuse it.
    if (!reader.GetErrorText().empty()) {
        r.failure = ReadFailure::Damaged;
        r.error = reader.GetErrorText();
        return r;
    }
    r.lines = std::move(static_cast<std::vector<std::string>&>(reader));
    return r;
}

// The file as it was when a read began; a read of a file changed since is not used.
struct FileStamp
{
    bool exists = false;
    struct stat st{};
    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && (!exists || (st.st_ino == o.st.st_ino && st.st_dev == o.st.st_dev &&
                                                   st.st_size == o.st.st_size &&
                                                   st.st_mtim.tv_sec == o.st.st_mtim.tv_sec &&
                                                   st.st_mtim.tv_nsec == o.st.st_mtim.tv_nsec));
    }
};

FileStamp stampOf(const std::string& path)
{
    FileStamp s;
    s.exists = ::stat(path.c_str(), &s.st) == 0;
    return s;
}

struct PrefetchedDesign
{
    std::mutex lock;
    std::string path;
    FileStamp stamp;
    std::future<DesignRead> read;
};

PrefetchedDesign& prefetched()
{
    static PrefetchedDesign p;
    return p;
}

} // namespace

void prefetchDesignLines(const std::string& path)
{
    PrefetchedDesign& p = prefetched();
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.read.valid())
        return;
    p.path = path;
    p.stamp = stampOf(path);
    p.read = std::async(std::launch::async, [path] { return readQuietly(path, DesignTextLimits()); });
}

void discardPrefetchedDesign()
{
    PrefetchedDesign& p = prefetched();
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.read.valid())
        p.read.get();
}

int readDesignLines(const std::string& path, std::vector<std::string>& lines, std::string& error,
                    const DesignTextLimits& limits)
{
    DesignRead r;
    bool done = false;
    {
        PrefetchedDesign& p = prefetched();
        std::lock_guard<std::mutex> hold(p.lock);
        if (p.read.valid()) {
            DesignRead early = p.read.get();
            if (p.path == path && limits == DesignTextLimits() && p.stamp == stampOf(path)) {
                r = std::move(early);
                done = true;
            }
        }
    }
    if (!done)
        r = readQuietly(path, limits);
    error = r.error;
    switch (r.failure) {
    case ReadFailure::None:
        if (lines.empty())
            lines = std::move(r.lines);
        else
            lines.insert(lines.end(), std::make_move_iterator(r.lines.begin()),
                         std::make_move_iterator(r.lines.end()));
        return 0;
    case ReadFailure::NoName:
        showMessage(MessageKind::Error, "Error detected:   " + error);
        return -1;
    case ReadFailure::NotReadable:
        showMessage(MessageKind::Warning, "Warning:   " + error);
        return -1;
    case ReadFailure::OpenFailed:
        showMessage(MessageKind::Error,
                    strFormat("Can't open file %s error code = %s\n", path.c_str(), error.c_str()));
        return -1;
    case ReadFailure::TooLarge:
    case ReadFailure::Damaged:
        break;
    }
    return -2;
}

void DesignTextCount::Add(const std::string& l)
{
    bytes += l.size();
    for (size_t at = 0; at < l.size();) {
        const void* nl = std::memchr(l.data() + at, '\n', l.size() - at);
        if (!nl) {
            run += l.size() - at;
            break;
        }
        const size_t end = size_t(static_cast<const char*>(nl) - l.data());
        longest = std::max(longest, run + end - at);
        run = 0;
        ++lines;
        at = end + 1;
    }
}

std::string DesignTextCount::Over(const DesignTextLimits& limits, const std::string& outcome) const
{
    const size_t count = Lines();
    const size_t widest = std::max(longest, run);
    if (bytes > limits.bytes)
        return strFormat("The design's text would be %zu bytes, more than the %s a design file may hold; %s.",
                         bytes, sizeText(limits.bytes).c_str(), outcome.c_str());
    if (count > limits.lines)
        return strFormat("The design's text would be %zu lines, more than the %zu lines a design file may hold; "
                         "%s.",
                         count, limits.lines, outcome.c_str());
    if (widest > limits.lineBytes)
        return strFormat("A line of the design's text would be %zu bytes, more than the %s a line of a design "
                         "file may hold; %s.",
                         widest, sizeText(limits.lineBytes).c_str(), outcome.c_str());
    return std::string();
}

std::string DesignTextOverLimits(const std::vector<std::string>& lines, const DesignTextLimits& limits)
{
    DesignTextCount count;
    for (const std::string& l : lines)
        count.Add(l);
    return count.Over(limits);
}

bool writeStoredBytes(const std::string& path, const std::string& stored, std::string* reason)
{
    // Written beside the target (a link is followed), keeping the old file's permissions.
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    file.setDirectWriteFallback(false);
    std::string why;
    bool ok = OpenWholeFile(file, why);
    if (ok && gFailAfterBytes >= 0 && static_cast<long long>(stored.size()) > gFailAfterBytes) {
        file.write(stored.data(), gFailAfterBytes);
        file.cancelWriting();
        why = "Writing was stopped for a test.";
        ok = false;
    }
    ok = ok && WriteWholeFile(file, stored.data(), stored.size(), why) && CommitWholeFile(file, why);
    if (!ok && reason)
        *reason = why;
    return ok;
}

namespace {

bool compressionFailed(int rc, std::string* reason)
{
    ReportZlibError(rc);
    if (reason)
        *reason = "The design could not be compressed.";
    return false;
}

} // namespace

bool writeStoredDesign(const std::string& path, const std::vector<std::string>& lines, std::string* reason,
                       const DesignTextLimits& limits)
{
    // A design the reader would refuse is not written: the old file stays as it was.
    if (std::string over = DesignTextOverLimits(lines, limits); !over.empty()) {
        if (reason)
            *reason = over;
        return false;
    }
    std::string stored;
    if (const int rc = compressLines(lines, stored); rc < 0)
        return compressionFailed(rc, reason);
    return writeStoredBytes(path, stored, reason);
}

} // namespace vemo

bool FileReadable(const std::string& path)
{
    // Opened without waiting (a FIFO would block an ordinary open), and only a regular file counts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

std::string ComputeTextDigest(const std::string& text)
{
    crypto c;
    return std::string(c.Digest(text));
}

namespace vemo {

std::string DesignObjectsOverLimit(size_t objects, const DesignTextLimits& limits)
{
    if (objects <= limits.objects)
        return std::string();
    return strFormat("The design holds %zu objects, more than the %zu objects a design file may hold; the "
                     "design was not saved.",
                     objects, limits.objects);
}

int findVersionLine(const std::vector<std::string>& lines)
{
    ip_parse parser(KeywordTable, " \t");
    for (size_t i = 0; i < lines.size(); ++i) {
        int pos = 0;
        std::string word = parser.ExtractNextWord(lines[i], pos);
        if (word.empty())
            continue;
        return parser.GetTokenCodeOfString(word) == kw::VEMO_VERSION ? static_cast<int>(i) : -1;
    }
    return -1;
}

} // namespace vemo

std::string FindVersionInLines(const std::vector<std::string>& lines)
{
    int i = vemo::findVersionLine(lines);
    if (i < 0)
        return std::string();
    ip_parse parser(KeywordTable, " \t");
    int pos = 0;
    parser.ExtractNextWord(lines[static_cast<size_t>(i)], pos);
    return parser.ExtractNextWord(lines[static_cast<size_t>(i)], pos);
}

bool ReadFileVersionLine(VEMOViewModel& view, const std::vector<std::string>& lines)
{
    ip_parse parser(KeywordTable, " \t");
    for (const std::string& line : lines) {
        int pos = 0;
        std::string word = parser.ExtractNextWord(line, pos);
        if (word.empty())
            continue;
        if (parser.GetTokenCodeOfString(word) == kw::VEMO_VERSION) {
            view.SetLoadedFileVersion(parser.ExtractNextWord(line, pos));
            return true;
        }
        view.SetLoadedFileVersion(std::string());
        return false;
    }
    return false;
}

bool DeleteCAMsCreatedWhileLoading()
{
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    std::vector<CAMg*> made;
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->IsCreatedWhileLoading())
            made.push_back(*it);
    for (CAMg* cam : made)
        cams.DeleteCAM(cam);
    return true;
}

// ---- wiring ----

namespace {

// Every wire mesh with its nodes and routed wires.
void SaveAllWireMeshes(std::vector<std::string>& lines)
{
    Singleton<WireMeshManager>::Instance()->SaveAllMeshes(lines);
}

// The mesh sections, or the routed wires of the older form, from pos, the end of the CAM records; the
// next reader starts ten lines before the end of the last section read, but never inside a CAM record,
// whose texts may hold a line that begins with any keyword.
void LoadWiring(const std::vector<std::string>& lines, int& pos, VEMOViewModel& view, GrafUtil* grafUtil,
                vemo::WireList& wireList)
{
    const int camsEnd = pos;
    if (Singleton<WireMeshManager>::Instance()->LoadMeshes(lines, pos, &view)) {
        pos = std::max(pos, camsEnd);
        return;
    }
    pos = camsEnd;
    for (;;) {
        const kw::RecordSpan span = kw::FindRecord(lines, pos, kw::RecordKind::Wire);
        if (!span.Found())
            break;
        pos = span.past;
        CompoundWire* w = ReadCompoundWireRecord(lines, span);
        if (!w || w->IsRecordDamaged()) {
            // A hand-edited or damaged wire record is dropped and reported as a corrupted wire.
            delete w;
            view.damagedLegacyWires++;
        } else {
            w->SetGrafUtil(grafUtil);
            wireList.push_back(w);
        }
    }
    pos = std::max(pos - 10, camsEnd);
}

} // namespace

// ---- writer ----

std::string DesignVersionLine(const std::string& version)
{
    return vemo::strFormat("%s \"%s\" \n", kw::Keyword(kw::VEMO_VERSION).c_str(), version.c_str());
}

void BuildCircuitPieces(VEMOViewModel& view, const std::function<void(std::vector<std::string>&)>& take)
{
    std::vector<std::string> piece{DesignVersionLine(view.GetFileFormatVersion()),
                                   "//WARNING: Do not hand edit this vmo circuit file.\n//Doing so will render "
                                   "the circuit  unrecoverable\n"};
    view.viewBlockCorrupted = 0;
    take(piece);
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it) {
        int type = (*it)->GetObjectType();
        if (type != DRAWABLE_CAMG && type != DRAWABLE_IOCELLS)
            continue;
        piece.clear();
        (*it)->Save(piece);
        take(piece);
    }
    piece.clear();
    SaveAllWireMeshes(piece);
    take(piece);
    piece.clear();
    view.SaveViewSettings(piece);
    view.SaveMcuBlock(piece);
    view.SaveStateDrivenBlock(piece);
    take(piece);
}

void BuildCircuitLines(VEMOViewModel& view, std::vector<std::string>& lines)
{
    bool first = true;
    BuildCircuitPieces(view, [&lines, &first](std::vector<std::string>& piece) {
        auto from = piece.begin();
        // The version line goes in front of whatever the array held.
        if (std::exchange(first, false) && from != piece.end())
            lines.insert(lines.begin(), std::move(*from++));
        lines.insert(lines.end(), std::make_move_iterator(from), std::make_move_iterator(piece.end()));
    });
}

bool WriteCircuitLines(const std::string& path, const std::vector<std::string>& lines, std::string* reason,
                       const vemo::DesignTextLimits& limits)
{
    // A design refused for its size shows no compression warning first.
    if (std::string over = vemo::DesignTextOverLimits(lines, limits); !over.empty()) {
        if (reason)
            *reason = over;
        return false;
    }
    for (const std::string& l : lines)
        if (l.size() > vemo::kLongestCompressedLine)
            vemo::showMessage(vemo::MessageKind::Error, "File Compression Error", "error");
    return vemo::writeStoredDesign(path, lines, reason, limits);
}

namespace vemo {

StoreResult storeDesign(VEMOViewModel& view, std::string& stored, std::string* reason,
                        const DesignTextLimits& limits, bool warnOfLongLines, std::vector<std::string>* lines,
                        DesignTextCount* counted)
{
    // Its load makes an object for each of the design's: one that could not come back is not stored.
    if (std::string over = DesignObjectsOverLimit(size_t(id_table::Global()->GetLiveObjectCount()), limits);
        !over.empty()) {
        if (reason)
            *reason = over;
        return StoreResult::OverLimit;
    }
    DesignTextCount count;
    LineCompressor z;
    size_t longLines = 0;
    if (lines)
        lines->clear();
    BuildCircuitPieces(view, [&](std::vector<std::string>& piece) {
        for (const std::string& l : piece) {
            count.Add(l);
            if (l.size() > kLongestCompressedLine)
                ++longLines;
            z.Add(l);
        }
        if (lines)
            lines->insert(lines->end(), std::make_move_iterator(piece.begin()), std::make_move_iterator(piece.end()));
        piece.clear();
    });
    if (counted)
        *counted = count;
    // A design refused for its size shows no compression warning first.
    if (std::string over = count.Over(limits); !over.empty()) {
        if (reason)
            *reason = over;
        return StoreResult::OverLimit;
    }
    if (warnOfLongLines)
        for (size_t i = 0; i < longLines; ++i)
            showMessage(MessageKind::Error, "File Compression Error", "error");
    if (const int rc = z.Finish(); rc < 0) {
        compressionFailed(rc, reason);
        return StoreResult::NotCompressed;
    }
    stored = std::move(z.Stored());
    return StoreResult::Stored;
}

} // namespace vemo

bool BuildAndWriteCircuitFile(const std::string& path, VEMOViewModel& view, std::vector<std::string>* out,
                              std::string* reason, const vemo::DesignTextLimits& limits)
{
    // The lines are compressed as they are made, each record's let go once it is in unless they are
    // given back; a design its load could not make again is refused there.
    std::string stored;
    return vemo::storeDesign(view, stored, reason, limits, true, out) == vemo::StoreResult::Stored &&
           vemo::writeStoredBytes(path, stored, reason);
}

// ---- reader ----

namespace {

// The contacts are made after the load mapped the stored ids; each registered the id reserved for it
// as meaning its own. The routed wires map their ends, owners and their nets' drivers once more, as
// after contacts are re-created by the CAM dialog, so that what is saved next names live objects.
void updateWiringToContacts()
{
    Drawable::TellObjectsToUpdateReferenceIds(DRAWABLE_COMPOUNDWIRE);
}

// Places every CAM into its owner chip after its contacts exist; the failures as rich text.
std::string setUpContactsAndResources(const std::map<const CAMg*, int>& storedOwners)
{
    std::string failures;
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    std::vector<CAMg*> all(cams.Begin(), cams.End());
    // The wires are attached to the new contacts once, after the last CAM made them.
    WiringOperations::EndAttachmentBatch attachOnce;
    for (CAMg* cam : all) {
        cam->CreateContacts();
        auto stored = storedOwners.find(cam);
        int ownerId = stored != storedOwners.end() ? stored->second : cam->GetOwnerId();
        if (ownerId == 0)
            continue; // a CAM off every chip claims nothing
        Drawable* owner = cam->GetOwnerId() != 0 ? cam->GetOwner() : nullptr;
        if (!owner || owner->GetObjectType() != DRAWABLE_CHIP) {
            failures += "CAM " + escaped(vemo::shownName(cam->GetInstanceName())) +
                        ": its chip is missing from the file.\\par\n";
            continue;
        }
        if (!cam->PlaceMeInChip(owner))
            failures += "CAM " + escaped(vemo::shownName(cam->GetInstanceName())) +
                        " could not be placed in chip " +
                        escaped(vemo::shownName(static_cast<chip*>(owner)->GetChipName())) +
                        ": the chip has not the resources it uses.\\par\n";
    }
    return failures;
}

// The refusal of the first record of the kind from from on that has lost its START or END line; empty
// when there is none.
std::string damagedRecord(const std::vector<std::string>& lines, int from, kw::RecordKind kind,
                          const std::string& path)
{
    const kw::RecordSpan span = kw::FindDamagedRecord(lines, from, kind);
    if (!span.Found())
        return std::string();
    const char* what = kind == kw::RecordKind::Cam ? "CAM" : "chip";
    // Named by the line it has: its START line, or for a record without one the first line found of it.
    const bool noEnd = span.form == kw::RecordSpan::Form::NoEnd;
    return vemo::strFormat("\\cf10ERROR\\cf0  - The %s record %s line %d of file %s has no %s line.\\par\n",
                           what, noEnd ? "that starts at" : "at", span.start + 1, escaped(path).c_str(),
                           kw::Keyword(noEnd ? kw::EndKeyword(kind) : kw::StartKeyword(kind)).c_str());
}

// The refusal, with the file it is about.
std::string notCompatible(const std::string& path)
{
    return std::string(vemo::kReportNotCompatible) + "\\par\n" + escaped(path);
}

std::string wrap(const std::string& body)
{
    return body.empty() ? body : vemo::kStandardRtfHeader + body + vemo::kRtfBodyClosing;
}

// The object ids of a load, held to the limit of its objects for the load's time.
class LoadIdLimit
{
public:
    explicit LoadIdLimit(size_t objects) : myTable(*id_table::Global()), myPrevious(myTable.GetIdLimit())
    {
        const size_t most = std::min(objects, size_t(id_table::kMaxObjects));
        myTable.SetIdLimit(id_table::kFirstId + int(most) - 1);
    }
    ~LoadIdLimit() { myTable.SetIdLimit(myPrevious); }
    LoadIdLimit(const LoadIdLimit&) = delete;
    LoadIdLimit& operator=(const LoadIdLimit&) = delete;

    bool Passed() const { return myTable.PassedLimit(); }

private:
    id_table& myTable;
    int myPrevious;
};

std::string objectsPastLimit(const std::string& path, size_t objects)
{
    return vemo::strFormat("\\cf10ERROR\\cf0  - The design in file %s holds more than the %zu objects a design may "
                           "hold.",
                           escaped(path).c_str(), objects) +
           vemo::kReportCannotLoad;
}

} // namespace

namespace {

// The load of lines; with owned (the same array as lines) each line is let go once it is read.
std::string loadLines(VEMOViewModel& view, GrafUtil* grafUtil, const std::string& path,
                      const std::vector<std::string>& lines, std::vector<std::string>* owned,
                      vemo::WireList& wireList, const vemo::DesignTextLimits& limits)
{
    auto release = [owned](int from, int to) {
        if (owned)
            for (int i = std::max(from, 0); i < to && i < static_cast<int>(owned->size()); ++i)
                std::string().swap((*owned)[static_cast<size_t>(i)]);
    };
    // The CAM records are taken out of an owned array as they are read.
    auto nextCam = [owned, &lines](int& at) {
        return owned ? TakeNextCAMFromStringArray(*owned, at) : GetNextCAMaFromStringArray(lines, at);
    };
    // Window updates stay locked while the design loads (the widget does it; nothing to lock headless).
    Vu_timer_Object total("Total Load time");
    bool haveVersion = ReadFileVersionLine(view, lines);
    view.viewBlockCorrupted = 0;
    view.storedInfo1.clear(); // a design without INFO1 must not take the last design's
    view.generatorRecordProblems.clear();
    view.probeRecordProblems.clear();
    view.damagedLegacyWires = 0;
    view.loadNotes.clear();
    std::string version = view.GetLoadedFileVersion();
    if (!haveVersion || CompareVersionStrings(version, vemo::kOldestDesignVersion) < 0) {
        Vu_timer_Object trace("TRACE1");
        return wrap(notCompatible(path));
    }
    if (CompareVersionStrings(version, view.GetFileFormatVersion()) > 0) {
        Vu_timer_Object trace("TRACE3");
        return wrap(vemo::strFormat("This circuit must be read with QuorlexDesigner \\cf3version %s \\cf0 or "
                                    "later.\\par\n",
                                    version.c_str()) +
                    vemo::strFormat("You are currently running \\bversion %s\\b0.\n\nPlease upgrade to the "
                                    "latest version of QuorlexDesigner.",
                                    view.GetProgramVersion().c_str()));
    }

    Singleton<WireMeshManager>::Instance()->ClearCorruptedWires();
    // Ids past the limit are handed out without a lookup that finds them: a load that needs one is
    // refused once its objects stand.
    LoadIdLimit idLimit(limits.objects);
    Drawable::BeginLoading();
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    std::map<const CAMg*, int> storedOwners; // the owner ids as the file gave them
    // The CAM records start after the version line; comment lines may stand before it, and the CAM
    // reader refuses a version line in its range.
    int pos = vemo::findVersionLine(lines) + 1;
    // A record that never ends, or never starts, would be left out without a word, and the next save
    // would lose it.
    auto unended = [&](int from) {
        const std::string damage = damagedRecord(lines, from, kw::RecordKind::Cam, path);
        if (damage.empty())
            return damage;
        DeleteCAMsCreatedWhileLoading();
        Drawable::FinishLoading();
        return wrap(damage);
    };
    // The line of the record read last, for its report.
    auto startLine = [&lines](int from) { return kw::FindRecord(lines, from, kw::RecordKind::Cam).start; };
    int camLine = startLine(pos);
    CAMg* cam = nextCam(pos);
    if (!cam) {
        if (std::string refusal = unended(pos); !refusal.empty())
            return refusal;
        Drawable::FinishLoading();
        Vu_timer_Object trace("TRACE4");
        // Lines that end in lone carriage returns are one line: the CAM records are in it.
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find('\r') != std::string::npos)
                return wrap(
                    vemo::strFormat("\\cf10ERROR\\cf0  - Unable to read CAM from file %s: line %d holds "
                                    "a carriage return that ends no line.\\par\n",
                                    escaped(path).c_str(), int(i) + 1));
        return wrap(vemo::strFormat("\\cf10ERROR\\cf0  - Unable to read CAM from file %s\\par\n",
                                    escaped(path).c_str()));
    }
    while (cam) {
        cam->SetGrafUtil(grafUtil);
        if (cam->myDefinitionLoaded != 0) {
            std::string title = GetFileTitleFromPath(path);
            std::string errors = cam->GetAndClearLoadErrors();
            cam->WriteLoadErrorFile(title + ".err");
            std::string report =
                vemo::strFormat("\\cf10 ERROR loading circuit file %s\\cf0\\par\n  -  the CAM record that "
                                "starts at line %d: %s see file %s.err for further detail\\par\n",
                                escaped(path).c_str(), camLine + 1, errors.c_str(), title.c_str());
            DrawableDeleter()(cam);
            DeleteCAMsCreatedWhileLoading();
            Drawable::FinishLoading();
            Vu_timer_Object trace("TRACE5");
            return wrap(report);
        }
        cams.AddCAM(cam);
        int32_t owner = cam->GetOwnerId();
        if (owner == 0)
            cam->GetGenericVariables().GetInt("RestoredOwnerChipObjectid", owner);
        storedOwners[cam] = owner;
        int before = pos;
        camLine = startLine(pos);
        cam = nextCam(pos);
        if (cam && pos <= before && cam->myDefinitionLoaded == 0) {
            // A reader that does not move on would read the same record forever.
            DrawableDeleter()(cam);
            break;
        }
    }
    if (std::string refusal = unended(pos); !refusal.empty())
        return refusal;
    const int camsEnd = pos;
    if (idLimit.Passed()) {
        DeleteCAMsCreatedWhileLoading();
        Drawable::FinishLoading();
        return wrap(objectsPastLimit(path, limits.objects));
    }

    {
        Vu_timer_Object t("Load wire mesh");
        LoadWiring(lines, pos, view, grafUtil, wireList);
    }
    // A chip record that never ends or never starts would be left out; its cells and CAMs would name a
    // missing chip.
    const std::string damagedChip = damagedRecord(lines, pos, kw::RecordKind::Chip, path);
    {
        Vu_timer_Object t("Load chips");
        ChipManager& chips = *Singleton<ChipManager>::Instance();
        while (pos < static_cast<int>(lines.size())) {
            int before = pos;
            chip* c = chip::CreateFromStringArray(lines, &pos);
            if (!c)
                break;
            chips.AddChip(c);
            if (pos <= before)
                break;
        }
    }
    // The readers after the chips' look at nothing before where the chips ended.
    release(camsEnd, pos);
    {
        Vu_timer_Object t("Load view and MCU");
        view.RestoreViewSettings(lines, pos);
        view.LoadMcuBlock(lines, pos);
        view.LoadStateDrivenBlock(lines, pos);
    }
    // Nothing reads the lines from here on.
    if (owned)
        std::vector<std::string>().swap(*owned);
    {
        Vu_timer_Object t("LoadEnd");
        Drawable::FinishLoading();
    }
    std::string placement;
    {
        Vu_timer_Object t("setUpContacts and Load resources");
        placement = setUpContactsAndResources(storedOwners);
        updateWiringToContacts();
        view.AttachRestoredGenerators();
        view.AttachRestoredProbes();
    }
    if (idLimit.Passed())
        return wrap(objectsPastLimit(path, limits.objects));
    if (!damagedChip.empty())
        return wrap(damagedChip + vemo::kReportCannotLoad);
    // Wires whose ends did not come back are dropped (and counted for the corrupted-object check).
    Singleton<WireMeshManager>::Instance()->RemoveUnresolvedWires();
    std::string report;
    if (view.ReportCorruptedObjects(report) == 0)
        return wrap(report + vemo::kReportCannotLoad);
    if (!placement.empty())
        return wrap(placement + vemo::kReportCannotLoad);
    // What the mesh reader could not read, and what the load dropped or changed, is told once the rest
    // of the design stands.
    std::string notes = Singleton<WireMeshManager>::Instance()->GetLoadErrors();
    for (const std::string& n : view.loadNotes)
        notes += n + "\n";
    if (!notes.empty())
        vemo::showMessage(vemo::MessageKind::Warning,
                          vemo::strFormat("The design %s could not be read whole; the rest of the design is "
                                          "loaded.\n%s",
                                          path.c_str(), notes.c_str()));
    if (!view.probeRecordProblems.empty()) {
        std::string text = vemo::strFormat("The design %s holds oscilloscope probe records that cannot be "
                                           "restored; they are left out:\n",
                                           path.c_str());
        for (const std::string& problem : view.probeRecordProblems)
            text += "  " + problem + "\n";
        vemo::showMessage(vemo::MessageKind::Warning, text);
    }
    if (!view.generatorRecordProblems.empty()) {
        std::string text = vemo::strFormat("The design %s has damaged signal generator records; these values "
                                           "were refused and keep their defaults:",
                                           path.c_str());
        for (const std::string& problem : view.generatorRecordProblems)
            text += "\n  " + path + ", " + problem;
        vemo::showMessage(vemo::MessageKind::Warning, text);
    }
    return std::string();
}

} // namespace

std::string LoadCircuitLines(VEMOViewModel& view, GrafUtil* grafUtil, const std::string& path,
                             const std::vector<std::string>& lines, vemo::WireList& wireList,
                             const vemo::DesignTextLimits& limits)
{
    return loadLines(view, grafUtil, path, lines, nullptr, wireList, limits);
}

std::string LoadCircuitFile(VEMOViewModel& view, GrafUtil* grafUtil, const std::string& path,
                            vemo::WireList& wireList, const vemo::DesignTextLimits& limits)
{
    std::vector<std::string> lines;
    std::string error;
    int rc;
    {
        Vu_timer_Object t("Time to read file");
        rc = vemo::readDesignLines(path, lines, error, limits);
    }
    if (rc == -2)
        return wrap(notCompatible(path) + "\\par\n" + escaped(error));
    if (rc != 0)
        return wrap(notCompatible(path));
    // What the design's text is, for the editor to count what comes in on top of it.
    vemo::DesignTextCount text;
    text.lines = lines.size();
    for (const std::string& l : lines)
        text.bytes += l.size();
    const vemo::DesignTextMark at = vemo::designTextMark();
    std::string report = loadLines(view, grafUtil, path, lines, &lines, wireList, limits);
    if (report.empty())
        vemo::noteDesignText(text, at);
    return report;
}
