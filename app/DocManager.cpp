/*
 * Turns a design's name into a path the user has confirmed. A prompt builds a full proposal, hands
 * it to a replaceable dialog function and, when a path comes back, stores that path's folder for
 * the next prompt. The dialog function is one value shared by the whole process, and the folder
 * lives in the profile store. Installed data is turned away both when the folder is stored and
 * when it is read.
 */
#include "app/DocManager.h"

#include "app/VEMODoc.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>
#include <QUrl>

namespace {

// Cancelling and an empty selection both give an empty string, which DoPromptFileName takes as a
// refusal. Text crosses in the local 8-bit encoding in both directions.
std::string platformDialog(const std::string& proposal, const std::string& title, bool openDialog,
                           const std::string& filter)
{
    QFileDialog dialog(nullptr, QString::fromLocal8Bit(title.c_str()));
    DocumentManager::PrepareFileDialog(dialog, proposal, openDialog, filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::string();
    return dialog.selectedFiles().front().toLocal8Bit().toStdString();
}

// The static is built at the first call, so it does not depend on the start-up order of other
// globals. The reference lets SetFileDialog replace it in place.
DocumentManager::FileDialog& dialogHook()
{
    static DocumentManager::FileDialog hook = platformDialog;
    return hook;
}

} // namespace

std::string GetLastFolder()
{
    const std::string folder = vemo::GetProfileString("QuorlexDesigner2", "LastFolder", GetCircuitsFolder());
    // Tested on reading too, since the stored value need not have come through SetLastFolder.
    return vemo::isInInstalledData(folder) ? GetCircuitsFolder() : folder;
}

void SetLastFolder(const std::string& folder)
{
    // The installed samples' folder is opened from, never saved to: it is not remembered.
    if (!vemo::isInInstalledData(folder))
        vemo::WriteProfileString("QuorlexDesigner2", "LastFolder", folder);
}

void DocumentManager::PrepareFileDialog(QFileDialog& dialog, const std::string& proposal, bool openDialog,
                                        const std::string& filter)
{
    // Qt's own dialog, whose side bar takes the samples' place.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(openDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(openDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters({QString::fromLocal8Bit(filter.c_str()), QStringLiteral("All Files (*)")});
    const QFileInfo start(QString::fromLocal8Bit(proposal.c_str()));
    dialog.setDirectory(start.absolutePath());
    // A name such as "*.vmo" is a pattern, not a file, so the dialog then opens in the folder with
    // no name selected.
    if (!start.fileName().contains(QLatin1Char('*')))
        dialog.selectFile(start.fileName());
    if (openDialog) {
        const QUrl samples = QUrl::fromLocalFile(QString::fromLocal8Bit(GetSamplesFolder().c_str()));
        QList<QUrl> places = dialog.sidebarUrls();
        // The places already there are kept; the samples are added once, and only if their folder
        // exists.
        if (QDir(samples.toLocalFile()).exists() && !places.contains(samples))
            places.append(samples);
        dialog.setSidebarUrls(places);
    }
}

DocumentManager::FileDialog DocumentManager::SetFileDialog(FileDialog dialog)
{
    FileDialog previous = dialogHook();
    // An empty function brings the platform dialog back, so the hook can be called at any time.
    dialogHook() = dialog ? std::move(dialog) : FileDialog(platformDialog);
    return previous;
}

std::string DocumentManager::ProposeFileName(const std::string& fileName)
{
    if (fileName.find_first_of("\\/") != std::string::npos) {
        // A design of the installed data is saved among the user's designs.
        if (vemo::isInInstalledData(fileName))
            return GetCircuitsFolder() + fileName.substr(fileName.find_last_of("\\/") + 1);
        return fileName;
    }
    std::string folder = GetLastFolder();
    // Either separator counts: "D:/x" becomes "D:/x/", while "D:/x/" stays as it is.
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        folder += '/';
    return folder + (fileName.empty() ? std::string("*.vmo") : fileName);
}

std::string DocumentManager::FolderOfPath(const std::string& path)
{
    size_t sep = path.find_last_of("\\/");
    // "C:/d/a.vmo" gives "C:/d/"; a bare name gives an empty string.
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
    // Reached only with a chosen path: after a cancel both the caller's name and the stored folder
    // are unchanged.
    fileName = chosen;
    SetLastFolder(FolderOfPath(chosen));
    return true;
}
