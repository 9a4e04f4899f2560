#pragma once
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <string>

// The program's folders under root (log, recovery, circuits, settings, registry); its data and
// libraries from the source tree.
inline void useBenchFolders(const std::string& root)
{
    for (auto kind : {vemo::FolderKind::Log, vemo::FolderKind::Recovery, vemo::FolderKind::Circuits})
        vemo::setFolderOverride(kind, root);
    vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries/");
    vemo::setSettingsFileOverride(root + "VEMO.ini");
    vemo::setRegistryFile(root + "registry.conf");
}
