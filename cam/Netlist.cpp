/*
 * Reads a netlist into contacts, clocks, clock ratios and cells, writes it back as text, and
 * answers queries about it. ReadFromFile runs a Reader that keeps one word current and chooses a
 * step by its keyword code; the step stores its item in the Netlist and leaves the word that ended
 * it current for the next turn. Contacts, ratios and cells go in at the front, so they are held
 * newest first, while clocks keep their order. BuildCellSubNetList translates one stored cell with
 * the values of a CAM host, and BuildCellShoppingList counts the components in that translation.
 */
#include "cam/Netlist.h"

#include "cam/CamHost.h"
#include "cam/CamWordStream.h"
#include "chip/ShoppingList.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/core/DPoint.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

namespace {

// Characters of a cell line as the line reader hands them to a 255-character buffer.
constexpr int kCellLineLimit = 254;
constexpr int kWordLimit = 99;

// One parser, built on the first call, serves the word splitting, the keyword lookup and the
// Reader's word stream, so they agree on separators and keywords.
ip_parse& netParser()
{
    static ip_parse parser(KeywordTable, " \t");
    return parser;
}

// The range test needs the four clock codes to be consecutive and in order. BuildCellSubNetList
// relies on the same when it indexes its assignment names by code - CLOCKA.
bool isClock(int code)
{
    return code >= kw::CLOCKA && code <= kw::CLOCKD;
}

// These four keywords put a contact into myInputs. The exact code stays in the contact's myType,
// so that writing gives back the same keyword.
bool isInputKeyword(int code)
{
    return code == kw::INPUT || code == kw::NULL_INPUT || code == kw::COMP1_INPUT || code == kw::IOCELL_INPUT;
}

// The counterpart for myOutputs. A contact keyword must be in one of the two tests, or Run refuses
// it and ReadContact does not accept it as the word after a contact.
bool isOutputKeyword(int code)
{
    return code == kw::OUTPUT || code == kw::SAR_OUTPUT || code == kw::VDC_OUTPUT || code == kw::CHIP_OUTPUT;
}

// The words of a text (blank and tab separators, newlines end words, at most 99 characters each);
// the scan stops when it no longer advances, or when it has the first limit words. Empty words are
// passed over.
std::vector<std::string> wordsOf(const std::string& text, size_t limit = SIZE_MAX)
{
    std::vector<std::string> words;
    ip_parse& p = netParser();
    int pos = 0;
    while (words.size() < limit) {
        int before = pos;
        char buf[kWordLimit + 1];
        p.GetNextWord(text, pos, buf, sizeof buf);
        if (buf[0])
            words.emplace_back(buf);
        // The word is stored before this test, so one found by the last call is kept. Without the
        // test a scan stuck at the end of the text would loop forever.
        if (pos <= before)
            break;
    }
    return words;
}

// A word that the scan of wordsOf gives back unchanged from a text of words joined by blanks: no
// blank, tab, line end, quote or comment in it, and not longer than a word is kept.
bool isPlainWord(const std::string& w)
{
    // A longer word would come back cut from the 99-character buffer, so its text in the line and
    // its scanned form would differ. A carriage return is not tested here because ReadContact
    // refuses such a word before it asks.
    if (w.empty() || w.size() > size_t(kWordLimit))
        return false;
    for (char c : w)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\0' || c == '"')
            return false;
    return w.find("//") == std::string::npos;
}

// Gives the leading word under the same rules and length limit as wordsOf, without splitting the
// rest of the text.
std::string firstWordOf(const std::string& text)
{
    int pos = 0;
    char buf[kWordLimit + 1];
    netParser().GetNextWord(text, pos, buf, sizeof buf);
    return buf;
}

} // namespace

// Fills the port lists that the subnet queries search; ReadCell calls it once the cell has its
// text. The text "SUBNETINPUT: a SUBNETOUTPUT: b" gives the input a and the output b.
void Netlist::Cell::ParsePorts()
{
    // Emptied first, so that parsing the same cell again does not double its ports.
    mySubNetInputs.clear();
    mySubNetOutputs.clear();
    std::vector<std::string> words = wordsOf(myText);
    for (size_t i = 0; i < words.size(); ++i) {
        // The word after the keyword is taken as the name, whatever it is, and skipped by the ++i.
        // A keyword that ends the text has no name and adds nothing.
        if (words[i] == "SUBNETINPUT:" && i + 1 < words.size())
            mySubNetInputs.push_back(words[++i]);
        else if (words[i] == "SUBNETOUTPUT:" && i + 1 < words.size())
            mySubNetOutputs.push_back(words[++i]);
    }
}

