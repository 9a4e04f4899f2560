// Applying the result list of a CAM's dialog equations to the CAM.
#include "cam/DialogEquationResults.h"

#include "cam/CAMg.h"
#include "cam/Netlist.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/ip_parse.h"

#include <cstdlib>

namespace {

// The parser is built on the first call and shared by the later ones, so the word reader and the
// keyword test split and match words by the same table.
ip_parse& resultParser()
{
    static ip_parse parser(KeywordTable, " \t");
    return parser;
}

// A code of -1 means the word is not in the keyword table. The callers use this to notice a record
// that ran short, where the keyword of the next record turns up in place of a name or value.
bool isKeyword(const std::string& word)
{
    return resultParser().GetTokenCodeOfString(word) != -1;
}

// Text that does not start with a number gives 0, and anything after the number is ignored: "3.5k"
// gives 3.5.
double number(const std::string& word)
{
    return std::strtod(word.c_str(), nullptr);
}

// Deletes the first occurrence of the keyword; its position, or npos when the text has none.
size_t takeKeyword(std::string& text, const std::string& keyword)
{
    // This is a plain substring search, so a short keyword also matches the tail of a longer one.
    // "VALUE:" is found inside "REQUESTEDVALUE:", so the longer keyword has to be taken out of the
    // text before the shorter one is looked for.
    size_t p = text.find(keyword);
    if (p != std::string::npos)
        text.erase(p, keyword.size());
    // With the keyword erased, this position is where the text after it now starts, so callers can
    // read the record's words from here.
    return p;
}

void showBox(const std::string& text)
{
    VMMsgBox::Show(text.c_str(), nullptr, vemo::programTitle().c_str(), MB_OK | MB_ICONEXCLAMATION, false,
                   "");
}

} // namespace

std::string NextResultWord(const std::string& text, int& position)
{
    std::string word = resultParser().ExtractNextWord(text, position);
    // The position has already moved past the whole word, so the cut tail is dropped and does not
    // come back as the next word.
    if (word.size() > 255)
        word.resize(255);
    return word;
}

// Cuts one table block out of the text, starting at its first semicolon. The size stands in the
// three characters after the first semicolon and the width in the two after the third. For
// ";128;16;10..." that is 128 and 10, so 11 + 1280 = 1291 characters are taken, or fewer if the
// text ends sooner.
std::string CAMg::ExtractLookupTableText(const std::string& text)
{
    const size_t p = text.find(';');
    if (p == std::string::npos)
        return std::string();
    const int size = MakeStrInt(text.substr(p + 1, 3));
    int width = 0;
    const size_t second = text.find(';', p + 1);
    if (second != std::string::npos) {
        const size_t third = text.find(';', second + 1);
        if (third != std::string::npos)
            width = MakeStrInt(text.substr(third + 1, 2));
    }
    size_t length = 11;
    // Both factors must be positive: a negative one would turn into a huge length when cast to
    // size_t. Without a usable size or width the block is the 11 characters alone.
    if (size > 0 && width > 0)
        length += static_cast<size_t>(size) * static_cast<size_t>(width);
    return text.substr(p, length);
}

