/*
 * Generates the text of a C header and source pair that lets a C program reconfigure the
 * programmable chips of a design. MakeFiles drives it: it gathers those chips into myChips, has
 * the data writers append types, defines and lookup tables to myHeader and mySource, and ends with
 * the library functions. The tables are joined by position: a chip's number is its place in
 * myChips, a CAM's its place in myCode.GetModules(), so tables indexed by them must walk the same
 * list in the same order. McuApi::PrepareOutput must have run first, since it resolves the
 * function texts and registers the dependency kinds tested here.
 */
#include "mcucode/McuApiFileMaker.h"

#include <map>
#include <utility>

#include "cam/CAMg.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuApi.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuComponents.h"
#include "mcucode/McuFileCodeOptions.h"
#include "mcucode/McuFileFormat.h"
#include "mcucode/McuNameChecker.h"

using vemo::strFormat;

namespace {

const BannerStyle kParagraph("", " ", " ");
const BannerStyle kSection("###");
const BannerStyle kGroup(" *", "*", "* ");
// The kBox styles draw the heading box of a function in WriteFunctionGroup: top edge, side bars,
// the rule under the name and the bottom edge.
const BannerStyle kBoxTop("---");
const BannerStyle kBoxSide("| |");
const BannerStyle kBoxRule("+-+");
// Blanks in place of the side bars, for the declaration line that has to stand as live C code
// between two parts of the box.
const BannerStyle kPlain("   ");
const BannerStyle kBoxBottom("|-|");
const char* const kRule = "------------------------------";

std::string boxLine(const std::string& text, const BannerStyle& style, int alignment, int frame)
{
    return FormatCommentLine(text, style, 2, 66, alignment, frame, 2);
}

// Takes the low eight bits, highest first, so 0xD5 gives "11010101"; higher bits of the value are
// dropped.
std::string binary(int value)
{
    std::string digits;
    for (int bit = 7; bit >= 0; --bit)
        digits += ((value >> bit) & 1) ? '1' : '0';
    return digits;
}

// The comma goes after each entry but the last: with a count of 3, indexes 0 and 1 get "," and
// index 2 gets an empty string.
std::string separator(size_t index, size_t count)
{
    return index + 1 < count ? "," : "";
}

McuFileCodeOptions& options()
{
    return *Singleton<McuFileCodeOptions>::Instance();
}

} // namespace

McuApiFileMaker::McuApiFileMaker(const McuFileCode& code)
    : myCode(code), myNames(*Singleton<McuNameChecker>::Instance())
{
}

// Looks a library name up under kind 1, the value of McuLibraryNameKind. Library names that become
// C code are fetched through here, so that a definition from one writer and its use in another are
// spelled alike; a literal name in the output could miss its definition.
std::string McuApiFileMaker::I(const std::string& name) const
{
    return myNames.GetName(name, 1);
}

// The margin matches the indentation already in the text: struct members pass 3 along with a
// comment that starts with three blanks.
std::string McuApiFileMaker::paragraph(const std::string& text, int margin) const
{
    return FormatCommentParagraph(text, kParagraph, 70, 0, 70, margin);
}

// Builds both texts in memory and returns true on each path. The inner block bounds the life of
// the guard object, which is destroyed only after the closing brace of the extern "C" part has
// been appended to the header.
bool McuApiFileMaker::MakeFiles(const std::string& headerBase, const std::string& sourceBase)
{
    myHeader.clear();
    mySource.clear();
    {
        McuFileGuards guard(myHeader, headerBase);
        mySource += "#include \"" + headerBase + ".h\"\n\n";
        McuFileHeader(myHeader, headerBase + ".h", "QuorlexDesigner C Code", true);
        McuFileHeader(mySource, sourceBase + ".c", "QuorlexDesigner C Code", true);
        WriteIncludes();
        myHeader += "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
        CollectProgrammableChips();
        // Without a programmable chip the tables would have no entries and a size of 0, which
        // standard C does not allow for an array, so a remark takes the place of all data and
        // functions.
        if (!myChips.empty()) {
            WriteDataAndDefinitions();
            WriteFunctions();
        } else {
            both("/* No C Code Programmability. */\n\n");
        }
        myHeader += "#ifdef __cplusplus\n}\n#endif\n\n";
    }
    return true;
}

