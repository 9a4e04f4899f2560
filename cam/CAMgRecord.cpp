// The approval digest and the CAM instance record of the design file.
#include "cam/CAMg.h"

#include "cam/DialogItemList.h"
#include "cam/LineDrawing.h"
#include "cam/McuProgrammable.h"
#include "cam/Netlist.h"
#include "cam/anbitmap.h"
#include "cam/io_cells.h"
#include "chip/chip.h"
#include "foundation/SheetHost.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/RecordScan.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextUtils.h"
#include "foundation/core/crypto.h"

#include <array>

using vemo::strFormat;

namespace {

// Added to the character sum before the digest; shared by the loader, the header scan and the stamp
// tool.
constexpr int32_t kApprovalAddend = 1977;

// The plain text search comes first, so FindWordInLine runs only on lines that hold the text at
// all. It then decides whether the text stands there as a word.
bool lineHasWord(const std::string& line, const char* word)
{
    if (line.find(word) == std::string::npos)
        return false;
    return FindWordInLine(word, line) >= 0;
}

const char* const kRecordRule = "//----------------------------------------------------\n";

} // namespace

// The sum covers one line or a longer text alike, so the sums of lines can be added. "A b\n" gives
// 65 + 98 = 163. A byte above 127 counts negative: 233 adds -23. A carriage return is not among
// the skipped characters and does count.
int32_t CamChecksumCharacterSum(const std::string& text)
{
    // Each character's signed value; blanks, tabs and newlines count nothing.
    static const auto weight = [] {
        std::array<uint32_t, 256> w{};
        for (int c = 0; c < 256; ++c)
            if (c != ' ' && c != '\t' && c != '\n')
                w[size_t(c)] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        return w;
    }();
    // The adding is done unsigned, so a long text wraps modulo 2^32; signed overflow would be
    // undefined. The weights of bytes above 127 are stored as wrapped negatives and come out right
    // in the final cast.
    uint32_t sum = 0;
    for (unsigned char c : text)
        sum += weight[c];
    return static_cast<int32_t>(sum);
}

// What gets digested is the decimal text of the sum plus the addend, not the record's text: a sum
// of 163 digests "2140". The addition wraps like the character sum, and the cast to long matches
// %ld whatever the width of long.
std::string CamChecksumDigestOfSum(int32_t sum)
{
    int32_t value = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(kApprovalAddend));
    crypto c;
    return std::string(c.Digest(strFormat("%ld", static_cast<long>(value))));
}

// Sums the record from its MODULE: line to its ENDMODULE: line, both included, starting the search
// at element start. Without writing, lines stays as it is and the caller gets the digest to
// compare. With writing, the IPCHECKSUM: line is put in or replaced. On failure message is set and
// also shown, and digest is left alone.
bool ComputeCamChecksum(std::vector<std::string>& lines, int start, bool writing, std::string& message,
                        std::string& digest)
{
    int moduleLine = -1, endLine = -1, checksumLine = -1, nameLine = -1;
    uint32_t sum = 0;
    for (size_t i = start < 0 ? 0 : static_cast<size_t>(start); i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // An element of one character, such as a bare newline, is passed over and adds nothing to
        // the sum, even if that character is not a blank.
        if (l.size() <= 1)
            continue;
        // "MODULE:", "MODULE_NAME:" and "ENDMODULE:" all hold this text.
        const bool module = l.find("MODULE") != std::string::npos;
        // Nothing before the MODULE: line is summed. Once that line is found, control falls
        // through, so the line itself enters the sum.
        if (moduleLine < 0) {
            if (!module || !lineHasWord(l, "MODULE:"))
                continue;
            moduleLine = static_cast<int>(i);
        }
        // The checksum line stays out of the sum, since a digest cannot cover itself. A record
        // therefore gives the same digest before and after it is stamped.
        if (lineHasWord(l, "IPCHECKSUM:")) {
            checksumLine = static_cast<int>(i);
            continue;
        }
        if (module && lineHasWord(l, "MODULE_NAME:"))
            nameLine = static_cast<int>(i);
        sum += static_cast<uint32_t>(CamChecksumCharacterSum(l));
        // The test against moduleLine keeps the opening line from closing the record as well. The
        // ENDMODULE: line has already been added to the sum when the loop stops, so text after it
        // has no effect.
        if (module && static_cast<int>(i) != moduleLine && lineHasWord(l, "ENDMODULE:")) {
            endLine = static_cast<int>(i);
            break;
        }
    }
    const char* malformed = "This is not a properly formatted CAM. ";
    // The name line is needed only for writing, because it fixes where the checksum line is
    // inserted. A mere computation accepts a record without one.
    if (moduleLine < 0 || endLine < 0 || (writing && nameLine < 0)) {
        message = malformed;
        vemo::showMessage(vemo::MessageKind::Error, message);
        return false;
    }
    digest = CamChecksumDigestOfSum(static_cast<int32_t>(sum));
    if (writing) {
        std::string line = strFormat("%s %s\n", "IPCHECKSUM:", digest.c_str());
        if (checksumLine >= 0)
            lines.erase(lines.begin() + checksumLine);
        lines.insert(lines.begin() + nameLine, line);
    }
    return true;
}

