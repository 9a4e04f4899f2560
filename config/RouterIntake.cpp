// What the router takes in: the CAMs' sub-net lists with their components, node trees, SAR expansion,
// comparator capacitors, clocks and bit lines; the input/output-cell netlist; the wire interconnection
// lines.
#include <climits>
#include <cstdlib>

#include "config/Router.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"

namespace {

const char* const kWhiteSpace = " \t\r\n";
const char* const kClockWords[] = {"clock0", "clock1", "clock2", "clock3"};

// Decimal, leading blanks skipped, trailing text ignored; no number gives 0.
int wordToInt(const std::string& word)
{
    // strtol itself saturates on overflow; the two tests below matter where long is wider than
    // int. "12ab" gives 12, and "99999999999" gives INT_MAX.
    const long v = std::strtol(word.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

// The match is exact, so "clock4" or "Clock0" counts as an ordinary word, and in a comparator line
// it would be taken for a node.
bool isClockWord(const std::string& word)
{
    for (const char* c : kClockWords)
        if (word == c)
            return true;
    return false;
}

using vemo::isOneOf;

// Words 2 and 3 of these kinds are their nodes. wordsNeeded and SetNodes both rely on this list,
// while AddNodeBranches has its own, so a new kind must be entered in both places to get nodes and
// branches alike.
bool isTwoNodeKind(const std::string& kind)
{
    return isOneOf(kind, {"cap", "capcomp1", "capcomp2", "opamp", "SAR", "dynswitch2", "fb"});
}

bool isThreeNodeKind(const std::string& kind)
{
    return isOneOf(kind, {"dynswitch3", "lsb", "usb"});
}

// Words a component line of this kind needs; shorter lines make no component.
size_t wordsNeeded(const std::string& kind)
{
    // Kind, instance and two nodes.
    if (isTwoNodeKind(kind))
        return 4;
    // A third node or, for "comp", either a second input or a clock word takes the fifth place.
    if (kind == "comp" || isThreeNodeKind(kind))
        return 5;
    // Other accepted kinds need just a kind and an instance, and SetNodes gives them no nodes.
    return 2;
}

std::string joinWords(const vtTokenLine& line)
{
    std::string text;
    for (const std::string& w : line)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

const std::string& wordAt(const vtTokenLine& line, size_t i)
{
    // The static empty word lets a reference be returned for an index past the end, so callers can
    // compare words without testing the length first.
    static const std::string none;
    return i < line.size() ? line[i] : none;
}

} // namespace

// "swapFromComparator" lines have no nodes and set no bits of their own: they mark a cell whose plate
// or feedback switches run in the swap modes ("1Swap2", "openSwap1", "2SwapOpen" ...). The swap enable,
// hold and sense bits of those modes hand the switch to the CAB's comparator: the part of the mode
// before "Swap" holds while the comparator output is low, the part after it while it is high (as the
// SAR expansion below uses them).
std::vector<std::string> Router::Tokenize(const std::string& line, const std::string& delimiters)
{
    // Words are cut at delimiters and stripped of white space at both ends. With "," as delimiter,
    // "a b , c" gives "a b" and "c". A run of adjacent delimiters counts as one, but a delimiter
    // where a word should begin gives an empty word, as in ",a".
    std::vector<std::string> words;
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end) {
        begin = line.find_first_not_of(kWhiteSpace, begin);
        if (begin == std::string::npos || begin >= end)
            break;
        // The end is pulled back over trailing white space. Character begin is not blank and lies
        // before end, so the search finds something.
        end = line.find_last_not_of(kWhiteSpace, end - 1) + 1;
        size_t stop = line.find_first_of(delimiters, begin);
        if (stop == std::string::npos || stop > end)
            stop = end;
        size_t wordEnd = stop;
        while (wordEnd > begin && std::string(kWhiteSpace).find(line[wordEnd - 1]) != std::string::npos)
            --wordEnd;
        words.push_back(line.substr(begin, wordEnd - begin));
        begin = stop;
        // At least the delimiter at stop is skipped, so each pass moves forward.
        while (begin < end && delimiters.find(line[begin]) != std::string::npos)
            ++begin;
    }
    return words;
}

vtTokenLines Router::TokenizeSubNetList(const std::vector<std::string>& lines)
{
    vtTokenLines out;
    out.reserve(lines.size());
    // A blank input line becomes an empty token line, not a null one. The loops over the lines
    // rely on that, since they dereference without a test.
    for (const std::string& line : lines)
        out.push_back(std::make_unique<vtTokenLine>(Tokenize(line, " ")));
    return out;
}

void Router::vtSubNetList(const std::vector<std::string>& lines, int cab, int subNetListId,
                          const std::string& netlistName)
{
    // The CAB indexes the model's four CABs.
    if (cab < 1 || cab > 4) {
        vemo::showMessage(
            vemo::MessageKind::Error,
            vemo::strFormat("The sub-net list %d of the netlist \"%s\" was not routed: CAB %d is "
                            "not one of the CABs 1 to 4.",
                            subNetListId, netlistName.c_str(), cab));
        return;
    }
    // BuildSubNetListComponents takes CAM lines from this member, so it must be filled before the
    // call.
    myCurrentTokens = TokenizeSubNetList(lines);
    BuildSubNetListComponents(kOriginCam, cab, subNetListId, netlistName);
    auto list = std::make_unique<vtIPMSubNetList>();
    list->mySubNetListId = subNetListId;
    list->myCMCabId = cab;
    // Moving the list hands over the pointers while the token lines stay where they are on the
    // heap. The myTokens pointers set by SetNodes therefore remain valid, for as long as the entry
    // in mySubNetLists lives.
    list->myTokens = std::move(myCurrentTokens);
    myCurrentTokens.clear();
    mySubNetLists.push_back(std::move(list));
    AssignCabComponents(cab, subNetListId);
}

void Router::BuildSubNetListComponents(int origin, int cab, int subNetListId, const std::string& netlistName)
{
    // AddNodeBranch and checkBitLine read these members instead of taking parameters, so they must
    // be set before the expansion and the loop below.
    myCurrentCab = cab;
    myCurrentSubNetListId = subNetListId;
    myCurrentNetlistName = netlistName;
    const vtTokenLines* lines = nullptr;
    vtComponentList* target = GetCabComponents(origin, cab);
    if (!target)
        return;
    if (origin == kOriginCam) {
        lines = &myCurrentTokens;
        // The expansion has to come first: it renames capacitor kinds in place and appends lines,
        // and components copy their type from the first word.
        ExpandSARAndCapComps(myCurrentTokens, cab);
    } else {
        lines = &myTables->cabComponentTokens;
    }
    vCab* c = GetCab(cab);
    // The expansion may have appended lines: walk by index.
    for (size_t i = 0; i < lines->size(); ++i) {
        vtTokenLine* line = (*lines)[i].get();
        // Lines whose first word is in neither kind table are passed over, and so are lines of a
        // single word, such as the expansion's "swapFromComparator".
        if (line->size() < 2 ||
            (!ContainsString(myTables->componentKinds, (*line)[0]) &&
             !ContainsString(myTables->switchKinds, (*line)[0])))
            continue;
        if (line->size() < wordsNeeded((*line)[0]))
            continue;
        auto component = std::make_unique<vtComponent>();
        component->myOrigin = origin;
        component->myType = (*line)[0];
        component->myInstanceId = (*line)[1];
        component->myCMCabId = cab;
        component->myNetlistName = netlistName;
        if (origin == kOriginCam) {
            component->mySubNetListId = subNetListId;
            // Each clock is recorded once per CAB. Lines count in their order, but clocks within
            // one line are added by number: a line naming clock3 before clock1 adds 1, then 3.
            for (int clock = 0; clock < 4; ++clock)
                if (ContainsString(*line, kClockWords[clock]) &&
                    std::find(c->myClocksUsed.begin(), c->myClocksUsed.end(), clock) == c->myClocksUsed.end())
                    c->myClocksUsed.push_back(clock);
        }
        // The component keeps a pointer to the line, not a copy, so later changes to the line show
        // through myTokens but not in the nodes already taken.
        component->SetNodes(line);
        AddNodeBranches(origin, *line);
        target->push_back(std::move(component));
    }
}

void vtComponent::SetNodes(vtTokenLine* line)
{
    // Nodes are rebuilt from scratch on each call, while myValue is kept unless a fifth word
    // replaces it. "cap c1 n1 n2 64" gives nodes n1 and n2 and the value 64.
    myTokens = line;
    myNodes.clear();
    if (!line || line->empty())
        return;
    const vtTokenLine& w = *line;
    const std::string& kind = w[0];
    if (isTwoNodeKind(kind)) {
        for (size_t i = 2; i < 4 && i < w.size(); ++i)
            myNodes.push_back(w[i]);
        // A word that is no number gives 0, as happens with the clock word in that place of a SAR
        // line.
        if (w.size() > 4)
            myValue = wordToInt(w[4]);
    } else if (kind == "comp") {
        for (size_t i = 2; i < 4 && i < w.size(); ++i)
            myNodes.push_back(w[i]);
        // "comp k out in clock1" has two nodes; "comp k out in1 in2" has three. AddNodeBranches
        // makes the same distinction, and the two must agree.
        if (w.size() > 4 && !isClockWord(w[4]))
            myNodes.push_back(w[4]);
    } else if (isThreeNodeKind(kind)) {
        for (size_t i = 2; i < 5 && i < w.size(); ++i)
            myNodes.push_back(w[i]);
    }
}

void Router::AddNodeBranches(int origin, const vtTokenLine& line)
{
    if (line.size() < 2)
        return;
    const std::string& kind = line[0];
    const std::string& instance = line[1];
    // A word missing from the line adds no branch, so the calls below need no length checks of
    // their own.
    auto branch = [&](size_t word, const char* relationship) {
        if (word < line.size())
            AddNodeBranch(line[word], relationship, kind, instance, origin);
    };
    if (isOneOf(kind, {"cap", "capcomp1", "capcomp2"})) {
        branch(2, "topNode");
        branch(3, "bottomNode");
    } else if (isOneOf(kind, {"opamp", "SAR"})) {
        branch(2, "outputNode");
        branch(3, "inputNode");
    } else if (kind == "comp") {
        branch(2, "outputNode");
        branch(3, "inputNode1");
        if (line.size() > 4 && !isClockWord(line[4]))
            branch(4, "inputNode2");
    } else if (isOneOf(kind, {"dynswitch2", "fb"})) {
        branch(2, "commonNode");
        branch(3, "primaryNode");
    } else if (isOneOf(kind, {"dynswitch3", "usb", "lsb"})) {
        branch(2, "commonNode");
        branch(3, "primaryNode");
        branch(4, "secondaryNode");
    }
}

void Router::AddNodeBranch(const std::string& node, const std::string& relationship, const std::string& kind,
                           const std::string& instance, int origin)
{
    vtNodeTreeList* trees = GetCabNodeTrees(origin, myCurrentCab);
    if (!trees)
        return;
    vtNodeTree* tree = nullptr;
    // Name, CAB and sub-net list must all match, so the same node name in two sub-net lists gets
    // two separate trees.
    for (auto& t : *trees)
        if (t->myNodeId == node && t->myCMCabId == myCurrentCab &&
            t->mySubNetListId == myCurrentSubNetListId) {
            tree = t.get();
            break;
        }
    if (!tree) {
        auto made = std::make_unique<vtNodeTree>();
        made->myNodeId = node;
        made->myCMCabId = myCurrentCab;
        made->mySubNetListId = myCurrentSubNetListId;
        made->myNetlistName = myCurrentNetlistName;
        // The raw pointer is taken before the move empties made; the tree itself does not move.
        tree = made.get();
        trees->push_back(std::move(made));
    }
    // The three words go in as one triple in this order, which DumpNodeTrees relies on. The count
    // below rises by one per triple, not per word.
    tree->myBranches.push_back(relationship);
    tree->myBranches.push_back(kind);
    tree->myBranches.push_back(instance);
    ++tree->myBranchCount;
}

void Router::ExpandSARAndCapComps(vtTokenLines& lines, int cab)
{
    vCab* c = GetCab(cab);
    if (!c)
        return;
    // The original length is fixed here, so loops bounded by it do not visit the lines that the
    // SAR expansion appends.
    const size_t n = lines.size();
    auto kindOf = [&](size_t i) -> const std::string& { return wordAt(*lines[i], 0); };

    std::string comparatorInput;
    for (size_t i = 0; i < n; ++i)
        if (kindOf(i) == "comp") {
            // Word 3 of the first comparator line is its input node, which the switches below are
            // matched against.
            comparatorInput = wordAt(*lines[i], 3);
            break;
        }

    bool firstMarked = false;
    // A capacitor is marked when its top node is the common node of a switch that names the
    // comparator input. With "comp k out cin clock0", "dynswitch3 s n1 cin gnd" and "cap c n1 n2
    // 64", the last line becomes a "capcomp1".
    for (size_t i = 0; i < n; ++i) {
        const vtTokenLine& sw = *lines[i];
        if (!isOneOf(kindOf(i), {"dynswitch3", "dynswitch2"}) || sw.size() < 3 ||
            !ContainsString(sw, comparatorInput))
            continue;
        for (size_t j = 0; j < n; ++j) {
            vtTokenLine& cap = *lines[j];
            // Marked capacitors are no longer "cap", so a second switch on the same node goes on
            // to the next one. Each switch marks at most one; the first marked becomes capcomp1
            // and those after it capcomp2.
            if (kindOf(j) != "cap" || cap.size() < 3 || cap[2] != sw[2])
                continue;
            if (!firstMarked) {
                cap[0] = "capcomp1";
                c->myCapComp1Used = 1;
                firstMarked = true;
            } else {
                cap[0] = "capcomp2";
                c->myCapComp2Used = 1;
            }
            break;
        }
    }

    for (size_t i = 0; i < n; ++i) {
        if (kindOf(i) != "SAR" || lines[i]->size() < 2)
            continue;
        // The expansion needs the SAR's input and clock words.
        if (lines[i]->size() >= 5) {
            // For "SAR s out in clock0", b is "in" and clk is "clock0". The input goes to the
            // SAR_lsb2 switch, and the clock to the switches and the comparator.
            const std::string b = (*lines[i])[3];
            const std::string clk = (*lines[i])[4];
            // Shared node names wire the lines into two chains, switch to capacitor to switch,
            // which meet at the comparator input SAR_compIN. The capacitors are written as
            // capcomp1 and capcomp2 directly, because the marking loop above has already run.
            const std::string added[] = {
                "dynswitch3  SAR_lsb1  SAR_node1  NegRef  SigGnd  " + clk + "  1Swap2",
                "capcomp1 SAR_c1  SAR_node2  SAR_node1  128",
                "dynswitch3  SAR_usb1  SAR_node2  SAR_compIN  SigGnd  " + clk + "  2SwapOpen",
                "dynswitch3  SAR_lsb2  SAR_node3 " + b + " SigGnd  " + clk + "  phase1",
                "capcomp2 SAR_c2 SAR_node4  SAR_node3  255",
                "dynswitch3  SAR_usb2  SAR_node4  SAR_compIN  SigGnd  " + clk + "  phase2",
                "comp sarcomp SAR_compOUT SAR_compIN " + clk + " phase2  hyst0  SAR",
                "swapFromComparator",
                "capCompPreCharge",
            };
            for (const std::string& text : added)
                lines.push_back(std::make_unique<vtTokenLine>(Tokenize(text, " ")));
            c->myCapComp1Used = 1;
            c->myCapComp2Used = 1;
            c->mySARExpanded = 1;
        }
        // Only the first SAR line of at least two words is considered, even if it is too short to
        // expand. The node names above are fixed, so a second expansion would join its nets to the
        // first.
        break;
    }

    // All lines are searched here, the appended ones included, so an expanded SAR also turns the
    // precharge on.
    for (const auto& line : lines)
        if (wordAt(*line, 0) == "capCompPreCharge") {
            c->myPreChargeUsed = 1;
            break;
        }

    for (size_t i = 0; i < n; ++i) {
        const vtTokenLine& line = *lines[i];
        // checkBitLine must accept the line before words 2 to 4 are read, since it is what
        // guarantees five words. Lines it refuses have already been reported.
        if (line.size() < 2 || line[0] != "bit" || !checkBitLine(line))
            continue;
        const int bit = wordToInt(line[3]);
        const int value = wordToInt(line[4]);
        // The CAB lists hold pairs and the chip list triples. "bit x UPPER 17 1" adds 17, 1 to the
        // CAB; "bit x 3 17 1" adds 3, 17, 1 to myChipBits.
        if (line[2] == "UPPER") {
            c->myUpperBits.push_back(bit);
            c->myUpperBits.push_back(value);
        } else if (line[2] == "LOWER") {
            c->myLowerBits.push_back(bit);
            c->myLowerBits.push_back(value);
        } else {
            myChipBits.push_back(wordToInt(line[2]));
            myChipBits.push_back(bit);
            myChipBits.push_back(value);
        }
    }
}

bool Router::checkBitLine(const vtTokenLine& line) const
{
    std::string fault;
    if (line.size() < 5) {
        fault = "it has fewer than five words";
    } else {
        // UPPER and LOWER are not numbers, so the bank range is tested only for other words. The
        // checks form a chain, and the first fault found is the one reported.
        const bool cabBank = line[2] == "UPPER" || line[2] == "LOWER";
        const int bank = wordToInt(line[2]);
        const int bit = wordToInt(line[3]);
        const int value = wordToInt(line[4]);
        if (!cabBank && (bank < 0 || bank >= kBanks))
            fault = vemo::strFormat("bank %d is not one of the banks 0 to 23", bank);
        else if (bit < 0 || bit >= kBitsPerBank)
            fault = vemo::strFormat("bit %d is not one of the bits 0 to 255", bit);
        else if (value != 0 && value != 1)
            fault = vemo::strFormat("value %d is neither 0 nor 1", value);
    }
    if (fault.empty())
        return true;
    vemo::showMessage(vemo::MessageKind::Error,
                      vemo::strFormat("The bit line \"%s\" of the netlist \"%s\" was not taken: %s.",
                                      joinWords(line).c_str(), myCurrentNetlistName.c_str(), fault.c_str()));
    return false;
}

void Router::SetIOCellNetlist(const std::vector<std::string>& lines)
{
    // Each call replaces the netlist held before and frees its token lines.
    myIOCellTokens = std::make_unique<vtTokenLines>(TokenizeSubNetList(lines));
}

void Router::vtWireInterConnections(const std::string& line)
{
    if (line.empty())
        return;
    auto tokens = std::make_unique<vtTokenLine>(Tokenize(line, " "));
    // Every terminal's CAB indexes the model's CABs; 0 is a cell or a source.
    for (size_t k = 0; k < tokens->size(); k += 3) {
        const int cab = wordToInt((*tokens)[k]);
        if (cab < 0 || cab > 4) {
            vemo::showMessage(vemo::MessageKind::Error,
                              vemo::strFormat("The interconnection line \"%s\" was not routed: CAB %d is not "
                                              "one of the CABs 1 to 4.",
                                              joinWords(*tokens).c_str(), cab));
            return;
        }
    }
    // One line per source; a line of fewer than three words matches only a line of the same words.
    for (const auto& held : myInterconnections) {
        bool same = true;
        // Only the first three words identify a source, so with "0 a b 1 c d" held, "0 a b 2 e f"
        // is dropped. Comparing presence as well keeps a missing word, which wordAt returns as
        // empty, from matching one that is there.
        for (size_t i = 0; i < 3 && same; ++i)
            same = wordAt(*held, i) == wordAt(*tokens, i) && (i < held->size()) == (i < tokens->size());
        if (same)
            return;
    }
    myInterconnections.push_back(std::move(tokens));
}
