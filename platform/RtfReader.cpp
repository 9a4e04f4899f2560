/*
 * Fills a QTextDocument from RTF bytes. The parser's run() walks the input once, keeps a stack of
 * groups for the braces, and sends characters to put() and control words to controlWord(), which
 * changes the state of the top group. Characters of equal format collect in a pending run, which
 * flush() inserts before a format change, a brace or a paragraph end. readRtf() parses normally
 * first and, when that fails without having shown text, parses again in plain mode, where
 * formatting and destinations are ignored.
 */
#include "platform/RtfReader.h"
#include "foundation/core/NameNumber.h"

#include "platform/Cp1252.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace vemo {
namespace {

// Decides what put() does with a character: show it, drop it, or use it to build a font name or a
// colour entry.
enum class Dest { Text, Skip, FontTable, ColorTable };

struct CharState
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // RTF counts font size in half points, so 24 is 12 points.
    int halfPoints = 24;
    int colour = 0; // index into the colour table; 0 = automatic
    int font = -1;  // -1 = the default font
};

// State that a brace pair saves and restores: "{" pushes a copy and "}" drops it, so changes made
// inside a group end with it.
struct Group
{
    CharState ch;
    Qt::Alignment align = Qt::AlignLeft;
    Dest dest = Dest::Text;
    int ucSkip = 1;
};

struct ColourEntry
{
    // Stays false for an entry without red, green or blue, which format() then shows as black.
    bool set = false;
    int r = 0, g = 0, b = 0;
};

// Destinations whose content is not shown.
const std::set<std::string_view>& skippedDestinations()
{
    // The instruction of a field is hidden, while "fldrslt" is not listed, so the field's result
    // is shown.
    static const std::set<std::string_view> s = {
        "stylesheet",   "info",      "pict",     "object",    "header",
        "headerl",      "headerr",   "headerf",  "footer",    "footerl",
        "footerr",      "footerf",   "footnote", "listtable", "listoverridetable",
        "rsidtbl",      "generator", "xmlnstbl", "themedata", "colorschememapping",
        "latentstyles", "datastore", "fldinst",  "filetbl",   "revtbl",
        "pgdsctbl",     "author",    "operator", "title",     "subject",
        "keywords",     "comment",   "doccomm"};
    return s;
}

// Keeps a reference to the input and a cursor into the document, so both must outlive it. One
// object serves one run.
class Parser
{
public:
    Parser(const std::string& in, QTextDocument& doc, bool plain) : in_(in), cursor_(&doc), plain_(plain) {}

    // Returns true when the braces balanced.
    bool run();
    bool sawText() const { return sawText_; }

private:
    Group& top() { return stack_.back(); }
    void flush();
    void put(char16_t ch);
    void putByte(unsigned char b);
    void controlWord(const std::string& word, bool hasParam, int param);
    void paragraph();
    QTextCharFormat format() const;

    const std::string& in_;
    QTextCursor cursor_;
    bool plain_;
    // The root group is there from the start and run() never pops it, so top() is always valid.
    std::vector<Group> stack_{Group{}};
    QString pending_;
    QTextCharFormat pendingFormat_;
    int skipChars_ = 0;
    bool starred_ = false; // "\*" seen at the start of the current group
    int deff_ = 0;
    std::map<int, QString> fonts_;
    int fontInTable_ = -1;
    QString fontName_;
    std::vector<ColourEntry> colours_;
    ColourEntry colour_;
    bool sawText_ = false;
    bool balanced_ = true;
};