// ---- instance attributes ----

void CAMg::SaveInstanceVariables(GenericVariableCollection& c)
{
    // EnsureUniqueName has to run before the names are stored, because UserVisibleInstanceName is
    // written further down.
    if (UserVisibleInstanceName.empty())
        EnsureUniqueName();
    // The position is stored twice, as the origin and as the centre, and the owner id under two
    // keys. RestoreInstanceVariables prefers the origin and "OwnerChipObjectid" and turns to the
    // other form only if the first is absent.
    c.SetString("myName", m_Name);
    c.SetDouble("vTopCoordinate", m_Origin.y);
    c.SetDouble("vLeftCoordinate", m_Origin.x);
    c.SetString("LookUpTableName", LookUpTableName);
    c.SetString("OriginalCAMbPath", OriginalCAMbPath);
    c.SetInt("OwnerChipObjectid", m_OwnerId);
    c.SetInt("ChecksumValidated", ChecksumValidated);
    c.SetString("myCurrentMcuGroup", myCurrentMcuGroup);
    c.SetString("myCurrentNotesName", myCurrentNotesName);
    c.SetString("myCurrentDialogName", myCurrentDialogName);
    c.SetString("myCurrentSymbolNames", myCurrentSymbolNames);
    c.SetString("myCurrentNetlistName", myCurrentNetlistName);
    c.SetString("UserVisibleInstanceName", UserVisibleInstanceName);
    c.SetInt("chip", m_OwnerId);
    DPoint centre = GetLocation();
    c.SetDouble("xcenter", centre.x);
    c.SetDouble("ycenter", centre.y);
}

