#pragma once
// The design file (".vmo"): the version line, the warning comment, the CAM records, the wire meshes,
// the chips and the view block, the C-code and state-driven blocks, deflated and scrambled as one
// stream. The writer compresses the lines record by record as they are made; the reader checks the
// version and hands each section to its owner in file order.
#include "foundation/id_table.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class GrafUtil;
class CompoundWire;
class VEMOViewModel;

namespace vemo {
class WireList;
// The oldest design format this program reads.
inline constexpr const char* kOldestDesignVersion = "2.0.16";
// The objects a design holds at most (CAMs and cells, their contacts, chips with their labels, nets,
// wires, nodes, probes and generators): each takes one of the object ids when it is loaded.
inline constexpr size_t kMaxDesignObjects = size_t(id_table::kMaxObjects);
// What a design's text holds at most, stored or plain, so that a small damaged or hostile file cannot
// take the memory (reading it takes about 1.3 GB at these limits). Every object of a design takes an id,
// so the text follows from the objects: a chip with its input/output cells writes 178 KB in 6,248 lines
// for its 36 objects (4.9 KB and 174 lines an object), a chip filled with any one library CAM 4.4 to
// 6.6 KB and 132 to 226 lines an object, nets and wires less. 8 KB and 256 lines an object, with room for
// long names and parameter texts, let every such design reach the object limit. Chips filled with
// FILTERBIQUAD, SumHalfCycle4, Selector2 or CompHyst (up to 13 KB and 510 lines an object) reach these
// limits first; the editor refuses an insert or paste that would pass them.
inline constexpr size_t kDesignBytesPerObject = size_t(8) << 10;
inline constexpr size_t kDesignLinesPerObject = 256;
// Rounded up: to whole MB, to hundred thousands of lines.
inline constexpr size_t kMaxInflatedDesignBytes =
    (kMaxDesignObjects * kDesignBytesPerObject + (size_t(1) << 20) - 1) >> 20 << 20;
inline constexpr size_t kMaxDesignLines = (kMaxDesignObjects * kDesignLinesPerObject + 99999) / 100000 * 100000;
inline constexpr size_t kMaxDesignLineBytes = size_t(1) << 20;
static_assert(kMaxInflatedDesignBytes == size_t(508) << 20 && kMaxDesignLines == 16700000);
// The limits a design is held to, by the reader and by the writer: a design the writer lets through
// opens again.
struct DesignTextLimits
{
    size_t bytes = kMaxInflatedDesignBytes;
    size_t lineBytes = kMaxDesignLineBytes;
    size_t lines = kMaxDesignLines;
    size_t objects = kMaxDesignObjects;
    DesignTextLimits(size_t maxBytes = kMaxInflatedDesignBytes, size_t maxLineBytes = kMaxDesignLineBytes,
                     size_t maxLines = kMaxDesignLines, size_t maxObjects = kMaxDesignObjects)
        : bytes(maxBytes), lineBytes(maxLineBytes), lines(maxLines), objects(maxObjects)
    {
    }
    bool operator==(const DesignTextLimits&) const = default;
};
// Why a design of that many objects could not be loaded again (naming the limit), empty when it can.
std::string DesignObjectsOverLimit(size_t objects, const DesignTextLimits& limits = {});
// Why the lines, written as one text, would pass a limit (naming it), empty when they keep within all.
// They are counted as the reader counts: every byte, every line (text after the last newline is one
// more), the bytes of each line before its newline.
std::string DesignTextOverLimits(const std::vector<std::string>& lines, const DesignTextLimits& limits = {});
// The same count made element by element.
struct DesignTextCount
{
    size_t bytes = 0, lines = 0, run = 0, longest = 0;
    void Add(const std::string& element);
    // The lines counted; text after the last newline is one more.
    size_t Lines() const { return lines + (run > 0 ? 1 : 0); }
    // Why the text passes a limit (naming it), ending with the outcome; empty when it keeps within all.
    std::string Over(const DesignTextLimits& limits = {}, const std::string& outcome = "the design was not saved") const;
};
// Lines longer than this show the compression warning (they are written whole all the same).
inline constexpr size_t kLongestCompressedLine = 1024;

// The load reports (rich-text bodies, without header and trailer).
extern const char* const kReportNotCompatible;
extern const char* const kReportCannotLoad;

// Reads a design (stored or plain) into lines. 0 on success; -1 with a message shown (as the text
// reader gives them) and the reason in error: missing or unreadable file; -2 with the reason in error:
// damaged or truncated compressed data, or data past a limit (the bytes, a line's bytes, the lines),
// which is read no further than that.
int readDesignLines(const std::string& path, std::vector<std::string>& lines, std::string& error,
                    const DesignTextLimits& limits = {});
// Starts reading a design on another thread; the next readDesignLines takes the result when it reads
// the same unchanged file with the default limit, and drops it otherwise.
void prefetchDesignLines(const std::string& path);
// Waits for a read started by prefetchDesignLines that no reader took, and drops it.
void discardPrefetchedDesign();

// Writes the stored form through a temporary file in the same folder that replaces the file only
// when everything was written (keeping the old file's permissions and following a link to it).
// False on any file or compression error, with the system's reason when reason is not null; the old
// file is then unchanged. Lines that pass the limits are refused before anything is written, the
// reason naming the limit.
bool writeStoredDesign(const std::string& path, const std::vector<std::string>& lines,
                       std::string* reason = nullptr, const DesignTextLimits& limits = {});
// The same for bytes already in the stored form.
bool writeStoredBytes(const std::string& path, const std::string& stored, std::string* reason = nullptr);
// The stored form of the view's design, its lines compressed as they are made (the whole array of
// them is never held); the reason in reason when it holds more objects than its load could make
// again, when its text passes a limit, or when it cannot be compressed.
// warnOfLongLines shows the compression warning for every line over 1024 bytes; lines, when not null,
// is given the line array as well.
// counted, when not null, is given the text's count (also when it passes a limit).
enum class StoreResult { Stored, OverLimit, NotCompressed, None };
StoreResult storeDesign(VEMOViewModel& view, std::string& stored, std::string* reason = nullptr,
                        const DesignTextLimits& limits = {}, bool warnOfLongLines = false,
                        std::vector<std::string>* lines = nullptr, DesignTextCount* counted = nullptr);

// The index of the version line: the first line with a word, when that word is the version keyword;
// -1 otherwise.
int findVersionLine(const std::vector<std::string>& lines);

// For tests: makes the next writes fail after that many bytes (negative: never).
void setDesignWriteFailureForTesting(long long afterBytes);
} // namespace vemo

