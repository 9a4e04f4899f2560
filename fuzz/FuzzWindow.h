#pragma once
// The main frame with its design view, made as the program's main makes them, for the targets whose
// reader runs only in the window (commands, the paste). Kept to the end of the process, as the
// application is: destroyed at exit it would outlive Qt's own globals.
#include "app/MainFrame.h"
#include "app/VEMOView.h"
#include "automation/Automation.h"
#include "platform/Folders.h"

#include <QApplication>

namespace vemofuzz {

// After setUp. The view's start checks the interpreter component beside the program.
inline CVEMOView* designWindow()
{
    static CVEMOView* view = [] {
        vemo::automation::InstallHooks();
        // The program folder alone: setUp's private folders stay.
        vemo::setFolderOverride(vemo::FolderKind::Program, VEMO_BIN_DIR);
        auto* frame = new CMainFrame;
        frame->OnCreate();
        frame->resize(1024, 768);
        auto* v = new CVEMOView(frame);
        frame->SetView(v);
        frame->show();
        frame->FileNew(frame->GetDocument());
        QApplication::processEvents();
        return v;
    }();
    return view;
}

} // namespace vemofuzz