void CAMg::RestoreInstanceVariables(GenericVariableCollection& c)
{
    // A key that is absent, or holds something other than a string, leaves the member at its
    // present value.
    auto restore = [&c](const char* key, std::string& member) {
        GenericVariable* v = c.Find(key);
        if (v && v->myType == kGvString)
            c.GetString(key, member);
    };
    restore("myName", m_Name);
    restore("LookUpTableName", LookUpTableName);
    restore("OriginalCAMbPath", OriginalCAMbPath);
    restore("myCurrentMcuGroup", myCurrentMcuGroup);
    restore("myCurrentNotesName", myCurrentNotesName);
    restore("myCurrentDialogName", myCurrentDialogName);
    restore("myCurrentSymbolNames", myCurrentSymbolNames);
    restore("myCurrentNetlistName", myCurrentNetlistName);
    // Unlike the names above, a missing visible name is cleared, so the next SaveInstanceVariables
    // calls EnsureUniqueName instead of keeping a stale name.
    if (!c.GetString("UserVisibleInstanceName", UserVisibleInstanceName))
        UserVisibleInstanceName.clear();

    int32_t owner = 0;
    // The cached owner pointer belongs to the previous id, so it is dropped together with it.
    // SetOwnerById has to be called later to tie the id to an object again, as
    // RestoreDialogSnapshot does.
    if (c.GetInt("OwnerChipObjectid", owner) || c.GetInt("chip", owner)) {
        m_OwnerId = owner;
        m_Owner = nullptr;
    }

    // A place outside the sheet (or no number) is moved to the sheet's edge, and the load tells it.
    auto onSheet = [this](double& v) {
        if (IsSheetCoordinate(v))
            return;
        v = ClampToSheet(v);
        vemo::sheetHost().loadNotes.push_back(strFormat(
            "CAM %s: its position lay outside the sheet and was moved to the sheet's edge, line %d.",
            m_Name.c_str(), myLineReader->GetLineNumber()));
    };
    double top = 0, left = 0, x = 0, y = 0;
    // Each form counts only if both of its numbers are present: a top without a left falls through
    // to the centre. The centre does not touch m_Origin; it is kept in m_LocationX and
    // m_LocationY, with myRestoredInstance set to mark it.
    if (c.GetDouble("vTopCoordinate", top) && c.GetDouble("vLeftCoordinate", left)) {
        onSheet(left);
        onSheet(top);
        m_Origin = DPoint(left, top);
    } else if (c.GetDouble("xcenter", x) && c.GetDouble("ycenter", y)) {
        onSheet(x);
        onSheet(y);
        m_LocationX = x;
        m_LocationY = y;
        myRestoredInstance = true;
    }
    SetCircuitRestore(true);
    // The selections come last because they use the names restored above. A dialog name that
    // matches no list is replaced by that of the first list; with no lists at all, the saved name
    // is kept.
    SelectMcuGroup(myCurrentMcuGroup);
    if (!SelectDialogItemList(myCurrentDialogName) && !myDialogItemLists.empty()) {
        myCurrentDialogName = myDialogItemLists.front()->GetName();
        SelectDialogItemList(myCurrentDialogName);
    }
}

void CAMg::SaveCabAllocation(GenericVariableCollection& c)
{
    // A claim of blocks 3 and 7 is stored as cab0 = 3, cab1 = 7 and CAB_count = 2. Entries left
    // from an earlier, larger claim are not removed here; the count keeps RestoreCabAllocation
    // from reading them.
    const std::vector<int>& cabs = *myClaimedCabs;
    for (size_t i = 0; i < cabs.size(); ++i)
        c.SetInt(strFormat("cab%d", static_cast<int>(i)), cabs[i]);
    c.SetInt("CAB_count", static_cast<int32_t>(cabs.size()));
}

void CAMg::RestoreCabAllocation(Drawable* chip)
{
    int32_t count = 0;
    if (!chip || !myGenericVariables.GetInt("CAB_count", count))
        return;
    // No claim names more blocks than the chip has; an absent entry below that counts 0.
    if (chip->GetObjectType() == DRAWABLE_CHIP) {
        // The cast is valid only behind the object type test. The leading :: is needed because the
        // parameter chip hides the class of the same name.
        auto* c = static_cast<::chip*>(chip);
        const int blocks = c->GetChipData().GetCabCount();
        // The count comes from the file and drives the loop below, so it is held to the chip's
        // size. With CAB_count 40 on a chip of 4 blocks, only cab0 to cab3 are read and a load
        // note is added.
        if (count > blocks) {
            vemo::sheetHost().loadNotes.push_back(strFormat(
                "CAM %s: its CAB_count %d is more than the %d CABs of chip %s; the claim above them "
                "was refused.",
                vemo::shownName(m_Name).c_str(), int(count), blocks,
                vemo::shownName(c->GetChipName()).c_str()));
            count = blocks;
        }
    }
    std::vector<int> cabs;
    for (int i = 0; i < count; ++i) {
        int32_t cab = 0;
        myGenericVariables.GetInt(strFormat("cab%d", i), cab);
        cabs.push_back(cab);
    }
    PlaceMeInChipAtCabs(chip, cabs);
}

void CAMg::SelectMcuGroup(const std::string& group)
{
    // The member and the code hooks must agree on the group, so a change of group should go
    // through this method rather than through the member.
    myCurrentMcuGroup = group;
    vemo::hostCodeHooks().SetCurrentGroup(myMcuCode.get(), group);
}