// The body reader: one word current at a time.
class Netlist::Reader
{
public:
    Reader(Netlist& net, cStdioFileArray& reader) : myNet(net), myWs(netParser(), reader, net.myErrorText)
    {
        myWs.RefuseControlCharacters();
    }

    // Reads up to ENDNETLIST: and returns 0, or -1 after a message. Items stored before a failure
    // stay in the netlist.
    int Run();

private:
    int Code() const { return myCode; }
    // Keeps myWord and myCode in step. A word that is no keyword has the code -1, which
    // ReadContact uses to tell contact text from the next item. Callers test AtEnd before they
    // rely on the code.
    void Next()
    {
        myWs.Next(myWord);
        myCode = netParser().GetTokenCodeOfString(myWord);
    }
    // Returns -1 so that a failing step can report and leave in one statement.
    int Fail(const std::string& message)
    {
        vemo::reportReadError(myNet.myErrorText, myWs.Reader(), message);
        return -1;
    }
    int FailTwelve();
    int ReadContact(int code);
    int ReadClockRatio();
    int ReadCell();

    Netlist& myNet;
    vemo::CamWordStream myWs;
    std::string myWord;
    int myCode = -1; // the token code of myWord
};

// The shared message for a word that cannot stand between two items; used by Run and by
// ReadContact.
int Netlist::Reader::FailTwelve()
{
    return Fail(vemo::strFormat(
        "%s %s  is not a correctly formatted, expecting tokens %s, %s, %s, %s, %s, %s,%s, "
        "%s, %s, %s, %s or %s at this point\n",
        kw::Keyword(kw::NETLIST).c_str(), myNet.myName.c_str(), kw::Keyword(kw::ENDNETLIST).c_str(),
        kw::Keyword(kw::SUBNET).c_str(), kw::Keyword(kw::INPUT).c_str(), kw::Keyword(kw::NULL_INPUT).c_str(),
        kw::Keyword(kw::COMP1_INPUT).c_str(), kw::Keyword(kw::OUTPUT).c_str(),
        kw::Keyword(kw::SAR_OUTPUT).c_str(), kw::Keyword(kw::VDC_OUTPUT).c_str(),
        kw::Keyword(kw::CLOCKA).c_str(), kw::Keyword(kw::CLOCKB).c_str(), kw::Keyword(kw::CLOCKC).c_str(),
        kw::Keyword(kw::CLOCKD).c_str()));
}

int Netlist::Reader::Run()
{
    Next();
    int code = Code();
    // The first word is held to a narrower set than later ones: CLOCKRATIO and ENDSUBNET are
    // accepted by the loop below but not here.
    bool firstOk = code == kw::ENDNETLIST || code == kw::SUBNET || isInputKeyword(code) ||
                   isOutputKeyword(code) || isClock(code);
    if (myWs.AtEnd() || !firstOk)
        return Fail(vemo::strFormat(
            "%s %s  is not correctly formatted, expecting tokens %s, %s, %s, %s, %s, %s, %s, %s, %s,%s, %s, "
            "%s, %s "
            "or %s at this point\n",
            kw::Keyword(kw::NETLIST).c_str(), myNet.myName.c_str(), kw::Keyword(kw::ENDNETLIST).c_str(),
            kw::Keyword(kw::SUBNET).c_str(), kw::Keyword(kw::INPUT).c_str(),
            kw::Keyword(kw::IOCELL_INPUT).c_str(), kw::Keyword(kw::OUTPUT).c_str(),
            kw::Keyword(kw::CHIP_OUTPUT).c_str(), kw::Keyword(kw::NULL_INPUT).c_str(),
            kw::Keyword(kw::SAR_OUTPUT).c_str(), kw::Keyword(kw::VDC_OUTPUT).c_str(),
            kw::Keyword(kw::COMP1_INPUT).c_str(), kw::Keyword(kw::CLOCKA).c_str(),
            kw::Keyword(kw::CLOCKB).c_str(), kw::Keyword(kw::CLOCKC).c_str(),
            kw::Keyword(kw::CLOCKD).c_str()));

    // Each branch must move past its own keyword or return, or the loop would meet the same word
    // again.
    for (;;) {
        code = Code();
        // Tested before the code, since running out of input ahead of ENDNETLIST: is an error and
        // not a normal end.
        if (myWs.AtEnd())
            return FailTwelve();
        if (code == kw::ENDNETLIST)
            return 0;
        int r = 0;
        if (code == kw::SUBNET) {
            r = ReadCell();
        } else if (code == kw::ENDSUBNET) {
            // ReadCell returns with its ENDSUBNET: still current, and this branch steps over it.
            Next();
        } else if (isInputKeyword(code) || isOutputKeyword(code)) {
            r = ReadContact(code);
        } else if (isClock(code)) {
            // Clocks are appended, so they are written in the order read, and a repeated clock is
            // kept twice. The CAM variable set to 0 has the clock word itself as its name.
            myNet.myClockTokens.push_back(code);
            if (myNet.myCam)
                myNet.myCam->SetIntVariable(myWord, 0);
            Next();
        } else if (code == kw::CLOCKRATIO) {
            r = ReadClockRatio();
        } else {
            return FailTwelve();
        }
        if (r != 0)
            return -1;
    }
}

