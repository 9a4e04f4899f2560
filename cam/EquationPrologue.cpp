// Declaration lines and the dialog and simulation prologues of a CAM's equations.
#include "cam/EquationPrologue.h"

#include "cam/CAMg.h"
#include "cam/ClockedVariables.h"
#include "cam/Netlist.h"
#include "cam/io_cells.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextUtils.h"
#include "foundation/core/ip_parse.h"

#include <climits>
#include <cctype>
#include <cmath>

using vemo::strFormat;

namespace {

// One parser is built on first use and kept for later calls. The cell scan reads words with it,
// and the counter builder asks it for the text of a keyword.
ip_parse& cellParser()
{
    static ip_parse parser(KeywordTable, " \t");
    return parser;
}

// Presence is all that counts: a name is taken once enter has put it in the set.
bool declared(const GenericVariableCollection& names, const std::string& name)
{
    return names.Find(name) != nullptr;
}

// The 1 is only a mark; declared looks for the name and does not read the value.
void enter(GenericVariableCollection& names, const std::string& name)
{
    names.SetInt(name, 1);
}

// The lookup-table name comes with a design's record, so it reaches the program text only as a plain
// identifier.
bool isIdentifier(const std::string& name)
{
    // An empty name fails, so a CAM with no table name skips the table lines. A leading digit
    // fails too: lut_1 passes and 1lut does not.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    // Going through unsigned char keeps the argument of isalnum in its defined range, and the 0x80
    // test refuses letters that a locale might accept.
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_') || c >= 0x80)
            return false;
    return true;
}

bool hasVariable(const GenericVariableCollection& c, const std::string& name)
{
    return c.Find(name) != nullptr;
}

void appendDeclarationValue(std::string& text, double value)
{
    int decimals = 6;
    // Large numbers get fewer decimals and small ones more, which keeps the precision roughly
    // even: 1234.5 has log10 3.09, giving 6 - 3 = 3 decimals, and 0.002 gives 6 + 2 = 8. Zero and
    // negative values stay out, as log10 has no finite result for them.
    if (value > 0.0) {
        decimals = 6 - eqnDoubleToInt(std::log10(value));
        // From ten million up the difference drops below zero (6 - 7 = -1), so no decimals are
        // asked for.
        if (decimals < 0)
            decimals = 0;
    }
    vemo::appendEquationDouble(text, value, decimals);
}

} // namespace

std::string FormatDeclarationValue(double value)
{
    std::string text;
    appendDeclarationValue(text, value);
    return text;
}

std::string MakeStringDeclaration(const std::string& value, const std::string& name)
{
    return strFormat("string %s = ", name.c_str()) + eqnQuoteString(value) + ";\n";
}

std::vector<std::string> ScanNetlistCellNames(const Netlist& netlist, const std::string& marker)
{
    std::vector<std::string> names;
    // An empty marker would be found at position 0 for ever, since erasing it removes nothing.
    if (marker.empty())
        return names;
    ip_parse& parser = cellParser();
    for (const auto& cell : netlist.GetCells()) {
        std::string text = StripEquationComments(cell->GetText());
        size_t p;
        // The search restarts at the front on each pass and ends only because the marker just
        // found is erased. In "cap C1 5" erasing "cap" leaves " C1 5" with p at 0, and the next
        // word is C1.
        while ((p = text.find(marker)) != std::string::npos) {
            text.erase(p, marker.size());
            int pos = static_cast<int>(p);
            std::string word = parser.ExtractNextWord(text, pos);
            // The builders compare the shortened names, so two names that agree in their first 99
            // characters count as one.
            if (word.size() > 99)
                word.resize(99);
            if (!word.empty())
                names.push_back(word);
        }
    }
    return names;
}

// ---- declaration lines ----

void CAMg::MakeDoubleDeclaration(double value, const std::string& name, std::string& out)
{
    // This assigns, so earlier content of out is lost; callers reuse one line buffer and append it
    // to their text.
    out = "double " + name + " = ";
    appendDeclarationValue(out, value);
    out += ";\n";
}

namespace {
// A radio selection counted from 1, held at the largest int.
int oneBased(int selected)
{
    // Adding 1 to INT_MAX would overflow, which is undefined for int. Any lower selection moves up
    // by one, so 0 becomes 1.
    return selected < INT_MAX ? selected + 1 : INT_MAX;
}
} // namespace

void CAMg::MakeIntDeclaration(int value, const std::string& name, std::string& out)
{
    out = "int " + name + " = ";
    vemo::appendInt(out, value);
    out += ";\n";
}