void CAMg::SaveMcuState(std::vector<std::string>& lines)
{
    // The whole state goes in as a single element of several lines. Save cuts it into one element
    // per line afterwards.
    std::string text = "MCUSTATE:\n";
    vemo::hostCodeHooks().WriteMethodStates(myMcuCode.get(), text);
    text += "ENDMCUSTATE:\n";
    lines.push_back(text);
}

// ---- the record ----

void CAMg::WriteDefinitionText(std::vector<std::string>& lines, const std::vector<std::string>& libraryBlock,
                               const std::vector<std::string>& variableBlocks)
{
    // Sections are appended in file order, with the library block in the header and the variable
    // blocks last before ENDMODULE:. The two rule lines stand outside the MODULE: to ENDMODULE:
    // span, so they do not enter the checksum.
    lines.push_back(kRecordRule);
    lines.push_back("MODULE:\n");
    lines.push_back(strFormat("APPROVAL_LVL:  \"%s\"\n", GetApprovalText().c_str()));
    lines.push_back(strFormat(" MODULE_TYPE: \"%s\" \n", myModuleType.c_str()));
    lines.push_back(strFormat(" MODULE_NAME: %s \n", myModuleName.c_str()));
    lines.push_back(strFormat(" MODULE_ID: %s \n", kw::WrittenWord(myModuleId).c_str()));
    lines.push_back(strFormat(" MODULE_VERSION: %s \n", kw::WrittenWord(myModuleVersion).c_str()));
    lines.push_back(strFormat(" CHIPVERSION: \"%s\" \n", myChipVersion.c_str()));
    lines.push_back(strFormat(" VMVERSION: \"%s\" \n", myRequiredProgramVersion.c_str()));
    lines.insert(lines.end(), libraryBlock.begin(), libraryBlock.end());
    for (const auto& r : myRevisionHistory)
        r->Write(lines);
    for (const auto& d : myLineDrawings)
        d->WriteToStringArray(lines);
    for (const auto& n : myNetlists)
        n->WriteToStringArray(lines);
    lines.push_back("\n");
    // Only mode 1 writes MINSTEP:; every other value is written as FROMCLOCK:.
    lines.push_back(strFormat("SIMSTEP:  %s\n", mySimStepMode == 1 ? "MINSTEP:" : "FROMCLOCK:"));
    lines.push_back(" ");
    myMcuProgrammable->Write(lines);
    for (const auto& l : myDialogItemLists)
        l->Write(lines);
    // Empty equations write no block, not even the keywords. The trimming works on a copy, so
    // saving does not alter the member.
    auto writeEquations = [&lines](const std::string& text, const char* begin, const char* end) {
        if (text.empty())
            return;
        std::string t = text;
        TrimTrailingWhitespace(t);
        // The end keyword must stand on a line of its own, or the last equation line is lost.
        if (!t.empty() && t.back() != '\n')
            t += '\n';
        lines.push_back("\n");
        lines.push_back(std::string(begin) + "\n");
        lines.push_back(t);
        lines.push_back(std::string(end) + "\n");
    };
    writeEquations(myDialogEquations, "DIALOGEQUATIONS:", "ENDDIALOGEQUATIONS:");
    writeEquations(mySimEquations, "SIMEQUATIONS:", "ENDSIMEQUATIONS:");
    for (const auto& b : myBitmaps)
        b->WriteToStringArray(lines);
    for (const auto& n : myNotes)
        n->Write(lines);
    lines.insert(lines.end(), variableBlocks.begin(), variableBlocks.end());
    lines.push_back("\n");
    lines.push_back("ENDMODULE: \n");
    lines.push_back(kRecordRule);
}

