/*
 * Generates the state-driven output, either as hexadecimal text files or as a C header and source.
 * Both writers first build their whole text in memory, after PrepareCircuits has loaded the
 * circuits and made their streams, then ask before replacing existing files, and write last. A
 * failed preparation or a declined question ends the run with no output file written. In the C
 * writer the section methods append to the shared headerText and sourceText and must run in order,
 * because WriteIdConstants sets the counts that later sections depend on.
 */
#include "statedriven/StateDrivenWriter.h"

#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/WaitCursor.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuFileFormat.h"
#include "mcucode/McuNameChecker.h"
#include "platform/Folders.h"
#include "statedriven/Circuit.h"
#include "statedriven/CircuitManager.h"
#include "statedriven/McuFileWriter.h"
#include "statedriven/StateDrivenOptions.h"
#include "statedriven/StateDrivenPrepare.h"

#include <memory>
#include <utility>
#include <vector>

using vemo::strFormat;

namespace {

const char* const kTitle = "State-driven Dynamic Configuration";
const int kNameKind = 5;
const char* const kFixedNames[] = {"Byte",          "ssConfigInfo",          "ssPrimaryCount",
                                   "ssPrimaryData", "ssCircuitCount",        "ssCircuitData",
                                   "Circuit",       "GetCircuitPrimaryData", "GetCircuitTransitionData"};
const BannerStyle kPlainComment("", " ", " ");
const BannerStyle kSection("###");
const BannerStyle kDevice(" *", "*", "* ");
const char* const kRule = "------------------------------";

std::string deviceText(const CircuitManager::Group& group)
{
    return strFormat("%03d", group.front()->GetDeviceId());
}

void showError(const std::string& text)
{
    VMMsgBox::Show(text.substr(0, 511).c_str(), nullptr, kMcuCaption, MB_OK | MB_ICONERROR, false, "");
}

void showSuccess()
{
    VMMsgBox::Show("Code Generated Successfully", nullptr, nullptr, MB_OK, false, "");
}

// Expects bare line feeds: text that already held "\r\n" would come out with two carriage returns.
std::string withCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string boxLine(const std::string& text, const char* pattern, int alignment, int delimiter)
{
    return FormatCommentLine(text, BannerStyle(pattern), 2, 66, alignment, delimiter, 2);
}

} // namespace

// ---- StateDrivenWriter

bool StateDrivenWriter::FileExists(const std::string& path)
{
    // The leading :: selects the free function; without it the call would name this method and
    // recurse.
    return ::FileExists(path);
}

bool StateDrivenWriter::ConfirmOverwrite()
{
    return VMMsgBox::Show("The output files already exist.\nReplace existing files?", nullptr, nullptr,
                          MB_YESNO | MB_ICONQUESTION, false, "") == IDYES;
}

// Without this a slash in a circuit name would act as a folder separator in the paths WriteFiles
// builds. "A/B" gives "A_B".
std::string StateDrivenWriter::FileNameOf(const Circuit& circuit)
{
    std::string name = circuit.GetName();
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    return name;
}

// ---- StateDrivenRawDataWriter

std::string StateDrivenRawDataWriter::FormatHexDump(const ChipConfigData& stream)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(stream.GetStream().size() * 3);
    for (uint8_t b : stream.GetStream()) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
        out += '\n';
    }
    return out;
}