// The value goes to two places, a source line in text and an entry in the collection. With
// compiled set the text is left alone and only the collection is updated.
void CAMg::AddIntDeclaration(int value, const std::string& name, std::string& text,
                             GenericVariableCollection& collection, bool compiled,
                             GenericVariableCollection::Position* hint)
{
    if (!compiled) {
        text += "int ";
        text += name;
        text += " = ";
        vemo::appendInt(text, value);
        text += ";\n";
    }
    // The hint is optional; null selects the overload without a position.
    if (hint)
        collection.SetInt(name, value, *hint);
    else
        collection.SetInt(name, value);
}

// The text gets the value rounded to the decimals of appendDeclarationValue, while the collection
// is handed the full double, so the two can differ in their last digits.
void CAMg::AddDoubleDeclaration(double value, const std::string& name, std::string& text,
                                GenericVariableCollection& collection, bool compiled,
                                GenericVariableCollection::Position* hint)
{
    if (!compiled) {
        text += "double ";
        text += name;
        text += " = ";
        appendDeclarationValue(text, value);
        text += ";\n";
    }
    if (hint)
        collection.SetDouble(name, value, *hint);
    else
        collection.SetDouble(name, value);
}

// The text carries the quoted literal, the collection the raw string.
void CAMg::AddStringDeclaration(const std::string& value, const std::string& name, std::string& text,
                                GenericVariableCollection& collection, bool compiled)
{
    if (!compiled)
        text += MakeStringDeclaration(value, name);
    collection.SetString(name, value);
}

// ---- dialog prologue ----