// Gathers the words up to the next keyword into one text, checks the position, and stores the
// contact under the keyword's code. The text can be written back as it is.
int Netlist::Reader::ReadContact(int code)
{
    std::string text;
    // Where the first words lie in the text; when all are plain they are the words of the text.
    size_t firstAt[6];
    // Counts offsets for at most six words, because the fifth and sixth are the last ones looked
    // at below.
    size_t firstCount = 0;
    bool plain = true;
    for (;;) {
        Next();
        if (myWs.AtEnd() || Code() != -1)
            break;
        // Written back, the word would end its line at the carriage return and leave a lone quote.
        if (myWord.find('\r') != std::string::npos)
            return Fail(vemo::strFormat("%s %s  the %s line holds a carriage return, line %d\n",
                                        kw::Keyword(kw::NETLIST).c_str(), myNet.myName.c_str(),
                                        kw::Keyword(code).c_str(), myWs.Reader().GetLineNumber()));
        // Once one word is not plain this stays false for the contact, and the recorded offsets
        // are no longer used.
        plain = plain && isPlainWord(myWord);
        if (plain && firstCount < 6)
            firstAt[firstCount++] = text.size();
        // Kept as it is written back: a word that would not read back bare is quoted.
        text += kw::WrittenWord(myWord);
        // The blank after each word, the last included, is what lets wordAt and strtod find the
        // end of a word inside the text.
        text += ' ';
    }
    // The contact's place on the symbol (the fifth and sixth words) is a number within the sheet.
    std::vector<std::string> scanned;
    // For plain words the offsets already give the split, so a second scan is saved. Otherwise the
    // written text is scanned again, since a quoted word may hold blanks and its offset would not
    // show where it ends.
    const size_t count = plain ? firstCount : (scanned = wordsOf(text, 6)).size();
    // A plain word is followed by a blank in the text, which ends the number as its own end would.
    auto wordAt = [&](size_t i) {
        return plain ? text.substr(firstAt[i], text.find(' ', firstAt[i]) - firstAt[i]) : scanned[i];
    };
    // The text "a b c d 12 30 " has the offsets 0, 2, 4, 6, 8 and 11, so the numbers are read at 8
    // and 11. A contact with fewer than five words has no position and passes; a word that is no
    // number reads as 0.
    for (size_t i = 4; i < 6 && i < count; ++i) {
        const char* start = plain ? text.c_str() + firstAt[i] : scanned[i].c_str();
        if (!IsSheetCoordinate(std::strtod(start, nullptr)))
            return Fail(vemo::strFormat("%s %s  contact %s: the position %s is outside the sheet, line %d\n",
                                        kw::Keyword(kw::NETLIST).c_str(), myNet.myName.c_str(),
                                        wordAt(0).c_str(), wordAt(i).c_str(), myWs.Reader().GetLineNumber()));
    }
    // The error messages above still use the text, so it is moved into the contact only after the
    // checks.
    if (isInputKeyword(code)) {
        auto in = std::make_unique<Input>();
        in->myType = code;
        in->myText = std::move(text);
        myNet.myInputs.push_front(std::move(in));
    } else {
        auto out = std::make_unique<Output>();
        out->myType = code;
        out->myText = std::move(text);
        myNet.myOutputs.push_front(std::move(out));
    }
    // The word that ended the contact is left current for Run. It is checked here because
    // ENDSUBNET, which Run would step over, may not follow a contact.
    int next = Code();
    bool ok = !myWs.AtEnd() && (next == kw::ENDNETLIST || next == kw::SUBNET || isInputKeyword(next) ||
                                isOutputKeyword(next) || isClock(next) || next == kw::CLOCKRATIO);
    return ok ? 0 : FailTwelve();
}