// The system headers are included before the extern "C" block opens, because a C++ compiler may
// find overloads or templates in them that cannot have C linkage. The source file gets them
// through its own header.
void McuApiFileMaker::WriteIncludes()
{
    myHeader += "#include <stdlib.h>\n#include <math.h>\n\n";
}

// The insertion order fixes the chip numbers for the whole output, so this has to run before the
// first writer that walks myChips.
void McuApiFileMaker::CollectProgrammableChips()
{
    for (McuFileChip* c : myCode.GetChips())
        if (c->IsProgrammable())
            myChips.Insert(c);
}

// The order matters to the C compiler: types, apiInvalid and the chip defines come first because
// the declarations after them use them. A new table has to follow the writers of the names it
// mentions.
void McuApiFileMaker::WriteDataAndDefinitions()
{
    both(WriteSectionBanner("Data and Definitions", kSection, 0, 70, 1) + "\n");
    WriteDataTypes();
    WriteInvalidDefinition();
    WriteChipDefines();
    WriteDeviceIds();
    WritePrimaryConfig();
    if (IsReconfigEnabled()) {
        WriteSynchByte();
        WriteCrcTable();
        WriteReconfigInfoType();
        WriteReconfigData();
    }
    // These tables are sized by apiCAMCount, which WriteCamDefines writes first; with no modules
    // they would be empty arrays, so the whole block is left out.
    if (!myCode.GetModules().empty()) {
        WriteCamDefines();
        WriteChipFromCam();
        WriteTypeTexts();
        WriteComponents();
        WriteCamComponentData();
        WriteActiveIOMuxPad();
    }
    // Outside the block above, since the clock tables per chip are needed even without modules;
    // the part per CAM tests for modules itself.
    WriteClockTables();
}

// Writes the extern declaration and the definition from the same arguments, so type, name and size
// cannot drift apart. The size is C text, such as a count macro or "4", and the entries must come
// with their own commas and line ends. For a pointer type the const lands in front of the
// pointed-to type: "const T* name[n]" has constant targets but writable pointers, so isConst has
// to agree with how the target tables were written.
void McuApiFileMaker::writeArray(const std::string& type, const std::string& name, const std::string& size,
                                 bool isConst, const std::string& comment, const std::string& entries)
{
    both(paragraph(comment));
    myHeader +=
        std::string(isConst ? "extern const " : "extern ") + type + " " + name + "[" + size + "];\n\n";
    mySource += std::string(isConst ? "const " : "") + type + " " + name + "[" + size + "] =\n{\n";
    mySource += entries;
    mySource += "};\n\n";
}

void McuApiFileMaker::WriteDataTypes()
{
    McuApiDataTypes& types = *Singleton<McuApiDataTypes>::Instance();
    // Byte is marked before the typedefs are written because the tables below use it whether or
    // not a library function does; WriteDeviceIds, for one, always needs it.
    types.MarkUsed("Byte");
    types.WriteTypedefs(myHeader, myCode.GetModules().size(), myChips.size());
    Singleton<McuApiEnumerations>::Instance()->WriteEnumerations(myHeader);
}

void McuApiFileMaker::WriteInvalidDefinition()
{
    myHeader +=
        "/* If NULL has not yet been defined, do it now. */\n#ifndef NULL\n#define NULL 0\n#endif\n\n";
    myHeader += "/* Just a definition for ease of code reading. */\n";
    // The marker for "no entry". Tables of numbers hold it directly and tables of pointers hold it
    // cast to the pointer type, so an absent target is found by comparing with the cast marker,
    // not with NULL.
    myHeader += "#define " + I("apiInvalid") + "        0xFF\n\n";
}

// Numbers the chips from 0 in myChips order. The third chip is defined as 2, and entry 2 of the
// tables sized by apiChipCount belongs to it. This is why those tables give a chip without data a
// placeholder instead of skipping it.
void McuApiFileMaker::WriteChipDefines()
{
    myHeader +=
        paragraph("/* Each chip that has at least one programmable CAM is #define'd by a name that is "
                  "the ANSI C equivalent of the chip name */");
    int k = 0;
    for (McuFileChip* c : myChips)
        myHeader += strFormat("#define %-*s %-10d/* \"%s\" */\n", 30, c->GetIdentifier().c_str(), k++,
                              McuCommentSafe(c->GetName()).c_str());
    myHeader += "\n";
    myHeader += paragraph("/* How many chips with programmable Chips there are. */");
    myHeader += strFormat("#define %-*s %d\n\n", 30, I("apiChipCount").c_str(), int(myChips.size()));
}