void CAMg::Save(std::vector<std::string>& lines)
{
    // The record is appended, and start marks where it begins; elements before it belong to
    // earlier content and must stay untouched.
    const size_t start = lines.size();
    // The claim goes into myGenericVariables, so this must happen before that collection is
    // written to blocks. The same holds for SaveExtraVariables, which is handed the collection
    // too.
    SaveCabAllocation(myGenericVariables);
    GenericVariableCollection state;
    SaveInstanceVariables(state);
    SaveExtraVariables(state, myGenericVariables);
    GenericVariableCollection library;
    library.SetString("myLibrary", GetLibraryName());

    std::vector<std::string> blocks;
    myGenericVariables.WriteToStringArray(blocks, "CAMg_generic_variables");
    SaveMcuState(blocks);
    state.WriteToStringArray(blocks, "stateVariables");
    mySimVariables.WriteToStringArray(blocks, "mySimVariables");
    std::vector<std::string> libraryBlock;
    library.WriteToStringArray(libraryBlock, "library");
    WriteDefinitionText(lines, libraryBlock, blocks);

    // One element per line from the record's start on. Lines are kept whole, however long.
    std::vector<std::string> split;
    // Writers may push several lines as one element, but ComputeCamChecksum judges whole elements
    // by their keywords and inserts between elements. "a\nb" becomes "a\n" and "b", the newline
    // staying with its line, and an empty element disappears.
    for (size_t i = start; i < lines.size(); ++i) {
        const std::string& e = lines[i];
        size_t pos = 0;
        while (pos < e.size()) {
            size_t nl = e.find('\n', pos);
            size_t end = nl == std::string::npos ? e.size() : nl + 1;
            split.emplace_back(e, pos, end - pos);
            pos = end;
        }
    }
    lines.resize(start);
    lines.insert(lines.end(), split.begin(), split.end());

    // Stamping must follow the split, as the digest and the insertion work line by line. Passing
    // start keeps the search from stopping at the MODULE: line of an earlier record in the same
    // array.
    if (IsApproved()) {
        std::string message, digest;
        ComputeCamChecksum(lines, static_cast<int>(start), true, message, digest);
    }
}

int CAMg::loadDatafromStringArray(const std::vector<std::string>& lines, int& index, int end)
{
    return loadRecord(lines, nullptr, index, end);
}

// Here index and end count elements from 1, with end exclusive: index 5 and end 9 cover array
// positions 4 to 7. If taken is given, the reader takes the lines from that array. Returns 0 with
// index moved on, or -1 with index unchanged.
int CAMg::loadRecord(const std::vector<std::string>& lines, std::vector<std::string>* taken, int& index, int end)
{
    const int first = index < 1 ? 1 : index;
    // The lines each element holds: a clipboard piece may hold several lines, an empty one none.
    std::vector<int> pieces;
    // The counting must come before the reader gets the lines, because lines and *taken may be the
    // same array, as in TakeNextCAMFromStringArray.
    for (int element = first - 1; element < end - 1 && element < static_cast<int>(lines.size()); ++element) {
        const std::string& e = lines[static_cast<size_t>(element)];
        int n = 0;
        for (size_t pos = 0; pos < e.size(); ++n) {
            const size_t nl = e.find('\n', pos);
            pos = nl == std::string::npos ? e.size() : nl + 1;
        }
        pieces.push_back(n);
    }
    // The record's last line stays: the next record's reader holds it as its first (it is never served).
    if (taken)
        myLineReader->TakeFromStringArray("reload_circuit.vmo", *taken, first, end, end - 1);
    else
        myLineReader->LoadFromStringArray("reload_circuit.vmo", lines, first, end);
    myLineReader->SetLineNumber(index < 0 ? 0 : index);
    myCurrentFileName = "reload_circuit.vmo";
    if (LoadDataFromMacroFile(*myLineReader) != 0)
        return -1;
    // The index goes past the element that holds the reader's last line, which is not the line number
    // itself when the two counts differ.
    const long long last = myLineReader->GetLineNumber() - first; // the piece, counted from 0
    long long piece = 0;
    size_t element = 0;
    for (; element < pieces.size(); ++element) {
        if (piece + pieces[element] > last)
            break;
        piece += pieces[element];
    }
    index = first + static_cast<int>(element);
    return 0;
}

CAMg* GetFirstCAMaFromStringArray(const std::vector<std::string>& lines, int& index)
{
    index = 1;
    return GetNextCAMaFromStringArray(lines, index);
}

