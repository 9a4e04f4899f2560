// Finding the chip family's input/output-cell files.
#include <filesystem>
#include <system_error>

#include "chip/chip.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextUtils.h"
#include "platform/Folders.h"

bool chip::FindIOCellFiles()
{
    if (!outputCellFile.empty() && !inputCellFile.empty())
        return true;
    const std::string prefix = GetChipFamilyPrefix(chipType);
    const std::string folder = GetDataFolder();
    const std::string names[3] = {prefix + "input.cam", prefix + "inmux.cam", prefix + "output.cam"};
    std::string found[3];
    if (!prefix.empty()) {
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