void McuApiFileMaker::WriteDeviceIds()
{
    std::string entries;
    size_t k = 0;
    for (McuFileChip* c : myChips) {
        // Cut to one byte to fit the Byte array and the eight digits of the comment: 0x1A3 would
        // be written as 0xA3 with 10100011.
        const int id = c->GetDeviceId() & 0xFF;
        entries += strFormat("   %-*s /* %s: %s */\n", 20,
                             (strFormat("0x%X", id) + separator(k++, myChips.size())).c_str(),
                             c->GetIdentifier().c_str(), binary(id).c_str());
    }
    writeArray(I("Byte"), I("apiDeviceID"), I("apiChipCount"), true,
               "/* This array maps the #define'd nChipID to the chip's device ID. */", entries);
}

// Writes the struct type, then one stream array for each chip whose primary configuration is on,
// then the table that leads from the chip number to stream and length. The arrays must precede the
// table, whose initializers name them.
void McuApiFileMaker::WritePrimaryConfig()
{
    if (!IsPrimaryConfigEnabled())
        return;
    const std::string P = I("apiPrimaryConfigInfo");
    const std::string B = I("Byte");
    myHeader += paragraph(
        "/* This structure contains all the information about the primary configuration of a chip */");
    myHeader += "typedef struct " + P + "\n{\n";
    myHeader += paragraph("   /* Complete primary configuration stream. */", 3);
    myHeader += "   const " + B + "* pStream;\n\n";
    myHeader += paragraph("   /* Size of the primary configuration stream. */", 3);
    myHeader += "   short nLength;\n} " + P + ";\n\n";
    myHeader += paragraph("/* These hold the initial configuration streams for the chips. */");
    for (McuFileChip* c : myChips) {
        if (!c->IsPrimaryConfigOn())
            continue;
        mySource += paragraph("/* This is the initial full configuration stream for " +
                              McuCommentSafe(c->GetName()) + ". */");
        // Declared without a size, so code that sees only the header cannot apply sizeof to the
        // stream; the length travels in nLength instead.
        myHeader += "extern const " + B + " " + c->GetPrimaryConfigName() + "[];\n";
        mySource += "const " + B + " " + c->GetPrimaryConfigName() + "[] = \n{\n";
        mySource += c->GetConfigData().GetCSourceText();
        mySource += "};\n\n";
    }
    myHeader += "\n";
    std::string entries;
    size_t k = 0;
    for (McuFileChip* c : myChips) {
        const std::string sep = separator(k++, myChips.size());
        const bool on = c->IsPrimaryConfigOn();
        // A chip without a stream still fills its slot, with apiInvalid in both members. Its
        // nLength then reads 255, so pStream is the member that tells whether there is a stream.
        const std::string s = on ? c->GetPrimaryConfigName() : "(" + B + "*) " + I("apiInvalid");
        const std::string l = on ? std::to_string(c->GetConfigData().GetStream().size()) : I("apiInvalid");
        entries += "   /* " + McuCommentSafe(c->GetName()) + " */\n   {\n";
        entries += strFormat("%-*s /* pStream */\n", 35, ("      " + s + ",").c_str());
        // The separator between chips also ends up behind nLength, inside the braces; C accepts a
        // trailing comma in an initializer list.
        entries += strFormat("%-*s /* nLength */\n", 35, ("      " + l + sep).c_str());
        entries += sep.empty() ? "   }\n" : "   },\n\n";
    }
    writeArray(P, I("apiPrimaryConfigData"), I("apiChipCount"), true,
               "/* This table maps an nChipID to its primary configuration data. */", entries);
}

