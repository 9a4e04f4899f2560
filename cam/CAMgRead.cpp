// Reading a CAM definition: file, program-version check, header and body sections.
#include "cam/CAMg.h"

#include "cam/CamWordStream.h"
#include "cam/LineDrawing.h"
#include "cam/McuProgrammable.h"
#include "cam/Netlist.h"
#include "cam/anbitmap.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/SheetHost.h"
#include "foundation/core/RecordValueHold.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/VersionString.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string_view>
#include <unordered_map>

using vemo::strFormat;

namespace {

// The longest line the definition reader takes whole, its newline included.
constexpr size_t kHeaderLineLimit = 199;

// The words of a line as the tokenizer gives them, each cut at maxWord characters.
std::vector<std::string> lineWords(ip_parse& p, const std::string& line, size_t maxWord = 299)
{
    std::vector<std::string> words;
    int n = p.CountWords(line);
    int pos = 0;
    for (int i = 0; i < n; ++i) {
        std::string w = p.ExtractNextWord(line, pos);
        if (w.size() > maxWord)
            w.resize(maxWord);
        words.push_back(std::move(w));
    }
    return words;
}

// Strips blanks, tabs and line ends from both sides. For "  5.1 \n" b is 2 and e is 4, so e - b +
// 1 keeps the three characters "5.1". Text of blanks alone returns early, since substr would throw
// when given npos as its start.
std::string trimBlanks(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Takes off blanks and tabs at the end but leaves leading ones and line ends alone, unlike
// trimBlanks. The CHIPVERSION: case uses it on each quoted word.
std::string trimTrailingBlanks(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// A text the keyword's field would not give back when it is written: the refusal, or nothing.
std::string fieldRefusal(const std::string& file, int line, int32_t code, const std::string& text)
{
    const std::string why = kw::FieldRefusal(code, text);
    if (why.empty())
        return std::string();
    return strFormat("File %s line %d: the text %s %s, which %s cannot keep\n", file.c_str(), line,
                     text.c_str(), why.c_str(), kw::Keyword(code).c_str());
}

// Built on the first call and then shared by the note blocks of all CAMs. Being a separate
// tokenizer, it leaves myParser alone while a note is read.
ip_parse& noteParser()
{
    static ip_parse p(KeywordTable, " \t");
    return p;
}
ip_parse& revisionParser()
{
    static ip_parse p(KeywordTable, " \t");
    return p;
}
ip_parse& simVariableParser()
{
    static ip_parse p(KeywordTable, " \t");
    return p;
}

// The lines of the first word and of the end keyword after line from, as a word stream from the line
// after it finds them; false when the lines run out first. A word never runs from one line into the
// next, so only a line that holds the keyword's text, before or after its blanks in parentheses are
// dropped, can end the block; only such a line, and those up to the first word, are tokenized.
bool findWordBlockEnd(ip_parse& parser, const cStdioFileArray& reader, int endToken, int from,
                      int& firstLine, int& endLine)
{
    // An empty keyword text would be found in every line, making the quick search below
    // meaningless; the caller then falls back to the word stream.
    const std::string endWord = parser.GetKeywordText(endToken);
    if (endWord.empty())
        return false;
    const bool parentheses = parser.DropsSeparatorsInParentheses();
    std::string line;
    for (int n = from + 1;; ++n) {
        const std::string_view view = reader.GetLineView(n);
        // A line of no characters is where a word stream stops.
        if (view.empty())
            return false;
        // Until the first word is met, each line has to be tokenized, because the line holding
        // that word is one of the two results. After that the plain text search decides.
        bool candidate = firstLine < 0 || view.find(endWord) != std::string_view::npos;
        // Dropping the blanks inside parentheses can join characters into the keyword's text, so a
        // line with a parenthesis is tested again in the form the tokenizer would see.
        if (!candidate && parentheses && view.find('(') != std::string_view::npos) {
            line.assign(view);
            parser.RemoveSeparatorsInParentheses(line);
            candidate = line.find(endWord) != std::string::npos;
        }
        if (!candidate)
            continue;
        line.assign(view);
        if (parentheses)
            parser.RemoveSeparatorsInParentheses(line);
        for (size_t at = 0;;) {
            const std::string_view rest = std::string_view(line).substr(at);
            if (parser.CountWords(rest) == 0)
                break;
            // The position counts from the start of rest, not of the line, which is why it is
            // added to at below. After words ending at 5 and then 4, at is 9.
            int pos = 0;
            const std::string word = parser.ExtractNextWord(rest, pos);
            // No progress would repeat the same word for ever. Giving up here costs nothing, as
            // readWordBlock then reads the block through the word stream.
            if (pos <= 0)
                return false;
            at += static_cast<size_t>(pos);
            // The end keyword itself may be the first word. An empty block therefore gives
            // firstLine equal to endLine, and readWordBlock collects no lines.
            if (firstLine < 0)
                firstLine = n;
            // The text search merely picks the line; the token code decides. A longer word that
            // contains the keyword's text does not end the block.
            if (parser.GetTokenCode(word.c_str()) == endToken) {
                endLine = n;
                return true;
            }
        }
    }
}

} // namespace

// ---- common reading steps ----

void CAMg::report(const std::string& message)
{
    // The message goes to two places: the CAM's own text and the reader's error list.
    // readKeptSection compares the size of both before and after a section to decide whether it
    // was read without error.
    myErrorText += message;
    myLineReader->AddError(message, -1);
}

// firstError is the number of errors known before the failed read, so it is also the index of the
// first new one: with 2 known, errors[2] is looked up. If the read added none to the reader's
// list, the current line is named instead.
std::string CAMg::locatedErrors(const std::string& messages, size_t firstError) const
{
    const auto& errors = myLineReader->GetErrors();
    const int line =
        firstError < errors.size() ? errors[firstError].lineNumber : myLineReader->GetLineNumber();
    return strFormat("%s, line %d: ", myCurrentFileName.c_str(), line) + messages;
}

// Returns the length of the line, 0 at the end of the lines and -1 for a refused line, which is
// already reported. A blank line still holds its newline and so gives at least 1. Callers must
// tell -1 from 0, or they would add a second, misleading message about the end of the file.
int CAMg::readLine(std::string& line, int max)
{
    // The line is fetched with no practical limit so that its true length can be compared with
    // max; a limit passed here would cut it silently.
    if (myLineReader->ReadNextLine(line, INT32_MAX) == 0)
        return 0;
    // A cut line would save differently from what the file holds: the reader refuses it.
    if (static_cast<int>(line.size()) > max) {
        report(
            strFormat("CAMg readloadDatafromFile %s error on line %d: the line is longer than a definition "
                      "line can hold (%d characters)\n",
                      myCurrentFileName.c_str(), myLineReader->GetLineNumber(), max));
        return -1;
    }
    // Keyword lines hold names: one with a control character would not be written back as read.
    if (const std::string refusal = kw::ControlCharacterLine(fileName(), myLineReader->GetLineNumber(), line);
        !refusal.empty()) {
        report(refusal);
        return -1;
    }
    return static_cast<int>(line.size());
}

std::string CAMg::fileName() const
{
    return myLineReader->GetFileName();
}

// Skips lines without words and gives the first word of the next line with its token code. The
// result is 1 even for a word that is no keyword, whose token is then -1, so the caller must test
// the token. A 0 means the failure is already reported.
int CAMg::ReadNextKeywordLine(std::string& word, int& token)
{
    std::string line;
    for (;;) {
        const int got = readLine(line);
        if (got < 0)
            return 0;
        if (got == 0) {
            report(strFormat("Premature end of file reached, line %d. \n", myLineReader->GetLineNumber()));
            return 0;
        }
        if (myParser->CountWords(line) == 0)
            continue;
        int pos = 0;
        word = myParser->ExtractNextWord(line, pos);
        if (word.size() > 100)
            word.resize(100);
        token = myParser->GetTokenCode(word.c_str());
        return 1;
    }
}

bool CAMg::readWordBlock(ip_parse& parser, int endToken, int maxLine, std::vector<std::string>& lines,
                         bool fromLineAfterKeyword)
{
    lines.clear();
    const int keywordLine = myLineReader->GetLineNumber();
    int firstLine = -1;
    int endLine = -1;
    if (findWordBlockEnd(parser, *myLineReader, endToken, keywordLine, firstLine, endLine)) {
        // The search above looked at lines by number without moving the reader, so its position is
        // set here; the next read then starts after the block.
        myLineReader->SetLineNumber(endLine);
    } else {
        // Read word by word, for the stream's own end of the lines and its message.
        firstLine = -1;
        vemo::CamWordStream words(parser, *myLineReader, myErrorText);
        std::string word;
        while (words.Next(word)) {
            if (firstLine < 0)
                firstLine = words.LineOfLastWord();
            if (parser.GetTokenCode(word.c_str()) == endToken) {
                endLine = words.LineOfLastWord();
                break;
            }
        }
        if (endLine < 0)
            return false;
    }
    // Keeps leading blank lines in the result, so that the entry at index k is the line
    // keywordLine + 1 + k. ParseMcuState counts on this for the line numbers in its messages.
    if (fromLineAfterKeyword)
        firstLine = keywordLine + 1;
    for (int n = firstLine; n < endLine; ++n) {
        std::string l;
        myLineReader->GetLineText(l, INT32_MAX, n);
        if (static_cast<int>(l.size()) > maxLine) {
            // Cut at the buffer's width; the line keeps its end so it does not run into the next one.
            bool hadNewline = l.back() == '\n';
            // Traced with maxLine 255: a line of 300 characters ending in a newline is cut to 255,
            // loses its newline and gets it back, giving 256. The line is longer than maxLine
            // here, so back() has a character to read.
            l.resize(static_cast<size_t>(maxLine));
            if (hadNewline && l.back() != '\n')
                l += '\n';
        }
        lines.push_back(std::move(l));
    }
    return true;
}

// ---- sections read before ----

namespace {

// One variable the definition's readers told the CAM of.
struct HostCall
{
    // Tells which of the fields below carries the value. A LookUpTable call uses none of them,
    // since its table name is held in name.
    enum Kind { Int, Double, String, LookUpTable } kind;
    std::string name;
    int intValue = 0;
    double doubleValue = 0;
    std::string text;
};

// Passes everything on to the CAM and records what the readers tell it, in order.
class RecordingHost : public vemo::CamHost
{
public:
    // Holds a plain reference, so the recorder must not outlive the CAM. It serves the reading of
    // a single section inside readKeptSection.
    explicit RecordingHost(vemo::CamHost& cam) : myCam(cam) {}

    bool SetIntVariable(const std::string& name, int value) override
    {
        // The initializer follows the field order of HostCall: kind, name, int, double, text. The
        // call is recorded whatever the CAM answers, since replay makes the same call and gets the
        // CAM's answer afresh.
        myCalls.push_back({HostCall::Int, name, value, 0, {}});
        return myCam.SetIntVariable(name, value);
    }
    bool GetIntVariable(const std::string& name, int& value) const override
    {
        // Reads are passed on without a record: they change nothing in the CAM, so there is
        // nothing to repeat.
        return myCam.GetIntVariable(name, value);
    }
    bool SetDoubleVariable(const std::string& name, double value) override
    {
        myCalls.push_back({HostCall::Double, name, 0, value, {}});
        return myCam.SetDoubleVariable(name, value);
    }
    bool GetDoubleVariable(const std::string& name, double& value) const override
    {
        return myCam.GetDoubleVariable(name, value);
    }
    bool SetStringVariable(const std::string& name, const std::string& value) override
    {
        myCalls.push_back({HostCall::String, name, 0, 0, value});
        return myCam.SetStringVariable(name, value);
    }
    bool GetStringVariable(const std::string& name, std::string& value) const override
    {
        return myCam.GetStringVariable(name, value);
    }
    std::string GetLookUpTableName() const override { return myCam.GetLookUpTableName(); }
    void SetLookUpTableName(const std::string& name) override
    {
        myCalls.push_back({HostCall::LookUpTable, name, 0, 0, {}});
        myCam.SetLookUpTableName(name);
    }
    std::string GetInstanceName() const override { return myCam.GetInstanceName(); }
    GrafUtil* GetGrafUtil() const override { return myCam.GetGrafUtil(); }

    // readKeptSection moves this list into the kept section after a read without error.
    std::vector<HostCall> myCalls;

private:
    vemo::CamHost& myCam;
};

// Repeats the calls in their recorded order, so where one variable was set twice the later value
// wins, as it did in the first read. The calls go to the CAM that is loading now, not to the one
// they were recorded from.
void replay(const std::vector<HostCall>& calls, vemo::CamHost& cam)
{
    for (const HostCall& c : calls) {
        switch (c.kind) {
        case HostCall::Int:
            cam.SetIntVariable(c.name, c.intValue);
            break;
        case HostCall::Double:
            cam.SetDoubleVariable(c.name, c.doubleValue);
            break;
        case HostCall::String:
            cam.SetStringVariable(c.name, c.text);
            break;
        case HostCall::LookUpTable:
            cam.SetLookUpTableName(c.name);
            break;
        }
    }
}

// The elements a list gained from size on.
template <class T>
std::vector<T> tailFrom(const std::vector<T>& list, size_t size)
{
    // Copies the shared pointers, not the parts behind them, when the lists hold such pointers.
    // With 5 elements and a former size of 3 it gives the last two. size must not exceed the
    // list's present size.
    return std::vector<T>(list.begin() + static_cast<std::ptrdiff_t>(size), list.end());
}

template <class T>
void append(std::vector<T>& list, const std::vector<T>& more)
{
    list.insert(list.end(), more.begin(), more.end());
}

} // namespace

// What a section read without error gave: the parts of the definition it added, which every CAM that
// reads the same lines shares, and what its readers told the CAM.
struct CAMg::KeptSection
{
    // The raw lines after the keyword line, up to the last one the section took. They are compared
    // in full before a section is reused, and their number tells how far the reader moves on.
    std::vector<std::string> lines;
    std::vector<HostCall> calls;
    // The parts below are shared by the CAMs that read the same lines, hence the const: a change
    // made through one CAM would show in the others.
    std::vector<std::shared_ptr<const anbitmap>> bitmaps;
    std::vector<std::shared_ptr<const LineDrawing>> drawings;
    std::vector<std::shared_ptr<const Netlist>> netlists;
    std::vector<std::shared_ptr<const DialogItemList>> dialogLists;
    std::vector<std::shared_ptr<const ipNote>> notes;
    std::vector<std::shared_ptr<const ipRevisionHistoryEntry>> revisions;
    std::string text;                         // equations
    // Owned by the kept section and copied out through AppendParsed, since each CAM has its own
    // program object to add to.
    std::unique_ptr<McuProgrammable> program; // CCODE
};

namespace {

// The sections read, by keyword and first line: a design holds many CAMs of one kind, whose
// definitions differ only in their saved variables and approval digest.
struct KeptSections
{
    // The key holds the section keyword and its first line, and different sections can agree in
    // both. A multimap keeps them side by side; readKeptSection picks one by comparing all the
    // lines.
    std::unordered_multimap<std::string, CAMg::KeptSection> byKey;
    size_t characters = 0; // of the kept lines
};
KeptSections& keptSections()
{
    // One store per thread, so lookups and inserts need no lock. Its sections live until the
    // thread ends or the store is emptied.
    thread_local KeptSections sections;
    return sections;
}
// The store is emptied when it would hold more.
constexpr size_t kKeptSections = 4096;
// 16 shifted by 20 bits is 16777216 characters. This limit applies besides the one on the number
// of sections, so a few very long sections can empty the store too.
constexpr size_t kKeptCharacters = size_t(16) << 20;

} // namespace

// A section reader is a function of the lines it takes after its keyword line: its tokenizer starts
// afresh on the line after the keyword, it looks at no line past the last it takes, it only adds
// parts and tells the CAM of variables, and what it gives depends on nothing the CAM held before. So
// the same lines give the same section.
int CAMg::readKeptSection(int token, const std::function<int()>& read,
                          const std::function<void(KeptSection&)>& keep,
                          const std::function<void(const KeptSection&)>& reuse)
{
    cStdioFileArray& reader = *myLineReader;
    // The reader stands on the keyword line here, so start + 1 is the first line of the section.
    const int start = reader.GetLineNumber();
    std::string key = std::to_string(token);
    // The line break separates the token from the text. Without it, token 12 followed by a line
    // starting with "3" would share its key with token 123.
    key += '\n';
    key += reader.GetLineView(start + 1);
    KeptSections& sections = keptSections();
    auto [from, to] = sections.byKey.equal_range(key);
    for (auto it = from; it != to; ++it) {
        const KeptSection& k = it->second;
        if (!reader.LinesAfterAre(start, k.lines))
            continue;
        // Everything a fresh read would leave in the CAM has to be repeated here: variables,
        // parts, revisions and the reader's position. A section reader that gets a new kind of
        // result needs a field in KeptSection and a step here, or a reused section would lack it.
        replay(k.calls, *this);
        append(myBitmaps, k.bitmaps);
        append(myLineDrawings, k.drawings);
        append(myNetlists, k.netlists);
        append(myDialogItemLists, k.dialogLists);
        append(myNotes, k.notes);
        for (const auto& r : k.revisions)
            insertRevisionEntry(r);
        if (reuse)
            reuse(k);
        reader.SetLineNumber(start + static_cast<int>(k.lines.size()));
        return 0;
    }
    // The CAM may already hold parts and errors from earlier sections. These sizes mark where this
    // section's additions begin.
    const size_t errors = reader.GetErrors().size();
    const size_t errorText = myErrorText.size();
    const size_t bitmaps = myBitmaps.size(), drawings = myLineDrawings.size(), netlists = myNetlists.size(),
                 dialogLists = myDialogItemLists.size(), notes = myNotes.size();
    // While the section is read, the parts report to this recorder through readHost(), which
    // passes their calls on to the CAM.
    RecordingHost recorder(*this);
    myReadHost = &recorder;
    myRevisionsRead.clear();
    const int result = read();
    // The recorder is a local object, so the pointer must be cleared before any of the returns
    // below.
    myReadHost = nullptr;
    const int end = reader.GetLineNumber();
    // Only a section read without a word of error is kept.
    if (result != 0 || reader.GetErrors().size() != errors || myErrorText.size() != errorText || end <= start)
        return result;
    KeptSection k;
    size_t characters = 0;
    for (int n = start + 1; n <= end; ++n) {
        const std::string_view line = reader.GetLineView(n);
        // A line without characters means the reader has no such line. The section itself stays
        // read; it is merely not kept.
        if (line.empty())
            return result;
        k.lines.emplace_back(line);
        characters += line.size();
    }
    // A section above the limit on its own is left out, since emptying the store would not make
    // room for it.
    if (characters > kKeptCharacters)
        return result;
    k.calls = std::move(recorder.myCalls);
    k.bitmaps = tailFrom(myBitmaps, bitmaps);
    k.drawings = tailFrom(myLineDrawings, drawings);
    k.netlists = tailFrom(myNetlists, netlists);
    k.dialogLists = tailFrom(myDialogItemLists, dialogLists);
    k.notes = tailFrom(myNotes, notes);
    // Revisions come from their own list and not from a tail: insertRevisionEntry sorts them into
    // myRevisionHistory by version, so the new ones need not stand at its end.
    k.revisions = std::move(myRevisionsRead);
    myRevisionsRead.clear();
    // The hook adds what the lists above do not cover, the equation text or the CCODE program, and
    // has to run before k is moved into the store.
    if (keep)
        keep(k);
    // The store is dropped as a whole rather than by age. CAMs that took parts from it keep them
    // through their own shared pointers.
    if (sections.byKey.size() >= kKeptSections || sections.characters + characters > kKeptCharacters) {
        sections.byKey.clear();
        sections.characters = 0;
    }
    sections.byKey.emplace(std::move(key), std::move(k));
    // Uses the count taken above, since k has been moved from and its lines are no longer there to
    // measure.
    sections.characters += characters;
    return result;
}

// ---- file and version ----

int CAMg::readloadDatafromFile(const std::string& path)
{
    // Returns -1 after any failure, with the reason in myErrorText, otherwise the result of
    // LoadDataFromMacroFile. The file is opened before the version test, which reads it through a
    // reader of its own, so myLineReader still stands at the start when the load begins.
    myCurrentFileName = path;
    OriginalCAMbPath = path;
    myErrorText.clear();
    if (myLineReader->Open(path) != 1) {
        myErrorText += strFormat("Can't open file %s error code = %s\n", path.c_str(),
                                 myLineReader->GetErrorText().c_str());
        return -1;
    }
    myDefinitionPath = path;
    // A CAM that already knows its required version skips the test. Otherwise
    // CheckRequiredProgramVersion fills in myRequiredProgramVersion, which later lets
    // InCAMDefinition do without another VMVERSION: line.
    if (myRequiredProgramVersion.empty()) {
        std::string version;
        if (!CheckRequiredProgramVersion(path, version) || version.empty()) {
            myErrorText += strFormat(
                "The CAM %s does not specify a correct QuorlexDesigner2 version number. Load aborted\n",
                path.c_str());
            return -1;
        }
        std::string program = GetCamProgramVersion();
        // A result of 1 means the first version is the newer one. A CAM that requires 5.2 is
        // refused by program 5.1, while equal versions load.
        if (CompareVersionStrings(version, program) == 1) {
            myErrorText +=
                strFormat("The CAM %s requires QuorlexDesigner2 version %s or greater. You are running "
                          "with QuorlexDesigner2 version %s.\n Load aborted\n",
                          path.c_str(), version.c_str(), program.c_str());
            return -1;
        }
    }
    return LoadDataFromMacroFile(*myLineReader);
}

// Scans the start of the file before the real load. Words that are no keywords are passed over,
// but the first keyword must be VMVERSION: and be followed by a version that parses. A second
// VMVERSION: found near the start must name the same version.
bool CAMg::CheckRequiredProgramVersion(const std::string& path, std::string& version)
{
    cStdioFileArray reader;
    if (reader.Open(path) != 1)
        return false;
    std::string text;
    std::string line;
    for (int i = 0; i < 100; ++i) {
        if (reader.ReadNextLine(line, 7000) == 0)
            break;
        text += line;
        // Makes sure each line ends in a line break, so that the last word of one line cannot join
        // the first word of the next.
        if (line.empty() || line.back() != '\n')
            text += '\n';
    }
    ip_parse p(KeywordTable, " \t");
    const int len = static_cast<int>(text.size());
    int pos = 0;
    auto nextWord = [&](std::string& w) {
        while (pos < len) {
            int before = pos;
            w = p.ExtractNextWord(text, pos);
            // Steps over one character when the tokenizer did not move; otherwise the loop would
            // stay at the same place for ever.
            if (pos == before)
                ++pos;
            if (!w.empty()) {
                if (w.size() > 499)
                    w.resize(499);
                return true;
            }
        }
        return false;
    };
    std::string w;
    bool found = false;
    while (nextWord(w)) {
        int code = p.GetTokenCode(w.c_str());
        if (code == -1)
            continue;
        if (code != kw::VMVERSION)
            return false;
        found = true;
        break;
    }
    if (!found || !nextWord(w))
        return false;
    std::string first = trimBlanks(w);
    int a, b, c;
    if (!ParseVersionString(first, a, b, c))
        return false;
    myRequiredProgramVersion = first;
    version = first;
    // Goes on from behind the first version and looks for the second keyword only while the
    // position is below 499 characters.
    while (pos < 499 && pos < len) {
        int before = pos;
        w = p.ExtractNextWord(text, pos);
        if (pos == before)
            ++pos;
        if (w.empty() || p.GetTokenCode(w.c_str()) != kw::VMVERSION)
            continue;
        std::string second;
        if (!nextWord(second) || trimBlanks(second) != first)
            return false;
        break;
    }
    return true;
}

// Looks for the MODULE: line, lets InCAMDefinition read the rest, then applies the steps that need
// the whole definition. Before MODULE: only blank lines and VMVERSION: lines are accepted. The
// result is 0 for a good definition and -1 otherwise.
int CAMg::LoadDataFromMacroFile(cStdioFileArray& reader)
{
    // All reading steps use myLineReader, so another reader's lines are copied into it first. For
    // the CAM's own reader the copy is skipped.
    if (&reader != myLineReader.get())
        *myLineReader = reader;
    int result = -1;
    std::string line;
    bool started = false;
    int moduleLine = 0;
    int got = 0;
    while ((got = readLine(line)) > 0) {
        if (myParser->CountWords(line) == 0)
            continue;
        int pos = 0;
        std::string word = myParser->ExtractNextWord(line, pos);
        int token = myParser->GetTokenCode(word.c_str());
        if (token == kw::VMVERSION)
            continue;
        if (token == kw::MODULE) {
            started = true;
            moduleLine = myLineReader->GetLineNumber();
            break;
        }
        report(strFormat("File %s Token %s is illegal expected %s\n", fileName().c_str(),
                         vemo::shownName(word).c_str(), "MODULE:"));
        return -1;
    }
    if (got < 0) {
        // refused above
    } else if (!started) {
        // Without any message the caller would take the empty CAM for a good one.
        report(strFormat("Premature end of file reached, line %d. Expected %s\n",
                         myLineReader->GetLineNumber(), "MODULE:"));
    } else {
        result = InCAMDefinition();
        // A design's record ends at its first line that begins with ENDMODULE:; one inside a text
        // block would end the saved CAM there.
        const int endLine = myLineReader->GetLineNumber();
        for (int n = moduleLine + 1; result == 0 && n < endLine; ++n) {
            const std::string_view text = myLineReader->GetLineView(n);
            if (text.find("ENDMODULE") != std::string_view::npos && kw::LineKeyword(text) == kw::ENDMODULE) {
                report(strFormat("File %s line %d: ENDMODULE: begins a line inside the CAM's text, where a "
                                 "saved design would end the CAM\n",
                                 fileName().c_str(), n));
                result = -1;
            }
        }
    }
    // A CAM that has no list selected yet (its current list still carries the name it was made with)
    // takes its "default" list, and remembers it as the selected one.
    const std::string current = myCurrentDialogItemList.GetName();
    // A stored choice in myCurrentDialogName is left alone; the name is filled in only when it is
    // empty.
    if ((current.empty() || current == kUnselectedDialogListName) && SelectDialogItemList("default") &&
        myCurrentDialogName.empty())
        myCurrentDialogName = myCurrentDialogItemList.GetName();
    if (result == 0)
        BuildScaledSymbolBitmaps(true);
    if (result == 0 && myRestoredInstance) {
        DPoint topLeft, centre;
        double h = 0, w = 0;
        GetSymbolCentre(topLeft, centre, h, w);
        // The stored location is the symbol's centre, while MoveTo is given its top left corner. A
        // centre of (100, 80) with width 40 and height 20 gives (80, 70). Clearing the flag
        // afterwards keeps a later load from moving the CAM again.
        MoveTo(DPoint(m_LocationX - w / 2.0, m_LocationY - h / 2.0));
        myRestoredInstance = false;
    }
    return result;
}

int CAMg::InCAMDefinition()
{
    // Reads the header lines in any order until name, id, chip version, program version and module
    // version have been met, then goes straight on to the body. The optional lines, such as
    // MODULE_TYPE: or APPROVAL_LVL:, must stand before the last of these five, because
    // ReadDefinitionBody refuses them as illegal.
    ChecksumValidated = 0;
    bool nameMet = false, idMet = false, chipMet = false, versionMet = false;
    // A program version found before, for example by CheckRequiredProgramVersion, counts as met,
    // so the header is then complete with the other four.
    bool vmMet = !myRequiredProgramVersion.empty();
    std::string line;
    for (;;) {
        const int got = readLine(line);
        if (got < 0)
            return -1;
        if (got == 0) {
            report(strFormat("Premature end of file reached, line %d. Expected valid CAM identifiers\n",
                             myLineReader->GetLineNumber()));
            return -1;
        }
        if (myParser->CountWords(line) == 0)
            continue;
        std::vector<std::string> words = lineWords(*myParser, line, 499);
        const std::string& word = words[0];
        int token = myParser->GetTokenCode(word.c_str());
        if (token == -1)
            continue;
        // The keyword is the first of the words, so it is taken off to get the number of
        // parameters that the table's minimum refers to.
        const int params = static_cast<int>(words.size()) - 1;
        const int minimum = myParser->GetMinParameterCount(token);
        auto usage = [&]() {
            const char* u = myParser->GetUsageText(token);
            return std::string(u ? u : "");
        };
        auto countError = [&](const char* prefix) {
            report(strFormat("%s readloadDatafromFile %s error on line %d: %s\n", prefix,
                             myCurrentFileName.c_str(), myLineReader->GetLineNumber(), usage().c_str()));
            return -1;
        };
        // A header value is written back on a line of its own; one too long for the reader to take
        // back is refused here, not at the next open of the design that holds the CAM.
        auto tooLong = [&](const char* format, const std::string& value) {
            // Both refusals in this helper report their message and return true, so the cases
            // below simply return -1. The field's own rules come first, then the length of the
            // written line.
            const std::string refusal = fieldRefusal(fileName(), myLineReader->GetLineNumber(), token, value);
            if (!refusal.empty()) {
                report(refusal);
                return true;
            }
            const kw::KeywordField* field = kw::FieldOf(token);
            // What counts is the text as it will stand in the file, so a word-form value is
            // measured in its written form.
            const std::string written =
                field && field->form == kw::FieldForm::Word ? kw::WrittenWord(value) : value;
            // Traced for " MODULE_ID: %s \n": the format adds 14 characters, so a value of 185
            // gives 199 and passes, and one of 186 is refused.
            if (strFormat(format, written.c_str()).size() <= kHeaderLineLimit)
                return false;
            report(strFormat("CAMg readloadDatafromFile %s error on line %d: %s is longer than a definition "
                             "line can hold (%d characters)\n",
                             myCurrentFileName.c_str(), myLineReader->GetLineNumber(), word.c_str(),
                             static_cast<int>(kHeaderLineLimit)));
            return true;
        };
        switch (token) {
        case kw::MODULE_NAME:
            // More words than the minimum are allowed here and for CHIPVERSION:, because both
            // values are lists of words. The other header lines must match their count exactly.
            if (params < minimum)
                return countError("CAMg");
            // Each word is kept with a blank after it, the last one too; the routing step's connection
            // list (CAMg::BuildSubNetConnectionList) trims the name. The two belong together: the saved
            // name keeps its blank until the design is routed.
            myModuleName.clear();
            for (size_t i = 1; i < words.size(); ++i)
                myModuleName += words[i] + " ";
            if (tooLong(" MODULE_NAME: %s \n", myModuleName))
                return -1;
            nameMet = true;
            break;
        case kw::CHIPVERSION:
            if (params < minimum)
                return countError("CAMg");
            myChipVersion.clear();
            // A quoted list written back by the record keeps its trailing blanks: drop them so the
            // text does not grow with every save.
            for (size_t i = 1; i < words.size(); ++i)
                myChipVersion += trimTrailingBlanks(words[i]) + " ";
            // A second blank closes the list: the single word "abc  " is trimmed to "abc" and
            // stored as "abc" with two blanks behind it. Reading that back gives the same text.
            myChipVersion += " ";
            if (tooLong(" CHIPVERSION: \"%s\" \n", myChipVersion))
                return -1;
            chipMet = true;
            break;
        case kw::MODULE_ID:
            if (params != minimum)
                return countError("CAMg");
            myModuleId = words[1];
            if (tooLong(" MODULE_ID: %s \n", myModuleId))
                return -1;
            idMet = true;
            break;
        case kw::MODULE_TYPE: {
            if (params != minimum)
                return countError("CAM");
            // A type that is itself a keyword is stored in the keyword table's spelling, any other
            // as it was written.
            int code = myParser->GetTokenCode(words[1].c_str());
            myModuleType = code == -1 ? words[1] : myParser->GetKeywordText(code);
            if (tooLong(" MODULE_TYPE: \"%s\" \n", myModuleType))
                return -1;
            break;
        }
        case kw::VMVERSION:
            if (params != minimum)
                return countError("CAMg");
            myRequiredProgramVersion = words[1];
            if (tooLong(" VMVERSION: \"%s\" \n", myRequiredProgramVersion))
                return -1;
            vmMet = true;
            break;
        case kw::MODULE_VERSION:
            if (params != minimum)
                return countError("CAMg");
            myModuleVersion = words[1];
            if (tooLong(" MODULE_VERSION: %s \n", myModuleVersion))
                return -1;
            versionMet = true;
            break;
        case kw::IPCHECKSUM: {
            if (params != minimum)
                return countError("CAMg");
            std::string message, digest;
            bool ok = ComputeCamChecksum(*myLineReader, 0, false, message, digest);
            // A digest that differs, or one that could not be computed, does not stop the load; it
            // is recorded as 0 in ChecksumValidated.
            ChecksumValidated = ok && words[1] == digest ? 1 : 0;
            break;
        }
        case kw::APPROVAL_LVL:
            if (params != minimum)
                return countError("CAMg");
            myApprovalText = words[1];
            if (tooLong("APPROVAL_LVL:  \"%s\"\n", myApprovalText))
                return -1;
            break;
        default:
            report(strFormat("File %s Token %s is illegal expected %s, %s,%s, %s or %s\n", fileName().c_str(),
                             word.c_str(),
                             "MODULE_ID:", "MODULE_VERSION:", "MODULE_NAME:", "CHIPVERSION:", "VMVERSION:"));
            return -1;
        }
        // Tested after each accepted line, so the line that completes the header is the last one
        // read here. The body's result becomes the result of the whole definition.
        if (nameMet && idMet && chipMet && vmMet && versionMet)
            return ReadDefinitionBody();
    }
}

// ---- body ----

int CAMg::ReadDefinitionBody()
{
    // Takes one keyword line at a time and hands the section to its reader, which must leave
    // myLineReader on the section's last line. It ends with 0 at ENDMODULE: and with -1 at the
    // first failure. Lines whose first word is no keyword are passed over.
    std::string line;
    for (;;) {
        const int got = readLine(line);
        if (got < 0)
            return -1;
        if (got == 0) {
            report(strFormat("Premature end of file reached, line %d. \n", myLineReader->GetLineNumber()));
            return -1;
        }
        const int count = myParser->CountWords(line);
        if (count == 0)
            continue;
        int pos = 0;
        std::string word = myParser->ExtractNextWord(line, pos);
        if (word.size() > 100)
            word.resize(100);
        const int token = myParser->GetTokenCode(word.c_str());
        if (token == -1)
            continue;
        // The count includes the keyword, hence the + 1: a keyword with one parameter needs a line
        // of two words. Unlike most of the header's tests, this one stands before the switch and
        // so covers each section keyword.
        if (count != myParser->GetMinParameterCount(token) + 1) {
            const char* u = myParser->GetUsageText(token);
            report(strFormat(
                "CAMg readloadDatafromFile %s error on line %d, incorrect number of arguments: %s\n",
                fileName().c_str(), myLineReader->GetLineNumber(), u ? u : ""));
            return -1;
        }
        int r;
        switch (token) {
        case kw::ENDMODULE:
            return 0;
        case kw::SIMSTEP: {
            std::vector<std::string> words = lineWords(*myParser, line);
            int code = myParser->GetTokenCode(words[1].c_str());
            if (code == kw::MINSTEP)
                mySimStepMode = 1;
            else if (code == kw::FROMCLOCK)
                mySimStepMode = 0;
            else {
                report(strFormat("CAMg readloadDatafromFile %s error on line %d, was expecting %s or  %s\n",
                                 myCurrentFileName.c_str(), myLineReader->GetLineNumber(),
                                 "MINSTEP:", "FROMCLOCK:"));
                return -1;
            }
            r = 0;
            break;
        }
        case kw::NOTES:
            r = ParseNotes();
            break;
        case kw::IP_REVISION_HISTORY:
            r = ParseRevisionHistory();
            break;
        case kw::SYMBOL:
            r = ParseSymbol();
            break;
        case kw::CIRCUIT:
            r = ParseCircuit();
            break;
        case kw::DIALOGITEMS:
            r = ParseDialogItems();
            break;
        case kw::DIALOGEQUATIONS:
            r = ParseDialogEquations();
            break;
        case kw::SIMEQUATIONS:
            r = ParseSimEquations();
            break;
        case kw::CCODE:
            r = CAMParseMcuProgrammable();
            break;
        case kw::SAVED_VARIABLES:
            r = ReadSavedVariables();
            break;
        case kw::SIMVARIABLES:
            r = CAMParseSimVariables();
            break;
        case kw::MCUSTATE:
            r = ParseMcuState();
            break;
        default:
            report(strFormat("File %s Token %s is illegal expected %s, %s, %s or %s\n", fileName().c_str(),
                             word.c_str(), "SYMBOL:", "CIRCUIT:", "DIALOGITEMS:", "ENDMODULE:"));
            return -1;
        }
        // Only -1 is a failure. ParseMcuState returns 1 for a good block, so a test for "not 0"
        // would refuse it.
        if (r == -1)
            return -1;
    }
}

int CAMg::ParseSimStep()
{
    // The dispatcher reads the SIMSTEP: line itself; kept for callers that read it on their own.
    std::string line;
    myLineReader->CopyCurrentLine(line, 199);
    std::vector<std::string> words = lineWords(*myParser, line);
    int code = words.size() > 1 ? myParser->GetTokenCode(words[1].c_str()) : -1;
    if (code == kw::MINSTEP) {
        mySimStepMode = 1;
        return 0;
    }
    if (code == kw::FROMCLOCK) {
        mySimStepMode = 0;
        return 0;
    }
    report(strFormat("CAMg readloadDatafromFile %s error on line %d, was expecting %s or  %s\n",
                     myCurrentFileName.c_str(), myLineReader->GetLineNumber(), "MINSTEP:", "FROMCLOCK:"));
    return -1;
}

// The shared loop of the sections that hold named entries. It accepts the keywords in entryTokens
// until endToken; otherFormatKey merely selects the wording of the message for any other keyword.
// The entry readers take their own lines, so the loop goes on after each entry. The result is 0 at
// the end keyword and -1 after a reported failure.
int CAMg::parseEntryBlock(int endToken, const std::vector<int>& entryTokens,
                          const std::string& otherFormatKey)
{
    std::string line;
    for (;;) {
        const int got = readLine(line);
        if (got < 0)
            return -1;
        if (got == 0) {
            report(strFormat("Premature end of file reached, line %d. \n", myLineReader->GetLineNumber()));
            return -1;
        }
        const int count = myParser->CountWords(line);
        if (count == 0)
            continue;
        std::vector<std::string> words = lineWords(*myParser, line, 100);
        const std::string& word = words[0];
        const int token = myParser->GetTokenCode(word.c_str());
        // Comes before the test for the end keyword, so an end line with extra words is refused as
        // well.
        if (count != myParser->GetMinParameterCount(token) + 1) {
            const char* u = token == -1 ? "" : myParser->GetUsageText(token);
            report(strFormat(
                "CAMg readloadDatafromFile %s error on line %d, incorrect number of arguments: %s\n",
                fileName().c_str(), myLineReader->GetLineNumber(), u ? u : ""));
            return -1;
        }
        if (token == endToken)
            return 0;
        bool isEntry = false;
        for (int t : entryTokens)
            if (t == token)
                isEntry = true;
        if (!isEntry) {
            const std::string f = fileName();
            std::string m;
            if (otherFormatKey == "NOTES")
                m = strFormat("File %s Token %s is illegal expected %s or %s\n", f.c_str(), word.c_str(),
                              "NOTETEXT:", "ENDNOTES:");
            else if (otherFormatKey == "REVISION")
                m = strFormat("File %s Token %s is illegal expected %s or %s\n", f.c_str(), word.c_str(),
                              "IP_REVISION_ENTRY:", "END_IP_REVISION_HISTORY:");
            else if (otherFormatKey == "SYMBOL")
                m = strFormat("File %s Token %s is illegal expected %s, %s or %s\n", f.c_str(), word.c_str(),
                              "BITMAP:", "LINEDRAWING:", "ENDSYMBOL:");
            else if (otherFormatKey == "CIRCUIT")
                m = strFormat("File %s Token %s is illegal expected %s or %s\n", f.c_str(), word.c_str(),
                              "NETLIST:", "ENDCIRCUIT:");
            else
                m = strFormat("File %s Token %s is illegal expected %s or %s\n", f.c_str(), word.c_str(),
                              "DIALOGITEMLIST:", "ENDDIALOGITEMS:");
            report(m);
            return -1;
        }
        const std::string name = words.size() > 1 ? words[1] : std::string();
        // The name is checked before the entry is read, so that an entry whose name could not be
        // written back never gets into the CAM.
        const std::string refusal = fieldRefusal(fileName(), myLineReader->GetLineNumber(), token, name);
        if (!refusal.empty()) {
            report(refusal);
            return -1;
        }
        // Starts as a failure: a keyword that is added to some entryTokens list but not to this
        // switch ends the read with -1.
        int r = -1;
        switch (token) {
        case kw::NOTETEXT:
            r = ParseNoteText(name);
            break;
        case kw::IP_REVISION_ENTRY:
            r = ParseRevisionEntry(name);
            break;
        case kw::BITMAP:
            r = ReadBitmapEntry(name);
            break;
        case kw::LINEDRAWING:
            r = ReadLineDrawingEntry(name);
            break;
        case kw::NETLIST:
            r = ReadNetlistEntry(name);
            break;
        case kw::DIALOGITEMLIST:
            r = ReadDialogItemListEntry(name);
            break;
        default:
            break;
        }
        if (r == -1)
            return -1;
    }
}

int CAMg::ParseNotes()
{
    // No hooks are needed for notes: they land in myNotes, whose new tail readKeptSection keeps
    // and appends again on reuse. The same holds for symbols, circuits and dialog items with their
    // lists.
    return readKeptSection(
        kw::NOTES, [this] { return parseEntryBlock(kw::ENDNOTES, {kw::NOTETEXT}, "NOTES"); }, nullptr,
        nullptr);
}

int CAMg::ParseRevisionHistory()
{
    return readKeptSection(
        kw::IP_REVISION_HISTORY,
        [this] {
            // The entries are first collected in file order in myRevisionsRead and then sorted
            // into the history. The list is left filled on purpose, since readKeptSection moves it
            // into the kept section afterwards.
            const int r = parseEntryBlock(kw::END_IP_REVISION_HISTORY, {kw::IP_REVISION_ENTRY}, "REVISION");
            for (const auto& entry : myRevisionsRead)
                insertRevisionEntry(entry);
            return r;
        },
        nullptr, nullptr);
}

int CAMg::ParseSymbol()
{
    return readKeptSection(
        kw::SYMBOL,
        [this] { return parseEntryBlock(kw::ENDSYMBOL, {kw::BITMAP, kw::LINEDRAWING}, "SYMBOL"); }, nullptr,
        nullptr);
}

int CAMg::ParseCircuit()
{
    return readKeptSection(
        kw::CIRCUIT, [this] { return parseEntryBlock(kw::ENDCIRCUIT, {kw::NETLIST}, "CIRCUIT"); }, nullptr,
        nullptr);
}

int CAMg::ParseDialogItems()
{
    return readKeptSection(
        kw::DIALOGITEMS,
        [this] { return parseEntryBlock(kw::ENDDIALOGITEMS, {kw::DIALOGITEMLIST}, "DIALOGITEMS"); }, nullptr,
        nullptr);
}

// The common course of an entry: read fills the new object, keep takes it over. If read fails, the
// object's messages are added with their line number and the object is destroyed, so the CAM gets
// no half-read part. The error count is taken before the read, as locatedErrors needs it to find
// the first new error.
template <class Entry, class Read, class Keep>
int CAMg::readEntry(std::unique_ptr<Entry> entry, Read read, Keep keep)
{
    const size_t known = myLineReader->GetErrors().size();
    if (!read(*entry)) {
        myErrorText += locatedErrors(entry->GetErrorText(), known);
        return -1;
    }
    return keep(std::move(entry));
}

int CAMg::ReadDialogItemListEntry(const std::string& name)
{
    return readEntry(
        std::make_unique<DialogItemList>(&readHost(), name),
        [this](DialogItemList& list) {
            const int r = list.ReadItems(*myLineReader);
            // The list was made with a pointer to the read host, which is a local recorder while
            // readKeptSection runs. The list outlives it and may be shared with other CAMs, so the
            // pointer is taken out, also when the read failed.
            list.SetCam(nullptr);
            return r != -1;
        },
        [this](std::unique_ptr<DialogItemList> list) {
            AddDialogItemList(std::move(list));
            return 0;
        });
}

int CAMg::ReadNetlistEntry(const std::string& name)
{
    return readEntry(
        std::make_unique<Netlist>(name, &readHost()),
        [this](Netlist& netlist) { return netlist.ReadFromFile(*myLineReader) != -1; },
        [this](std::unique_ptr<Netlist> netlist) {
            AddNetlist(std::move(netlist));
            return 0;
        });
}

int CAMg::ReadLineDrawingEntry(const std::string& name)
{
    return readEntry(
        std::make_unique<LineDrawing>(nullptr, name),
        [this](LineDrawing& drawing) { return drawing.readPolyLineTextFromFile(*myLineReader) != -1; },
        [this](std::unique_ptr<LineDrawing> drawing) {
            AddLineDrawing(std::move(drawing));
            return 0;
        });
}

int CAMg::ReadBitmapEntry(const std::string& name)
{
    // The end keyword is checked here and not by the bitmap's own reader. A bitmap without
    // ENDBITMAP: on the next keyword line is dropped, because it is added after that check.
    return readEntry(
        std::make_unique<anbitmap>(name),
        [this](anbitmap& bitmap) { return bitmap.readBitMapTextFromFile(*myLineReader) == 0; },
        [this](std::unique_ptr<anbitmap> bitmap) {
            std::string word;
            int token = -1;
            if (!ReadNextKeywordLine(word, token))
                return -1;
            if (token != kw::ENDBITMAP) {
                report(strFormat("File %s Token %s is illegal expected %s\n", fileName().c_str(),
                                 word.c_str(), "ENDBITMAP:"));
                return -1;
            }
            AddBitmap(std::move(bitmap));
            return 0;
        });
}

int CAMg::ParseNoteText(const std::string& name)
{
    std::vector<std::string> lines;
    if (!readWordBlock(noteParser(), kw::ENDNOTETEXT, 255, lines)) {
        report(
            strFormat("File %s Token %s is illegal expected %s\n", fileName().c_str(), "", "ENDNOTETEXT:"));
        return -1;
    }
    // The writer puts a line end before ENDNOTETEXT:; without dropping the empty last line a note would
    // grow by one line with every save.
    while (!lines.empty() && lines.back() == "\n")
        lines.pop_back();
    auto note = std::make_shared<ipNote>();
    note->myName = name;
    note->myLines = std::move(lines);
    AddNote(std::move(note));
    return 0;
}

// Unlike a note, the entry keeps trailing empty lines: ipRevisionHistoryEntry::Write puts no line
// end before the end keyword, so none is gained by saving.
int CAMg::ParseRevisionEntry(const std::string& version)
{
    std::vector<std::string> lines;
    if (!readWordBlock(revisionParser(), kw::END_IP_REVISION_ENTRY, 255, lines)) {
        report(strFormat("File %s Token %s is illegal expected %s\n", fileName().c_str(), "",
                         "END_IP_REVISION_ENTRY:"));
        return -1;
    }
    auto entry = std::make_shared<ipRevisionHistoryEntry>();
    entry->myVersion = version;
    entry->myLines = std::move(lines);
    // Only collected here; ParseRevisionHistory puts the entries in their places by version.
    myRevisionsRead.push_back(std::move(entry));
    return 0;
}

// Keeps the history sorted with the newest version first: 1.5 goes between 2.0 and 1.0. The search
// stops at the first older entry, so an entry of an equal version lands behind those already
// there.
void CAMg::insertRevisionEntry(std::shared_ptr<const ipRevisionHistoryEntry> entry)
{
    auto it = myRevisionHistory.begin();
    for (; it != myRevisionHistory.end(); ++it)
        if (CompareVersionStrings(entry->myVersion, (*it)->myVersion) == 1)
            break;
    myRevisionHistory.insert(it, std::move(entry));
}

// The target is cleared first, so a block without its end keyword leaves it empty. The lines are
// joined as they are, each with its own line end.
int CAMg::readEquationText(int endToken, std::string& target)
{
    target.clear();
    std::vector<std::string> lines;
    if (!readWordBlock(*myParser, endToken, 255, lines)) {
        report(strFormat("File %s Token %s is illegal expected %s\n", fileName().c_str(), "",
                         myParser->GetKeywordText(endToken).c_str()));
        return -1;
    }
    for (const std::string& l : lines)
        target += l;
    return 0;
}

int CAMg::ParseDialogEquations()
{
    // The equation text is a plain string outside the shared lists, so it needs both hooks: one
    // copies it into the kept section, the other back into a CAM that reuses it.
    return readKeptSection(
        kw::DIALOGEQUATIONS, [this] { return readEquationText(kw::ENDDIALOGEQUATIONS, myDialogEquations); },
        [this](KeptSection& k) { k.text = myDialogEquations; },
        [this](const KeptSection& k) { myDialogEquations = k.text; });
}

int CAMg::ParseSimEquations()
{
    return readKeptSection(
        kw::SIMEQUATIONS, [this] { return readEquationText(kw::ENDSIMEQUATIONS, mySimEquations); },
        [this](KeptSection& k) { k.text = mySimEquations; },
        [this](const KeptSection& k) { mySimEquations = k.text; });
}

int CAMg::CAMParseMcuProgrammable()
{
    // The counts before the read mark what the program already held. The keep hook copies from
    // there on, so the kept program holds this section's code alone and can be appended from 0 on
    // reuse.
    const int groups = myMcuProgrammable->GetCodeGroupCount();
    const int functions = myMcuProgrammable->GetUtilityFunctionCount();
    const int read = readKeptSection(
        kw::CCODE,
        [this] {
            const size_t known = myLineReader->GetErrors().size();
            if (!myMcuProgrammable->Parse(*myLineReader, *myParser)) {
                myErrorText += locatedErrors(myMcuProgrammable->GetErrorText(), known);
                return -1;
            }
            return 0;
        },
        [this, groups, functions](KeptSection& k) {
            k.program = std::make_unique<McuProgrammable>();
            k.program->AppendParsed(*myMcuProgrammable, groups, functions);
        },
        [this](const KeptSection& k) { myMcuProgrammable->AppendParsed(*k.program, 0, 0); });
    if (read == -1)
        return -1;
    // Stands outside readKeptSection so that it runs for a fresh read and a reused section alike;
    // the store does not record this call.
    vemo::hostCodeHooks().CodeSectionRead(myMcuCode.get(), *myMcuProgrammable, GetLibraryQualifiedId('_'));
    return 0;
}

int CAMg::ReadSavedVariables()
{
    // The dispatcher has already taken the SAVED_VARIABLES: line, so the reader goes back one line
    // to get the block's name from it.
    myLineReader->BackUpOneLine();
    std::string header;
    myLineReader->ReadNextLine(header);
    const int headerLine = myLineReader->GetLineNumber();
    std::vector<std::string> words = lineWords(*myParser, header, 300);
    const std::string blockName = words.size() > 1 ? words[1] : std::string();
    std::vector<std::string> lines;
    std::string line;
    for (;;) {
        if (myLineReader->ReadNextLine(line) == 0) {
            report(strFormat("Premature end of file reached, line %d.  Was expecting %s\n",
                             myLineReader->GetLineNumber(), "ENDSAVED_VARIABLES:"));
            return -1;
        }
        // The line is added before the test for the end keyword, so the list handed to the
        // variable collections includes the ENDSAVED_VARIABLES: line.
        lines.push_back(line);
        if (const std::string refusal =
                kw::ControlCharacterLine(fileName(), myLineReader->GetLineNumber(), line);
            !refusal.empty()) {
            report(refusal);
            return -1;
        }
        const int32_t keyword = kw::LineKeyword(line);
        if (keyword == kw::ENDSAVED_VARIABLES)
            break;
        // A block holds variables only: a line that begins another section means the end line is lost,
        // and the block would take that section's lines as its own.
        if (keyword >= 0 && !IsSavedVariableLine(line)) {
            report(strFormat("File %s line %d: the %s block %s has no %s line before this %s line.\n",
                             fileName().c_str(), myLineReader->GetLineNumber(),
                             kw::Keyword(kw::SAVED_VARIABLES).c_str(), blockName.c_str(),
                             kw::Keyword(kw::ENDSAVED_VARIABLES).c_str(), kw::Keyword(keyword).c_str()));
            return -1;
        }
    }
    // The name selects where the variables go. A block with another name is read to its end and
    // its values are left unused, without an error.
    if (blockName == "CAMg_generic_variables") {
        // A stored double that is no number keeps what the definition gave it (0 when it gave none).
        std::unordered_map<std::string, double> defined;
        // The collection counts from 1, so the last valid index is GetCount() itself. The values
        // must be noted before ReadFromStringArray brings in the stored ones.
        for (int k = 1; k <= myGenericVariables.GetCount(); ++k)
            if (const GenericVariable* v = myGenericVariables.GetAt(k); v && v->myType == kGvDouble)
                defined.emplace(v->myName, v->myDouble);
        myGenericVariables.ReadFromStringArray(lines);
        // A checksum that does not match is recorded in myRestoreFailed, and the restore goes on
        // with the values read. The other blocks do the same.
        if (!myGenericVariables.IsChecksumValid())
            myRestoreFailed = 1;
        // The first stored line follows the header, hence headerLine + 1 as the line number that
        // belongs to lines[0].
        vemo::RecordValueHold hold(myGenericVariables, "CAM " + trimBlanks(myModuleName), lines,
                                   headerLine + 1, INT32_MAX, vemo::sheetHost().loadNotes);
        for (int k = 1; k <= myGenericVariables.GetCount(); ++k) {
            const GenericVariable* v = myGenericVariables.GetAt(k);
            if (v && v->myType == kGvDouble && std::isnan(v->myDouble)) {
                const auto d = defined.find(v->myName);
                // Traced: a stored value that is not a number becomes 2.5 if the definition gave
                // 2.5, and 0 if it gave none or one that is not a number either.
                hold.Any(v->myName, d != defined.end() && !std::isnan(d->second) ? d->second : 0.0);
            }
        }
    } else if (blockName == "mySimVariables") {
        mySimVariables.ReadFromStringArray(lines);
        if (!mySimVariables.IsChecksumValid())
            myRestoreFailed = 1;
    } else if (blockName == "stateVariables") {
        // Read into a collection of its own, because this block is not one group of variables:
        // parts of it go to the CAM's members, the owner and the generic variables.
        GenericVariableCollection state;
        state.ReadFromStringArray(lines);
        if (!state.IsChecksumValid())
            myRestoreFailed = 1;
        RestoreInstanceVariables(state);
        const int ownerId = m_OwnerId;
        myGenericVariables.SetInt("RestoredOwnerChipObjectid", ownerId);
        // While the CAM is being created by a load, the owner is left null and the id stays in
        // RestoredOwnerChipObjectid; otherwise the owner is looked up by that id at once.
        if (IsCreatedWhileLoading())
            Drawable::SetOwner(nullptr);
        else
            SetOwnerById(ownerId);
        LoadExtraVariables(state, myGenericVariables);
    } else if (blockName == "library") {
        GenericVariableCollection library;
        library.ReadFromStringArray(lines);
        if (!library.IsChecksumValid())
            myRestoreFailed = 1;
        std::string name;
        if (library.GetString("myLibrary", name))
            myLibraryName = name;
    }
    return 0;
}

int CAMg::CAMParseSimVariables()
{
    // Reads word by word and not line by line, so a declaration may run over several lines. Each
    // one creates its variable with a starting value: 0 for an integer or double, a counted string
    // for an array.
    vemo::CamWordStream words(simVariableParser(), *myLineReader, myErrorText);
    words.RefuseControlCharacters();
    ip_parse& p = simVariableParser();
    std::string word;
    while (words.Next(word)) {
        int token = p.GetTokenCode(word.c_str());
        if (token == kw::ENDSIMVARIABLES)
            break;
        std::string name;
        if (token == kw::INTNAME) {
            words.Next(name);
            mySimVariables.SetInt(name, 0);
        } else if (token == kw::DOUBLENAME) {
            words.Next(name);
            mySimVariables.SetDouble(name, 0.0);
        } else if (token == kw::DOUBLEARRAY) {
            // An array takes four words after its keyword. The third is read just to step past it:
            // for "buf 8 x 2" the count is 8 and the width 2.
            std::string count, unused, width;
            words.Next(name);
            words.Next(count);
            words.Next(unused);
            words.Next(width);
            mySimVariables.SetString(
                name, FormatCountedValueString(std::atoi(count.c_str()), std::atoi(width.c_str()), -11));
        } else {
            report(strFormat("File %s Token %s is illegal expected %s, %s %s or %s \n", fileName().c_str(),
                             word.c_str(), "ENDSIMVARIABLES:", "INTNAME:", "DOUBLEARRAY:", "DOUBLENAME:"));
            return -1;
        }
    }
    return 0;
}

namespace {

// A sign counts only with something behind it: "-11" and "7" pass, while "-", "1.5" and an empty
// word do not.
bool isInteger(const std::string& word)
{
    size_t i = word.size() > 1 && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    return i < word.size() && word.find_first_not_of("0123456789", i) == std::string::npos;
}

// The words of a line, white space between them.
std::vector<std::string> blankSeparated(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

} // namespace

int CAMg::ParseMcuState()
{
    std::vector<std::string> lines;
    // The line behind the keyword, which is also where readWordBlock starts collecting when its
    // last argument is true; first + k is then the line number of lines[k].
    const int first = myLineReader->GetLineNumber() + 1;
    bool ok = readWordBlock(*myParser, kw::ENDMCUSTATE, 250, lines, true);
    std::string text;
    if (!ok)
        report(strFormat("File %s:  Expected token %s.", fileName().c_str(), "ENDMCUSTATE:"));
    // The block is written as its count of entries, then one line of set, function and state per
    // entry; any other line would be read out of step with the entries.
    bool counted = false;
    for (size_t k = 0; ok && k < lines.size(); ++k) {
        if (const std::string refusal = kw::ControlCharacterLine(fileName(), first + int(k), lines[k]);
            !refusal.empty()) {
            report(refusal);
            ok = false;
            break;
        }
        const std::vector<std::string> words = blankSeparated(lines[k]);
        if (words.empty())
            continue;
        // Traced: "2" fits as the first line, then "setA start 0" and "setB run 3" fit as entries.
        // "setA start" is refused for its missing state. Blank lines are passed over before this
        // test and do not count as the first line.
        const bool fits =
            counted ? words.size() == 3 && isInteger(words[2]) : words.size() == 1 && isInteger(words[0]);
        if (!fits) {
            std::string shown = lines[k];
            while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' '))
                shown.pop_back();
            report(
                strFormat("File %s line %d: the %s line \"%s\" is not %s\n", fileName().c_str(),
                          first + int(k), kw::Keyword(kw::MCUSTATE).c_str(), shown.c_str(),
                          counted ? "a function set, a function and a state" : "the count of its entries"));
            ok = false;
        }
        counted = true;
    }
    if (ok)
        for (const std::string& l : lines)
            text += l;
    // Called for a refused block too, but then with empty text, because the lines are joined only
    // when all of them fit.
    vemo::hostCodeHooks().ReadMethodStates(myMcuCode.get(), text);
    return ok ? 1 : -1;
}

// Gives the first note whose name matches, with its lines joined and the line ends taken out:
// "ab\n" and "cd\n" become "abcd". Without a match the text is empty.
std::string CAMg::GetCurrentNoteText() const
{
    for (const auto& n : myNotes)
        if (n->myName == myCurrentNotesName) {
            std::string text;
            for (const std::string& l : n->myLines)
                for (char c : l)
                    if (c != '\n')
                        text += c;
            return text;
        }
    return "";
}

// ---- entry writers ----

namespace {
const char* const kRule = "//----------------------------------------------------\n";
}

// Writes the note as a complete NOTES: section of its own. Several notes give several sections,
// which read back well because ParseNotes adds to the notes already there.
void CAMg::ipNote::Write(std::vector<std::string>& out) const
{
    out.push_back(kRule);
    out.push_back(strFormat("\n%s \n", "NOTES:"));
    out.push_back(kRule);
    out.push_back(strFormat("\n%s \"%s\"\n", "NOTETEXT:", myName.c_str()));
    for (const std::string& l : myLines)
        out.push_back(l);
    // The leading line end makes sure the keyword starts a line even if the last note line has no
    // end of its own. ParseNoteText drops the empty line this can leave behind.
    out.push_back(strFormat("\n%s \n", "ENDNOTETEXT:"));
    out.push_back(strFormat("\n%s \n", "ENDNOTES:"));
    out.push_back(kRule);
}

// Writes one entry as a complete IP_REVISION_HISTORY: section. On reading, insertRevisionEntry
// sorts the entries by version, so the order in which they are written matters only among equal
// versions.
void CAMg::ipRevisionHistoryEntry::Write(std::vector<std::string>& out) const
{
    out.push_back(kRule);
    out.push_back(strFormat("\n%s \n", "IP_REVISION_HISTORY:"));
    out.push_back(kRule);
    out.push_back(strFormat("\n%s \"%s\"\n", "IP_REVISION_ENTRY:", myVersion.c_str()));
    for (const std::string& l : myLines)
        out.push_back(l);
    // Written without a leading line end, so the last text line must bring its own. One put here
    // would stay in the entry as an empty line, as ParseRevisionEntry does not trim.
    out.push_back(strFormat("%s \n", "END_IP_REVISION_ENTRY:"));
    out.push_back(strFormat("\n%s \n", "END_IP_REVISION_HISTORY:"));
    out.push_back(kRule);
}
