/*
 * Loads a text into a vector of lines and serves them by number. The lines come from a plain file,
 * from a compressed file that is unscrambled and inflated in chunks, or from a range of a string
 * array; Open picks between the two file routes by probing the first bytes. The sequential readers
 * advance myCurrentLine and, like access by number, go through lineAt, which subtracts
 * myLineOffset. Errors are gathered with their line numbers and later merged with the lines into a
 * listing. Loading comes first, as it sets the offset and the current line.
 */
#include "foundation/core/cStdioFileArray.h"

#include "foundation/core/Compression.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextLines.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <zlib.h>

namespace {

constexpr size_t kPlainLinePiece = 5998; // longest piece one plain-text read takes, newline included
constexpr size_t kProbeBytes = 100;
constexpr size_t kChunk = 1024;

// A static object, so that a function returning a reference has something to refer to when there
// is no line.
const std::string& emptyLine()
{
    static const std::string empty;
    return empty;
}

// Counts are kept in 32 bits; a larger one stays at INT32_MAX and does not wrap to a negative
// number.
int32_t clampCount(size_t n)
{
    return n > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n);
}

// Given a null buffer, realpath allocates the result with malloc, so it is released with free.
// When the path cannot be resolved it is returned as given.
std::string fullPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string s(resolved);
    std::free(resolved);
    return s;
}

// max counts characters without the terminator, so buffer must have room for max + 1 bytes. A max
// of zero or less writes the terminator alone.
int copyOut(const std::string& line, char* buffer, int max)
{
    if (!buffer)
        return 0;
    size_t n = std::min(line.size(), static_cast<size_t>(std::max(max, 0)));
    std::memcpy(buffer, line.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int copyOut(const std::string& line, std::string& out, int max)
{
    out.assign(line, 0, std::min(line.size(), static_cast<size_t>(std::max(max, 0))));
    return static_cast<int>(out.size());
}

// Lets FilePtr close the file on every way out of a function, early returns and exceptions
// included.
struct FileCloser
{
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

} // namespace

cStdioFileArray::cStdioFileArray() = default;
cStdioFileArray::~cStdioFileArray() = default;

// Resets all but myLimits, which Open sets right after this call.
void cStdioFileArray::clearAll()
{
    clear();
    myListingLines.clear();
    myErrors.clear();
    myErrorText.clear();
    myLineCount = 0;
    myCharacterCount = 0;
    myCurrentLine = -1;
    // Points into the vector just cleared, so it must not outlive the lines.
    myCurrentLineText = nullptr;
    myOpen = false;
    myFilePath.clear();
    myFileName.clear();
    myLineOffset = 0;
    myLimitReached = LimitReached::None;
}

int cStdioFileArray::IsCompressedFile(const std::string& path)
{
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        myErrorText += vemo::strFormat("Can't open file %s. Is path name correct?\n", path.c_str());
        return -1;
    }
    unsigned char probe[kProbeBytes];
    size_t n = std::fread(probe, 1, sizeof probe, f.get());
    // One byte of 128 or more among the first 100 marks the file as compressed. An empty file has
    // none and goes the plain-text way, where it is reported as holding no data.
    for (size_t i = 0; i < n; ++i)
        if (probe[i] >= 128)
            return 1;
    return 0;
}

int cStdioFileArray::Open(const std::string& path)
{
    return Open(path, Limits{});
}

int cStdioFileArray::Open(const std::string& path, const Limits& limits)
{
    clearAll();
    myLimits = limits;
    int compressed = IsCompressedFile(path);
    if (compressed < 0)
        return -1; // the reason is in the error text already
    if (compressed == 0)
        return openTextFile(path);
    return openCompressed(path);
}

// Skips the probe, so high bytes are taken as text. Errors and error text gathered earlier stay,
// since clearAll is not called here.
int cStdioFileArray::OpenTextFile(const std::string& path)
{
    myLimits = Limits{};
    myLimitReached = LimitReached::None;
    return openTextFile(path);
}

int cStdioFileArray::openTextFile(const std::string& path)
{
    clear();
    myCurrentLineText = nullptr;
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        myErrorText += vemo::strFormat("Can't open file %s. Is path name correct?\n", path.c_str());
        return -1;
    }
    // The size is compared with the limit before anything is read, so a file too large costs no
    // memory. Passing a limit is told through myLimitReached, without an error text.
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        const long length = std::ftell(f.get());
        if (length > 0 && static_cast<unsigned long>(length) > myLimits.bytes) {
            myLimitReached = LimitReached::Bytes;
            return -1;
        }
        std::rewind(f.get());
    }
    std::string bytes;
    try {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
            bytes.append(buf, n);
    } catch (const std::bad_alloc&) {
        myErrorText += vemo::strFormat("Ran out of memory while preparing to read %s", path.c_str());
        return -1;
    }
    size_t fileLength = bytes.size();

    size_t total = 0;
    size_t pos = 0;
    std::string line;
    const bool whole = vemo::TakeTextLines(bytes, pos, true, [&](std::string_view text) {
        if (text.size() > myLimits.lineBytes) {
            myLimitReached = LimitReached::LineBytes;
            return false;
        }
        line.assign(text);
        line += '\n';
        // One read takes at most kPlainLinePiece characters, so a longer line arrives in pieces.
        for (size_t p = 0; p < line.size(); p += kPlainLinePiece) {
            // This constructor copies from p and stops at the line's end. A line of 7000
            // characters with its newline becomes pieces of 5998 and 1002, and just the second
            // ends in "\n".
            emplace_back(line, p, kPlainLinePiece);
            total += back().size();
        }
        // Checked after adding, so exactly myLimits.lines elements are allowed; here each piece
        // counts as one.
        if (size() > myLimits.lines) {
            myLimitReached = LimitReached::Lines;
            return false;
        }
        return true;
    });
    // A limit stopped the cutting: the lines stored so far are dropped, so a refused file leaves
    // no partial text.
    if (!whole) {
        clear();
        return -1;
    }

    myFilePath = fullPath(path);
    myFileName = path;
    myLineOffset = 0;
    myCurrentLine = 0;
    myOpen = true;
    myCharacterCount = clampCount(fileLength + total);
    // Just a file of zero bytes comes here without lines; a lone newline already gives one line.
    if (empty()) {
        myErrorText += "The file contains no data.\n";
        myLineCount = 0;
        myOpen = false;
        return -1;
    }
    // One more than the lines stored, on all load routes; callers looping over the lines must
    // subtract it.
    myLineCount = clampCount(size() + 1);
    return 1;
}