void McuApiFileMaker::WriteSynchByte()
{
    const std::string B = I("Byte");
    both(paragraph("/* This is the constant synchronizing header byte. */"));
    myHeader += "extern const " + B + " " + I("apiSynchByte") + ";\n\n";
    mySource += strFormat("const %s %s = 0x%X;  /* %s */\n\n", B.c_str(), I("apiSynchByte").c_str(), 0xD5,
                          binary(0xD5).c_str());
}

// Written for CRC mode 1 only; in the other modes neither the declaration nor the table appears.
// Each entry is the 16-bit remainder of one byte value, taken with the polynomial 0x1021, highest
// bit first.
void McuApiFileMaker::WriteCrcTable()
{
    if (options().GetCrc16Mode() != 1)
        return;
    both(paragraph("/* This is the CRC calculation table. */"));
    myHeader += "extern const unsigned short " + I("apiCRCTable") + "[256];\n\n";
    mySource += "const unsigned short " + I("apiCRCTable") + "[256] = \n{\n   ";
    for (int i = 0; i < 256; ++i) {
        unsigned c = unsigned(i) << 8;
        // Bits shifted past the 16th stay in c but do no harm, since the test looks at bit 15
        // alone and the mask at output removes them. For i = 1, c starts as 0x0100, seven shifts
        // make it 0x8000, and the eighth step gives 0x11021, written as 0x1021.
        for (int b = 0; b < 8; ++b)
            c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
        mySource += strFormat("0x%04X", c & 0xFFFF);
        // Eight values to a row, which makes 32 rows; the last value gets a line end without a
        // comma.
        mySource += i == 255 ? "\n" : (i % 8 == 7 ? ",\n   " : ",  ");
    }
    mySource += "};\n\n";
}

// WriteReconfigData fills this struct by position. A member added, removed or moved here needs the
// same change there, or the values after it land in the wrong members.
void McuApiFileMaker::WriteReconfigInfoType()
{
    const std::string R = I("apiReconfigInfo");
    myHeader += paragraph(
        "/* This structure contains all the information about the current state of an update stream. */");
    myHeader += "typedef struct " + R + "\n{\n";
    myHeader += paragraph("   /* Pointer to the actual update stream. */", 3);
    myHeader += "   " + I("Byte") + "* pStream;\n\n";
    // The member exists only with auto grow on, and WriteReconfigData tests the same switch, so
    // type and initializer have the same number of members.
    if (IsAutoGrowEnabled()) {
        myHeader += paragraph("   /* Amount to grow the stream when more space is needed. */", 3);
        myHeader += "   short nGrowby;\n\n";
    }
    myHeader += paragraph("   /* Number of bytes actually used in the update stream. */", 3);
    myHeader += "   short nLength;\n\n";
    myHeader += paragraph("   /* Number of bytes currently allocated for the update stream. */", 3);
    myHeader += "   short nCapacity;\n\n";
    myHeader += paragraph("   /* Position in the stream array of address1 of the last update. */", 3);
    myHeader += "   short nLastUpdateIndex;\n\n";
    myHeader += paragraph("   /* Internal state of the update stream. */", 3);
    myHeader += "   " + I("ApiReconfigState") + " nFlags;\n";
    myHeader += "} " + R + ";\n\n";
}

