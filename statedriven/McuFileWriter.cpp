/*
 * Turns the design into four C files in one run. Generate checks the file names, asks before
 * replacing, has PrepareGeneration collect names, marks and texts, and goes on to WriteFiles only
 * when no problem was listed. The steps share state through singletons such as the name checker,
 * the API and the file code, which is why PrepareGeneration first resets what an earlier run left
 * and keeps a fixed order. WriteGeneratedFiles then puts the texts on disk, and the buffer checks
 * only add warnings to the success message.
 */
#include "statedriven/McuFileWriter.h"

#include "chip/DeviceIds.h"
#include "chip/chip.h"
#include "config/Router.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/WaitCursor.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuApi.h"
#include "mcucode/McuApiFileMaker.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuComponents.h"
#include "mcucode/McuFileCode.h"
#include "mcucode/McuFileCodeOptions.h"
#include "mcucode/McuFunction.h"
#include "mcucode/McuFunctionBank.h"
#include "mcucode/McuModFileMaker.h"
#include "mcucode/McuNameChecker.h"
#include "platform/Folders.h"
#include "platform/WholeFile.h"
#include "wiring/WiringOperations.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>

namespace {

std::string linuxPath(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

using vemo::isFolder;

// The library's own names are taken first, for the library: a chip, CAM or table name equal to one
// takes the numbered form though it is registered before them. So does one equal to a word the library
// and the CAM functions bring into the generated files.
void reserveGeneratedWords()
{
    McuNameChecker& names = *Singleton<McuNameChecker>::Instance();
    const McuApi& api = *Singleton<McuApi>::Instance();
    const std::vector<std::string> library = McuLibraryNames();
    // The claim has to come after the checker's Reset, which would otherwise wipe it, and before
    // the design's own names are registered.
    names.ClaimNames(library, McuLibraryNameKind);
    const std::set<std::string> own(library.begin(), library.end());
    for (const auto& g : api.GetGroups())
        for (const auto& c : g->GetCalls())
            names.ReserveWordsOf(c->GetParsedDeclaration() + "\n" + c->GetParsedBody(), own);
    for (const auto& [key, f] : Singleton<McuFunctionBank>::Instance()->GetFunctions()) {
        std::string text = f->GetBody();
        for (int i = 0; i < f->GetParameterCount(); ++i) {
            std::string type, name;
            f->GetParameter(i, type, name);
            // The newline keeps a parameter name from fusing with the word before it: a body
            // ending in "x" and a parameter "y" must not read as "xy".
            text += "\n" + name;
        }
        names.ReserveWordsOf(text, own);
    }
}

} // namespace

bool FileExists(const std::string& path)
{
    FILE* f = std::fopen(linuxPath(path).c_str(), "rb");
    if (f) {
        std::fclose(f);
        return true;
    }
    // Reached only when opening failed. A file without read permission sets EACCES, which is none
    // of these four, so it counts as existing and the overwrite question is still asked.
    return errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG && errno != EINVAL;
}

std::string WriteGeneratedFiles(const std::vector<std::pair<std::string, std::string>>& files)
{
    // Every file is written and flushed to its temporary first, so a full disk shows before the first
    // commit; a failure discards them all, the targets unchanged.
    std::vector<std::unique_ptr<QSaveFile>> written;
    const auto failed = [](const std::string& target, const std::string& why) {
        return "Cannot write the file " + target + ": " + why + ".";
    };
    std::string why;
    for (const auto& [target, text] : files) {
        const std::string path = linuxPath(target);
        if (isFolder(path))
            return "Cannot write the file " + target + ": a folder of that name is in the way.";
        // A QSaveFile destroyed without a commit drops its temporary file, so the early returns in
        // this loop need no cleanup of their own.
        auto f = std::make_unique<QSaveFile>(QFile::decodeName(path.c_str()));
        if (!vemo::OpenWholeFile(*f, why) || !vemo::WriteWholeFile(*f, text.data(), text.size(), why))
            return failed(target, why);
        written.push_back(std::move(f));
    }
    // Each pass above pushed one entry or returned, so written[i] belongs to files[i]. Commits run
    // in list order: if the third fails, the first two targets are already replaced and the rest
    // stay as they were.
    for (size_t i = 0; i < written.size(); ++i)
        if (!vemo::CommitWholeFile(*written[i], why))
            return failed(files[i].first, why);
    return "";
}

namespace {

bool crcOn()
{
    // Any mode other than 1 or 2, such as the 0 used when a design holds none, sizes updates
    // without the CRC.
    const int mode = Singleton<McuFileCodeOptions>::Instance()->GetCrc16Mode();
    return mode == 1 || mode == 2;
}

} // namespace

int ChipUpdateBufferNeed(const McuFileCode& code, const chip* c)
{
    // The CAMs of a chip share one buffer, so the largest need counts, not the sum: needs of 40
    // and 64 bytes give 64.
    int need = 0;
    for (McuFileModule* m : code.GetModules())
        if (m->GetChip() && m->GetChip()->GetChip() == c)
            if (const auto [f, bytes] = m->GetLargestUpdate(crcOn()); f)
                need = std::max(need, McuUpdateBufferNeed(bytes));
    return need;
}

std::vector<std::string> BufferWarnings(const McuFileCode& code)
{
    McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
    const bool crc = crcOn();
    std::vector<std::string> warnings;
    for (McuFileModule* m : code.GetModules()) {
        const auto [f, bytes] = m->GetLargestUpdate(crc);
        if (!f || !m->GetChip())
            continue;
        const ReconfigSettings s = options.GetReconfigSettings(m->GetChip()->GetChip());
        const int need = McuUpdateBufferNeed(bytes);
        // Growth counts only with a step above 0. With growth on, nGrowSize 0 and nInitSize 64, a
        // need of 64 passes and a need of 65 is reported.
        if ((s.bDynamicGrow && s.nGrowSize > 0) || s.nInitSize >= need)
            continue;
        warnings.push_back(vemo::strFormat(
            "Warning: the reconfiguration data buffer of chip %s (%d bytes, no automatic growth) is too "
            "small for %s of %s: two calls need %d bytes, and an update that does not fit is dropped.",
            m->GetChip()->GetName().c_str(), s.nInitSize, f->GetName().c_str(), m->GetInstanceName().c_str(),
            need));
    }
    return warnings;
}

std::vector<std::string> McuFileWriter::OutputPaths()
{
    // The base names are appended to the directory as it stands, so it must end with its
    // separator. WriteFiles picks the paths by index, hence its texts have to keep the order used
    // here.
    const McuFileSettings s = Singleton<McuFileCodeOptions>::Instance()->GetFileSettings();
    return {s.directory + s.apiH + ".h", s.directory + s.apiC + ".c", s.directory + s.modH + ".h",
            s.directory + s.modC + ".c"};
}

bool McuFileWriter::OutputFilesExist() const
{
    for (const std::string& p : OutputPaths())
        if (FileExists(p))
            return true;
    return false;
}

void McuFileWriter::PrepareGeneration()
{
    McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
    McuApi& api = *Singleton<McuApi>::Instance();
    // The reset has to precede the reserved words, and both come before Rebuild and the
    // registrations below: names left from an earlier run would otherwise collide with the same
    // names in this one.
    Singleton<McuNameChecker>::Instance()->Reset();
    reserveGeneratedWords();
    Singleton<McuComponentDefinitions>::Instance()->Clear();
    Singleton<McuApiDependencyManager>::Instance()->Reset();
    Singleton<McuApiDataTypes>::Instance()->ClearUsed();
    Singleton<McuApiEnumerations>::Instance()->ClearUsed();

    myFileCode = Singleton<McuFileCode>::Instance();
    myFileCode->Rebuild();
    // Every chip's nets are walked through one index of the wires.
    ConnectionWalkScope walks;
    for (McuFileChip* c : myFileCode->GetChips()) {
        c->BuildConfiguration();
        // A chip that could not be routed has a null configuration: no code is written for it.
        if (const Router* r = c->GetChip()->GetRouter(); r && r->HasRoutingFailed())
            myFileCode->AddProblem({"", "", c->GetName(), "the chip could not be routed"});
        c->MakeConfigData();
        options.GetReconfigSettings(c->GetChip());
        options.IsPrimaryConfigOn(c->GetChip());
        options.IsClocksOn(c->GetChip());
    }
    // Marks from an earlier run are cleared first, then the functions mark the calls they use. The
    // registrations follow the marking, and the output texts are built only after names and
    // components are settled.
    api.ClearUsed();
    for (McuFileFunction* f : myFileCode->GetFunctions())
        f->GetFunction()->MarkApiCalls();
    Singleton<McuApiDataTypes>::Instance()->RegisterNames();
    Singleton<McuApiEnumerations>::Instance()->RegisterNames();
    api.RegisterApiDataNames();
    for (const auto& g : api.GetGroups())
        g->RegisterApiCallNames();
    for (McuFileFunction* f : myFileCode->GetFunctions())
        f->GetFunction()->CollectComponents();
    for (McuFileType* t : myFileCode->GetTypes())
        t->RegisterNames();
    for (McuFileModule* m : myFileCode->GetModules())
        m->CollectComponents();
    api.PrepareOutput();
    // A function without a type is passed over, since BuildOutputText takes the type by reference.
    for (McuFileFunction* f : myFileCode->GetFunctions())
        if (f->GetType())
            f->GetFunction()->BuildOutputText(*f->GetType());
    // Runs once the texts exist and before GetProblems is read, so whatever it adds reaches the
    // list below.
    myFileCode->CheckFunctionTexts();

    myProblems.clear();
    if (!api.IsValid())
        myProblems.push_back(api.GetLoadError());
    for (const McuGenerationProblem& p : myFileCode->GetProblems())
        myProblems.push_back(p.Text());
    // The paths are compared after slash conversion and with their extensions, so apiH and apiC
    // may share a base name while apiH and modH may not. Upper and lower case count as different.
    std::set<std::string> paths;
    for (const std::string& p : OutputPaths())
        if (!paths.insert(linuxPath(p)).second)
            myProblems.push_back("Two of the output files are " + p + ": one would replace the other.");
}

bool McuFileWriter::WriteFiles()
{
    // Covers a call without PrepareGeneration before it, where the pointer is still null.
    if (!myFileCode)
        myFileCode = Singleton<McuFileCode>::Instance();
    const McuFileSettings s = Singleton<McuFileCodeOptions>::Instance()->GetFileSettings();
    McuApiFileMaker apiMaker(*myFileCode);
    McuModFileMaker modMaker(*myFileCode);
    apiMaker.MakeFiles(s.apiH, s.apiC);
    modMaker.MakeFiles(s.modH, s.modC, s.apiH);
    std::string apiHeader, apiSource, modHeader, modSource;
    apiMaker.GetText(apiHeader, apiSource);
    modMaker.GetText(modHeader, modSource);
    const std::vector<std::string> paths = OutputPaths();
    const std::string error = WriteGeneratedFiles(
        {{paths[0], apiHeader}, {paths[1], apiSource}, {paths[2], modHeader}, {paths[3], modSource}});
    if (!error.empty()) {
        VMMsgBox::Show(error.substr(0, 511).c_str(), nullptr, kMcuCaption, MB_OK | MB_ICONERROR, false, "");
        return false;
    }
    std::string text = "C Code Generated Successfully";
    // By now the files are on disk; the warnings lengthen the message but do not change the
    // result.
    for (const std::string& w : BufferWarnings(*myFileCode))
        text += "\n\n" + w;
    // The host program addresses the chips of the files by their device IDs.
    std::vector<chip*> addressed;
    for (McuFileChip* c : myFileCode->GetChips())
        if (c->IsProgrammable())
            addressed.push_back(c->GetChip());
    if (const std::string shared = vemo::SharedDeviceIdWarning(addressed); !shared.empty())
        text += "\n\n" + shared;
    VMMsgBox::Show(text.c_str(), nullptr, nullptr, MB_OK, false, "");
    return true;
}

namespace {

// What to tell when an output file has no base name ("" when each has one).
std::string missingFileName(const McuFileSettings& s)
{
    const struct
    {
        const std::string& name;
        const char* what;
    } files[] = {{s.modH, ".h file of the CAM C Code Files"},
                 {s.modC, ".c file of the CAM C Code Files"},
                 {s.apiH, ".h file of the API C Code Files"},
                 {s.apiC, ".c file of the API C Code Files"}};
    // Only the first nameless file is reported, the CAM files ahead of the API files; a name of
    // blanks and tabs counts as none.
    for (const auto& f : files)
        if (f.name.find_first_not_of(" \t") == std::string::npos)
            return std::string("The C code files were not written:\nThe ") + f.what + " has no name.";
    return std::string();
}

} // namespace

void McuFileWriter::Generate()
{
    // A file without a name would be a hidden ".h" or ".c" in the folder.
    if (const std::string missing =
            missingFileName(Singleton<McuFileCodeOptions>::Instance()->GetFileSettings());
        !missing.empty()) {
        VMMsgBox::Show(missing.c_str(), nullptr, kMcuCaption, MB_OK | MB_ICONERROR, false, "");
        return;
    }
    vemo::WaitCursor wait;
    // Any answer but Yes ends the run before PrepareGeneration has touched the shared state.
    if (OutputFilesExist() &&
        VMMsgBox::Show("The C code files already exist.\nReplace existing files?", nullptr, nullptr,
                       MB_YESNO | MB_ICONQUESTION, false, "") != IDYES)
        return;
    PrepareGeneration();
    if (!myProblems.empty()) {
        std::string text = "The C code files were not written:";
        for (const std::string& p : myProblems)
            text += "\n" + p;
        VMMsgBox::Show(text.c_str(), nullptr, kMcuCaption, MB_OK | MB_ICONERROR, false, "");
        return;
    }
    // The result is not needed here: WriteFiles shows its own message for success and for failure.
    WriteFiles();
}
