/*
 * Reads, writes, copies and queries the radios, values and lookup tables of one dialog. ReadItems
 * picks an ItemReader method by keyword; that method builds the item, publishes its starting state
 * as CAM variables and hands back the word after it, which selects the next item. New items go to
 * the front, so a freshly read list stands in reverse file order, and Write walks radios and
 * values from the back to undo this. A failed read leaves its message in myErrorText and ends with
 * -1. The setters change the list alone, so callers keep the CAM variables in step themselves.
 */
#include "cam/DialogItemList.h"

#include "cam/CamHost.h"
#include "cam/CamWordStream.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// The dialog-item reader's tokenizer, kept for the life of the process.
ip_parse& itemParser()
{
    static ip_parse parser(KeywordTable, " \t");
    return parser;
}

// The characters are compared directly, so the result does not depend on the locale. A text of
// nothing but white space gives an empty string, because b runs up to e.
std::string trimCSpace(const std::string& s)
{
    auto isWhite = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    size_t b = 0, e = s.size();
    while (b < e && isWhite(s[b]))
        ++b;
    while (e > b && isWhite(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The n-th word (from 1) of a text, blank and tab separators, at most 200 characters; empty when absent.
std::string wordOfText(const std::string& text, int n)
{
    int pos = 0;
    std::string w;
    for (int i = 0; i < n; ++i) {
        // The buffer holds 200 characters and the terminator. Each pass overwrites the last word
        // while pos moves on, so for "0 To 10" and n = 3 the result is "10".
        char buf[201];
        GetNextWordOfText(text, pos, buf, sizeof buf);
        w = buf;
    }
    return w;
}

} // namespace

// Reads one item after its keyword; leaves the word that follows the item in `word`.
class DialogItemList::ItemReader
{
public:
    ItemReader(DialogItemList& list, vemo::CamWordStream& ws) : myList(list), myWs(ws) {}

    bool ReadValue(std::string& word);
    bool ReadRadio(std::string& word);
    bool ReadLookupTable(int kind, std::string& word);

private:
    // A keyword where a field is expected shows that the item ran short. The price is that a field
    // cannot have the same text as a keyword.
    bool IsKeyword(const std::string& w) const { return itemParser().GetTokenCodeOfString(w) != -1; }
    // Listed at the line of the item's keyword, where the item that ran short starts.
    void Fail(const std::string& message)
    {
        vemo::reportReadError(myList.myErrorText, myWs.Reader(), message, myItemLine);
    }
    // A text is written back between quotes, so one that holds a quote would read back split
    // differently: it is refused with its line.
    bool HoldsQuote(const std::string& w, int keyword)
    {
        // FieldRefusal gives the reason why the keyword's item cannot keep the word, and an empty
        // reason means that it can.
        const std::string why = kw::FieldRefusal(keyword, w);
        if (why.empty())
            return false;
        Fail(vemo::strFormat("%s %s  line %d: the text %s %s, which %s cannot keep\n",
                             kw::Keyword(keyword).c_str(), myList.myName.c_str(), myWs.LineOfLastWord(),
                             w.c_str(), why.c_str(), kw::Keyword(keyword).c_str()));
        return true;
    }
    // Reads n field words; false (after the message) when one of them is a keyword or holds a quote.
    bool ReadFields(std::string* fields, int n, const std::string& message, int keyword)
    {
        // The line must be taken before the first Next, after which LineOfLastWord would refer to
        // a field instead of the keyword.
        myItemLine = myWs.LineOfLastWord();
        for (int i = 0; i < n; ++i) {
            myWs.Next(fields[i]);
            if (IsKeyword(fields[i])) {
                Fail(message);
                return false;
            }
            if (HoldsQuote(fields[i], keyword))
                return false;
        }
        return true;
    }

    DialogItemList& myList;
    vemo::CamWordStream& myWs;
    // This is -1 until a Read method notes the line of its keyword; Fail reports this line.
    int myItemLine = -1;
};

bool DialogItemList::ItemReader::ReadValue(std::string& word)
{
    std::string f[4];
    if (!ReadFields(
            f, 4,
            vemo::strFormat("%s %s  incorrect token. Correct format is %s \"Name\" \"Description\" value "
                            "\"limits\"",
                            kw::Keyword(kw::VALUE).c_str(), myList.myName.c_str(),
                            kw::Keyword(kw::VALUE).c_str()),
            kw::VALUE))
        return false;
    auto v = std::make_unique<Dialog_Value>();
    // Name and description lose their outer white space, because the name also becomes the name of
    // a CAM variable. The limits text is kept as it was read.
    v->name = trimCSpace(f[0]);
    v->description = trimCSpace(f[1]);
    v->value = std::strtod(f[2].c_str(), nullptr);
    v->limitsText = f[3];

    vemo::CamHost* cam = myList.myCam;
    // Exactly three words count as limits, the first and the third being the numbers: "1 To 10"
    // stores 1 and 10. The middle word is not checked. With another form this read sets no limit
    // variables.
    if (CountWordsOfText(v->limitsText) == 3) {
        std::string lo = wordOfText(v->limitsText, 1);
        std::string hi = wordOfText(v->limitsText, 3);
        // Both words must be numbers within the float range, so either both limits are set or
        // neither is.
        if (IsRealInRange(lo, -FLT_MAX, FLT_MAX) && IsRealInRange(hi, -FLT_MAX, FLT_MAX) && cam) {
            cam->SetDoubleVariable(v->name + "_lower_limit", std::strtod(lo.c_str(), nullptr));
            cam->SetDoubleVariable(v->name + "_upper_limit", std::strtod(hi.c_str(), nullptr));
        }
    }
    myWs.Next(word);
    // A list can be read without a CAM; then the item is built and nothing is published.
    if (cam) {
        cam->SetDoubleVariable(v->name, v->value);
        cam->SetStringVariable(v->name + "_description", v->description);
    }
    // The move empties v, so this has to come after the last use of the item.
    myList.myValues.push_front(std::move(v));
    return true;
}

bool DialogItemList::ItemReader::ReadRadio(std::string& word)
{
    // The line is noted here because a radio has an open number of choices and does not go through
    // ReadFields.
    myItemLine = myWs.LineOfLastWord();
    const std::string message = vemo::strFormat(
        "%s %s  incorrect token. Correct format is %s \"Name\" \"Description\" Choice1 "
        "\"Choice2\"...\"Choicen\"",
        kw::Keyword(kw::RADIO).c_str(), myList.myName.c_str(), kw::Keyword(kw::RADIO).c_str());
    vemo::CamHost* cam = myList.myCam;
    auto r = std::make_unique<Dialog_Radio>();
    std::string w;
    myWs.Next(w);
    if (IsKeyword(w)) {
        Fail(message);
        return false;
    }
    if (HoldsQuote(w, kw::RADIO))
        return false;
    r->name = w;
    // The variable starts at 0, which is the index of the first choice.
    if (cam)
        cam->SetIntVariable(r->name, 0);
    myWs.Next(w);
    if (IsKeyword(w)) {
        Fail(message);
        return false;
    }
    if (HoldsQuote(w, kw::RADIO))
        return false;
    r->description = w;
    if (cam)
        cam->SetIntVariable(r->name, 0);

    myWs.Next(w);
    // The choices end at the end of the stream or at a keyword other than GRAY, which marks the
    // choice after it. The words A GRAY B C give three choices, with B grayed.
    while (!myWs.AtEnd() && (!IsKeyword(w) || itemParser().GetTokenCodeOfString(w) == kw::GRAY)) {
        Dialog_Radio_choice choice;
        if (itemParser().GetTokenCodeOfString(w) == kw::GRAY) {
            choice.grayed = 1;
            myWs.Next(w);
            // GRAY needs a text behind it. Another keyword, even a second GRAY, makes the read
            // fail.
            if (IsKeyword(w)) {
                Fail(vemo::strFormat(
                    "%s %s  incorrect token.  Expected Radio Choice description, token was %s "
                    "which is a reserved word",
                    kw::Keyword(kw::RADIO).c_str(), myList.myName.c_str(),
                    kw::Keyword(itemParser().GetTokenCodeOfString(w)).c_str()));
                return false;
            }
        }
        if (HoldsQuote(w, kw::RADIO))
            return false;
        choice.text = w;
        r->choices.push_back(choice);
        myWs.Next(w);
    }
    // The word that ended the choices belongs to the next item and is handed back to ReadItems.
    word = w;
    myList.myRadios.push_front(std::move(r));
    return true;
}

// Both table kinds share their first four fields. SARLUT then has a high and a low number, six
// fields in all, and LUT has one interval, which makes five.
bool DialogItemList::ItemReader::ReadLookupTable(int kind, std::string& word)
{
    const bool sar = kind == kw::SARLUT;
    const std::string message =
        vemo::strFormat(sar ? "%s %s  incorrect token. Correct format is %s \"Name\" "
                              "\"Description\" \"-lim to +lim\" table_size "
                              "high low"
                            : "%s %s  incorrect token. Correct format is %s \"Name\" "
                              "\"Description\" \"-lim to +lim\" table_size "
                              "interval",
                        kw::Keyword(kind).c_str(), myList.myName.c_str(), kw::Keyword(kind).c_str());
    std::string f[6];
    if (!ReadFields(f, sar ? 6 : 5, message, kind))
        return false;
    auto t = std::make_unique<Dialog_LookupTable>();
    t->kind = sar ? Dialog_LookupTable::kSarLut : Dialog_LookupTable::kLut;
    t->name = f[0];
    t->description = f[1];
    t->limitsText = f[2];
    t->tableSize = std::atoi(f[3].c_str());
    if (sar) {
        // A SARLUT carries no interval in the file, so it gets 1.
        t->interval = 1;
        t->high = std::strtod(f[4].c_str(), nullptr);
        t->low = std::strtod(f[5].c_str(), nullptr);
    } else {
        t->interval = std::atoi(f[4].c_str());
    }
    myWs.Next(word);

    // The limits text is taken as "low to high", with the numbers in the first and third word. A
    // missing word counts as 0.
    double low = std::strtod(wordOfText(t->limitsText, 1).c_str(), nullptr);
    double high = std::strtod(wordOfText(t->limitsText, 3).c_str(), nullptr);
    // Every entry starts at the limits' middle, an integer: limits that give none are refused.
    const double mid = std::trunc((high - low) * 0.5 + low);
    // The test is written as a negated range so that a NaN, for which each comparison is false, is
    // refused as well. It protects the cast to int below, which is undefined for a value out of
    // range.
    if (!(mid >= double(INT32_MIN) && mid <= double(INT32_MAX))) {
        Fail(vemo::strFormat("%s %s  line %d: the limits %s of %s give no integer starting value\n",
                             kw::Keyword(kind).c_str(), myList.myName.c_str(), myItemLine,
                             t->limitsText.c_str(), t->name.c_str()));
        return false;
    }
    // The limits "-10 to 25" give 17.5 - 10 = 7.5, which is cut to 7 as the starting value.
    t->data = FormatCountedValueString(t->tableSize, 10, static_cast<int>(mid));
    if (vemo::CamHost* cam = myList.myCam) {
        // Each table read replaces the CAM's table name, and each also goes to the front of the
        // list. After a read the name and the front table therefore belong together, which
        // SetLimitsText relies on.
        cam->SetLookUpTableName(t->name);
        // The table and its "_load" text start out equal. The results of a later run can replace
        // the "_load" text without touching the first.
        cam->SetStringVariable(t->name, t->data);
        cam->SetStringVariable(t->name + "_load", t->data);
    }
    myList.myLookupTables.push_front(std::move(t));
    return true;
}

DialogItemList::DialogItemList(vemo::CamHost* cam, const std::string& name) : myName(name), myCam(cam) {}

DialogItemList::DialogItemList(const DialogItemList& other)
{
    *this = other;
}

DialogItemList& DialogItemList::operator=(const DialogItemList& other)
{
    // Without this test, assigning a list to itself would delete the items before they could be
    // copied.
    if (this == &other)
        return *this;
    myName = other.myName;
    myErrorText = other.myErrorText;
    // The copy points to the same CAM. The list does not own it, so the CAM must outlive both.
    myCam = other.myCam;
    DeleteAllItems();
    // Each copy goes to the front: the copy holds every kind in file order.
    for (const auto& r : other.myRadios)
        myRadios.push_front(std::make_unique<Dialog_Radio>(*r));
    // The items themselves are duplicated, so a change in one list does not show in the other.
    // Copying a copy turns the order round again: C,B,A becomes A,B,C and then C,B,A.
    for (const auto& v : other.myValues)
        myValues.push_front(std::make_unique<Dialog_Value>(*v));
    for (const auto& t : other.myLookupTables)
        myLookupTables.push_front(std::make_unique<Dialog_LookupTable>(*t));
    return *this;
}

DialogItemList::~DialogItemList()
{
    DeleteAllItems();
}

// The lists own their items, so references and pointers to items taken earlier are invalid after
// this.
void DialogItemList::DeleteAllItems()
{
    myRadios.clear();
    myValues.clear();
    myLookupTables.clear();
}

// Returns 0 once the end keyword is reached and -1 on the first error. Items read before an error
// stay in the list.
int DialogItemList::ReadItems(cStdioFileArray& reader)
{
    ip_parse& parser = itemParser();
    vemo::CamWordStream ws(parser, reader, myErrorText);
    ws.RefuseControlCharacters();
    std::string word;
    ws.Next(word);
    int code = parser.GetTokenCodeOfString(word);
    // The first item has to be a radio or a value, or the list may be empty. Lookup tables are
    // accepted by the loop below, so they can follow but not lead.
    if (ws.AtEnd() || (code != kw::RADIO && code != kw::VALUE && code != kw::ENDDIALOGITEMLIST)) {
        vemo::reportReadError(
            myErrorText, reader,
            vemo::strFormat(
                "%s %s  is not a correctly formatted, expecting tokens %s, %s or %s at this point\n",
                kw::Keyword(kw::DIALOGITEMLIST).c_str(), myName.c_str(), kw::Keyword(kw::RADIO).c_str(),
                kw::Keyword(kw::VALUE).c_str(), kw::Keyword(kw::ENDDIALOGITEMLIST).c_str()));
        return -1;
    }
    ItemReader items(*this, ws);
    // The loop itself reads no words. Each Read method must leave the word after its item in
    // `word`, or the same keyword would be handled again.
    for (;;) {
        code = parser.GetTokenCodeOfString(word);
        bool ok;
        switch (code) {
        case kw::ENDDIALOGITEMLIST:
            return 0;
        case kw::VALUE:
            ok = items.ReadValue(word);
            break;
        case kw::RADIO:
            ok = items.ReadRadio(word);
            break;
        case kw::LUT:
        case kw::SARLUT:
            ok = items.ReadLookupTable(code, word);
            break;
        default:
            // A word that is no keyword has code -1 and ends up here too, along with keywords that
            // have no place in a list.
            vemo::reportReadError(
                myErrorText, reader,
                vemo::strFormat(
                    "%s %s  is not a correctly formatted command, expecting tokens %s, %s or %s at "
                    "this point, actually saw %s\n",
                    kw::Keyword(kw::DIALOGITEMLIST).c_str(), myName.c_str(), kw::Keyword(kw::RADIO).c_str(),
                    kw::Keyword(kw::VALUE).c_str(), kw::Keyword(kw::ENDDIALOGITEMLIST).c_str(),
                    word.c_str()));
            return -1;
        }
        if (!ok)
            return -1;
    }
}

// The lines are added to what `out` already holds. The field order and the quotes must match what
// the ItemReader methods expect, or the list cannot be read back.
void DialogItemList::Write(std::vector<std::string>& out) const
{
    out.push_back(vemo::strFormat("\n%s \n", kw::Keyword(kw::DIALOGITEMS).c_str()));
    out.push_back("//----------------------------------------------------\n");
    out.push_back(vemo::strFormat("%s  \"%s\"\n", kw::Keyword(kw::DIALOGITEMLIST).c_str(), myName.c_str()));
    // Reading put each radio at the front, so going from the back gives file order again. The
    // choices inside a radio were appended and are written forwards.
    for (auto it = myRadios.rbegin(); it != myRadios.rend(); ++it) {
        const Dialog_Radio& r = **it;
        std::string s = vemo::strFormat("%s  \"%s\" \"%s\"", kw::Keyword(kw::RADIO).c_str(), r.name.c_str(),
                                        r.description.c_str());
        for (const Dialog_Radio_choice& c : r.choices)
            s += vemo::strFormat(" %s \"%s\" ", c.grayed ? kw::Keyword(kw::GRAY).c_str() : " ",
                                 c.text.c_str());
        s += "\n";
        out.push_back(s);
    }
    for (auto it = myValues.rbegin(); it != myValues.rend(); ++it) {
        const Dialog_Value& v = **it;
        // %f writes six digits after the point, so 0.1234567 goes out as 0.123457.
        out.push_back(vemo::strFormat("%s  \"%s\"  \"%s\" %f \"%s\"\n", kw::Keyword(kw::VALUE).c_str(),
                                      v.name.c_str(), v.description.c_str(), v.value, v.limitsText.c_str()));
    }
    for (const auto& tp : myLookupTables) {
        const Dialog_LookupTable& t = *tp;
        // The two kinds end differently, with high and low or with the interval, just as
        // ReadLookupTable tells them apart by keyword.
        if (t.kind == Dialog_LookupTable::kSarLut)
            out.push_back(vemo::strFormat(
                "%s  \"%s\"  \"%s\" \"%s\" %d %f %f\n", kw::Keyword(kw::SARLUT).c_str(), t.name.c_str(),
                t.description.c_str(), t.limitsText.c_str(), t.tableSize, t.high, t.low));
        else
            out.push_back(vemo::strFormat("%s  \"%s\"  \"%s\" \"%s\" %d %d\n", kw::Keyword(kw::LUT).c_str(),
                                          t.name.c_str(), t.description.c_str(), t.limitsText.c_str(),
                                          t.tableSize, t.interval));
    }
    // This keyword is where ReadItems stops. The one written after it closes the surrounding
    // section and is not consumed by ReadItems.
    out.push_back(vemo::strFormat("\n%s \n", kw::Keyword(kw::ENDDIALOGITEMLIST).c_str()));
    out.push_back(vemo::strFormat("\n%s \n", kw::Keyword(kw::ENDDIALOGITEMS).c_str()));
    out.push_back("\n//----------------------------------------------------\n");
}

// Radios and values are searched; a lookup table's name gives 0.
int DialogItemList::HasItem(const std::string& name) const
{
    for (const auto& r : myRadios)
        if (r->name == name)
            return 1;
    for (const auto& v : myValues)
        if (v->name == name)
            return 1;
    return 0;
}

// Changes the first value of that name and returns 0, or -1 if there is none. The CAM's variable
// is not touched, so ApplyDialogEquationResults sets it separately.
int DialogItemList::SetValue(const std::string& name, double value)
{
    for (auto& v : myValues) {
        if (v->name == name) {
            v->value = value;
            return 0;
        }
    }
    return -1;
}

// The index is stored unchecked, so readers of `selected` must test it against the choices, as
// GetParameterSummary does.
int DialogItemList::SetRadioSelection(const std::string& name, int index)
{
    for (auto& r : myRadios) {
        if (r->name == name) {
            r->selected = index;
            return 0;
        }
    }
    return -1;
}

// This text takes precedence over the CAM's "_realizedString" variable in GetValueRealizedText
// unless it is empty.
int DialogItemList::SetRealizedString(const std::string& name, const std::string& text)
{
    for (auto& v : myValues) {
        if (v->name == name) {
            v->realizedText = text;
            return 0;
        }
    }
    return -1;
}

// Returns 1 when a table's text was set, 0 when a value's was, and -1 for an unknown name. The
// CAM's table name without any table also gives 0.
int DialogItemList::SetLimitsText(const std::string& name, const std::string& text)
{
    // The table name is tested first, so a value with the same name is not reached.
    if (myCam && name == myCam->GetLookUpTableName()) {
        if (myLookupTables.empty())
            return 0;
        myLookupTables.front()->limitsText = text;
        return 1;
    }
    for (auto& v : myValues) {
        if (v->name == name) {
            v->limitsText = text;
            return 0;
        }
    }
    return -1;
}

std::string DialogItemList::GetValueRealizedText(int index, std::string& name)
{
    // An index out of range gives an empty text and leaves `name` as the caller passed it.
    if (index < 0 || index >= static_cast<int>(myValues.size()))
        return std::string();
    Dialog_Value& v = *myValues[static_cast<size_t>(index)];
    // An empty text is looked up in the CAM and then kept in the item. Once filled, it no longer
    // follows the variable and changes through SetRealizedString.
    if (v.realizedText.empty() && myCam) {
        std::string fetched;
        if (myCam->GetStringVariable(v.name + "_realizedString", fetched))
            v.realizedText = fetched;
    }
    name = v.name;
    return v.realizedText;
}

// Builds one "description = text" line for each value and then for each radio with a valid
// selection. It is not const because fetching a realized text may store it in the item.
std::string DialogItemList::GetParameterSummary()
{
    std::string s;
    for (int i = 0; i < static_cast<int>(myValues.size()); ++i) {
        std::string name;
        std::string realized = GetValueRealizedText(i, name);
        s += vemo::strFormat("%s = %s\n", myValues[static_cast<size_t>(i)]->description.c_str(),
                             realized.c_str());
    }
    for (const auto& r : myRadios) {
        // A selection outside the choices would index past the vector, so that radio is left out.
        // With three choices, 0 to 2 are valid and -1 or 3 is skipped.
        if (r->selected < 0 || r->selected >= static_cast<int>(r->choices.size()))
            continue;
        s += vemo::strFormat("%s = %s\n", r->description.c_str(),
                             r->choices[static_cast<size_t>(r->selected)].text.c_str());
    }
    return s;
}

int DialogItemList::GetFirstLookupTableInterval() const
{
    // A result of 0 can mean that there is no table or that the interval itself is 0.
    return myLookupTables.empty() ? 0 : myLookupTables.front()->interval;
}

std::string DialogItemList::GetFirstLookupTableDescription() const
{
    return myLookupTables.empty() ? std::string() : myLookupTables.front()->description;
}

std::string DialogItemList::GetFirstLookupTableLimits() const
{
    // The front table is the one read last, as long as the list has not been copied since.
    return myLookupTables.empty() ? std::string() : myLookupTables.front()->limitsText;
}