// Writes one state struct for each chip that needs reconfiguration, then the table from chip
// number to struct. None of it is const, because the structs hold the changing state of an update
// stream.
void McuApiFileMaker::WriteReconfigData()
{
    const std::string R = I("apiReconfigInfo");
    const bool grow = IsAutoGrowEnabled();
    myHeader += paragraph("/* There is one of these structures for each programmable chip. */");
    for (McuFileChip* c : myChips) {
        if (!c->NeedsReconfiguration())
            continue;
        const ReconfigSettings s = options().GetReconfigSettings(c->GetChip());
        const std::string Q = c->GetReconfigInfoName();
        myHeader += strFormat("%-50s /* %s */\n", ("extern " + R + " " + Q + ";").c_str(),
                              McuCommentSafe(c->GetName()).c_str());
        mySource += "/* apiReconfigInfo for " + McuCommentSafe(c->GetName()) + " */\n";
        mySource += R + " " + Q + " =\n{\n";
        mySource += strFormat("%-*s /* pStream */\n", 10, "   NULL,");
        // With the member present each chip must supply a value, so one without dynamic growth
        // gets 0 to keep the later values in place. A chip with dynamic growth and an nGrowSize of
        // 64 gets "64,".
        if (grow)
            mySource += strFormat("%-*s /* nGrowby */\n", 10,
                                  strFormat("   %d,", s.bDynamicGrow ? s.nGrowSize : 0).c_str());
        mySource += strFormat("%-*s /* nLength */\n", 10, "   0,");
        // The capacity starts at the chip's nInitSize while pStream is still NULL, so at startup
        // the pointer, not the capacity, shows that there is no buffer yet.
        mySource += strFormat("%-*s /* nCapacity */\n", 10, strFormat("   %d,", s.nInitSize).c_str());
        mySource += strFormat("%-*s /* nLastUpdateIndex */\n", 10, "   0,");
        mySource += strFormat("%-*s /* nFlags */\n", 10, "   0");
        mySource += "};\n\n";
    }
    myHeader += "\n";
    std::string entries;
    size_t k = 0;
    for (McuFileChip* c : myChips) {
        const std::string e =
            c->NeedsReconfiguration() ? "&" + c->GetReconfigInfoName() : "(" + R + "*) " + I("apiInvalid");
        entries += strFormat("%s%-*s /* %s */\n", "   ", 30, (e + separator(k++, myChips.size())).c_str(),
                             McuCommentSafe(c->GetName()).c_str());
    }
    writeArray(R + "*", I("apiReconfigData"), I("apiChipCount"), false,
               "/* This table maps an nChipID to the apiReconfigInfo struct of that chip. */", entries);
}

// Numbers the CAMs from 0 in GetModules order, the counterpart of WriteChipDefines; the tables
// sized by apiCAMCount rely on this order.
void McuApiFileMaker::WriteCamDefines()
{
    myHeader += paragraph("/* Each CAM that is programmable is #define'd by a name that is the ANSI C "
                          "equivalent of the CAM name */");
    int k = 0;
    for (McuFileModule* m : myCode.GetModules())
        myHeader += strFormat("#define %-*s %-10d/* \"%s\" */\n", 30, m->GetIdentifier().c_str(), k++,
                              McuCommentSafe(m->GetInstanceName()).c_str());
    myHeader += "\n";
    myHeader += paragraph("/* How many programmable CAMs there are. */");
    myHeader +=
        strFormat("#define %-*s %d\n\n", 30, I("apiCAMCount").c_str(), int(myCode.GetModules().size()));
}

// Each entry is the chip's #define'd identifier, not a bare number, so the table follows the
// numbering of WriteChipDefines. A module without a chip gets apiInvalid and an empty chip name in
// its comment.
void McuApiFileMaker::WriteChipFromCam()
{
    std::string entries;
    size_t k = 0;
    const size_t m = myCode.GetModules().size();
    for (McuFileModule* mod : myCode.GetModules()) {
        const std::string chipId = mod->GetChip() ? mod->GetChip()->GetIdentifier() : I("apiInvalid");
        const std::string chipName = mod->GetChip() ? mod->GetChip()->GetName() : "";
        entries +=
            strFormat("   %-*s /* \"%s\" in chip \"%s\" */\n", 20, (chipId + separator(k++, m)).c_str(),
                      mod->GetIdentifier().c_str(), McuCommentSafe(chipName).c_str());
    }
    // Its entries are chip numbers: 16 bits wide where a byte cannot hold them.
    writeArray(Singleton<McuApiDataTypes>::Instance()->NumberType(myChips.size()), I("apiChipFromCAM"),
               I("apiCAMCount"), true,
               "/* This array maps the #define'd nCamID to the nChipID of the chip which the CAM is in. */",
               entries);
}

void McuApiFileMaker::WriteTypeTexts()
{
    for (McuFileType* t : myCode.GetTypes())
        myHeader += t->GetComponentIdText();
    myHeader += Singleton<McuComponentDefinitions>::Instance()->GetText();
}

// The tables come before the maps because the maps hold the addresses of table rows.
void McuApiFileMaker::WriteComponents()
{
    WriteComponentTables();
    WriteComponentMaps();
}