// Returns 1 even for a stream that is damaged or ends early, as long as the damage did not prevent
// all output; the lines read so far stay and myErrorText says what happened. It returns -1 when
// the file cannot be opened, memory runs out, a limit is passed, or inflating fails before the
// first character.
int cStdioFileArray::openCompressed(const std::string& path)
{
    // The inflated text is split into lines as it comes, so that only the line in progress is held
    // beside them, and a limit passed stops the inflating there.
    std::string text;
    size_t pos = 0;
    size_t inflated = 0;
    bool streamEnded = false;
    int failure = 0;
    std::string zlibMessage;
    // before is the length of text ahead of the last append, so that the unfinished line kept from
    // earlier is not counted twice: 40 characters kept and 300 after the append add 260 to
    // inflated.
    const auto take = [&](size_t before) {
        inflated += text.size() - before;
        if (inflated > myLimits.bytes) {
            myLimitReached = LimitReached::Bytes;
            return false;
        }
        if (!takeLines(text, pos, false))
            return false;
        // Removes the lines already stored; pos must go back to 0 with them, as it indexes the
        // shortened text.
        text.erase(0, pos);
        pos = 0;
        // takeLines checks finished lines, so the unfinished one is checked here; otherwise a text
        // without newlines could grow up to the byte limit.
        if (text.size() > myLimits.lineBytes) {
            myLimitReached = LimitReached::LineBytes;
            return false;
        }
        return true;
    };
    try {
        // From here each way out either reaches InflateFinish or calls InflateAbort, so that no
        // inflate state is left open.
        InflateBegin();
        FilePtr f(std::fopen(path.c_str(), "rb"));
        if (!f) {
            InflateAbort();
            myErrorText += vemo::strFormat("Can't open file %s. Is path name correct?\n", path.c_str());
            return -1;
        }
        unsigned char chunk[kChunk];
        int counter = 0;
        size_t n;
        while (!streamEnded && (n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
            // counter is declared outside the loop, so its value carries on from chunk to chunk
            // and does not restart at 0.
            UnscrambleBytes(chunk, static_cast<int>(n), counter);
            const size_t before = text.size();
            int rc = InflateChunkAppend(chunk, text, static_cast<int>(n));
            // Runs before rc is examined, so that characters inflated ahead of an error in the
            // same chunk are kept.
            if (!take(before)) {
                InflateAbort();
                clear();
                return -1;
            }
            // Z_BUF_ERROR means that zlib could make no progress with what it had, which the next
            // chunk can cure, so below it is not treated as a failure.
            if (rc == Z_STREAM_END) {
                streamEnded = true;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                // The stream cannot recover: report once and keep what was inflated.
                ReportZlibError(rc);
                failure = rc;
                zlibMessage = GetLastZlibMessage();
                break;
            }
        }
        std::string rest;
        int produced = 0;
        int rc = InflateFinish(rest, produced);
        if (rc == Z_STREAM_END)
            streamEnded = true;
        const size_t before = text.size();
        text += rest;
        // take leaves a last line without a newline in text; the second call, with atEnd set,
        // stores it.
        if (!take(before) || !takeLines(text, pos, true)) {
            clear();
            return -1;
        }
    } catch (const std::bad_alloc&) {
        InflateAbort();
        clear();
        myErrorText += vemo::strFormat("Ran out of memory while preparing to read %s", path.c_str());
        return -1;
    }

    // Nothing came out before the failure, so the file counts as unreadable. With some output it
    // counts as damaged and is still opened.
    if (failure != 0 && inflated == 0) {
        myErrorText += vemo::strFormat("Can't read file %s: it is neither a text file nor a readable "
                                       "compressed design file (zlib: %s).\n",
                                       path.c_str(), zlibMessage.c_str());
        return -1;
    }
    if (failure != 0)
        myErrorText += vemo::strFormat("The compressed data of file %s is damaged; only its first %d "
                                       "characters could be read (zlib: %s).\n",
                                       path.c_str(), clampCount(inflated), zlibMessage.c_str());
    else if (!streamEnded)
        myErrorText += vemo::strFormat("The compressed data of file %s ends early; the file may be "
                                       "truncated.\n",
                                       path.c_str());

    size_t total = 0;
    for (const std::string& l : *this)
        total += l.size();
    myCharacterCount = clampCount(total);
    myFilePath = path;
    myFileName = path;
    myLineOffset = 0;
    myCurrentLine = 0;
    myOpen = true;
    myLineCount = clampCount(size() + 1);
    return 1;
}

// Stores each line whole, unlike the plain-text route: 7000 characters stay one element here. The
// limit on lines is tested after adding, so the limit itself is allowed.
bool cStdioFileArray::takeLines(const std::string& text, size_t& pos, bool atEnd)
{
    return vemo::TakeTextLines(text, pos, atEnd, [this](std::string_view line) {
        if (line.size() > myLimits.lineBytes) {
            myLimitReached = LimitReached::LineBytes;
            return false;
        }
        std::string& l = emplace_back();
        l.reserve(line.size() + 1);
        l.append(line);
        l += '\n';
        if (size() > myLimits.lines) {
            myLimitReached = LimitReached::Lines;
            return false;
        }
        return true;
    });
}

// The null pointer makes loadEntries copy, leaving the caller's lines untouched.
int cStdioFileArray::LoadFromStringArray(const std::string& name, const std::vector<std::string>& lines,
                                         int first, int last)
{
    return loadEntries(name, lines, first, last, nullptr, 0);
}

// lines is passed twice, as the source to read and as the vector whose entries may be moved out.
int cStdioFileArray::TakeFromStringArray(const std::string& name, std::vector<std::string>& lines, int first,
                                         int last, int takeEnd)
{
    return loadEntries(name, lines, first, last, &lines, takeEnd);
}

// first is 1-based, and last and takeEnd are exclusive: first 3, last 6 and takeEnd 5 load entries
// 3, 4 and 5, moving 3 and 4 out and copying 5. An entry holding several newlines becomes several
// lines and an empty one none, so later line numbers can differ from entry numbers. With first
// below 1 nothing is loaded, but the result is still 1.
int cStdioFileArray::loadEntries(const std::string& name, const std::vector<std::string>& lines, int first,
                                 int last, std::vector<std::string>* taken, int takeEnd)
{
    clearAll();
    if (first >= 1) {
        for (size_t idx = static_cast<size_t>(first - 1);
             static_cast<long long>(idx) < static_cast<long long>(last) - 1 && idx < lines.size(); ++idx) {
            const std::string& entry = lines[idx];
            const bool take = taken && static_cast<long long>(idx) < static_cast<long long>(takeEnd) - 1;
            const size_t newline = entry.find('\n');
            // An entry whose sole newline is its last character, or that has none, needs no
            // cutting and is moved without copying its text.
            if (take && !entry.empty() && (newline == std::string::npos || newline + 1 == entry.size())) {
                // One line: the entry itself.
                emplace_back(std::move((*taken)[idx]));
                (*taken)[idx].clear();
                continue;
            }
            size_t pos = 0;
            while (pos < entry.size()) {
                size_t nl = entry.find('\n', pos);
                size_t end = nl == std::string::npos ? entry.size() : nl + 1;
                emplace_back(entry, pos, end - pos);
                pos = end;
            }
            // Swapping with a temporary releases the entry's storage, which clear() need not do.
            if (take)
                std::string().swap((*taken)[idx]);
        }
    }
    myLineOffset = first >= 1 ? first - 1 : 0;
    myCurrentLine = 0;
    myFilePath = name;
    myFileName = name;
    myOpen = true;
    myCharacterCount = 0;
    myLineCount = clampCount(size() + 1);
    return 1;
}

const std::string* cStdioFileArray::lineAt(int line) const
{
    long long i = static_cast<long long>(line) - myLineOffset;
    if (i < 1 || i > static_cast<long long>(size()))
        return nullptr;
    return &(*this)[static_cast<size_t>(i - 1)];
}

int cStdioFileArray::GetLineText(char* buffer, int max, int line) const
{
    const std::string* l = lineAt(line);
    return copyOut(l ? *l : emptyLine(), buffer, max);
}

std::string_view cStdioFileArray::GetLineView(int line) const
{
    const std::string* l = lineAt(line);
    return l ? std::string_view(*l) : std::string_view();
}

// A number past the end gives an empty view, so any non-empty expected line fails there without a
// separate length check.
bool cStdioFileArray::LinesAfterAre(int line, const std::vector<std::string>& lines) const
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (GetLineView(line + 1 + static_cast<int>(i)) != lines[i])
            return false;
    return true;
}