// Reads two clock keywords and a number. Nothing is stored until the three have passed their
// checks.
int Netlist::Reader::ReadClockRatio()
{
    int clocks[2];
    for (int i = 0; i < 2; ++i) {
        Next();
        clocks[i] = Code();
        if (myWs.AtEnd() || !isClock(clocks[i]))
            return Fail(
                vemo::strFormat("%s %s  is not a correctly formatted, expecting tokens %s, %s, %s or %s at "
                                "this point\n",
                                kw::Keyword(kw::NETLIST).c_str(), myNet.myName.c_str(),
                                kw::Keyword(kw::CLOCKA).c_str(), kw::Keyword(kw::CLOCKB).c_str(),
                                kw::Keyword(kw::CLOCKC).c_str(), kw::Keyword(kw::CLOCKD).c_str()));
    }
    Next();
    double ratio = std::strtod(myWord.c_str(), nullptr);
    // Written as a negated comparison so that a NaN is refused too. A word that is no number reads
    // as 0 and fails here as well.
    if (!(ratio >= 1.0))
        return Fail(vemo::strFormat("%s %s  is not a correctly formatted, Clock Ratio Must be  >= 1\n",
                                    kw::Keyword(kw::NETLIST).c_str(), myNet.myName.c_str()));
    // Moves on to the word after the ratio, which Run expects to find current.
    Next();
    myNet.myClockRatios.push_front(std::make_unique<ClockRatio>(clocks[0], clocks[1], ratio));
    return 0;
}

// Finds the cell's line range by scanning words, then takes the lines themselves from the reader,
// so that their spacing and comments are kept. An empty cell has ENDSUBNET: as its first word and
// is stored with an empty text.
int Netlist::Reader::ReadCell()
{
    // Must be taken before Next, which moves on to the first word of the cell. Blank lines between
    // the two are left out, as the copy starts at the line of that first word.
    const int keywordLine = myWs.LineOfLastWord();
    Next();
    int firstLine = myWs.LineOfLastWord();
    // The scan passes over other keywords without complaint; the line loop below refuses those
    // that start a line. If ENDSUBNET: is missing, the scan may therefore end at that of a later
    // cell.
    while (!myWs.AtEnd() && Code() != kw::ENDSUBNET)
        Next();
    if (myWs.AtEnd())
        return Fail(vemo::strFormat("%s %s  is not correctly formatted, expecting token  %s at this point\n",
                                    kw::Keyword(kw::NETLIST).c_str(), myNet.myName.c_str(),
                                    kw::Keyword(kw::ENDSUBNET).c_str()));
    int endLine = myWs.LineOfLastWord();
    cStdioFileArray& lines = myWs.Reader();
    // Words before ENDSUBNET: on its line would not be kept in the cell.
    std::string endText;
    lines.GetLineText(endText, INT32_MAX, endLine);
    if (endLine > firstLine && netParser().GetTokenCodeOfString(firstWordOf(endText)) != kw::ENDSUBNET)
        return Fail(vemo::strFormat("%s %s  is not correctly formatted, line %d: %s must start its line\n",
                                    kw::Keyword(kw::NETLIST).c_str(), myNet.myName.c_str(), endLine,
                                    kw::Keyword(kw::ENDSUBNET).c_str()));
    std::string text;
    // The line of ENDSUBNET: is left out; WriteToStringArray adds both keywords again around the
    // text.
    for (int n = firstLine; n < endLine; ++n) {
        std::string line;
        // Fetched with the largest limit, so that the length test below sees the whole line and
        // not a cut one.
        lines.GetLineText(line, INT32_MAX, n);
        // A cut line would lose its end and its newline, and run into the next line when read back.
        if (static_cast<int>(line.size()) > kCellLineLimit)
            return Fail(
                vemo::strFormat("%s %s  is not correctly formatted, line %d is longer than %d characters\n",
                                kw::Keyword(kw::NETLIST).c_str(), myNet.myName.c_str(), n, kCellLineLimit));
        // The cell is written from the line after its keyword: words beside the keyword would come
        // back as a cell line that holds the keyword.
        if (n == keywordLine)
            return Fail(vemo::strFormat("%s %s  is not correctly formatted, line %d: %s must stand alone on "
                                        "its line\n",
                                        kw::Keyword(kw::NETLIST).c_str(), myNet.myName.c_str(), n,
                                        kw::Keyword(kw::SUBNET).c_str()));
        // A netlist keyword here means the cell's ENDSUBNET: is missing or damaged.
        const int code = netParser().GetTokenCodeOfString(firstWordOf(line));
        // Looks at the first word of the line alone; such a keyword further along stays part of
        // the cell's text.
        if (code == kw::SUBNET || code == kw::ENDNETLIST || code == kw::NETLIST || code == kw::CIRCUIT ||
            code == kw::ENDCIRCUIT || code == kw::CLOCKRATIO || isClock(code) || isInputKeyword(code) ||
            isOutputKeyword(code))
            return Fail(
                vemo::strFormat("%s %s  is not correctly formatted, line %d: expecting token  %s before %s\n",
                                kw::Keyword(kw::NETLIST).c_str(), myNet.myName.c_str(), n,
                                kw::Keyword(kw::ENDSUBNET).c_str(), firstWordOf(line).c_str()));
        text += line;
    }
    // The ports are parsed before the cell is handed over, since the subnet queries read the port
    // lists and not the text.
    auto cell = std::make_unique<Cell>(text);
    cell->ParsePorts();
    // With the cells A, B and C read in that order, C is at index 0. Written out they stand as C,
    // B, A, and reading that gives A, B, C at the indexes 0 to 2.
    myNet.myCells.push_front(std::move(cell));
    return 0;
}