void McuApiFileMaker::WriteComponentTables()
{
    for (McuFileModule* m : myCode.GetModules()) {
        if (m->GetComponentSets().empty())
            continue;
        myHeader += "/* Component tables for " + McuCommentSafe(m->GetInstanceName()) + " */\n";
        for (McuFileComponentSet* s : m->GetComponentSets())
            s->Write(myHeader, mySource);
        myHeader += "\n";
    }
}

// Writes, for each CAM, an array of untyped pointers into the tables of its component sets. They
// are untyped because one map can point into several tables. A CAM without sets or without a type
// gets no map, and WriteCamComponentData repeats that test.
void McuApiFileMaker::WriteComponentMaps()
{
    myHeader +=
        paragraph("/* There is one of these tables for each programmable CAM.  Each table maps the ID of "
                  "a component to its ComponentFinder. */");
    for (McuFileModule* m : myCode.GetModules()) {
        if (m->GetComponentSets().empty() || !m->GetType())
            continue;
        const std::string M = m->GetComponentsName();
        const int N = m->GetType()->GetComponentCount();
        myHeader += "extern void* " + M + strFormat("[%d];\n", N);
        mySource += "/* Component map for " + McuCommentSafe(m->GetInstanceName()) + " */\n";
        mySource += "void* " + M + strFormat("[%d] = \n{\n", N);
        // Each identifier finds its row by name, whatever the kind order of the tables.
        std::map<std::string, std::pair<std::string, int>> rows;
        for (McuFileComponentSet* s : m->GetComponentSets()) {
            int position = 0;
            // The position restarts at 0 for each set, since each set has its own table, and has
            // to match the row order of that table. If the second component of a set with table T
            // is named B, B is stored as T and 1 and its entry becomes "(void*) &T[1]". A name
            // found in two sets keeps its first row, as emplace does not overwrite.
            for (const auto& [id, component] : s->GetComponents())
                rows.emplace(component->GetName(), std::make_pair(s->GetTableName(), position++));
        }
        int j = 0;
        for (const auto& [name, id] : m->GetType()->GetComponentMap()) {
            ++j;
            const auto row = rows.find(name);
            // A component that the type knows but this CAM lacks still takes up its slot, with
            // apiInvalid, so maps of CAMs of the same type have the same layout.
            std::string entry = row != rows.end() ? strFormat("   (void*) &%s[%d]", row->second.first.c_str(),
                                                              row->second.second)
                                                  : "   (void*) " + I("apiInvalid");
            if (j != N)
                entry += ",";
            mySource += strFormat("%-40s  /* %s */\n", entry.c_str(), McuCommentSafe(name).c_str());
        }
        mySource += "};\n\n";
    }
    myHeader += "\n";
}

void McuApiFileMaker::WriteCamComponentData()
{
    std::string entries;
    size_t k = 0;
    const size_t m = myCode.GetModules().size();
    for (McuFileModule* mod : myCode.GetModules()) {
        // The condition is the reverse of the skip test in WriteComponentMaps. If the two
        // differed, the table could name a map that was never written and the C code would not
        // build.
        std::string e = !mod->GetComponentSets().empty() && mod->GetType() ? mod->GetComponentsName()
                                                                           : "(void**) " + I("apiInvalid");
        e += ++k < m ? "," : " ";
        entries += strFormat("   %-*s /* %s */\n", 40, e.c_str(), mod->GetIdentifier().c_str());
    }
    writeArray("void**", I("apiCAMComponentData"), I("apiCAMCount"), false,
               "/* This array maps the #define'd ModuleID to its component map */", entries);
}

// Written only when a written library function depends on kind 1, IOMuxPadAPI; the functions
// needing it register that before this runs.
void McuApiFileMaker::WriteActiveIOMuxPad()
{
    if (!Singleton<McuApiDependencyManager>::Instance()->IsRequired(1))
        return;
    std::string entries;
    size_t k = 0;
    // The format pads on the right to keep the column: 0x5 is written as "0x5 " and 0xAB as
    // "0xAB".
    for (McuFileChip* c : myChips)
        entries +=
            "   " + strFormat("0x%-2X", c->GetImageByte(1, 19)) + separator(k++, myChips.size()) + "\n";
    writeArray(I("IOMuxPad"), I("apiActiveIOMuxPad"), I("apiChipCount"), true,
               "/* This array maps the #define'd nChipID to the chip's pad select byte value */", entries);
}