int CAMg::BuildDialogPrologue(const GenericVariableCollection& dialogValues)
{
    // Lines gather in text while count follows them, because the count heads the program and is
    // known only at the end. The names set lets later loops pass over what is already written. The
    // call also changes the CAM: it stores selections, values and marks that the next call reads.
    myDialogEquationProgram.clear();
    GenericVariableCollection names;
    std::string text;
    std::string line;
    int count = 0;

    if (m_TypeCode == DRAWABLE_CAMG) {
        static const char* const kClocks[4] = {"clocka", "clockb", "clockc", "clockd"};
        static const char* const kConfigured[4] = {"CAMa_ClockA", "CAMa_ClockB", "CAMa_ClockC", "CAMa_ClockD"};
        for (int c = 0; c < 4; ++c) {
            // The frequency the CAM was set for, where it is stored: a CAM read from a design file
            // holds the default in its member until its window opens, and a parameter changed before
            // that would be worked out for a clock the CAM never had.
            double hz = myClockFrequency[c];
            GetDoubleVariable(kConfigured[c], hz);
            MakeDoubleDeclaration(hz, kClocks[c], line);
            text += line;
        }
        count = 4;
    }

    double gbw = 0.0;
    GetDoubleVariable("GBW_MHz", gbw);
    text += strFormat("double GBW_MHz = %f;\n", gbw);
    ++count;

    if (m_TypeCode == DRAWABLE_IOCELLS) {
        // The type code alone does not prove the class, so a failed cast declares an empty
        // orientation.
        auto* cell = dynamic_cast<io_cells*>(this);
        text += MakeStringDeclaration(cell ? cell->GetOrientation() : std::string(), "Orientation");
        ++count;
    }

    int firstTime;
    // A missing firstTime marks the first prologue: the text says 1 and 0 is stored, so later
    // calls take the other branch and say 0.
    if (!GetIntVariable("firstTime", firstTime)) {
        text += " int firstTime = 1;\n";
        SetIntVariable("firstTime", 0);
    } else {
        text += " int firstTime = 0;\n";
    }
    enter(names, "firstTime");
    ++count;

    DialogItemList& current = myCurrentDialogItemList;
    // The mark is set further down, when an item is declared from the current list. Until then the
    // stored variable is not consulted.
    auto usedBefore = [this](const std::string& name) {
        return hasVariable(myGenericVariables, name + ".used_at_least_once");
    };

    // Radio groups of the other lists, then of the current list (declared 1-based).
    for (const auto& list : myDialogItemLists) {
        for (const auto& r : list->GetRadios()) {
            // The loop over the current list declares this name with its live selection; a line
            // here as well would declare it twice.
            if (current.HasItem(r->name))
                continue;
            int v = r->selected;
            if (usedBefore(r->name))
                GetIntVariable(r->name, v);
            // Lists may share a name; the first one in list order supplies the line.
            if (declared(names, r->name))
                continue;
            MakeIntDeclaration(oneBased(v), r->name, line);
            text += line;
            enter(names, r->name);
            ++count;
        }
    }
    for (const auto& r : current.GetRadios()) {
        // Selection 2 is declared as 3, but the variable stored below stays counted from 0.
        // Whoever reads it for a declaration must add the 1, as BuildDialogItemDeclarations does.
        MakeIntDeclaration(oneBased(r->selected), r->name, line);
        text += line;
        ++count;
        enter(names, r->name);
        SetIntVariable(r->name, r->selected);
        // From the next call on, this mark lets the stored selection speak for the group while
        // another list is current.
        SetIntVariable(r->name + ".used_at_least_once", 1);
    }

    // Values of the other lists, held inside their stored limits, then of the current list.
    for (const auto& list : myDialogItemLists) {
        for (const auto& item : list->GetValues()) {
            if (current.HasItem(item->name))
                continue;
            double v = item->value;
            if (usedBefore(item->name))
                GetDoubleVariable(item->name, v);
            double limit;
            if (GetDoubleVariable(item->name + "_upper_limit", limit) && item->value > limit)
                v = limit;
            else if (GetDoubleVariable(item->name + "_lower_limit", limit) && item->value < limit)
                v = limit;
            if (declared(names, item->name))
                continue;
            MakeDoubleDeclaration(v, item->name, line);
            text += line;
            enter(names, item->name);
            ++count;
        }
    }
    for (const auto& item : current.GetValues()) {
        if (declared(names, item->name))
            continue;
        // The item's own value is the starting point. A used item takes its stored variable, and
        // one not used before takes what the caller's dialogValues hold under its name.
        double v = item->value;
        if (usedBefore(item->name))
            GetDoubleVariable(item->name, v);
        else
            dialogValues.GetDouble(item->name, v);
        MakeDoubleDeclaration(v, item->name, line);
        text += line;
        ++count;
        enter(names, item->name);
        SetDoubleVariable(item->name, item->value);
        SetIntVariable(item->name + ".used_at_least_once", 1);
    }

    // The lookup table, its elements held inside the table's limits; the stored table stays as it is.
    if (isIdentifier(LookUpTableName)) {
        const std::string& t = LookUpTableName;
        std::string table;
        GetStringVariable(t, table);
        // These bounds apply where the table has no stored limits.
        double upper = 10000.0, lower = -10000.0;
        GetDoubleVariable(t + "_upperLimit", upper);
        GetDoubleVariable(t + "_lowerLimit", lower);
        const int size = getArraySize(table);
        // With limits 0 and 100, the elements -5, 40 and 120 become 0, 40 and 100. The changes go
        // into the local string only.
        for (int i = 0; i < size; ++i) {
            const double original = getArrayValue(i, table);
            double v = original;
            if (v < lower)
                v = lower;
            if (v > upper)
                v = upper;
            // Only a clamped element is rewritten, so an element in range keeps its text.
            if (v != original)
                setArrayValue(i, table, v);
        }
        text += MakeStringDeclaration(table, t);
        std::string load;
        GetStringVariable(t + "_load", load);
        text += MakeStringDeclaration(load, t + "_load");
        // One for the table and one for its load string; the count has to match the lines written.
        count += 2;
        enter(names, t);
    }

    for (const auto& n : myNetlists) {
        int available = 0;
        GetIntVariable(n->GetName() + "_available", available);
        MakeIntDeclaration(available, n->GetName() + "_available", line);
        text += line;
        ++count;
    }

    // The count line does not count itself. With four clocks, GBW_MHz and firstTime alone, the
    // program opens with NumberOfParameters = 6.
    myDialogEquationProgram = strFormat("int NumberOfParameters = %d; \n", count) + text;
    // The clearing at the top empties only the program text, so this copy lasts until the next
    // prologue is complete.
    myLastDialogPrologue = myDialogEquationProgram;
    return count;
}

// ---- simulation prologue ----

std::string CAMg::BuildCapacitorDeclarations()
{
    // The set is local, so repeats are dropped within this builder only. The count goes into a
    // member, which BuildSimulationPrologue sets to zero beforehand.
    GenericVariableCollection names;
    std::string text;
    for (const auto& n : myNetlists) {
        for (const std::string& name : ScanNetlistCellNames(*n, "cap")) {
            if (declared(names, name))
                continue;
            // A capacitor with no stored value is declared as 0.000000.
            double v = 0.0;
            GetDoubleVariable(name, v);
            text += strFormat("double %s = %f;\n", name.c_str(), v);
            enter(names, name);
            ++mySimulationDeclarationCount;
        }
    }
    return text;
}