// Announces the netlist to the CAM host: one named "amp" sets amp_available to 1. The host may be
// null.
Netlist::Netlist(const std::string& name, vemo::CamHost* cam) : myName(name), myCam(cam)
{
    if (myCam)
        myCam->SetIntVariable(myName + "_available", 1);
}

Netlist::~Netlist() = default;

// Clears the error text but not the contents, so a second read adds to what is already held.
int Netlist::ReadFromFile(cStdioFileArray& reader)
{
    myErrorText.clear();
    Reader r(*this, reader);
    const int result = r.Run();
    // The host is used for the clock variables during this read and is dropped on success and
    // failure alike. The build methods take a host as an argument instead, and a later read
    // through this object sets no variables.
    myCam = nullptr;
    return result;
}

// Writes the items in their stored order, clocks first and ratios last. Contact texts go out
// unchanged because ReadContact has already quoted the words that need it.
void Netlist::WriteToStringArray(std::vector<std::string>& out) const
{
    const std::string rule = "//----------------------------------------------------\n";
    out.push_back(rule);
    out.push_back(vemo::strFormat("\n%s \n", kw::Keyword(kw::CIRCUIT).c_str()));
    out.push_back(vemo::strFormat("%s  \"%s\"\n", kw::Keyword(kw::NETLIST).c_str(), myName.c_str()));
    if (!myClockTokens.empty()) {
        out.push_back("\n");
        for (int t : myClockTokens)
            out.push_back(vemo::strFormat("%s\n  ", kw::Keyword(t).c_str()));
    }
    for (const auto& in : myInputs) {
        out.push_back(vemo::strFormat("\n%s  ", kw::Keyword(in->myType).c_str()));
        out.push_back(in->myText);
    }
    for (const auto& o : myOutputs) {
        out.push_back(vemo::strFormat("\n%s  ", kw::Keyword(o->myType).c_str()));
        out.push_back(o->myText);
    }
    for (const auto& c : myCells) {
        out.push_back(vemo::strFormat("\n%s  \n", kw::Keyword(kw::SUBNET).c_str()));
        out.push_back(c->myText);
        out.push_back(vemo::strFormat("%s  \n", kw::Keyword(kw::ENDSUBNET).c_str()));
    }
    // The %f gives six decimals, so a ratio of 2.5 is written as 2.500000.
    for (const auto& r : myClockRatios)
        out.push_back(vemo::strFormat("\n%s %s %s %f\n", kw::Keyword(kw::CLOCKRATIO).c_str(),
                                      kw::Keyword(r->myFirstClock).c_str(),
                                      kw::Keyword(r->mySecondClock).c_str(), r->myRatio));
    out.push_back(vemo::strFormat("\n%s \n", kw::Keyword(kw::ENDNETLIST).c_str()));
    out.push_back(vemo::strFormat("\n%s \n", kw::Keyword(kw::ENDCIRCUIT).c_str()));
    out.push_back(rule);
}

