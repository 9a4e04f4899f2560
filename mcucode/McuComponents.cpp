/*
 * Turns located components into C source text: the struct of a component kind and an initialised
 * array of records for one CAM instance. A record knows its place in the chip image and prints
 * itself through WriteType and WriteRow. McuFileComponentSet::Add files records by ID and hands
 * the struct text of its first one to the shared McuComponentDefinitions; Write then joins the
 * rows into a table. The rows are positional initialisers, so the values in a WriteRow must keep
 * the member order of the WriteType beside it.
 */
#include "mcucode/McuComponents.h"

#include "foundation/Singleton.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuApi.h"
#include "mcucode/McuFileFormat.h"
#include "mcucode/McuNameChecker.h"

namespace {

// The typedef and the table declarations both take the struct name from here, which keeps them in
// agreement. For a capacitor the name checker is asked for "apiCapacitor".
std::string structName(McuComponentType t)
{
    return Singleton<McuNameChecker>::Instance()->GetName(std::string("api") + McuComponentTypeWord(t), 1);
}

std::string byteName()
{
    return Singleton<McuNameChecker>::Instance()->GetName("Byte", 1);
}

// Leading members shared by the capacitor, comparator and switch structs; this is why the rows of
// these three begin with nByteNum and then nBank.
std::string byteMembers()
{
    const std::string b = byteName();
    return "   /* The actual byte number within the memory bank  */\n   " + b +
           " nByteNum;\n\n   /* Which memory bank this is located in.  */\n   " + b + " nBank;\n\n";
}

std::string typedefBlock(McuComponentType t, const std::string& comment, const std::string& members)
{
    const std::string name = structName(t);
    return comment + "typedef struct " + name + "\n{\n" + members + "} " + name + ";\n\n";
}

std::string rowStart(const std::string& name)
{
    return "   /* " + name + " */\n   {\n";
}

// A comma separates this row from the next one; the last row gets a blank instead.
std::string rowEnd(bool more)
{
    return vemo::strFormat("   }%s\n", more ? "," : " ");
}

} // namespace

// ---- capacitor

McuFileCapacitor::McuFileCapacitor(const std::string& name, int bank, int bitPosition,
                                   const std::string& idName, int id)
    : McuFileComponent(name, idName, id), nByteNum(uint8_t(bitPosition / 8)), nBank(uint8_t(bank))
{
}

std::string McuFileCapacitor::WriteType() const
{
    return typedefBlock(Capacitor, "/* This is the data structure for a capacitor. */\n", byteMembers());
}

// The constructor divides the bit position by 8, so bit 43 is stored as byte 5 and written here as
// "0x5 ,": the format pads on the right, which C ignores. The mark behind nBank follows more as
// well; a comma before the closing brace is legal in a C initialiser.
std::string McuFileCapacitor::WriteRow(bool more) const
{
    const char* s = more ? "," : " ";
    return rowStart(myName) + vemo::strFormat("      /* nByteNum: %d */\n", nByteNum) +
           vemo::strFormat("      0x%-2X,\n\n", nByteNum) +
           vemo::strFormat("      /* nBank:    %d */\n", nBank) +
           vemo::strFormat("      0x%-2X%-1s\n", nBank, s) + rowEnd(more);
}

// ---- comparator

McuFileComparator::McuFileComparator(const McuFileChip& chipEntry, const std::string& name, int bank,
                                     int bitPosition, const std::string& idName, int id)
    : McuFileCapacitor(name, bank, bitPosition, idName, id), myChip(chipEntry)
{
}

// Joins two image bytes, low byte first, and reads them as a signed 16-bit number: 0xFE followed
// by 0xFF is 65534 and becomes -2. The image is read at the time of the call, so the chip entry
// must outlive this record and its image must be built before rows are written.
int McuFileComparator::GetCacheValue() const
{
    return int(int16_t(
        uint16_t(myChip.GetImageByte(nBank, nByteNum) + myChip.GetImageByte(nBank, nByteNum + 1) * 256)));
}

std::string McuFileComparator::WriteType() const
{
    return typedefBlock(Comparator, "/* This is the data structure for a comparator. */\n",
                        byteMembers() +
                            "   /* The local copy of the comparator's value */\n   short nCacheValue;\n\n");
}

