#pragma once
// A design view over the shipped library: CAMs placed by the placement helpers, routing without the
// chip's pauses, and the cells' wiring.
#include "tests/app/DesignFileTestSupport.h"

#include "app/CamPlacement.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "eqnpack/Eqnpack.h"
#include "foundation/core/StrFormat.h"
#include "simulation/CamRun.h"
#include "simulation/SimulationEquations.h"
#include "simulation/simulator.h"
#include "wiring/WireMeshManager.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace librarytest {

using Pairs = std::vector<std::pair<std::string, double>>;

inline std::string libraryRoot()
{
    return std::string(VEMO_DATA_DIR) + "/Libraries";
}

// The realized value of a VALUE item, as the dialog equations gave it; NaN when there is none.
inline double realized(CAMg* cam, const std::string& name)
{
    std::string text;
    if (!cam->GetStringVariable(name + "_realizedString", text) || text.empty())
        return std::nan("");
    return std::strtod(text.c_str(), nullptr);
}

// A double variable of the CAM; NaN when it has none.
inline double doubleOf(CAMg* cam, const std::string& name)
{
    double v = std::nan("");
    cam->GetDoubleVariable(name, v);
    return v;
}

// Steps one CAM alone on clock A's events, the named inputs driven by the values given to each event.
class CamBench
{
public:
    CamBench(CAMg* cam, const std::vector<std::string>& inputs) : myCam(cam), mySource("source")
    {
        // A run of its own: run count and step values start afresh, as the simulator's preparation has it.
        struct Access : CAMg
        {
            static uint32_t CAMg::*runs() { return &Access::mySimRunCount; }
        };
        cam->*Access::runs() = 0;
        cam->GetEquationVariables().RemoveAll();
        // The drives' values are there at every step: a run's readiness test finds them evaluated.
        mySource.SetSimEvaluated(true);
        for (const std::string& name : inputs) {
            auto* drive = new Contact(nullptr);
            drive->SetName("drive_" + name);
            drive->SetContactType(9);
            drive->SetOwnerCAM(&mySource);
            mySource.AddContact(CAMg::ContactPtr(drive));
            if (Contact* in = cam->FindContactByName(name))
                in->SetDrivingObject(drive);
            myDrives.push_back(drive);
        }
        cam->CreateClockCounters();
        cam->CreateSimEquationVariables();
        cam->SetSimPrologue(cam->BuildSimulationPrologue());
        ready = cam->CheckContactConnections() && cam->BuildClockedVariableSets();
    }
    ~CamBench() { myCam->ResetSimulationState(); }

    // Steps through the simulator as a run does, so that a chosen compiled set answers from the second
    // step on (unless the simulator's view switches them off).
    void attach(simulator* sim) { CamRun::Of(*myCam).SetSimulator(sim); }
    CamBench(const CamBench&) = delete;
    CamBench& operator=(const CamBench&) = delete;

    // One clock-A event with every input at v; false when the step failed.
    bool event(double v) { return event(std::vector<double>(myDrives.size(), v)); }
    // One event with the inputs, in the order given to the constructor.
    bool event(const std::vector<double>& values)
    {
        for (int guard = 0; guard < 1000; ++guard) {
            // A CAM without clocks steps at every event.
            const bool fired = myCam->TickClockCounters() || myCam->GetClockCounters().empty();
            if (fired)
                return run(values);
            myCam->ReloadExpiredClockCounters();
        }
        return false;
    }
    // The events of one phase of clock A, a slower clock's among them and a faster one's within it, every
    // input at the values given; false when a step failed. The event that starts the next phase is run by
    // the next call, with its values.
    bool phaseOfClockA(const std::vector<double>& values)
    {
        bool started = false;
        for (int guard = 0; guard < 100000; ++guard) {
            const bool fired = myPending || myCam->TickClockCounters() || myCam->GetClockCounters().empty();
            if (!fired) {
                myCam->ReloadExpiredClockCounters();
                continue;
            }
            bool clockA = myCam->GetClockCounters().empty();
            for (const auto& k : myCam->GetClockCounters())
                clockA = clockA || (k.myClockToken == 102 && k.IsExpired());
            if (clockA && started) {
                myPending = true;
                return true;
            }
            myPending = false;
            started = started || clockA;
            if (!run(values))
                return false;
        }
        return false;
    }
    // The inputs' values for the steps that follow, in the order given to the constructor.
    void drive(const std::vector<double>& values)
    {
        for (size_t i = 0; i < myDrives.size() && i < values.size(); ++i)
            myDrives[i]->SetSimulationOutputValue(values[i]);
    }
    double out(const char* name = "Out") const { return myCam->FindContactByName(name)->GetCachedValue(); }
    // Clock A's phase flag of the last event.
    int phase() const
    {
        int32_t p = -1;
        myCam->GetEquationVariables().GetInt("CLOCKAPHASE1", p);
        return p;
    }

