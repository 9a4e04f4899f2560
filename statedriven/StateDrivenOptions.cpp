#include "statedriven/StateDrivenOptions.h"

#include "foundation/SheetHost.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

void StateDrivenOptions::SetDefaults()
{
    FileH = "StateDrivenCode";
    FileC = "StateDrivenCode";
    UseCircuitDirectory = true;
    SpecifyDirectory = GetCircuitsFolder();
    AllRawInOneFile = true;
}

std::string StateDrivenOptions::GetCircuitFileDirectory() const
{
    const std::string path = vemo::sheetHost().GetActiveDocumentPath();
    const size_t cut = path.find_last_of('/');
    std::string folder;
    if (!path.empty() && cut != std::string::npos)
        folder = path.substr(0, cut + 1);
    else // the last folder of the file dialogs, as the document manager keeps it
        folder = vemo::GetProfileString("QuorlexDesigner2", "LastFolder", GetCircuitsFolder());
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (!folder.empty())
        vemo::ensureFolderExists(folder);
    return folder;
}

std::string StateDrivenOptions::GetOutputDirectory() const
{
    return UseCircuitDirectory ? GetCircuitFileDirectory() : SpecifyDirectory;
}