std::string McuFileComparator::WriteRow(bool more) const
{
    const char* s = more ? "," : " ";
    // The value goes into a short: written signed with a cast, so the compiler sees no overflow.
    return rowStart(myName) + vemo::strFormat("      /* nByteNum: %d */\n", nByteNum) +
           vemo::strFormat("      0x%-2X,\n\n", nByteNum) +
           vemo::strFormat("      /* nBank:    %d */\n", nBank) +
           vemo::strFormat("      0x%-2X,\n\n", nBank) + "      /* nCacheValue */\n" +
           vemo::strFormat("      (short) 0x%-4X%-1s\n", unsigned(GetCacheValue()), s) + rowEnd(more);
}

// ---- switch

McuFileSwitch::McuFileSwitch(const McuFileChip& chipEntry, const std::string& name, int fieldIndex, int bank,
                             int bitPosition, const std::string& stateText, const std::string& idName, int id)
    : McuFileCapacitor(name, bank, bitPosition, idName, id), myChip(chipEntry), myState(stateText)
{
    // AddComponent passes field indexes 8 to 25 for switches: 8 to 15 become Lower, 16 to 23
    // Upper, 24 and 25 Feedback.
    mySubKind = fieldIndex >= 24 ? Feedback : fieldIndex >= 16 ? Upper : Lower;
    const std::string swap = std::string("SwapSwitchChannels") + (mySubKind == Upper   ? "_USB"
                                                                  : mySubKind == Lower ? "_LSB"
                                                                                       : "_FB");
    // Marking the swap function as used is a side effect on the shared McuApi and happens as soon
    // as the record is constructed. If the library lacks the function, the table row carries the
    // not-found text in its place.
    McuApi& api = *Singleton<McuApi>::Instance();
    if (api.FindCall(swap)) {
        api.MarkUsed(swap);
        mySwapName = Singleton<McuNameChecker>::Instance()->GetName(swap, 1);
    } else {
        mySwapName = McuNotFoundText(swap);
    }
}

// Packs the routed state into one word: bits 0 and 1 from the low image byte, bit 2 from the state
// text, bit 3 for a feedback switch, bits 6 to 15 from the image. Low byte 0xC1, high byte 0x12
// and state "phase1" on an Upper switch give 1, then 5, then 0x12C5.
uint16_t McuFileSwitch::GetSwitchData() const
{
    const unsigned lo = myChip.GetImageByte(nBank, nByteNum);
    const unsigned hi = myChip.GetImageByte(nBank, nByteNum + 1);
    unsigned data = lo & 0x0003;
    static const char* const chan1[] = {"phase1",      "1Swap2",    "1SwapClosed",   "1SwapOpen",
                                        "closedSwap1", "openSwap1", "openSwapClosed"};
    for (const char* s : chan1)
        if (myState == s)
            data |= 0x0004;
    if (mySubKind == Feedback)
        data |= 0x0008;
    // The mask drops the low six image bits, so bits 4 and 5 stay 0 and the bits set above are not
    // overlaid by image data.
    data |= (lo + hi * 256) & 0xFFC0;
    return uint16_t(data);
}

std::string McuFileSwitch::WriteType() const
{
    return typedefBlock(Switch, "/* This is the data structure for a switch. */\n",
                        byteMembers() +
                            "   /* The controller, state, & clock data we need. */\n   short nSwitchData;\n\n"
                            "   /* The function that is used to swap the channels */\n"
                            "   void (*SwapChannels)(short*);\n\n");
}

std::string McuFileSwitch::WriteRow(bool more) const
{
    const char* s = more ? "," : " ";
    return rowStart(myName) + vemo::strFormat("      /* nByteNum: %d */\n", nByteNum) +
           vemo::strFormat("      0x%X,\n\n", nByteNum) +
           vemo::strFormat("      /* nBank:    %d */\n", nBank) + vemo::strFormat("      0x%X,\n\n", nBank) +
           "      /* nSwitchData: " + McuCommentSafe(myState) + " */\n" +
           vemo::strFormat("      (short) 0x%X,\n\n", unsigned(GetSwitchData())) +
           "      /* SwapChannels */\n" + vemo::strFormat("      %s%-1s\n", mySwapName.c_str(), s) +
           rowEnd(more);
}

// ---- input/output cell