namespace {

// Finds the next whole record, picks the class from its MODULE_TYPE: line and loads it. Null means
// that no whole record was found. A failed load still returns the object, so callers must check
// myDefinitionLoaded for 0; index is then not advanced, and a repeated call would meet the same
// record.
CAMg* nextCam(const std::vector<std::string>& lines, std::vector<std::string>* taken, int& index)
{
    static ip_parse parser(KeywordTable, " \t");
    const kw::RecordSpan span = kw::FindRecord(lines, index, kw::RecordKind::Cam);
    if (!span.Whole())
        return nullptr;
    bool ioCell = false;
    for (int i = span.start; i < span.end; ++i) {
        const std::string& line = lines[static_cast<size_t>(i)];
        // The keyword looked for holds this text.
        if (line.find("MODULE") == std::string::npos || kw::LineKeyword(line) != kw::MODULE_TYPE)
            continue;
        int pos = 0;
        // The first word taken is the keyword itself and is dropped; the second is the type.
        parser.ExtractNextWord(line, pos);
        std::string type = parser.ExtractNextWord(line, pos);
        if (parser.GetTokenCode(type.c_str()) == kw::IOCELL)
            ioCell = true;
    }
    const std::string name = strFormat("CAMg_%d", index);
    CAMg* cam = ioCell ? new io_cells(name) : new CAMg(name, DRAWABLE_CAMG);
    // The reader holds the record's own lines, from its MODULE: line to its ENDMODULE: line.
    int at = span.start;
    // The span counts from 0 and loadRecord from 1 with an exclusive end, hence the 2. A span of 4
    // to 9 passes 4 and 11, which covers positions 3 to 9: the record and the element before it,
    // which serves as the reader's unserved first line.
    cam->myDefinitionLoaded = cam->loadRecord(lines, taken, at, span.end + 2);
    if (cam->myDefinitionLoaded == 0) {
        cam->ResetLineReader();
        // The next search starts from the end of the span, not from the position loadRecord worked
        // out in at.
        index = span.past;
    }
    return cam;
}

} // namespace

CAMg* GetNextCAMaFromStringArray(const std::vector<std::string>& lines, int& index)
{
    return nextCam(lines, nullptr, index);
}

// The array serves as both source and store to take from, so after this call the record's elements
// must not be read again. Use GetNextCAMaFromStringArray where the text is still needed.
CAMg* TakeNextCAMFromStringArray(std::vector<std::string>& lines, int& index)
{
    return nextCam(lines, &lines, index);
}

// ---- completion after a load ----

void CAMg::OnLoadComplete()
{
    // Gives the contacts of the current netlist new ids in place of those read from the file. The
    // first word of each input or output text names the contact, so a text starting with "in1"
    // leads to the variable "in1.unique_id". Contacts without such a variable are skipped and none
    // is created.
    const Netlist* netlist = GetCurrentNetlist();
    if (!netlist)
        return;
    std::vector<std::string> names;
    for (const auto& in : netlist->GetInputs())
        names.push_back(in->myText);
    for (const auto& out : netlist->GetOutputs())
        names.push_back(out->myText);
    for (const std::string& text : names) {
        int pos = 0;
        std::string contact = myParser->ExtractNextWord(text, pos);
        if (contact.size() > 100)
            contact.resize(100);
        const std::string key = contact + ".unique_id";
        int32_t saved;
        if (GetLongVariable(key, saved))
            SetLongVariable(key, Drawable::NewIdMappedFrom(saved));
    }
}

void CAMg::UpdateReferenceIds()
{
    // An instance not created while loading maps its own owner id on each call. One created while
    // loading takes the id from RestoredOwnerChipObjectid instead, and also claims its blocks
    // again.
    if (!IsCreatedWhileLoading()) {
        int mapped = Drawable::MapId(m_OwnerId);
        if (!SetOwnerById(mapped))
            Drawable::SetOwner(nullptr);
        return;
    }
    int32_t restored;
    // myIdsRestored lets this path run once only, so a second call does not repeat the mapping and
    // the placement.
    if (myIdsRestored || !myGenericVariables.GetInt("RestoredOwnerChipObjectid", restored))
        return;
    int mapped = Drawable::MapId(restored);
    Drawable* chip = SetOwnerById(mapped);
    if (!chip)
        Drawable::SetOwner(nullptr);
    // SetOwnerById must come first, as it supplies the chip. If it found none, this call returns
    // at once without placing anything.
    RestoreCabAllocation(chip);
    myIdsRestored = 1;
}