    bool ready = false;

private:
    // The step of an event whose clocks have ticked, the inputs at their values.
    bool run(const std::vector<double>& values)
    {
        drive(values);
        const int r = myCam->runSimulationEquations(myFirst, &myShow, myTime);
        myFirst = 0;
        myCam->ReloadExpiredClockCounters();
        myTime += 1e-6;
        return r != 0;
    }

    CAMg* myCam;
    CAMg mySource;
    std::vector<Contact*> myDrives;
    int myFirst = 1, myShow = 0;
    double myTime = 0;
    bool myPending = false;
};

// A lookup-table text of the values: a blank and nine characters each.
inline std::string tableText(const std::vector<double>& values)
{
    std::string t = vemo::strFormat(";%03d;2;10;,", int(values.size()));
    for (double v : values)
        t += " " + vemo::strFormat("%.10f", v).substr(0, 9);
    return t;
}

// Gives the transfer table its values (volts) and runs the dialog equations.
inline void setTable(CAMg* cam, const std::vector<double>& volts)
{
    cam->SetStringVariable("vtable", tableText(volts));
    cam->runDialogEquations();
}

// The lines of the current netlist's first cell as built for the router.
inline std::vector<std::string> cellLines(CAMg* cam)
{
    std::vector<std::string>* lines = nullptr;
    std::vector<int>* loads = nullptr;
    if (!cam->GetCellSubNetList(1, lines, loads) || !lines)
        return {};
    return *lines;
}

class LibraryFixture : public designtest::DesignWiringFixture
{
protected:
    void SetUp() override
    {
        DesignWiringFixture::SetUp();
        vemo::setFolderOverride(vemo::FolderKind::Libraries, libraryRoot());
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        // The compiled equation sets, as the program installs them.
        myLibrary = vemo::SetEquationLibrary({&chooseEquations, &ExecuteEquations, &ExecuteEquationValues, &ExecuteEquationsBound});
        // The chip's pause between sub-net lists only slows the many routings down.
        myPause = chip::SetRoutingPause(0);
    }
    void TearDown() override
    {
        chip::SetRoutingPause(myPause);
        vemo::SetEquationLibrary(myLibrary);
        DesignWiringFixture::TearDown();
    }

    chip* newChip(int type)
    {
        chip* c = view->CreateChip(type, 5, 10);
        view->DrawWorkspace();
        return c;
    }

    // A library CAM placed into the chip at (x, y) percent of it, clock A on chip clock 0 unless told.
    CAMg* make(chip* on, const std::string& type, const std::string& name, const Pairs& pairs = {},
               const std::array<double, 4>& clocks = {0, -1, -1, -1}, double x = 50, double y = 50)
    {
        std::string error;
        CAMg* cam = vemo::MakeCAM(on, grafUtil.get(), type, name, x, y, clocks, error);
        EXPECT_NE(cam, nullptr) << error;
        if (cam && !pairs.empty())
            vemo::ChangeCAM(cam, pairs);
        return cam;
    }

    // Joins a CAM contact to the inner contact of one of the chip's cells.
    void connectCell(chip* c, const char* cell, const char* cellContact, Contact* k)
    {
        CAMg* io = c->FindCAM(cell);
        ASSERT_NE(io, nullptr) << cell;
        ASSERT_NE(k, nullptr);
        view->DrawWorkspace();
        try {
            ASSERT_TRUE(Singleton<WireMeshManager>::Instance()->ConnectContacts(
                io->FindContactByName(cellContact), k));
        } catch (const std::string& refused) {
            FAIL() << cell << " " << cellContact << " to " << k->GetName() << ": " << refused;
        }
    }

    void removeAll()
    {
        view->NewDesign();
        Singleton<CAMManager>::Instance()->DeleteAllCAMs();
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        // The ids of what was deleted after the new design's trim are free again.
        Drawable::TrimIdTable();
    }

    int myPause = 0;
    vemo::EquationLibrary myLibrary;
};

} // namespace librarytest
