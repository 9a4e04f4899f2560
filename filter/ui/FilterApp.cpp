#include "filter/ui/FilterApp.h"

#include "filter/ui/MainFrame.h"
#include "foundation/ModuleInfo.h"
#include "foundation/VMMsgBox.h"
#include "platform/Folders.h"
#include "platform/RegistryApplication.h"
#include "serverlink/AutoServerLink.h"

#include <QDBusConnection>
#include <QFileInfo>

namespace {

FilterApp::BusCheck g_busCheck;

bool sessionBusReachable()
{
    if (g_busCheck)
        return g_busCheck();
    return QDBusConnection::sessionBus().isConnected();
}

} // namespace

FilterApp::BusCheck FilterApp::SetBusCheck(BusCheck check)
{
    std::swap(check, g_busCheck);
    return check;
}

FilterApp::FilterApp() = default;

FilterApp::~FilterApp()
{
    ExitInstance();
}

bool FilterApp::InitInstance(const std::vector<std::string>& arguments)
{
    SetProgramProductName("QuorlexFilter");
    vemo::ensureUserFolders();
    // Messages of the shared code (the automation link's among them) appear as message boxes.
    vemo::installMessageBoxHook();
    // The automation link goes through the session bus; without one the program runs alone.
    if (!sessionBusReachable())
        VMMsgBox::Show("Could not initialize COM", nullptr, "QuorlexFilter", MB_ICONERROR, false, "");
    else
        link_ = std::make_unique<AutoServerLink>(true, std::string()); // client mode
    vemo::setRegistryApplication("QuorlexFilter");

    frame_ = std::make_unique<MainFrame>(link_.get());
    frame_->resize(1100, 640);
    for (const std::string& a : arguments) {
        // The class library's other switches; a path may begin with a slash.
        if (a.empty() || a[0] == '-' ||
            (a[0] == '/' && !QFileInfo::exists(QString::fromLocal8Bit(a.c_str()))))
            continue;
        if (!frame_->OnOpenDocument(a))
            return false;
        break;
    }
    frame_->show();
    frame_->SetModifiedFlag(false);
    return true;
}

void FilterApp::ExitInstance()
{
    frame_.reset();
    link_.reset();
}
