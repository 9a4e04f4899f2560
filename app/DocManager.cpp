#include "app/DocManager.h"

#include "app/VEMODoc.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <QFileDialog>
#include <QString>

namespace {

std::string platformDialog(const std::string& proposal, const std::string& title, bool openDialog,
                           const std::string& filter)
{
    QString p = QString::fromLocal8Bit(proposal.c_str());
    QString t = QString::fromLocal8Bit(title.c_str());
    QString f = QString::fromLocal8Bit(filter.c_str()) + ";;All Files (*)";
    QString chosen = openDialog ? QFileDialog::getOpenFileName(nullptr, t, p, f)
                                : QFileDialog::getSaveFileName(nullptr, t, p, f);
    return chosen.toLocal8Bit().toStdString();
}

DocumentManager::FileDialog& dialogHook()
{
    static DocumentManager::FileDialog hook = platformDialog;
    return hook;
}

} // namespace

std::string GetLastFolder()
{
    return vemo::GetProfileString("QuorlexDesigner2", "LastFolder", GetCircuitsFolder());
}

void SetLastFolder(const std::string& folder)
{
    vemo::WriteProfileString("QuorlexDesigner2", "LastFolder", folder);
}

DocumentManager::FileDialog DocumentManager::SetFileDialog(FileDialog dialog)
{
    FileDialog previous = dialogHook();
    dialogHook() = dialog ? std::move(dialog) : FileDialog(platformDialog);
    return previous;
}

std::string DocumentManager::ProposeFileName(const std::string& fileName)
{
    if (fileName.find_first_of("\\/") != std::string::npos)
        return fileName;
    std::string folder = GetLastFolder();
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        folder += '/';
    return folder + (fileName.empty() ? std::string("*.vmo") : fileName);
}

std::string DocumentManager::FolderOfPath(const std::string& path)
{
    size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

bool DocumentManager::DoPromptFileName(std::string& fileName, const std::string& title, unsigned flags,
                                       bool openDialog)
{
    (void)flags;
    std::string proposal = ProposeFileName(fileName);
    std::string chosen = dialogHook()(proposal, title, openDialog, "Circuit Files (*.vmo)");
    if (chosen.empty())
        return false;
    fileName = chosen;
    SetLastFolder(FolderOfPath(chosen));
    return true;
}