// Fills the map from path to text, still with bare line feeds, and writes no file. In
// separate-file mode it does create the device folders, so those exist even when the user later
// declines to overwrite. The output directory is joined directly to the names, so it must end with
// a separator.
bool StateDrivenRawDataWriter::WriteFiles()
{
    files.clear();
    if (!PrepareCircuits())
        return false;
    const std::string out = DrivenOptions().GetOutputDirectory();
    const bool oneFile = DrivenOptions().GetAllRawInOneFile();
    for (int g = 0; g < Circuits().GetGroupCount(); ++g) {
        const CircuitManager::Group& group = Circuits().GetGroup(g);
        const std::string ddd = deviceText(group);
        if (!oneFile) {
            // Device 12 gets the folder StateDrivenDevice012 here, or the file
            // StateDrivenDevice012.txt in one-file mode.
            const std::string folder = out + "StateDrivenDevice" + ddd + "/";
            if (!vemo::ensureFolderExists(folder)) {
                files.clear();
                showError("Cannot make the folder " + folder + ".");
                return false;
            }
            // The prefix keeps a circuit's primary file apart from its transition file, which
            // otherwise has the same name.
            for (const Circuit* c : group)
                if (c->IsPrimary())
                    files[folder + "(Primary) " + FileNameOf(*c) + ".txt"] =
                        FormatHexDump(c->GetPrimaryStream());
            for (const Circuit* c : group)
                if (c->HasTransition())
                    files[folder + FileNameOf(*c) + ".txt"] = FormatHexDump(c->GetTransitionStream());
            continue;
        }
        // One file for each device: its primary streams first, then its transition streams, each
        // under a heading with its size in bytes.
        std::string text = WriteSectionBanner("Primary Configurations", BannerStyle("***"), 0, 80, 1) + "\n";
        for (const Circuit* c : group)
            if (c->IsPrimary()) {
                const ChipConfigData& s = c->GetPrimaryStream();
                text += WriteSectionBanner(c->GetName() + " - Primary " +
                                               strFormat("(%d bytes)", int(s.GetStream().size())),
                                           BannerStyle("|-|"), 0, 80, 0) +
                        "\n" + FormatHexDump(s) + "\n\n";
            }
        text += WriteSectionBanner("Transition Configurations", BannerStyle("***"), 0, 80, 1) + "\n";
        for (const Circuit* c : group)
            if (c->HasTransition()) {
                const ChipConfigData& s = c->GetTransitionStream();
                text += WriteSectionBanner(c->GetName() + strFormat(" (%d bytes)", int(s.GetStream().size())),
                                           BannerStyle("|-|"), 0, 80, 0) +
                        "\n" + FormatHexDump(s) + "\n\n";
            }
        files[out + "StateDrivenDevice" + ddd + ".txt"] = text;
    }
    return true;
}

// Looks at the paths WriteFiles collected, so it has to run after it; with an empty map the answer
// is false.
bool StateDrivenRawDataWriter::AnyFileExists() const
{
    for (const auto& [path, text] : files)
        if (FileExists(path))
            return true;
    return false;
}

bool StateDrivenRawDataWriter::Generate()
{
    vemo::WaitCursor wait;
    // Cleared before WriteFiles because PrepareCircuits sets up the circuits' names again.
    Singleton<McuNameChecker>::Instance()->Reset();
    if (!WriteFiles())
        return false;
    // One existing file is enough to ask, and one answer covers all files.
    if (AnyFileExists() && !ConfirmOverwrite())
        return false;
    // The line endings change in this copy; files keeps bare line feeds.
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [path, text] : files)
        out.emplace_back(path, withCrLf(text));
    const std::string error = WriteGeneratedFiles(out);
    if (!error.empty()) {
        showError(error);
        return false;
    }
    showSuccess();
    return true;
}

// ---- StateDrivenCCodeWriter

StateDrivenCCodeWriter::StateDrivenCCodeWriter() = default;

// Used where a type, table or function is declared and again where it is used, so both take their
// spelling from the name checker.
std::string StateDrivenCCodeWriter::I(const std::string& name) const
{
    return Singleton<McuNameChecker>::Instance()->GetName(name, kNameKind);
}

std::string StateDrivenCCodeWriter::paragraph(const std::string& text, int margin) const
{
    return FormatCommentParagraph(text, kPlainComment, commentWidth, commentIndent, commentWidth, margin);
}

std::string StateDrivenCCodeWriter::GetHeaderPath() const
{
    return DrivenOptions().GetOutputDirectory() + DrivenOptions().GetFileH() + ".h";
}

std::string StateDrivenCCodeWriter::GetSourcePath() const
{
    return DrivenOptions().GetOutputDirectory() + DrivenOptions().GetFileC() + ".c";
}

bool StateDrivenCCodeWriter::OutputFilesExist() const
{
    return FileExists(GetHeaderPath()) || FileExists(GetSourcePath());
}