// Writes up to three layers, each under its own switch: the powerup bytes for the clock functions,
// the divisors and master clocks for either those or a core clock dependency (kind 0), and the
// clock mapping per CAM for the core clock dependency alone.
void McuApiFileMaker::WriteClockTables()
{
    const bool cf = IsClockFunctionsEnabled();
    const bool core = Singleton<McuApiDependencyManager>::Instance()->IsRequired(0);
    const size_t n = myChips.size();
    if (cf) {
        std::string entries;
        size_t k = 0;
        for (McuFileChip* c : myChips)
            entries += "   " + strFormat("0x%-2X", c->GetImageByte(0, 19)) + separator(k++, n) + "\n";
        writeArray(I("Byte"), I("apiClockPowerByte"), I("apiChipCount"), false,
                   "/* This array maps a chip ID to its clock powerup byte */", entries);
    }
    if (cf || core) {
        for (McuFileChip* fc : myChips) {
            if (!fc->NeedsClockData())
                continue;
            const chip& c = *fc->GetChip();
            const ChopperDivisor codes = c.FindChopperDivisorCodes(int(c.GetChopperDivisor()));
            // A chopper code of 0 stands for a divisor of 1 and any other code for twice its
            // value, so code 4 gives 8. The position of a value is its divider number in the
            // generated table, and names below must be kept in the same order.
            const int values[7] = {codes.j == 0 ? 1 : 2 * codes.j, codes.i == 0 ? 1 : 2 * codes.i,
                                   int(c.GetClockDivisor(3)),      int(c.GetClockDivisor(2)),
                                   int(c.GetClockDivisor(1)),      int(c.GetClockDivisor(0)),
                                   int(c.GetSystemDivisor())};
            const char* names[7] = {"ChopClockDiv2", "ChopClockDiv1", "Clock3",  "Clock2",
                                    "Clock1",        "Clock0",        "PreScale"};
            std::string entries;
            for (int line = 0; line < 7; ++line)
                entries +=
                    strFormat("%-*s /* %s */\n", 10,
                              strFormat(line < 6 ? "   %d," : "   %d", values[line]).c_str(), names[line]);
            writeArray("short", fc->GetClocksName(), "7", false,
                       "/* Table to map clock divider ID's to the divider's current value for chip " +
                           McuCommentSafe(fc->GetName()) + " */",
                       entries);
        }
        std::string divisors, masters;
        size_t k = 0;
        for (McuFileChip* fc : myChips) {
            const std::string sep = separator(k++, n);
            // Decides by the same test as the loop above, so only clock tables that were written
            // are named. A chip without clock data gets the apiInvalid pointer and a master clock
            // of 0.
            const bool clocks = fc->NeedsClockData();
            divisors += "   " + (clocks ? fc->GetClocksName() : "(short*) " + I("apiInvalid")) + sep + "\n";
            // The scaled value is written as a decimal fraction and the cast in the generated code
            // cuts it to a whole number: a masterClock of 16 becomes "(long) 16000.000000", that
            // is 16000.
            masters += "   (long) " +
                       (clocks ? strFormat("%f", fc->GetChip()->masterClock * 1000.0) : "0.0") + sep + "\n";
        }
        writeArray("short*", I("apiClockDivisorData"), I("apiChipCount"), false,
                   "/* This array maps the #define'd nChipID to the chip's clock data. */", divisors);
        writeArray("long", I("apiMasterClockData"), I("apiChipCount"), true,
                   "/* This array maps the #define'd nChipID to the chip's master clock frequency. */",
                   masters);
    }
    // The mapping goes in two steps: four entries for each CAM that uses the core clock, then one
    // table of pointers to them, indexed by CAM number.
    if (core && !myCode.GetModules().empty()) {
        const std::string D = I("ClockDivisor");
        for (McuFileModule* m : myCode.GetModules()) {
            if (!m->UsesCoreClock())
                continue;
            static const char* const kLetters[4] = {"a", "b", "c", "d"};
            static const char* const kNames[4] = {"ClockA", "ClockB", "ClockC", "ClockD"};
            std::string entries;
            for (int i = 0; i < 4; ++i) {
                // A result of -1 means that the letter has no chip clock, and a module without a
                // CAM object is treated alike. An assignment of 2 yields the name of
                // ClockDivisor_Clock2, while -1 yields apiInvalid cast to the enumeration type.
                const int k = m->GetCam() ? m->GetCam()->GetChipClockAssignment(kLetters[i]) : -1;
                std::string e = k != -1 ? "   " + I("ClockDivisor_Clock" + std::to_string(k))
                                        : "   (" + D + ") " + I("apiInvalid");
                e += i < 3 ? "," : " ";
                entries += strFormat("%-*s /* %s */\n", 40, e.c_str(), kNames[i]);
            }
            writeArray(D, m->GetCamClocksName(), "4", true,
                       "/* Table to map module virtual clocks to actual chip clock for module " +
                           McuCommentSafe(m->GetInstanceName()) + " */",
                       entries);
        }
        std::string entries;
        size_t k = 0;
        const size_t count = myCode.GetModules().size();
        // Each module keeps a slot here, even one skipped above; UsesCoreClock is asked again so
        // that only tables written above are named.
        for (McuFileModule* m : myCode.GetModules())
            entries += "   " +
                       (m->UsesCoreClock() ? m->GetCamClocksName() : "(" + D + "*) " + I("apiInvalid")) +
                       separator(k++, count) + "\n";
        writeArray(D + "*", I("apiCAMClockToChipClock"), I("apiCAMCount"), true,
                   "/* This array maps the #define'd nCAM to the modules virtual clock mapping. */", entries);
    }
}