// Takes the records out of the text kind by kind, in the numbered order and not in the order they
// stand in. The text is used up on the way, so a caller that wants to log it must do so before.
// Returns 0 when the results are abandoned and 1 otherwise.
int CAMg::ApplyDialogEquationResults(std::string& results)
{
    std::string& text = results;
    // This refers to the member itself, so after SelectDialogItemList the later steps work on the
    // list that is current then.
    DialogItemList& list = myCurrentDialogItemList;
    int pos = 0;

    // 1. the dialog item list
    const std::string dialogItems = "DIALOGITEMS:";
    // The first position is noted before the occurrences are erased. Erasing the later ones does
    // not move it, so the word behind the first keyword is the one that counts.
    size_t first = text.find(dialogItems);
    if (first != std::string::npos) {
        for (size_t p; (p = text.find(dialogItems)) != std::string::npos;)
            text.erase(p, dialogItems.size());
        pos = static_cast<int>(first);
        const std::string requested = NextResultWord(text, pos);
        const std::string previous = list.GetName();
        if (requested != previous) {
            if (SelectDialogItemList(requested)) {
                myCurrentDialogName = requested;
            } else {
                const std::string question = vemo::strFormat(
                    "Probable Dialog equation error: Can't Find DIALOGITEMLIST: %s. Do you wish to continue?",
                    requested.c_str());
                int answer = VMMsgBox::Show(question.c_str(), nullptr, vemo::programTitle().c_str(),
                                            MB_YESNO | MB_ICONEXCLAMATION, false, "");
                // Neither answer ends the program: No abandons these results.
                if (answer != IDYES)
                    return 0;
                // Yes means going on with the list that was current before, and the remaining
                // records are then applied to that one. myCurrentDialogName has not been changed
                // on this path.
                if (!SelectDialogItemList(previous)) {
                    showBox("Unable to switch to old dialog box. Aborting");
                    return 0;
                }
            }
        }
    }

    // 2., 3. the current list's items from the CAM's variables
    for (auto& r : list.GetRadios()) {
        // An item without a CAM variable keeps its present state. This refresh has to come before
        // the requested values, or it could overwrite what they put into the list.
        int v;
        if (GetIntVariable(r->name, v))
            r->selected = v;
    }
    for (auto& item : list.GetValues()) {
        double v;
        if (GetDoubleVariable(item->name, v))
            item->value = v;
    }

    // 4. requested values
    for (size_t p; (p = takeKeyword(text, "REQUESTEDVALUE:")) != std::string::npos;) {
        pos = static_cast<int>(p);
        const std::string name = NextResultWord(text, pos);
        const std::string value = NextResultWord(text, pos);
        // A keyword in either place means the record is incomplete, and the loop ends. An empty
        // name skips just its own record, and the loop still advances because the keyword is
        // already erased.
        if (isKeyword(name) || isKeyword(value))
            break;
        if (name.empty())
            continue;
        // The variable and the list item are set together so that they agree. A name the list does
        // not hold sets the variable alone.
        SetDoubleVariable(name, number(value));
        list.SetValue(name, number(value));
    }

    // 5. one counter
    ip_parse& parser = resultParser();
    if (size_t p = takeKeyword(text, parser.GetKeywordText(kw::COUNTER)); p != std::string::npos) {
        pos = static_cast<int>(p);
        const std::string name = NextResultWord(text, pos);
        const std::string value = NextResultWord(text, pos);
        if (!name.empty())
            SetIntVariable(name, MakeStrInt(value));
    }

    // 6., 7. the realized lookup table and its load text
    auto lookupTable = [&](int token, const char* suffix) {
        size_t p = takeKeyword(text, parser.GetKeywordText(token));
        if (p == std::string::npos)
            return;
        pos = static_cast<int>(p);
        // The word after the keyword is read and dropped, because the table is stored under the
        // CAM's own lookup table name.
        NextResultWord(text, pos);
        const std::string table = ExtractLookupTableText(text.substr(static_cast<size_t>(pos)));
        if (!table.empty())
            SetStringVariable(LookUpTableName + suffix, table);
    };
    lookupTable(kw::LUT_VALUE, "_Realized");
    lookupTable(kw::LUT_LOAD, "_load");

    // 8. realized-value texts
    for (size_t p; (p = takeKeyword(text, "VALUE:")) != std::string::npos;) {
        pos = static_cast<int>(p);
        const std::string name = NextResultWord(text, pos);
        const std::string realized = NextResultWord(text, pos);
        if (name.empty())
            continue;
        // The text is kept in the item and in a variable. GetValueRealizedText falls back on the
        // variable when the item's own text is empty.
        list.SetRealizedString(name, realized);
        SetStringVariable(name + "_realizedString", realized);
    }

    // 9. limits
    for (size_t p; (p = takeKeyword(text, "PLIMITS:")) != std::string::npos;) {
        pos = static_cast<int>(p);
        const std::string name = NextResultWord(text, pos);
        const std::string lower = NextResultWord(text, pos);
        const std::string upper = NextResultWord(text, pos);
        if (name.empty())
            continue;
        // These two variables are the limits that ClampDialogValues and GetClampedDialogValue test
        // against, so they take effect at the next clamping.
        SetDoubleVariable(name + "_lower_limit", number(lower));
        SetDoubleVariable(name + "_upper_limit", number(upper));
        // Limits 1 and 10 give "1 To 10", the three-word form whose first and third words
        // ReadValue takes as limits.
        list.SetLimitsText(name, lower + " To " + upper);
    }

    // 10. capacitors
    for (size_t p; (p = takeKeyword(text, "CAPACITOR:")) != std::string::npos;) {
        pos = static_cast<int>(p);
        const std::string name = NextResultWord(text, pos);
        const std::string value = NextResultWord(text, pos);
        if (!name.empty())
            SetDoubleVariable(name, number(value));
    }

    // 11. the symbol: every word to the end of the line
    if (size_t p = takeKeyword(text, "SYMBOL:"); p != std::string::npos) {
        pos = static_cast<int>(p);
        myCurrentSymbolNames.clear();
        for (;;) {
            const std::string word = NextResultWord(text, pos);
            // The names end at the end of the line or at the next keyword. Each accepted word gets
            // a leading blank, so A and B are stored as " A B".
            if (word.empty() || isKeyword(word))
                break;
            myCurrentSymbolNames += " " + word;
        }
        InvalidateCurrentSymbol();
    }

    // 12., 13. the netlist
    auto hasNetlist = [this](const std::string& name) {
        for (const auto& n : myNetlists)
            if (n->GetName() == name)
                return true;
        return false;
    };
    if (size_t p = takeKeyword(text, "CIRCUIT:"); p != std::string::npos) {
        pos = static_cast<int>(p);
        const std::string name = NextResultWord(text, pos);
        if (hasNetlist(name))
            myCurrentNetlistName = name;
        else
            showBox(vemo::strFormat(
                "Netlist Name %s was returned from dialog equations but is not found in the CAM",
                name.c_str()));
    }
    // This check also runs when no CIRCUIT: record came, so an empty or outdated name is replaced
    // by the first netlist. With no netlists at all the name stays as it is.
    if ((myCurrentNetlistName.empty() || !hasNetlist(myCurrentNetlistName)) && !myNetlists.empty()) {
        myCurrentNetlistName = myNetlists.front()->GetName();
        showBox("Illegal or non existent netlist specfification.  Choosing default.");
    }

    // 14. notes
    if (size_t p = takeKeyword(text, "NOTES:"); p != std::string::npos) {
        pos = static_cast<int>(p);
        myCurrentNotesName = NextResultWord(text, pos);
    }

    // 15. the code group
    size_t p = takeKeyword(text, "CODEGROUP:");
    // MCUGROUP: is looked for when CODEGROUP: is absent; if both are present, CODEGROUP: decides.
    if (p == std::string::npos)
        p = takeKeyword(text, "MCUGROUP:");
    if (p != std::string::npos) {
        pos = static_cast<int>(p);
        SelectMcuGroup(NextResultWord(text, pos));
    }
    return 1;
}