// Builds both texts without touching the disk. On failure both are left empty, so no half-built
// text can be read through the getters.
bool StateDrivenCCodeWriter::BuildFiles()
{
    const std::string fileH = DrivenOptions().GetFileH();
    const std::string fileC = DrivenOptions().GetFileC();
    headerText.clear();
    sourceText.clear();
    std::string header;
    bool ok = true;
    {
        // guard works on the local header and lives until the end of this block, so the finished
        // text has to be back in header before the block closes.
        McuFileGuards guard(header, fileH);
        McuFileHeader(header, fileH + ".h", kTitle, true);
        header += "#ifdef __cplusplus\n";
        header += "extern \"C\" {\n";
        header += "#endif\n\n";
        sourceText += "#include \"" + fileH + ".h\"\n";
        sourceText += "\n";
        McuFileHeader(sourceText, fileC + ".c", kTitle, true);

        McuNameChecker& names = *Singleton<McuNameChecker>::Instance();
        // The order matters: the checker is emptied, the fixed names are registered, and after
        // that PrepareCircuits sets up the circuits' names.
        names.Reset();
        for (const char* n : kFixedNames)
            names.RegisterName(n, kNameKind, true);
        ok = PrepareCircuits();
        if (ok) {
            // The section methods append to headerText, so the opening text moves there, and the
            // swap after the last section moves everything back to header.
            headerText.swap(header);
            const std::string banner = WriteSectionBanner("Data and Definitions", kSection, 0, 70, 1) + "\n";
            headerText += banner;
            sourceText += banner;
            WriteTypes();
            WriteIdConstants();
            WriteArraysAndTables();
            WriteFunctions();
            headerText += "#ifdef __cplusplus\n";
            headerText += "}\n";
            headerText += "#endif\n\n";
            header.swap(headerText);
        }
    }
    if (!ok) {
        headerText.clear();
        sourceText.clear();
        return false;
    }
    headerText = header;
    return true;
}

// The typedefs must come before the rest of the header's declarations, since the arrays, tables
// and functions use them.
void StateDrivenCCodeWriter::WriteTypes()
{
    std::string& h = headerText;
    h += "/* Represents an 8 bit data type. */\n";
    h += "typedef unsigned char " + I("Byte") + ";\n\n";
    h += "/* A type to represent a Circuit. */\n";
    h += "typedef short         " + I("Circuit") + ";\n\n";
    h += paragraph("/* This structure contains all the information about a configuration of a chip */");
    h += "typedef struct " + I("ssConfigInfo") + "\n";
    h += "{\n";
    h += paragraph("   /* The configuration stream. */", 3);
    h += "   const " + I("Byte") + "* pStream;\n\n";
    h += paragraph("   /* Size of the configuration stream. */", 3);
    h += "   short nLength;\n\n";
    h += "} " + I("ssConfigInfo") + ";\n\n";
}

// Gives each ID its number. The two counters run on from device to device: with two primaries on
// device 1 and one on device 2, the IDs are 0, 1 and 2 and ssPrimaryCount is 3. WriteTable walks
// the groups and circuits in the same order, and the two must stay alike, because an ID is the
// index of its table row.
void StateDrivenCCodeWriter::WriteIdConstants()
{
    std::string& h = headerText;
    int primaryIndex = 0, circuitIndex = 0;
    for (int g = 0; g < Circuits().GetGroupCount(); ++g) {
        const CircuitManager::Group& group = Circuits().GetGroup(g);
        h += paragraph(strFormat("/* Circuit ID's for use with Device %d. */", group.front()->GetDeviceId()));
        for (const Circuit* c : group)
            if (c->IsPrimary())
                h += strFormat("#define %-*s %-10d/* \"%s\" */\n", 30, c->GetPrimaryName().c_str(),
                               primaryIndex++, McuCommentSafe(c->GetName()).c_str());
        // A circuit that is primary and also has a transition gets an ID from each counter, under
        // two names.
        for (const Circuit* c : group)
            if (c->HasTransition())
                h += strFormat("#define %-*s %-10d/* \"%s\" */\n", 30, c->GetCircuitName().c_str(),
                               circuitIndex++, McuCommentSafe(c->GetName()).c_str());
        h += "\n";
    }
    primaryCount = primaryIndex;
    transitionCount = circuitIndex;
    h += paragraph("/* How many circuits with initial primary configurations there are. */");
    h += strFormat("#define %-*s %d\n\n", 30, I("ssPrimaryCount").c_str(), primaryCount);
    h += paragraph("/* How many circuits there are. */");
    h += strFormat("#define %-*s %d\n\n", 30, I("ssCircuitCount").c_str(), transitionCount);
}

