/*
 * Sets the defaults for state-driven output and works out its folder, either from the design's
 * path or the one specified.
 */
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
    std::string folder = vemo::designOutputFolder(vemo::sheetHost().GetActiveDocumentPath());
    if (folder.empty()) // the last folder of the file dialogs, as the document manager keeps it
        folder = vemo::GetProfileString("QuorlexDesigner2", "LastFolder", GetCircuitsFolder());
    // Callers can append a file name directly; an empty folder stays empty and is not turned into
    // the root "/".
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (!folder.empty())
        vemo::ensureFolderExists(folder);
    return folder;
}

std::string StateDrivenOptions::GetOutputDirectory() const
{
    // The specified folder is returned as stored, without the slash or the folder creation of the
    // other branch.
    return UseCircuitDirectory ? GetCircuitFileDirectory() : SpecifyDirectory;
}