// Builds the text of one cell with its CAM names resolved, after the contact lines. The cell
// number counts from 1 in stored order, so 1 is the cell read last.
bool Netlist::BuildCellSubNetList(const vemo::CamHost* cam, int cellNumber, std::vector<std::string>& lines,
                                  std::unique_ptr<std::vector<int>>& loads) const
{
    lines.clear();
    loads.reset();
    // Contacts are listed as plain INPUT or OUTPUT here, whatever their own keyword was.
    for (const auto& in : myInputs)
        lines.push_back(vemo::strFormat("\n%s  ", kw::Keyword(kw::INPUT).c_str()) + in->myText);
    for (const auto& o : myOutputs)
        lines.push_back(vemo::strFormat("\n%s  ", kw::Keyword(kw::OUTPUT).c_str()) + o->myText);
    lines.push_back(vemo::strFormat("\n%s  \n", kw::Keyword(kw::SUBNET).c_str()));
    // For a number out of range the lines already hold the contacts and the opening SUBNET: entry,
    // and they stay there with the false result.
    if (cellNumber < 1 || cellNumber > static_cast<int>(myCells.size()))
        return false;

    // These codes share a switch with the clock codes, so they must differ from them and from 0,
    // which stands for a word that is not in the table.
    enum Word { wCap = 25, wLut = 26, wCounter = 27, wInputCell = 189, wOutputCell = 190, wInputMux = 191 };
    static const std::map<std::string, int> table = {{"cap", wCap},
                                                     {"LUT", wLut},
                                                     {"counter", wCounter},
                                                     {"clockA", kw::CLOCKA},
                                                     {"clockB", kw::CLOCKB},
                                                     {"clockC", kw::CLOCKC},
                                                     {"clockD", kw::CLOCKD},
                                                     {"KP40inputCell", wInputCell},
                                                     {"KP40outputCell", wOutputCell},
                                                     {"KP40inputMux", wInputMux}};
    static const char* const assignment[] = {"clocka_chipClock_assignment", "clockb_chipClock_assignment",
                                             "clockc_chipClock_assignment", "clockd_chipClock_assignment"};

    const std::string& text = myCells[static_cast<size_t>(cellNumber - 1)]->myText;
    size_t start = 0;
    // Works on text ended by a newline; anything after the last newline would not be translated.
    for (size_t nl = text.find('\n', start); nl != std::string::npos; nl = text.find('\n', start)) {
        std::string line = text.substr(start, nl - start);
        start = nl + 1;

        // L collects the translated line. Values that belong to a cap, cell or counter are
        // appended after its last word, in the fixed order of the tests below and not beside the
        // word they belong to.
        std::string L;
        bool hasCap = false, isInputCell = false, isOutputCell = false, hasCounter = false, hasLut = false;
        std::string capName, counterName;
        std::vector<std::string> words = wordsOf(line);
        for (size_t i = 0; i < words.size(); ++i) {
            const std::string& w = words[i];
            auto it = table.find(w);
            int code = it == table.end() ? 0 : it->second;
            switch (code) {
            case wCap:
                L += " cap";
                if (i + 1 < words.size()) {
                    // The name is consumed here, so it is copied unchanged even if it is itself a
                    // word of the table. With two caps on a line the later name replaces the
                    // first.
                    capName = words[++i];
                    L += " " + capName;
                    hasCap = true;
                }
                break;
            case wLut:
                L += " LUT";
                hasLut = true;
                break;
            case wCounter:
                L += " counter";
                if (i + 1 < words.size()) {
                    // Unlike a cap's name, this one is only looked at: the next turn of the loop
                    // copies it, or translates it if it is in the table.
                    counterName = words[i + 1];
                    hasCounter = true;
                }
                break;
            case kw::CLOCKA:
            case kw::CLOCKB:
            case kw::CLOCKC:
            case kw::CLOCKD: {
                // The word clockB looks up assignment[1]; a value of 2 there gives "clock2".
                // Without a host the result is clock0.
                int n = 0;
                if (cam)
                    cam->GetIntVariable(assignment[code - kw::CLOCKA], n);
                L += " " + vemo::strFormat("clock%d", n);
                break;
            }
            case wInputCell:
            case wOutputCell:
            case wInputMux:
                L += w + " ";
                L += " " + vemo::strFormat(" %s ", cam ? cam->GetInstanceName().c_str() : "");
                if (code == wInputCell)
                    isInputCell = true;
                else if (code == wOutputCell)
                    isOutputCell = true;
                break;
            default:
                L += " " + w;
                break;
            }
        }
        if (hasCap) {
            // With C1 at 12, the line "cap C1" becomes " cap C1 12". Without a host the value is
            // -1.
            double c = -1.0;
            if (cam)
                cam->GetDoubleVariable(capName, c);
            L += " " + vemo::strFormat("%d", vemo::truncToInt32(c));
        }
        // The host keeps these values as strings, so they are converted here. An empty string,
        // which is also what remains without a host, gives 0.
        auto realized = [cam](const char* name) {
            std::string s;
            if (cam)
                cam->GetStringVariable(name, s);
            return vemo::truncToInt32(std::strtod(s.c_str(), nullptr));
        };
        if (isInputCell)
            L += " " + vemo::strFormat("%d %d", realized("G_realizedString"), realized("Faa_realizedString"));
        if (isOutputCell)
            L += " " + vemo::strFormat("%d ", realized("Faa_realizedString"));
        // With N at 8, the line "counter N" becomes " counter N 8 ".
        if (hasCounter) {
            // A counter the CAM does not define is written as -1.
            int v = -1;
            if (cam)
                cam->GetIntVariable(counterName, v);
            L += " " + vemo::strFormat("%d ", v);
        }
        // The loads stay null for a cell without a LUT word, so the caller can tell that from a
        // LUT whose table is empty.
        if (hasLut)
            loads = BuildLoadValues(cam);
        lines.push_back(L + "\n");
    }
    lines.push_back(vemo::strFormat("\n%s  \n", kw::Keyword(kw::ENDSUBNET).c_str()));
    return true;
}