// The header gets extern declarations, the source the definitions under the same names. The arrays
// are declared without a size, so users of the header learn a stream's length from nLength in its
// table row.
void StateDrivenCCodeWriter::WriteArraysAndTables()
{
    std::string& h = headerText;
    std::string& s = sourceText;
    const std::string byteType = I("Byte");
    for (int g = 0; g < Circuits().GetGroupCount(); ++g) {
        const CircuitManager::Group& group = Circuits().GetGroup(g);
        const int device = group.front()->GetDeviceId();
        h += "/* " + strFormat("Configuration Data for Device %d", device) + "*/\n";
        for (const Circuit* c : group)
            if (c->IsPrimary())
                h += "extern const " + byteType + " " + c->GetPrimaryDataName() + "[];\n";
        for (const Circuit* c : group)
            if (c->HasTransition())
                h += "extern const " + byteType + " " + c->GetTransitionDataName() + "[];\n";
        h += "\n";

        s += WriteSectionBanner(strFormat("Configuration Data for Device %d", device), kDevice, 0, 70, 0) +
             "\n";
        for (const Circuit* c : group)
            if (c->IsPrimary())
                s += "const " + byteType + " " + c->GetPrimaryDataName() + "[] = \n{\n" +
                     c->GetPrimaryStream().GetCSourceText() + "};\n\n";
        for (const Circuit* c : group)
            if (c->HasTransition())
                s += "const " + byteType + " " + c->GetTransitionDataName() + "[] = \n{\n" +
                     c->GetTransitionStream().GetCSourceText() + "};\n\n";
    }
    const std::string primaryComment =
        paragraph("/* This table maps an primary circuits ID to its primary configuration data. */");
    h += primaryComment;
    h +=
        "extern const " + I("ssConfigInfo") + " " + I("ssPrimaryData") + "[" + I("ssPrimaryCount") + "];\n\n";
    // Without transitions the table's declaration, its definition and, in WriteFunctions, its
    // access function are left out together; dropping just one would leave a reference to
    // something that does not exist.
    if (transitionCount > 0) {
        h += paragraph("/* This table maps an Circuit ID to its configuration data. */");
        h += "extern const " + I("ssConfigInfo") + " " + I("ssCircuitData") + "[" + I("ssCircuitCount") +
             "];\n\n";
    }
    s += primaryComment;
    WriteTable(true);
    if (transitionCount > 0) {
        s += paragraph("/* This table maps an Circuit ID to its configuration data. */");
        WriteTable(false);
    }
}

// Writes one row for each circuit of the chosen kind, in the order WriteIdConstants numbered them.
void StateDrivenCCodeWriter::WriteTable(bool primary)
{
    std::string& s = sourceText;
    // Collected first so that the last row is known and can go without its comma.
    std::vector<const Circuit*> entries;
    for (int g = 0; g < Circuits().GetGroupCount(); ++g)
        for (const Circuit* c : Circuits().GetGroup(g))
            if (primary ? c->IsPrimary() : c->HasTransition())
                entries.push_back(c);
    s += "const " + I("ssConfigInfo") + " " + I(primary ? "ssPrimaryData" : "ssCircuitData") + "[" +
         I(primary ? "ssPrimaryCount" : "ssCircuitCount") + "] =\n{\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const Circuit* c = entries[i];
        const bool last = i + 1 == entries.size();
        const ChipConfigData& stream = primary ? c->GetPrimaryStream() : c->GetTransitionStream();
        const std::string& data = primary ? c->GetPrimaryDataName() : c->GetTransitionDataName();
        s += "   /* " + McuCommentSafe(c->GetName()) + " */\n";
        s += "   {\n";
        // The inner format builds the value with its comma, and the outer one pads it to 35
        // columns so that the comments line up.
        s += strFormat("%-*s /* pStream */\n", 35, strFormat("      %s,", data.c_str()).c_str());
        s += strFormat("%-*s /* nLength */\n", 35,
                       strFormat("      %d%s", int(stream.GetStream().size()), last ? "" : ",").c_str());
        s += last ? "   }\n" : "   },\n\n";
    }
    s += "};\n\n";
}