// ---- dialog snapshot ----

void CAMg::TakeDialogSnapshot()
{
    // Old keys must go first: SaveInstanceVariables sets only its own keys, and anything left over
    // would remain in the snapshot.
    myInstanceSnapshot.RemoveAll();
    SaveInstanceVariables(myInstanceSnapshot);
    myGenericVariablesBackup = myGenericVariables;
}

void CAMg::RestoreDialogSnapshot()
{
    myGenericVariables = myGenericVariablesBackup;
    RestoreInstanceVariables(myInstanceSnapshot);
    // RestoreInstanceVariables has just put back the owner id and cleared the owner pointer. The
    // id is held in a local so that SetOwnerById gets the restored value whatever PlaceMeInChip
    // does to the member.
    const int owner = m_OwnerId;
    Drawable* chip = Drawable::GetObjectById(owner);
    PlaceMeInChip(chip);
    SetOwnerById(owner);
    if (!SelectDialogItemList(myCurrentDialogName) && !myDialogItemLists.empty()) {
        myCurrentDialogName = myDialogItemLists.front()->GetName();
        SelectDialogItemList(myCurrentDialogName);
    }
}

// Checks the text, cuts it to a single definition and writes a fresh checksum line. The checks up
// to the ENDMODULE: search leave lines unchanged, but a failure in ComputeCamChecksum, for example
// for a missing MODULE_NAME: line, comes after the text has been trimmed.
bool StampCamDefinition(std::vector<std::string>& lines, std::string& error)
{
    static ip_parse parser(KeywordTable, " \t");
    auto firstWord = [](const std::string& l) {
        int pos = 0;
        return parser.ExtractNextWord(l, pos);
    };
    int module = -1;
    for (size_t i = 0; i < lines.size(); ++i)
        if (firstWord(lines[i]) == "MODULE:") {
            module = static_cast<int>(i);
            break;
        }
    if (module < 0) {
        error = "no MODULE: line";
        return false;
    }
    // The header scan starts at the first "MODULE:" of the text, the loader at the MODULE: line.
    for (int i = 0; i < module; ++i)
        if (lines[static_cast<size_t>(i)].find("MODULE:") != std::string::npos) {
            error = strFormat("the text MODULE: stands before the MODULE: line (line %d)", i + 1);
            return false;
        }
    size_t p = lines[static_cast<size_t>(module)].find("MODULE:");
    if (lines[static_cast<size_t>(module)].find_first_not_of(" \t") != p) {
        error = "the MODULE: line has text before its keyword";
        return false;
    }
    int end = -1;
    for (size_t i = static_cast<size_t>(module) + 1; i < lines.size(); ++i)
        if (firstWord(lines[i]) == "ENDMODULE:") {
            end = static_cast<int>(i);
            break;
        }
    if (end < 0) {
        error = "no ENDMODULE: line";
        return false;
    }
    // Whatever follows ENDMODULE: is dropped. The newline added to the last line does not change
    // the digest, since newlines weigh nothing.
    lines.resize(static_cast<size_t>(end) + 1);
    if (lines.back().empty() || lines.back().back() != '\n')
        lines.back() += '\n';
    // All old checksum lines are removed here, because ComputeCamChecksum replaces only the last
    // one it meets. The index moves on only when nothing was erased; an erase brings the next line
    // to the same position.
    for (size_t i = 0; i < lines.size();)
        if (lineHasWord(lines[i], "IPCHECKSUM:"))
            lines.erase(lines.begin() + static_cast<long>(i));
        else
            ++i;
    std::string message, digest;
    if (!ComputeCamChecksum(lines, 0, true, message, digest)) {
        error = message;
        return false;
    }
    return true;
}