// The functions come last because their bodies use the data and types written before. They keep
// the library's order of groups and of calls within a group.
void McuApiFileMaker::WriteFunctions()
{
    both(WriteSectionBanner("Functions", kSection, 0, 70, 1) + "\n");
    for (const auto& group : Singleton<McuApi>::Instance()->GetGroups())
        WriteFunctionGroup(*group);
}

void McuApiFileMaker::WriteFunctionGroup(const McuApiCallGroup& group)
{
    // Tested before the banner, so that a group with nothing to write leaves no empty heading in
    // either file.
    if (!group.HasOutput())
        return;
    both(WriteSectionBanner(group.GetName(), kGroup, 0, 70, 0) + "\n");
    for (const auto& call : group.GetCalls()) {
        if (!call->IsOutput())
            continue;
        // The resolved declaration carries no semicolon, so it serves both as the prototype, with
        // ";" added, and as the head of the definition.
        const std::string& D = call->GetDeclaration();
        const std::string a = boxLine("", kBoxTop, 2, 0) + boxLine(call->GetName(), kBoxSide, 1, 2) +
                              boxLine("", kBoxRule, 2, 2);
        // The last argument frames the comment: a box begins with a line passing 0 and ends with
        // one passing 1. Here the rule line passes 1 before the declaration and the blank line
        // after it passes 0, which leaves the prototype between two comments as compiled code.
        const std::string b = boxLine("", kBoxSide, 3, 2) + boxLine("Function Declaration", kBoxSide, 0, 2) +
                              boxLine(kRule, kBoxSide, 0, 1) + boxLine(D + ";", kPlain, 0, 2) +
                              boxLine("", kPlain, 3, 0);
        const std::string c = boxLine("", kBoxSide, 3, 2) + boxLine("Description", kBoxSide, 0, 2) +
                              boxLine(kRule, kBoxSide, 0, 2) +
                              FormatCommentParagraph(call->GetDescription(), kBoxSide, 61, 2, 66, 2) +
                              boxLine("", kBoxSide, 3, 2) + boxLine("", kBoxBottom, 2, 1);
        myHeader += a + b + c + "\n";
        // The middle part is left out because the definition follows directly; the name part
        // begins the comment and the description part ends it, so the two fit together without it.
        mySource += a + c + "\n";
        mySource += "     " + D + "\n{\n";
        // Body lines have their common indentation removed already, so three blanks in front set
        // the whole body evenly inside the braces.
        for (const std::string& body : call->GetBodyLines())
            mySource += "   " + body + "\n";
        mySource += "}\n\n";
    }
}