// Header and source share one prototype string, so declaration and definition cannot drift apart.
// The generated function indexes its table directly: nCircuit must be an ID of the same kind, and
// pCount must point to an int, as it is written without a test.
void StateDrivenCCodeWriter::WriteFunction(bool primary)
{
    const char* plain = primary ? "GetCircuitPrimaryData" : "GetCircuitTransitionData";
    const std::string table = I(primary ? "ssPrimaryData" : "ssCircuitData");
    const std::string prototype =
        "const " + I("Byte") + "* " + I(plain) + "(" + I("Circuit") + " nCircuit, int* pCount)";
    const std::string description =
        primary
            ? "Retrieves the primary configuration data for the state group of the device. The returned data "
              "begins with the synch byte and ends with the last error byte. There are no pad bytes "
              "included. The number of bytes in the configuration data is set in pCount."
            : "Retrieves the transition data for the state group of the device. The returned data begins "
              "with the synch byte and ends with the last error byte. There are no pad bytes included. The "
              "number of bytes in the configuration data is set in pCount.";
    const std::string top = boxLine("", "---", 2, 0) + boxLine(plain, "| |", 1, 2) + boxLine("", "+-+", 2, 2);
    // The prototype has to stand outside the comments to be compiled. The delimiter arguments pair
    // up for that: 0 on the first box line and 1 on the rule above the prototype, then 0 on the
    // line below it and 1 on the last line.
    const std::string declaration = boxLine("", "| |", 3, 2) + boxLine("Function Declaration", "| |", 0, 2) +
                                    boxLine(kRule, "| |", 0, 1) + boxLine(prototype + ";", "   ", 0, 2) +
                                    boxLine("", "   ", 3, 0);
    const std::string desc = boxLine("", "| |", 3, 2) + boxLine("Description", "| |", 0, 2) +
                             boxLine(kRule, "| |", 0, 2) +
                             FormatCommentParagraph(description, BannerStyle("| |"), 61, 2, 66, 2) +
                             boxLine("", "| |", 3, 2) + boxLine("", "|-|", 2, 1);
    headerText += top + declaration + desc + "\n";
    sourceText += top + desc + "\n";
    sourceText += "     " + prototype + "\n";
    sourceText += "     {\n        /* Set how long it is */\n        *pCount = " + table +
                  "[nCircuit].nLength;\n  \n        /* Return the pointer to the configuration data */\n"
                  "        return " +
                  table + "[nCircuit].pStream;\n     }\n\n";
}

void StateDrivenCCodeWriter::WriteFunctions()
{
    const std::string banner = WriteSectionBanner("Functions", kSection, 0, 70, 1) + "\n";
    headerText += banner;
    sourceText += banner;
    WriteFunction(true);
    if (transitionCount > 0)
        WriteFunction(false);
}

// Header and source go to WriteGeneratedFiles in one call, and a non-empty result is the error
// text to show. PrepareCircuits has already told the user about a load error, so that path returns
// without a message of its own.
bool StateDrivenCCodeWriter::Generate()
{
    vemo::WaitCursor wait;
    headerText.clear();
    sourceText.clear();
    if (!BuildFiles())
        return false;
    if (OutputFilesExist() && !ConfirmOverwrite())
        return false;
    const std::string error =
        WriteGeneratedFiles({{GetHeaderPath(), headerText}, {GetSourcePath(), sourceText}});
    if (!error.empty()) {
        showError(error);
        return false;
    }
    showSuccess();
    return true;
}
