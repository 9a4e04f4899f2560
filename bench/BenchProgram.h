#pragma once
// The program as the simulation benchmarks run it: its folders in a temporary folder, the interpreter
// component and the equation library of this build, message boxes answered, an offscreen main window
// with its view and a new design. Needs VEMO_BIN_DIR and VEMO_DATA_DIR.
#include "BenchFolders.h"
#include "app/MainFrame.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "eqnpack/Eqnpack.h"
#include "foundation/VMMsgBox.h"
#include "simulation/SimulationEquations.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

struct BenchProgram
{
    QTemporaryDir dir;
    std::string root;
    std::unique_ptr<vemo::ScopedProgramFolder> folder;
    std::unique_ptr<CMainFrame> frame;
    CVEMOView* view = nullptr;

    // shown: the window is shown at 1024 by 768, as the user sees it.
    explicit BenchProgram(bool shown)
    {
        root = dir.path().toStdString() + "/";
        folder = std::make_unique<vemo::ScopedProgramFolder>(VEMO_BIN_DIR);
        useBenchFolders(root);
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        // The program's own equation library, as its start installs it.
        vemo::SetEquationLibrary({&chooseEquations, &ExecuteEquations, &ExecuteEquationValues, &ExecuteEquationsBound});
        VMMsgBox::SetAutoAnswer([](VMMsgBox&) {});
        frame = std::make_unique<CMainFrame>();
        frame->OnCreate();
        if (shown)
            frame->resize(1024, 768);
        view = new CVEMOView(frame.get());
        frame->SetView(view);
        if (shown)
            frame->show();
        frame->FileNew(frame->GetDocument());
        if (shown)
            QApplication::processEvents();
    }
};