int cStdioFileArray::GetLineText(std::string& out, int max, int line) const
{
    const std::string* l = lineAt(line);
    return copyOut(l ? *l : emptyLine(), out, max);
}

// Advances first and then reads, so the line returned is the one myCurrentLine names afterwards.
// Past the end it gives an empty text and 0, and the test stops the count: with 3 lines and no
// offset it climbs to 5 and no further.
int cStdioFileArray::NextLine(char* buffer, int max)
{
    if (static_cast<long long>(myCurrentLine) - myLineOffset > static_cast<long long>(size()) + 1) {
        if (buffer)
            buffer[0] = '\0';
        return 0;
    }
    ++myCurrentLine;
    return GetLineText(buffer, max, myCurrentLine);
}

int cStdioFileArray::GetNextLine(char* buffer, int max)
{
    return NextLine(buffer, max);
}

int cStdioFileArray::ReadNextLine(std::string& out, int max)
{
    if (static_cast<long long>(myCurrentLine) - myLineOffset > static_cast<long long>(size()) + 1) {
        out.clear();
        return 0;
    }
    ++myCurrentLine;
    return GetLineText(out, max, myCurrentLine);
}

int cStdioFileArray::CopyCurrentLineText(char* buffer, int max) const
{
    return GetLineText(buffer, max, myCurrentLine);
}