namespace {

// Byte numbers within bank 1 that hold a cell's filter and gain settings.
struct CellBytes
{
    const char* name;
    int filterByte;
    int gainByte; // -1: none
};

const CellBytes kCells[] = {{"InputCell1", 29, 28}, {"InputCell2", 31, 30},  {"InputCell3", 16, 15},
                            {"InputCell4", 18, 17}, {"OutputCell1", 22, -1}, {"OutputCell2", 25, -1}};

} // namespace

bool McuFileIOCell::IsKnownCell(const std::string& instanceName)
{
    for (const CellBytes& c : kCells)
        if (instanceName == c.name)
            return true;
    return false;
}

McuFileIOCell::McuFileIOCell(const McuFileChip& chipEntry, const std::string& instanceName,
                             const std::string& name, const std::string& idName, int id)
    : McuFileComponent(name, idName, id)
{
    // The values are copied out of the image here, unlike those of a comparator or switch, so the
    // chip's image must be built before this record is made. InputCell3 reads its filter from byte
    // 16 and its gain from byte 15; an output cell has no gain byte and gets gain 0.
    for (const CellBytes& c : kCells)
        if (instanceName == c.name) {
            filterByteNum = uint8_t(c.filterByte);
            filterValue = chipEntry.GetImageByte(1, c.filterByte);
            gainValue = c.gainByte < 0 ? 0 : chipEntry.GetImageByte(1, c.gainByte);
        }
}

std::string McuFileIOCell::WriteType() const
{
    const std::string b = byteName();
    return typedefBlock(
        IOCell, "/* This structure contains all the information about the current state of an IOCell. */\n",
        "   /* Value of the filter byte of the IOCell. */\n   " + b +
            " filterValue;\n\n   /* Byte number within bank 1 where this value is. */\n   " + b +
            " filterByteNum;\n\n   /* Value of the gain byte of the IOCell. */\n   " + b + " gainValue;\n\n");
}

std::string McuFileIOCell::WriteRow(bool more) const
{
    return rowStart(myName) + "      /* filterValue */\n" +
           vemo::strFormat("      0x%-2X,\n\n", filterValue) +
           vemo::strFormat("      /* filterByteNum: %d */\n", filterByteNum) +
           vemo::strFormat("      0x%-2X,\n\n", filterByteNum) + "      /* gainValue */\n" +
           vemo::strFormat("      0x%-2X%s\n", gainValue, more ? "," : " ") + rowEnd(more);
}

// ---- tables

void McuFileComponentSet::Add(std::unique_ptr<McuFileComponent> record)
{
    // The first record with an ID wins and a later one is dropped. Components without a type entry
    // share ID -1, so one of them at most stays in a table.
    const int id = record->GetId();
    if (myComponents.count(id))
        return;
    // The struct text must be fetched before the move, which leaves record empty.
    const std::string type = record->WriteType();
    myComponents.emplace(id, std::move(record));
    if (myComponents.size() == 1)
        Singleton<McuComponentDefinitions>::Instance()->Add(myType, type);
}

// Appends to both texts and clears neither, so the tables of several modules can be gathered in
// the same two strings. The capacitor table is const in both places, as a declaration and its
// definition must match in C.
void McuFileComponentSet::Write(std::string& declarations, std::string& definitions) const
{
    const std::string c = myType == Capacitor ? "const " : "";
    const std::string t = structName(myType);
    const int n = int(myComponents.size());
    declarations +=
        "extern " + c + vemo::strFormat("%-15s ", t.c_str()) + myTableName + vemo::strFormat("[%d];\n", n);
    // The definition carries its initialiser, so it is no "extern" (the header declares it).
    definitions += "/* Component data table for the api" + GetTypeWord() + "'s of " +
                   McuCommentSafe(myModule.GetInstanceName()) + ". */\n";
    definitions += c + t + " " + myTableName + vemo::strFormat("[%d] = \n{\n", n);
    size_t i = 0;
    // The map yields ascending IDs, which makes the row order independent of the order of the Add
    // calls.
    for (const auto& [id, record] : myComponents) {
        const bool more = ++i < myComponents.size();
        definitions += record->WriteRow(more);
        if (more)
            definitions += "\n";
    }
    definitions += "};\n\n";
}

std::string McuComponentDefinitions::GetText() const
{
    std::string s;
    for (const auto& [type, text] : myTexts)
        s += text + "\n";
    return s;
}