// Reads the array variable named after the host's look-up table with "_load" added. Without a host
// or that variable the result is an empty vector, not null.
std::unique_ptr<std::vector<int>> Netlist::BuildLoadValues(const vemo::CamHost* cam) const
{
    auto values = std::make_unique<std::vector<int>>();
    std::string table;
    if (cam && cam->GetStringVariable(cam->GetLookUpTableName() + "_load", table)) {
        int n = getArraySize(table);
        for (int i = 0; i < n; ++i)
            values->push_back(vemo::truncToInt32(getArrayValue(i, table)));
    }
    return values;
}

// Counts words of the translated cell, so clocks are matched by their assigned names such as
// clock0. The contact lines are part of that text and are scanned too.
std::unique_ptr<ShoppingList> Netlist::BuildCellShoppingList(const vemo::CamHost* cam, int cellNumber) const
{
    auto result = std::make_unique<ShoppingList>("Shopping List");
    ShoppingList& list = *result;
    std::vector<std::string> subNet;
    std::unique_ptr<std::vector<int>> loads;
    // The result is not needed: for a number out of range the list is made from the contact lines
    // alone.
    BuildCellSubNetList(cam, cellNumber, subNet, loads);

    static const std::set<std::string> plain = {"CABbus", "cap", "counter", "opamp", "comp"};
    static const std::map<std::string, std::string> clocks = {
        {"clock0", "clock1"}, {"clock1", "clock2"}, {"clock2", "clock3"}, {"clock3", "clock4"}};
    // Spans the lines of the cell, so a clock used on several of them is counted once. The other
    // components are counted at each occurrence.
    std::set<std::string> clocksCounted;
    for (const std::string& entry : subNet) {
        // Reset for each line, as a LUT affects just the clocks that follow it on its own line.
        bool lutSeen = false;
        for (const std::string& w : wordsOf(entry)) {
            if (plain.count(w)) {
                list.AddComponent(w, 1);
            } else if (w == "lut" || w == "LUT") {
                list.AddComponent(w, 1);
                lutSeen = true;
            } else if (w == "swapFromSAR" || w == "swapFromLUT") {
                list.AddComponent("swap", 1);
            } else if (w == "SAR") {
                list.AddComponent("SAR", 1);
                list.AddComponent("cap", 1);
                list.AddComponent("cap", 1);
                list.AddComponent("comp", 1);
            } else if (auto it = clocks.find(w); it != clocks.end()) {
                // The list names clocks one higher: clock0 is counted as clock1. After a LUT the
                // && stops before the insert, so the clock is not marked as counted and a later
                // line can still add it.
                if (!lutSeen && clocksCounted.insert(w).second)
                    list.AddComponent(it->second, 1);
            }
        }
    }
    list.SortClocksFirst();
    return result;
}