int cStdioFileArray::CopyCurrentLine(std::string& out, int max) const
{
    return GetLineText(out, max, myCurrentLine);
}

// The reference points into the stored lines, so it holds just until they are changed or loaded
// again.
const std::string& cStdioFileArray::GetCurrentLineText()
{
    myCurrentLineText = lineAt(myCurrentLine);
    return myCurrentLineText ? *myCurrentLineText : emptyLine();
}

void cStdioFileArray::AddError(const std::string& text, int line)
{
    // A line of -1 stands for the line being read now.
    myErrors.push_back({line == -1 ? myCurrentLine : line, text});
}

void cStdioFileArray::AddErrorText(const char* text, int line)
{
    AddError(text ? std::string(text) : std::string(), line);
}

// Joins the errors in the order they were added, each with its own prefix and with no separator
// between them.
std::string cStdioFileArray::GetErrorsForLine(int line) const
{
    std::string s;
    for (const ErrorStringAndLineNo& e : myErrors)
        if (e.lineNumber == line)
            s += vemo::strFormat("ERROR on line %d: ", line) + e.text;
    return s;
}

// Lists the lines from the first stored one to the last that has an error, with each line's errors
// below it. Without errors the listing is empty.
void cStdioFileArray::BuildErrorListingLines()
{
    myListingLines.clear();
    if (myErrors.empty() || myLineCount < 1)
        return;
    int maxLine = myErrors.front().lineNumber;
    for (const ErrorStringAndLineNo& e : myErrors)
        maxLine = std::max(maxLine, e.lineNumber);
    // Errors that all carry numbers below 1 belong to no line, so nothing is listed.
    if (maxLine < 1)
        return;
    long long lastLocal = static_cast<long long>(maxLine) - myLineOffset;
    long long j = 1;
    // myLineCount is one past the last line, so an error reported at the end of the text still
    // gets an entry, with its number but no line text.
    for (; j <= lastLocal && j <= myLineCount; ++j) {
        int number = static_cast<int>(j + myLineOffset);
        std::string entry = vemo::strFormat("%d: ", number);
        if (const std::string* l = lineAt(number))
            entry += *l;
        std::string errs = GetErrorsForLine(number);
        if (!errs.empty()) {
            errs.insert(0, "\n*****");
            // The wrapped parts start with the same "\n*****" as the first, which marks each of
            // them as error text.
            if (errs.size() > 120)
                WrapTextAtBlanks(120, errs, "\n*****");
            entry += errs;
            entry += "\n";
        }
        myListingLines.push_back(std::move(entry));
    }
    // Lines remain after the last error: reading stopped there.
    if (j <= myLineCount)
        myListingLines.push_back("******IP Module read stopped due to errors******\n");
}