QTextCharFormat Parser::format() const
{
    const Group& g = stack_.back();
    QTextCharFormat f;
    f.setFontWeight(g.ch.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(g.ch.italic);
    f.setFontUnderline(g.ch.underline);
    f.setFontPointSize(g.ch.halfPoints > 0 ? g.ch.halfPoints / 2.0 : 12.0);
    QColor c(Qt::black);
    // Index 0, an index outside the table and an unset entry all keep black. The sign and range
    // tests must come before the table is indexed.
    if (g.ch.colour > 0 && g.ch.colour < int(colours_.size()) && colours_[g.ch.colour].set) {
        const ColourEntry& e = colours_[g.ch.colour];
        c = QColor(e.r, e.g, e.b);
    }
    f.setForeground(c);
    // Without an "\f" in force the document's default font number applies; a number missing from
    // the table leaves the family unset.
    int fontNo = g.ch.font >= 0 ? g.ch.font : deff_;
    auto it = fonts_.find(fontNo);
    if (it != fonts_.end() && !it->second.isEmpty())
        f.setFontFamilies(QStringList{it->second});
    return f;
}

void Parser::flush()
{
    if (pending_.isEmpty())
        return;
    cursor_.insertText(pending_, pendingFormat_);
    pending_.clear();
}

void Parser::put(char16_t ch)
{
    Group& g = top();
    if (g.dest == Dest::Skip)
        return;
    if (g.dest == Dest::FontTable) {
        // A semicolon ends a font entry: "\f0 Arial;" stores "Arial" under 0.
        if (ch == ';') {
            if (fontInTable_ >= 0)
                fonts_[fontInTable_] = fontName_.trimmed();
            fontName_.clear();
        } else {
            fontName_.append(QChar(ch));
        }
        return;
    }
    if (g.dest == Dest::ColorTable) {
        // A semicolon ends a colour entry. In "\colortbl;\red255;" the first one stores an unset
        // entry at index 0, so "\cf1" finds the red.
        if (ch == ';') {
            colours_.push_back(colour_);
            colour_ = ColourEntry{};
        }
        return;
    }
    QTextCharFormat f = format();
    if (!pending_.isEmpty() && f != pendingFormat_)
        flush();
    pendingFormat_ = f;
    pending_.append(QChar(ch));
    // Blanks alone do not count as text, so a failed parse that showed only blanks is followed by
    // the plain pass.
    if (ch != ' ' && ch != '\t')
        sawText_ = true;
}

void Parser::putByte(unsigned char b)
{
    if (skipChars_ > 0) {
        --skipChars_;
        return;
    }
    put(cp1252ToUnicode(b));
}

// The alignment in force at the paragraph's end belongs to the block being finished, so pending
// text is inserted and that block aligned before the new one opens.
void Parser::paragraph()
{
    if (top().dest != Dest::Text)
        return;
    flush();
    QTextBlockFormat bf = cursor_.blockFormat();
    bf.setAlignment(top().align);
    cursor_.setBlockFormat(bf);
    cursor_.insertBlock(bf, format());
}

void Parser::controlWord(const std::string& w, bool hasParam, int p)
{
    Group& g = top();
    if (w == "par") {
        paragraph();
        return;
    }
    if (w == "tab") {
        put('\t');
        return;
    }
    if (w == "line") {
        put(0x2028);
        return;
    }
    if (w == "u") {
        int v = p < 0 ? p + 65536 : p;
        if (v >= 0 && v < 65536)
            put(char16_t(v));
        // Set even when the value was out of range, so the fallback is swallowed in that case as
        // well.
        skipChars_ = g.ucSkip;
        return;
    }
    static const std::map<std::string_view, char16_t> symbols = {
        {"emdash", 0x2014}, {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
        {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", ' '},
        {"enspace", ' '},   {"qmspace", ' '}};
    if (auto it = symbols.find(w); it != symbols.end()) {
        put(it->second);
        return;
    }
    // Plain mode stops here: paragraphs, tabs, line breaks and symbols above still work, and since
    // no destination is ever set, text inside tables and hidden groups is shown.
    if (plain_)
        return;
    if (w == "fonttbl") {
        g.dest = Dest::FontTable;
        return;
    }
    if (w == "colortbl") {
        g.dest = Dest::ColorTable;
        // A later colour table replaces the earlier one instead of extending it, so indexes start
        // from 0 again.
        colours_.clear();
        colour_ = ColourEntry{};
        return;
    }
    if (skippedDestinations().count(w)) {
        g.dest = Dest::Skip;
        return;
    }
    if (g.dest == Dest::ColorTable) {
        int v = hasParam ? std::clamp(p, 0, 255) : 0;
        if (w == "red")
            colour_.r = v, colour_.set = true;
        else if (w == "green")
            colour_.g = v, colour_.set = true;
        else if (w == "blue")
            colour_.b = v, colour_.set = true;
        return;
    }
    // Inside the font table "\f" names the entry being defined, not the font of the text, and the
    // other words must not alter formatting.
    if (g.dest == Dest::FontTable) {
        if (w == "f" && hasParam) {
            fontInTable_ = p;
            fontName_.clear();
        }
        return;
    }
    // A switch without a number or with a nonzero one turns on: "\b" and "\b1" start bold, "\b0"
    // ends it.
    bool on = !hasParam || p != 0;
    if (w == "b")
        g.ch.bold = on;
    else if (w == "i")
        g.ch.italic = on;
    else if (w == "ul")
        g.ch.underline = on;
    else if (w == "ulnone")
        g.ch.underline = false;
    else if (w == "fs")
        g.ch.halfPoints = hasParam && p > 0 ? std::min(p, 3276) : 24;
    else if (w == "cf")
        g.ch.colour = hasParam ? p : 0;
    else if (w == "f")
        g.ch.font = hasParam ? p : -1;
    else if (w == "plain")
        g.ch = CharState{};
    else if (w == "pard")
        g.align = Qt::AlignLeft;
    else if (w == "qc")
        g.align = Qt::AlignHCenter;
    else if (w == "ql")
        g.align = Qt::AlignLeft;
    else if (w == "qr")
        g.align = Qt::AlignRight;
    else if (w == "qj")
        g.align = Qt::AlignJustify;
    else if (w == "deff")
        deff_ = hasParam ? p : 0;
    else if (w == "uc")
        g.ucSkip = hasParam ? std::clamp(p, 0, 10) : 1;
    // Any other control word (for example "\bversion") is skipped.
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool Parser::run()
{
    const size_t n = in_.size();
    size_t i = 0;
    while (i < n) {
        char c = in_[i];
        if (c == '{') {
            flush();
            // The copy carries the destination along, so groups nested in a skipped one stay
            // hidden.
            Group g = top();
            stack_.push_back(g);
            starred_ = false;
            ++i;
            continue;
        }
        if (c == '}') {
            flush();
            if (stack_.size() > 1) {
                // Stores a last font name that has no semicolon before the brace. After a
                // semicolon the name is empty, so the stored entry is not overwritten.
                if (top().dest == Dest::FontTable && fontInTable_ >= 0 && !fontName_.trimmed().isEmpty())
                    fonts_[fontInTable_] = fontName_.trimmed();
                if (top().dest == Dest::FontTable)
                    fontName_.clear();
                stack_.pop_back();
            } else {
                // A closing brace too many leaves the root group in place and only marks the input
                // as malformed.
                balanced_ = false;
            }
            starred_ = false;
            ++i;
            continue;
        }
        // Raw line breaks only lay out the RTF source; paragraphs come from "\par" or an escaped
        // line break.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            putByte((unsigned char)c);
            ++i;
            continue;
        }
        // A backslash: control word or control symbol.
        ++i;
        if (i >= n)
            break;
        char s = in_[i];
        if (isLetter(s)) {
            size_t start = i;
            while (i < n && isLetter(in_[i]) && i - start < 32)
                ++i;
            while (i < n && isLetter(in_[i])) // over-long word: the rest is part of it
                ++i;
            std::string word = in_.substr(start, std::min<size_t>(i - start, 32));
            bool hasParam = false;
            long param = 0;
            bool neg = false;
            // A minus sign belongs to the word only when a digit follows; otherwise it is left in
            // the input as text.
            if (i < n && in_[i] == '-' && i + 1 < n && isDigit(in_[i + 1])) {
                neg = true;
                ++i;
            }
            size_t digits = 0;
            while (i < n && isDigit(in_[i])) {
                if (digits < 10)
                    param = param * 10 + (in_[i] - '0');
                ++digits;
                ++i;
                hasParam = true;
            }
            // Digits past the tenth are consumed but ignored, and this bound keeps the value
            // within int for the call below: "\fs12345678901" is read as 1234567890 and becomes
            // 1000000000.
            if (param > 1000000000L)
                param = 1000000000L;
            if (neg)
                param = -param;
            // One space after a control word is its delimiter and is not shown; a second one is
            // text.
            if (i < n && in_[i] == ' ')
                ++i;
            if (starred_ && !plain_) {
                // An ignorable destination we do not know: skip its group.
                starred_ = false;
                // The two tables may carry the star as well and go on to controlWord(), which
                // knows how to read them.
                if (word != "fonttbl" && word != "colortbl") {
                    top().dest = Dest::Skip;
                    continue;
                }
            }
            controlWord(word, hasParam, int(param));
            continue;
        }
        ++i;
        switch (s) {
        case '\\':
        case '{':
        case '}':
            putByte((unsigned char)s);
            break;
        case '\'': {
            int hi = i < n ? vemo::hexDigitValue(in_[i]) : -1;
            int lo = i + 1 < n ? vemo::hexDigitValue(in_[i + 1]) : -1;
            // "\'e9" gives 14 * 16 + 9 = 233, which putByte() converts from code page 1252. A
            // single hex digit is taken as the whole value, and with none nothing is shown.
            if (hi >= 0 && lo >= 0) {
                putByte((unsigned char)(hi * 16 + lo));
                i += 2;
            } else if (hi >= 0) {
                putByte((unsigned char)hi);
                i += 1;
            }
            break;
        }
        case '~':
            put(0xA0);
            break;
        case '_':
            put(0x2011);
            break;
        case '*':
            starred_ = true;
            break;
        case '\n':
        case '\r':
            // A backslash before a line break means "\par". For CR LF the CR is used here and the
            // main loop drops the LF, so only one paragraph results.
            controlWord("par", false, 0);
            break;
        default: // "\-", "\|", "\:" and unknown symbols show nothing
            break;
        }
    }
    flush();
    // The last paragraph takes the alignment in force at the end.
    if (top().dest == Dest::Text) {
        QTextBlockFormat bf = cursor_.blockFormat();
        bf.setAlignment(top().align);
        cursor_.setBlockFormat(bf);
    }
    // Groups still open at the end of the input count as malformed too.
    if (stack_.size() != 1)
        balanced_ = false;
    return balanced_;
}

bool startsAsRtf(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
        ++i;
    return s.compare(i, 5, "{\\rtf") == 0;
}

} // namespace

// True only when the text starts as RTF and its braces balance. False does not mean an empty
// document: it then holds what the first parse showed or the result of the plain pass.
bool readRtf(const std::string& rtf, QTextDocument& doc)
{
    doc.clear();
    bool rtfStart = startsAsRtf(rtf);
    bool balanced = false;
    bool sawText = false;
    if (rtfStart) {
        Parser p(rtf, doc, false);
        balanced = p.run();
        sawText = p.sawText();
        if (balanced)
            return true;
    }
    // Malformed: keep what the parse showed unless it lost all text (an unclosed table swallowing the
    // rest); otherwise show the text with every control word stripped.
    if (rtfStart && sawText)
        return false;
    // The failed parse may have left blanks or empty paragraphs behind, so the plain pass starts
    // from an empty document.
    doc.clear();
    Parser plain(rtf, doc, true);
    plain.run();
    return false;
}

} // namespace vemo