// Appends to cells without clearing it and returns how many it added. The indexes start at 0,
// whereas BuildCellSubNetList takes numbers from 1. A cell that lists the name twice is added
// twice.
int Netlist::FindCellsWithSubNetOutput(std::vector<int>& cells, const std::string& name) const
{
    int n = 0;
    for (size_t i = 0; i < myCells.size(); ++i)
        for (const std::string& w : myCells[i]->mySubNetOutputs)
            if (w == name) {
                cells.push_back(static_cast<int>(i));
                ++n;
            }
    return n;
}

// The same search over the input ports, with the same appending, 0-based indexes and repeats.
int Netlist::FindCellsWithSubNetInput(std::vector<int>& cells, const std::string& name) const
{
    int n = 0;
    for (size_t i = 0; i < myCells.size(); ++i)
        for (const std::string& w : myCells[i]->mySubNetInputs)
            if (w == name) {
                cells.push_back(static_cast<int>(i));
                ++n;
            }
    return n;
}

// Searches the words of the whole cell text and not the port lists, so it also finds names that
// are no ports.
int Netlist::FindCellsMentioning(std::vector<int>& cells, const std::string& name) const
{
    int n = 0;
    for (size_t i = 0; i < myCells.size(); ++i) {
        for (const std::string& w : wordsOf(myCells[i]->myText)) {
            if (w == name) {
                cells.push_back(static_cast<int>(i));
                ++n;
                // Leaves the cell at its first match, so here a cell is added at most once.
                break;
            }
        }
    }
    return n;
}

// Appends the names cell by cell in stored order; a name used by several cells appears several
// times.
int Netlist::CollectSubNetInputs(std::vector<std::string>& out) const
{
    int n = 0;
    for (const auto& c : myCells)
        for (const std::string& w : c->mySubNetInputs) {
            out.push_back(w);
            ++n;
        }
    return n;
}

int Netlist::CollectSubNetOutputs(std::vector<std::string>& out) const
{
    int n = 0;
    for (const auto& c : myCells)
        for (const std::string& w : c->mySubNetOutputs) {
            out.push_back(w);
            ++n;
        }
    return n;
}

// A contact's name is the first word of its text. Inputs and outputs share one set of names here;
// the result is 1 or 0.
int Netlist::IsContactName(const std::string& name) const
{
    for (const auto& in : myInputs)
        if (firstWordOf(in->myText) == name)
            return 1;
    for (const auto& o : myOutputs)
        if (firstWordOf(o->myText) == name)
            return 1;
    return 0;
}

// Gives inputs before outputs, both newest first, and keeps duplicates.
std::vector<std::string> Netlist::GetContactNames() const
{
    std::vector<std::string> names;
    for (const auto& in : myInputs)
        names.push_back(firstWordOf(in->myText));
    for (const auto& o : myOutputs)
        names.push_back(firstWordOf(o->myText));
    return names;
}

// Reduces a list such as that of BuildCellSubNetList to the lines between SUBNET: and ENDSUBNET:.
// Without an opening keyword the list ends up empty; without a closing one the lines up to the end
// are kept.
void Netlist::KeepCellLinesOnly(std::vector<std::string>& lines)
{
    // The keyword entries start with a newline, which ends a word, so it has to go before the
    // first word is taken.
    auto leftTrim = [](const std::string& s) {
        size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n'))
            ++i;
        return s.substr(i);
    };
    std::vector<std::string> kept;
    bool inside = false;
    for (const std::string& entry : lines) {
        std::string t = leftTrim(entry);
        std::string first = firstWordOf(t);
        if (!inside) {
            if (first == kw::Keyword(kw::SUBNET))
                inside = true;
            continue;
        }
        // Stops at the first cell's end, so further cells in the list are dropped.
        if (first == kw::Keyword(kw::ENDSUBNET))
            break;
        // The trimmed form is kept: leading blanks are gone, the newline at the end stays, and an
        // entry of nothing but blanks and newlines becomes an empty string.
        kept.push_back(t);
    }
    lines = std::move(kept);
}
