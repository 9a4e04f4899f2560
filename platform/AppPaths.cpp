/*
 * Looks up and stores program paths in the App Paths group of the registry. Seeding asks the
 * look-up first and tries the folder only after that, so a registration whose file still exists is
 * kept.
 */
#include "platform/AppPaths.h"

#include "platform/Registry.h"

#include <QFileInfo>
#include <QString>

namespace vemo {

std::string GetRegisteredAppPath(const std::string& programName)
{
    if (programName.empty())
        return std::string();
    std::string path = GetProfileString(kAppPathsSection, programName);
    if (path.size() > kMaxAppPath)
        path.resize(kMaxAppPath);
    return path;
}

bool RegisterAppPath(const std::string& programName, const std::string& path)
{
    return !programName.empty() && WriteProfileString(kAppPathsSection, programName, path);
}

bool SeedAppPath(const std::string& programName, const std::string& folder, const std::string& fileName)
{
    const std::string registered = GetRegisteredAppPath(programName);
    if (!registered.empty() && QFileInfo(QString::fromLocal8Bit(registered.c_str())).isFile())
        return true;
    std::string path = folder;
    // A slash is added only when missing: "/opt/x" and "tool" give "/opt/x/tool". An empty folder
    // leaves the bare file name.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += fileName;
    const QFileInfo file(QString::fromLocal8Bit(path.c_str()));
    if (!file.isFile() || !file.isExecutable())
        return false;
    return RegisterAppPath(programName, path);
}

} // namespace vemo