// Rebuilds the listing on each call, so errors added since the last one are included.
std::string cStdioFileArray::BuildErrorListing()
{
    BuildErrorListingLines();
    std::string s;
    for (const std::string& l : myListingLines)
        s += l;
    return s;
}

// Returns silently when the file cannot be opened. With no errors recorded it leaves an empty
// file, replacing any earlier content.
void cStdioFileArray::WriteErrorListing(const std::string& path)
{
    BuildErrorListingLines();
    FilePtr f(std::fopen(path.c_str(), "wb"));
    if (!f)
        return;
    for (const std::string& l : myListingLines)
        std::fwrite(l.data(), 1, l.size(), f.get());
}

// Inserts before a blank, which then begins the next part: width 5 and insert "\n" turn "ab cd ef
// gh" into "ab cd\n ef\n gh". The width is measured from the start of the insert, so the inserted
// characters count towards it.
void WrapTextAtBlanks(int width, std::string& text, const std::string& insert)
{
    if (width <= 0)
        return;
    // Each pass breaks before a blank later than the one used before, so the loop ends.
    size_t pos = 0;
    long long usedBlank = -1;
    for (;;) {
        size_t target = pos + static_cast<size_t>(width);
        if (target >= text.size())
            return;
        size_t b = text.rfind(' ', target);
        // When the next word is longer than the width, the search finds the blank already used;
        // the rest then stays unwrapped.
        if (b == std::string::npos || static_cast<long long>(b) <= usedBlank)
            return;
        text.insert(b, insert);
        pos = b;
        // The insertion has pushed the blank to this position; remembering it there keeps the next
        // pass from breaking at it again.
        usedBlank = static_cast<long long>(b + insert.size());
    }
}
