// The chip's fixed input/output cells: finding the family's cell files and creating the six cells.
#include <filesystem>
#include <system_error>

#include "cam/CAMManager.h"
#include "cam/io_cells.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextUtils.h"
#include "foundation/core/ip_parse.h"
#include "platform/Folders.h"

bool chip::FindIOCellFiles()
{
    // Paths found earlier are kept, so later calls skip the search through the folder tree.
    if (!outputCellFile.empty() && !inputCellFile.empty())
        return true;
    const std::string prefix = GetChipFamilyPrefix(chipType);
    const std::string folder = GetDataFolder();
    const std::string names[3] = {prefix + "input.cam", prefix + "inmux.cam", prefix + "output.cam"};
    std::string found[3];
    if (!prefix.empty()) {
        // The search runs from the data folder as the current directory, which belongs to the
        // whole process and so must be put back. Two error codes are kept apart: cd decides
        // whether to search, while ec decides whether there is a saved directory to return to.
        std::error_code ec;
        const std::filesystem::path saved = std::filesystem::current_path(ec);
        std::error_code cd;
        std::filesystem::current_path(folder, cd);
        if (!cd)
            for (int i = 0; i < 3; ++i)
                found[i] = FindFileInFolderTree(names[i], "");
        if (!ec)
            std::filesystem::current_path(saved, ec);
    }
    inputCellFile = found[0];
    inmuxCellFile = found[1];
    outputCellFile = found[2];
    std::string message;
    // Missing files are gathered into one message. With an unknown chip type no search is made, so
    // all three are reported.
    for (int i = 0; i < 3; ++i)
        if (found[i].empty())
            message +=
                vemo::strFormat("The IO cell file %s was not found in path %s\n",
                                prefix.empty() ? "(unknown chip type)" : names[i].c_str(), folder.c_str());
    if (!message.empty()) {
        vemo::showMessage(vemo::MessageKind::Error, "Missing file(s):\n" + message);
        return false;
    }
    return true;
}

namespace {

enum CellFile { kInputFile, kInmuxFile, kOutputFile };

// Where one cell sits on the chip's edge and which of the three files it is read from.
struct CellPlace
{
    const char* name;
    const char* edge;
    double offset;
    // Chooses between SetPlacementInt and SetPlacement in loadCells; an offset such as 91.9 needs
    // the latter, as the former would cut it to 91.
    bool integerOffset;
    CellFile file;
};

// Outputs first, then inputs.
const CellPlace kCells[6] = {
    {"OutputCell1", "right", 0, true, kOutputFile}, {"OutputCell2", "right", 91.9, false, kOutputFile},
    {"InputCell1", "left", 0, true, kInputFile},    {"InputCell2", "left", 12, true, kInputFile},
    {"InputCell4", "left", 80, true, kInmuxFile},   {"InputCell3", "left", 91.9, false, kInputFile},
};

} // namespace

bool chip::LoadIOCells()
{
    std::string messages;
    // The chain stops at the first failure, so inputs are not tried after an output cell failed to
    // load. Cells skipped as incompatible or not approved do not count as failures; they are
    // listed in the information message.
    if (FindIOCellFiles() && LoadOutputCells(messages) && LoadInputCells(messages)) {
        if (!messages.empty())
            vemo::showMessage(vemo::MessageKind::Information, messages);
        return true;
    }
    return false;
}

bool chip::LoadOutputCells(std::string& messages)
{
    // Both bounds are inclusive indexes into kCells, so reordering that table means changing them
    // here and in LoadInputCells.
    return loadCells(0, 1, messages);
}

bool chip::LoadInputCells(std::string& messages)
{
    return loadCells(2, 5, messages);
}

// Creates the cells first to last. A read error is shown at once and ends the loop with false,
// while an incompatible or unapproved cell is noted in messages and the loop goes on. Cells added
// before an error stay with the manager.
bool chip::loadCells(int first, int last, std::string& messages)
{
    std::string compatibility, approval;
    for (int i = first; i <= last; ++i) {
        const CellPlace& place = kCells[i];
        const std::string& path = place.file == kOutputFile  ? outputCellFile
                                  : place.file == kInmuxFile ? inmuxCellFile
                                                             : inputCellFile;
        auto* cell = new io_cells(place.name);
        cell->SetOwner(this);
        cell->SetGrafUtil(grafUtil);
        if (place.integerOffset)
            cell->SetPlacementInt(int(place.offset), place.edge);
        else
            cell->SetPlacement(place.offset, place.edge);
        cell->SetUserVisibleInstanceName(place.name);
        // The contacts' types follow the cell type, so it is set before anything creates them.
        cell->SetCellType(place.file == kOutputFile ? io_cells::kOutputCell : io_cells::kInputCell);
        cell->readloadDatafromFile(path);
        // Reading gives its problems through the cell's own error text, so an empty text means the
        // file was read.
        const std::string errors = cell->GetAndClearLoadErrors();
        if (!errors.empty()) {
            vemo::showMessage(vemo::MessageKind::Error, errors);
            cell->WriteLoadErrorFile("load_Input_IOCell_error.txt");
            delete cell;
            return false;
        }
        if (!cell->IsCompatibleWithChipType(chipType)) {
            compatibility +=
                vemo::strFormat("The IOCell %s is not compatible with the %s chip and will not be loaded\n",
                                path.c_str(), GetChipTypeNameText().c_str());
            delete cell;
        } else if (cell->IsApproved()) {
            // This is the one path on which the cell outlives the loop: it is handed to the
            // manager, while the other paths delete it.
            Singleton<CAMManager>::Instance()->AddCAM(cell);
            cell->SetModuleType(kw::Keyword(kw::IOCELL));
            cell->runDialogEquations();
        } else {
            const std::string text = vemo::strFormat(
                "The IOCell %s is not an approved cam and will not be loaded\n", path.c_str());
            // A file shared by several cells is named once.
            if (approval.find(text) == std::string::npos)
                approval += text;
            delete cell;
        }
    }
    // Compatibility notes come before approval notes, whatever the order of the cells.
    messages += compatibility + approval;
    return true;
}