// The writer: makes the lines of the view's design and writes them. The line array is also given
// back when lines is not null; a failure's reason goes to reason when that is not null.
bool BuildAndWriteCircuitFile(const std::string& path, VEMOViewModel& view,
                              std::vector<std::string>* lines = nullptr, std::string* reason = nullptr,
                              const vemo::DesignTextLimits& limits = {});
// The version line of a design (and of the clipboard text).
std::string DesignVersionLine(const std::string& version);
// Builds the line array only.
void BuildCircuitLines(VEMOViewModel& view, std::vector<std::string>& lines);
// The same lines in pieces, in file order (the version line and warning, each CAM's record, the
// wiring, the chips with the view block and the code-generation blocks), each handed to take as it is
// made; take may empty the piece.
void BuildCircuitPieces(VEMOViewModel& view, const std::function<void(std::vector<std::string>&)>& take);
// Compresses, scrambles and writes a line array, with the warning box for a line over 1024 bytes.
bool WriteCircuitLines(const std::string& path, const std::vector<std::string>& lines,
                       std::string* reason = nullptr, const vemo::DesignTextLimits& limits = {});

// The reader: loads the design into the (empty) managers and the view. Empty on success, else the
// rich-text report; a design that makes more objects than the limit is refused with a report naming
// it (what it made so far stays for the view to clear).
std::string LoadCircuitFile(VEMOViewModel& view, GrafUtil* grafUtil, const std::string& path,
                            vemo::WireList& wireList, const vemo::DesignTextLimits& limits = {});
// Loads from lines already read (the name is used in the reports).
std::string LoadCircuitLines(VEMOViewModel& view, GrafUtil* grafUtil, const std::string& path,
                             const std::vector<std::string>& lines, vemo::WireList& wireList,
                             const vemo::DesignTextLimits& limits = {});

// Finds the version line (the first line with a word) and stores its version in the view.
bool ReadFileVersionLine(VEMOViewModel& view, const std::vector<std::string>& lines);
// The same search without the view: the version, or an empty text.
std::string FindVersionInLines(const std::vector<std::string>& lines);
bool FileReadable(const std::string& path);
// The 16-character digest of a text (the view block's INFO1).
std::string ComputeTextDigest(const std::string& text);
// Removes from the CAM manager and deletes every CAM created during the current load.
bool DeleteCAMsCreatedWhileLoading();