std::string CAMg::BuildCounterDeclarations()
{
    GenericVariableCollection names;
    std::string text;
    // The marker comes from the keyword table, so the text searched for follows a change made
    // there.
    const std::string marker = cellParser().GetKeywordText(kw::COUNTER_WORD);
    for (const auto& n : myNetlists) {
        for (const std::string& name : ScanNetlistCellNames(*n, marker)) {
            if (declared(names, name))
                continue;
            int v = 0;
            GetIntVariable(name, v);
            text += strFormat("int %s = %d;\n", name.c_str(), v);
            enter(names, name);
            ++mySimulationDeclarationCount;
        }
    }
    return text;
}

std::string CAMg::BuildDialogItemDeclarations()
{
    // The lists supply only the names here; the numbers come from the CAM's stored variables,
    // among them those BuildDialogPrologue leaves behind.
    GenericVariableCollection names;
    std::string text;
    for (const auto& list : myDialogItemLists) {
        for (const auto& r : list->GetRadios()) {
            if (declared(names, r->name))
                continue;
            // A stored selection of 2 is declared as 3, and a group with nothing stored as 1.
            int v = 0;
            GetIntVariable(r->name, v);
            text += strFormat("int %s = %d;\n", r->name.c_str(), v + 1);
            enter(names, r->name);
            ++mySimulationDeclarationCount;
        }
        for (const auto& item : list->GetValues()) {
            // Radios and values share one set, so a value named like an earlier radio group is
            // passed over.
            if (declared(names, item->name))
                continue;
            double v = 0.0;
            GetDoubleVariable(item->name, v);
            text += strFormat("double %s = %f;\n", item->name.c_str(), v);
            enter(names, item->name);
            ++mySimulationDeclarationCount;
        }
    }
    return text;
}

std::string CAMg::BuildClockedVariableDeclarations()
{
    // The collection answers whether a name was seen; the vector keeps the order of first sight,
    // which is the order of the declarations.
    GenericVariableCollection collected;
    std::vector<std::string> order;
    auto collect = [&](const std::string& entry) {
        int pos = 0;
        // Only the first word of an entry is taken as the name; the rest is ignored.
        std::string name = myParser->ExtractNextWord(entry, pos);
        if (name.empty() || declared(collected, name))
            return;
        enter(collected, name);
        order.push_back(name);
    };
    // Inputs of all netlists come before the outputs, so a name used as both keeps its input
    // place.
    for (const auto& n : myNetlists)
        for (const auto& in : n->GetInputs())
            collect(in->myText);
    for (const auto& n : myNetlists)
        for (const auto& out : n->GetOutputs())
            collect(out->myText);

    int enabled[4];
    // Adding c to CLOCKA relies on the four clock keyword codes being consecutive.
    for (int c = 0; c < 4; ++c)
        enabled[c] = IsClockUsed(kw::CLOCKA + c) ? 1 : 0;
    std::string text;
    for (const std::string& name : order) {
        // A name that belongs to a contact gets no clocked variables.
        if (FindContactByName(name))
            continue;
        ClockedVariableSet set(name, 0.0);
        set.AppendDeclarations(text, enabled, 0, 3);
    }
    return text;
}

std::string CAMg::BuildSimulationPrologue()
{
    // This must come before the builders, which add to the count as they write.
    mySimulationDeclarationCount = 0;
    std::string text = BuildCapacitorDeclarations();
    text += BuildDialogItemDeclarations();
    text += BuildCounterDeclarations();
    text += " string netlist = " + eqnQuoteString(myCurrentNetlistName) + ";\n";
    text += BuildClockedVariableDeclarations();
    text += " string who_I_am  = " + eqnQuoteString(myModuleId + " " + myModuleVersion + " " + myModuleName) +
            ";\n";
    // Covers the netlist and who_I_am lines, which were added above without counting.
    mySimulationDeclarationCount += 2;
    text += strFormat("int loafvar%d = 100.00000000;\n", 0);
    ++mySimulationDeclarationCount;
    text += GetSimulationPrologueExtra();
    // The name passes the same test as in the dialog prologue, but only the load string is
    // declared here, not the table.
    if (isIdentifier(LookUpTableName)) {
        std::string load;
        GetStringVariable(LookUpTableName + "_load", load);
        text += MakeStringDeclaration(load, LookUpTableName + "_load");
        ++mySimulationDeclarationCount;
    }
    return text;
}
