// The view's Tools menu and its hooks on the settings file.
#include "app/MainFrame.h"
#include "app/VEMOView.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/StrFormat.h"
#include "platform/AppPaths.h"
#include "platform/BCMenu.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"

#include <QFileInfo>
#include <QMenuBar>
#include <QProcess>

namespace {

constexpr const char* kToolsSection = "DynamicToolsMenu";
constexpr const char* kNoTool = "ERROR";
constexpr unsigned kFirstToolCommand = 33000;
constexpr const char* kFilterProgram = "QuorlexFilter.exe";
constexpr const char* kFilterFile = "QuorlexFilter";
constexpr const char* kMakerWebSite = "www.quorlex.com";

std::string toolKey(int n)
{
    return vemo::strFormat("ToolsMenuItem%d", n);
}

void showBox(const std::string& text, const char* caption, unsigned icon = MB_ICONINFORMATION)
{
    VMMsgBox::Show(text.c_str(), nullptr, caption, MB_OK | icon, false, "");
}

// Tokens as the C library's tokenizer cuts them: delimiters before a token are skipped, the token
// ends at the next delimiter, which is consumed.
bool nextToken(const std::string& s, std::size_t& pos, const char* delimiters, std::string& token)
{
    const std::size_t b = s.find_first_not_of(delimiters, pos);
    if (b == std::string::npos) {
        pos = s.size();
        return false;
    }
    const std::size_t e = s.find_first_of(delimiters, b);
    token = s.substr(b, e == std::string::npos ? std::string::npos : e - b);
    pos = e == std::string::npos ? s.size() : e + 1;
    return true;
}

} // namespace

void CVEMOView::BuildToolsMenu()
{
    CMainFrame* frame = GetMainFrame();
    BCMenu* menu = frame ? frame->GetMainMenu() : nullptr;
    if (!menu)
        return;
    BCMenu* tools = nullptr;
    for (int i = 0; i < menu->GetMenuItemCount() && !tools; ++i) {
        std::string text;
        menu->GetItemText(i, text, false);
        if (text.substr(0, 255).find("Tools") != std::string::npos) {
            tools = menu->GetSubMenuAt(i);
            if (!tools)
                return;
        }
    }
    if (!tools)
        return;
    while (tools->GetMenuItemCount() > 0)
        tools->RemoveItem(0, false);

    const std::string path = GetSettingsFilePath();
    for (int n = 0; n < int(toolPath.size()); ++n) {
        std::string value = vemo::GetPrivateProfileString(kToolsSection, toolKey(n), kNoTool, path);
        if (value.size() > 255)
            value.resize(255);
        if (value == kNoTool) {
            showBox(vemo::strFormat("Could not load tools from \"%s\".", path.c_str()), "info");
            break;
        }
        std::size_t pos = 0;
        std::string text, program;
        if (!nextToken(value, pos, ",", text)) {
            showBox(vemo::strFormat("Tools menu error in \"%s\".  Tools menu item %d.", path.c_str(), n),
                    "info");
            continue;
        }
        if (text == "unused")
            continue;
        if (!nextToken(value, pos, ", ", program)) {
            toolPath[std::size_t(n)].clear();
            continue;
        }
        // A program that is not registered is left out without a word.
        toolPath[std::size_t(n)] = vemo::GetRegisteredAppPath(program);
        if (!toolPath[std::size_t(n)].empty())
            tools->AppendItemWithBitmap(MF_STRING, int(kFirstToolCommand) + n, text);
    }
    frame->menuBar()->update();
}

void CVEMOView::RunTool(int n)
{
    if (n < 0 || n >= int(toolPath.size()))
        return;
    const std::string& tool = toolPath[std::size_t(n)];
    if (tool.empty()) {
        showBox(vemo::strFormat("%s%s%s", "Tool not found.  This optional tool has not been installed.\n",
                                "Information on tools is available on the Quorlex web site:\n\n",
                                kMakerWebSite),
                "Tool Product Information");
        return;
    }
    // A full path starts the program in its own folder; a relative one lies in the program folder.
    std::string application, workingFolder;
    if (tool[0] == '/') {
        application = tool;
        workingFolder = QFileInfo(QString::fromLocal8Bit(tool.c_str())).absolutePath().toStdString();
    } else {
        application = GetExecutableFolder() + tool;
        workingFolder = GetExecutableFolder();
    }
    // No arguments and no shell: the file itself is started, and nothing waits for it.
    const bool started = QProcess::startDetached(QString::fromLocal8Bit(application.c_str()), QStringList(),
                                                 QString::fromLocal8Bit(workingFolder.c_str()));
    if (!started)
        showBox(vemo::strFormat("\"%s\" %s", application.c_str(), "not found."), "Tool Execution Error",
                MB_ICONERROR);
}

void CVEMOView::LoadSettingsAndToolsDefaults()
{
    const std::string path = GetSettingsFilePath();
    VMMsgBox::LoadIgnoreList(path);
    sheet.LoadSettings(path);
    // The filter designer beside the program stands registered, as its installation would leave it.
    vemo::SeedAppPath(kFilterProgram, GetExecutableFolder(), kFilterFile);
    if (vemo::GetPrivateProfileString(kToolsSection, toolKey(0), kNoTool, path) != kNoTool)
        return;
    SavePreferences(0);
    vemo::ProfileWriteBatch batch;
    bool written = true;
    for (int n = 0; n < int(toolPath.size()); ++n) {
        const char* value = n == 0 ? "QuorlexFilter, QuorlexFilter.exe" : "unused";
        written = vemo::WritePrivateProfileString(kToolsSection, toolKey(n), value, path) && written;
    }
    if (!batch.Commit() || !written)
        showBox(vemo::strFormat("%s %s %s", "Could not write to ", path.c_str(), " file."), "ERROR",
                MB_ICONERROR);
}

bool CVEMOView::SavePreferences(int flag)
{
    const std::string path = GetSettingsFilePath();
    // The whole set is written to the file once.
    vemo::ProfileWriteBatch batch;
    VMMsgBox::SaveIgnoreList(path);
    bool ok = sheet.SaveSettings(path, flag != 0);
    ok = batch.Commit() && ok;
    if (!ok)
        showBox(vemo::strFormat("%s \"%s\".", "Could not write to ", path.c_str()), "ERROR", MB_ICONERROR);
    return ok;
}
