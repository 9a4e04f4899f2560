/*
 * Runs the analog simulation of a design from its wires to the scope traces and an optional text
 * file. runSimulator prepares a run object for each placed CAM, reports errors and warnings,
 * checks the chip clocks, then prepares the I/O cells and steps through time with a SimRunPlan.
 * All run objects live in one memory owned by the simulator, which endRun gives back; every way
 * out of runSimulator goes through endRun. The time step comes from the fastest chip clock, so the
 * clock check must come before the time base. The text that runSimulator returns is empty for a
 * run that was not refused and whose output file, if wanted, was written.
 */
#include "simulation/simulator.h"

#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/CamReports.h"
#include "cam/Contact.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/RtfHeader.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextUtils.h"
#include "platform/WholeFile.h"
#include "simulation/CamRun.h"
#include "simulation/SimRunPlan.h"
#include "simulation/oProbe.h"
#include "simulation/ui/oScope.h"
#include "wiring/WiringOperations.h"

#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>

using vemo::strFormat;

namespace {

// Copies the registry's pointers into a list of its own, so callers can walk it with a plain loop.
// The objects still belong elsewhere. Without a CAM manager the list is empty, which callers treat
// like a design with no CAMs.
std::vector<CAMg*> registryObjects()
{
    std::vector<CAMg*> out;
    if (Singleton<CAMManager>::Exists()) {
        CAMManager* m = Singleton<CAMManager>::Instance();
        for (auto it = m->Begin(); it != m->End(); ++it)
            out.push_back(*it);
    }
    return out;
}

bool isIoCell(CAMg* c)
{
    return c->GetObjectType() == DRAWABLE_IOCELLS;
}

// An object counts as placed when it has an owner. With placedOnly set, the ones without an owner
// keep their state; otherwise every registered object is reset.
void resetAll(bool placedOnly)
{
    for (CAMg* c : registryObjects())
        if (!placedOnly || c->GetOwner())
            c->ResetSimulationState();
}

const char* const kTerminated = "Simulation terminated.";

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 in an
// equation text can be.
bool identifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether the CAM's simulation equations give an answer through StrMake of a double without a precision,
// which writes five decimals, as the texts of an earlier library release do: run interpreted, such an
// output moves in steps of 10 uV. A value is an int when it is a whole literal or every name in it is one
// the text declares "int" or the CAM holds as an int.
bool answersWithFiveDecimals(CAMg& cam)
{
    // The text is rebuilt without its // comments first, so that a StrMake call or an int
    // declaration that is commented out does not count.
    std::string text;
    for (size_t at = 0; at < cam.GetSimEquations().size();) {
        size_t end = cam.GetSimEquations().find('\n', at);
        if (end == std::string::npos)
            end = cam.GetSimEquations().size();
        std::string line = cam.GetSimEquations().substr(at, end - at);
        line = line.substr(0, line.find("//"));
        text += line + "\n";
        // For the last line end is the text's size, so this puts the position past it and ends the
        // loop.
        at = end + 1;
    }
    auto isInt = [&](const std::string& name) {
        for (size_t at = text.find("int "); at != std::string::npos; at = text.find("int ", at + 1)) {
            // Skips an "int " that is the tail of a longer word, such as the one in "print ".
            if (at > 0 && identifierChar(text[at - 1]))
                continue;
            size_t b = at + 4;
            while (b < text.size() && text[b] == ' ')
                ++b;
            // The character after the name must end it, or "int count" would pass as a declaration
            // of a variable named "co".
            if (text.compare(b, name.size(), name) == 0 &&
                (b + name.size() == text.size() || !identifierChar(text[b + name.size()])))
                return true;
        }
        const GenericVariable* v = cam.GetGenericVariables().Find(name);
        return v && v->myType == kGvInt;
    };
    static const std::string kCall = "StrMake(";
    for (size_t at = text.find(kCall); at != std::string::npos; at = text.find(kCall, at + 1)) {
        if (at > 0 && identifierChar(text[at - 1]))
            continue;
        const size_t first = at + kCall.size();
        // The scan gives the start of the last argument and the position just past the closing
        // bracket. For the text "StrMake(V1)" first is 8 and end is 11, so the argument below is
        // 11 - 1 - 8 = 2 characters long: "V1". When the last argument starts at first, the call
        // has a single one.
        const CallBrackets call = ScanCallBrackets(text, first);
        if (call.lastStart != first)
            continue; // a precision is given
        const std::string argument = text.substr(first, call.end - 1 - first);
        // A decimal point alone makes the argument a double. Without one, each name is looked up
        // and the first that is not an int settles it: "n + 1" stays whole when n is an int, and a
        // plain "3" has no name to fail on.
        bool whole = argument.find('.') == std::string::npos;
        for (size_t k = 0; k < argument.size() && whole;) {
            if (!std::isalpha(static_cast<unsigned char>(argument[k])) && argument[k] != '_') {
                ++k;
                continue;
            }
            size_t e = k;
            while (e < argument.size() && identifierChar(argument[e]))
                ++e;
            whole = isInt(argument.substr(k, e - k));
            k = e;
        }
        if (!whole)
            return true;
    }
    return false;
}

// The warning of an interpreted run for the CAMs whose equations answer with five decimals.
std::string fiveDecimalsWarning(const std::vector<CAMg*>& cams)
{
    std::string text =
        "The simulation equations of these CAMs, as their design holds them, are an earlier "
        "release's, whose answers keep five decimals: run interpreted, their outputs move in steps "
        "of 10 uV and smaller signals are lost. Run them compiled (clear \"Run Only Interpreted\" "
        "in Setup Simulation), or place them anew (a cell: its chip):\\par\n";
    for (CAMg* cam : cams) {
        std::string where = cam->GetInstanceName();
        if (auto* c = dynamic_cast<chip*>(cam->GetOwner()))
            where = c->GetChipName() + "/" + where;
        text += strFormat("\\b CAM named \"%s\"\\b0  (%s %s)\\par\n", vemo::rtfName(where).c_str(),
                          vemo::rtfName(cam->GetModuleId()).c_str(),
                          vemo::rtfName(cam->GetModuleVersion()).c_str());
    }
    return text + "\\par\n";
}

} // namespace

int SimulationView::ShowMessage(const std::string& text, const char* caption, unsigned style, bool isRtf)
{
    return VMMsgBox::Show(text.c_str(), nullptr, caption, style, isRtf, "");
}

simulator::simulator()
{
    m_TypeCode = DRAWABLE_PLAIN;
    myFastestSystemClock = FindFastestSystemClock();
}

simulator::simulator(const std::string&, GrafUtil*, SimulationView* view) : myView(view)
{
    m_TypeCode = DRAWABLE_PLAIN;
    myFastestSystemClock = FindFastestSystemClock();
}

simulator::~simulator()
{
    preDestroy();
}

// Gives 0.0 when there is no chip manager, a value ComputeTimeBase refuses, so a design without
// chips cannot start a time loop.
double simulator::FindFastestSystemClock()
{
    return Singleton<ChipManager>::Exists() ? Singleton<ChipManager>::Instance()->GetFastestSystemClock()
                                            : 0.0;
}

// Goes through the view when there is one, so a view that overrides ShowMessage decides how the
// run's messages appear and are answered; otherwise the message box is opened directly.
int simulator::showMessage(const std::string& text, const char* caption, unsigned style, bool isRtf)
{
    if (myView)
        return myView->ShowMessage(text, caption, style, isRtf);
    return VMMsgBox::Show(text.c_str(), nullptr, caption, style, isRtf, "");
}

// Finds the fastest clock and the number of chips, which runSimulator needs later for the time
// step and the clock scaling, then tests that every other clock divides the fastest. Returns 1
// when the run may go on. On the first clock that does not fit it shows the reason, keeps it in
// myClockError and returns 0.
int simulator::checkChipClocks()
{
    myFastestSystemClock = 0.0;
    myChipCount = 0;
    if (!Singleton<ChipManager>::Exists())
        return 1;
    ChipManager* m = Singleton<ChipManager>::Instance();
    chip* fastest = nullptr;
    for (auto it = m->Begin(); it != m->End(); ++it) {
        ++myChipCount;
        if ((*it)->GetSystemClockFrequency() > myFastestSystemClock) {
            myFastestSystemClock = (*it)->GetSystemClockFrequency();
            fastest = *it;
        }
    }
    // A single chip has no second clock to agree with.
    if (myChipCount == 1)
        return 1;
    myClockError.clear();
    // Clocks are held in kHz and compared as whole hertz, so that the remainder is exact integer
    // arithmetic. With a fastest clock of 16000 kHz, 4000 kHz passes (16000000 % 4000000 is 0) and
    // 3000 kHz fails with a remainder of 1000000.
    const long long f = static_cast<long long>(myFastestSystemClock * 1000.0);
    for (auto it = m->Begin(); it != m->End(); ++it) {
        if (*it == fastest)
            continue;
        const long long c = static_cast<long long>((*it)->GetSystemClockFrequency() * 1000.0);
        // A clock below 1 Hz divides nothing: it fails like any other clock that does not divide.
        if (c > 0 && f % c == 0)
            continue;
        myClockError =
            strFormat("The fastest clock for all chips is %f Khz.  ", f * 0.001) +
            strFormat("The system clock for chip %s (id = %d) is %f Khz.  ", (*it)->GetChipName().c_str(),
                      (*it)->GetId(), (*it)->GetSystemClockFrequency()) +
            "This does not evenly divide into the fastest system clock.  " +
            "All clocks must be even divisors of the fastest chip system clock.\n\n" +
            "Please change the system clock ratios so all system clocks evenly divide into " +
            "the fastest system clock.";
        showMessage(myClockError, "Simulation Error", MB_ICONERROR, false);
        return 0;
    }
    return 1;
}

// Turns the times, in seconds, into step indices. A step is half a period of the fastest clock:
// 4000 kHz gives 1 / 8000000 s, or 125 ns. From 0.0005 s to 0.001 s, first is 4000 and total is
// 8000, so total is the index just past the last step, not the number of steps. An end at or
// before the start still succeeds, with first equal to total and no steps.
bool simulator::ComputeTimeBase(double fastestKHz, double start, double end, double& step, int& first,
                                int& total)
{
    step = 0.0;
    first = total = 0;
    // Written as a negated comparison so that a NaN clock is refused along with zero and negative
    // ones.
    if (!(fastestKHz > 0.0) || start < 0.0 || end < 0.0)
        return false;
    step = 1.0 / (2.0 * fastestKHz * 1000.0);
    // Adding a half before floor rounds to the nearest step; a quotient of 7999.9999 from inexact
    // division must count as 8000.
    const double firstIndex = std::floor(start / step + 0.5);
    const double count = end > start ? std::floor((end - start) / step + 0.5) : 0.0;
    // Tested while the values are still doubles, because converting one beyond the int range is
    // undefined.
    if (firstIndex + count > static_cast<double>(INT_MAX))
        return false;
    first = static_cast<int>(firstIndex);
    total = first + static_cast<int>(count);
    return true;
}

// Returns an empty text on success and otherwise the message it has already shown, so the caller
// need not show it again. Leaving without the commit discards the new data, and an older file of
// that name stays as it was.
std::string simulator::writeOutputFile(const std::vector<std::string>& lines, const std::string& fileName,
                                       SimulationView* view)
{
    SimulationView headless;
    SimulationView& shown = view ? *view : headless;
    // Written beside the old file, which it replaces only once every byte is on the disk.
    QSaveFile file(QString::fromLocal8Bit(fileName.c_str()));
    std::string reason;
    if (!vemo::OpenWholeFile(file, reason)) {
        const std::string text =
            std::string("Error detected:   ") + strFormat("Can't open output file %s\n", fileName.c_str());
        shown.ShowMessage(text, "", MB_OK, false);
        return text;
    }
    constexpr size_t kChunk = 1 << 16;
    std::string chunk;
    bool ok = true;
    for (size_t i = 0; ok && i < lines.size(); ++i) {
        chunk += lines[i];
        // Rows are joined into pieces of at least 64 KiB to spare a write per row. The second
        // condition sends the remainder with the last row; without it the end of the file would be
        // lost.
        if (chunk.size() >= kChunk || i + 1 == lines.size()) {
            ok = vemo::WriteWholeFile(file, chunk.data(), chunk.size(), reason);
            chunk.clear();
        }
    }
    if (ok && vemo::CommitWholeFile(file, reason))
        return "";
    const std::string text =
        strFormat("%s\n\n%s", "Could not write to the file:  ", fileName.c_str()) + "\n" + reason;
    shown.ShowMessage(text, "", MB_OK | MB_ICONHAND, false);
    return text;
}

// Adds one row for a step, and before the first row the header. Columns follow the channel number,
// not the order of the probes: at step 8, a first probe on channel 3 with 1.5 and a second on
// channel 1 with 0.25 give "8,0.250000,1.500000,". Inactive probes get no column.
void simulator::AppendOutputLines(std::vector<std::string>& lines, bool& headerWritten, int stepIndex,
                                  const std::vector<ProbeSample>& probes)
{
    // "%d," and "%f," written without a format pass: a row per step.
    std::string row, header;
    // Indexed directly by channel 1 to 4; element 0 stays unused.
    std::string values[5], names[5];
    for (size_t k = 0; k < probes.size(); ++k) {
        const ProbeSample& p = probes[k];
        if (!p.active)
            continue;
        if (k == 0) {
            vemo::appendInt(row, stepIndex);
            row += ',';
            if (!headerWritten)
                header = "Step_num,";
        }
        if (p.channel < 1 || p.channel > 4)
            continue;
        // When two probes share a channel, the later one replaces the earlier value instead of
        // being joined to it.
        values[p.channel].clear();
        // A NaN's sign depends on the arithmetic that made it: every NaN is written "nan".
        if (std::isnan(p.value))
            values[p.channel] = "nan";
        else
            vemo::appendFixed(values[p.channel], p.value, 6);
        values[p.channel] += ',';
        if (!headerWritten)
            names[p.channel] = strFormat("%s,", p.path.c_str());
    }
    if (!headerWritten) {
        lines.push_back(header + names[1] + names[2] + names[3] + names[4] + "\n");
        headerWritten = true;
    }
    for (int c = 1; c <= 4; ++c)
        row += values[c];
    row += '\n';
    lines.push_back(std::move(row));
}

void simulator::RunDeleter::operator()(CamRun* run) const
{
    // The storage is the run's memory's.
    run->~CamRun();
}

// Builds the run in the shared memory and hands it to myRuns, whose deleter only runs the
// destructor. The returned reference stays good while more runs are added, until endRun.
CamRun& simulator::newRun(CAMg& cam)
{
    void* place = myRunMemory.allocate(sizeof(CamRun), alignof(CamRun));
    myRuns.emplace_back(new (place) CamRun(cam, &myRunMemory));
    return *myRuns.back();
}

// The order is fixed: clearing myRuns runs the destructors, which need the storage that release
// then gives back.
void simulator::endRun(bool placedOnly)
{
    resetAll(placedOnly);
    myRuns.clear();
    myRunMemory.release();
}

// Ends the run and passes the text through, so that an early exit of runSimulator is one return
// statement.
std::string simulator::stopRun(const std::string& text)
{
    endRun(false);
    return text;
}

// Returns the reason when the run is refused before its first step. A run that is stopped during
// the steps, by the user, a failed step or a loop, still writes the rows gathered so far, and its
// result then tells only whether that file could be written.
std::string simulator::runSimulator(const vemo::WireList& wires)
{
    SimulationView headless;
    SimulationView* view = myView ? myView : &headless;
    // Prepare is given the address of this member, so the run works from the simulator's wire list
    // and not from the caller's argument.
    myWireList = wires;
    myFinishedSteps = 0;

    const bool outputRequested = !view->simulationOutputFileName.empty();
    std::vector<std::string> outputLines;
    std::vector<CAMg*> runList;

    // The net's driver, found through the wires: the contacts' traced sources are not known yet.
    for (Drawable* d : view->probeList) {
        // The cast is unchecked: probeList must hold nothing but oProbe objects. A probe without a
        // connection is made inactive, and so gets no column in the output file.
        auto* p = static_cast<oProbe*>(d);
        p->SetActiveFlag(p->IsUnconnected() ? 0 : 1);
    }
    oScope* scope = Singleton<oScope>::Instance();
    scope->ClearAllTraces();

    std::string errors, warnings;
    // Cleared by errors and warnings alike; which of the two texts is filled decides below whether
    // the run is refused or the user is asked.
    bool good = true;
    std::vector<CAMg*> fiveDecimals;
    const std::vector<CAMg*> registry = registryObjects();
    // The contacts' sources are traced through one index of the wires.
    std::optional<ConnectionWalkScope> walks(std::in_place);
    for (CAMg* c : registry) {
        if (!isIoCell(c)) {
            // A CAM without an owner is not on a chip: it is neither prepared nor checked, nor
            // does it reach the five-decimals test at the end of the loop.
            if (!c->GetOwner())
                continue;
            c->ResetSimulationState();
            // Fetching the text also empties it, so messages left from before this run do not
            // appear in its report.
            c->GetAndClearLoadErrors();
            const int prepared = newRun(*c).Prepare(&myWireList, this);
            runList.push_back(c);
            if (!prepared) {
                good = false;
                // Taken before the design rule check, so that errors of Prepare, which stop the
                // run, do not end up among the warnings.
                errors += c->GetAndClearLoadErrors();
            }
            if (!c->DesignRuleCheck()) {
                good = false;
                warnings += c->GetAndClearLoadErrors();
            }
        } else {
            c->ResetSimulationState();
            c->GetAndClearLoadErrors();
            // I/O cells are only checked here; they are prepared in a second pass, once the user
            // has accepted the warnings and the clocks fit.
            if (!c->ReportConnectionProblems()) {
                good = false;
                errors += c->GetAndClearLoadErrors();
            }
        }
        if (view->doNotRunCompiledSimEq && answersWithFiveDecimals(*c))
            fiveDecimals.push_back(c);
    }
    if (!fiveDecimals.empty()) {
        good = false;
        warnings += fiveDecimalsWarning(fiveDecimals);
    }
    if (!good) {
        // Errors come first: when there are any, the warnings are not shown, since the run cannot
        // go on anyway.
        if (!errors.empty()) {
            const std::string text =
                vemo::kStandardRtfHeader +
                ("\\b Errors \\b0 have been detected that prevent the simulator from running.  "
                 "\\cf2 Simulation cannot proceed until they are corrected: \\par\n\\par\n "
                 "\\cf0" +
                 errors) +
                vemo::kRtfBodyClosing;
            showMessage(text, "Simulation Error", MB_ICONERROR, true);
            return stopRun(text);
        }
        if (!warnings.empty()) {
            const std::string text =
                vemo::kStandardRtfHeader +
                ("Possible errors have been detected.  Simulation can proceed, but results "
                 "may not be correct. Do you wish to Continue?\\par\n\\par\nWarning "
                 "details:\\par\n\\par\n" +
                 warnings) +
                vemo::kRtfBodyClosing;
            // Any answer other than Yes ends the run.
            if (showMessage(text, "", MB_YESNO | MB_ICONEXCLAMATION, true) != IDYES)
                return stopRun(text);
        }
    }
    if (!checkChipClocks()) {
        // The I/O cells have not been prepared at this point, so resetting the placed objects is
        // enough.
        endRun(true);
        return myClockError;
    }
    for (CAMg* c : registry) {
        if (!isIoCell(c))
            continue;
        c->ResetSimulationState();
        // I/O cells stay at divisor 1, as the scaling below leaves them out.
        c->SetClockDivisor(1);
        // An I/O cell that Prepare does not accept is left out of the run without a message. Those
        // accepted follow all the CAMs in runList.
        if (newRun(*c).Prepare(&myWireList, this) == 1)
            runList.push_back(c);
    }
    // The last Prepare is done, so the wire index is let go before the time loop.
    walks.reset();
    if (myChipCount > 1) {
        const long long f = static_cast<long long>(myFastestSystemClock * 1000.0);
        for (CAMg* c : registry) {
            if (isIoCell(c) || !c->GetOwner())
                continue;
            auto* owner = dynamic_cast<chip*>(c->GetOwnerChip());
            const long long own =
                owner ? static_cast<long long>(owner->GetSystemClockFrequency() * 1000.0) : 0;
            // With a fastest clock of 16 MHz, a CAM on a 4 MHz chip gets the factor 4. The
            // division leaves no remainder because checkChipClocks has passed. An own clock of 0,
            // also used when the owner is no chip, must not reach it.
            if (own > 0)
                c->ScaleClockCounters(static_cast<int>(f / own));
        }
    }
    if (runList.empty())
        return stopRun("There is nothing to Simulate");

    double step = 0.0;
    int first = 0, total = 0;
    if (!ComputeTimeBase(myFastestSystemClock, view->simulationStartTime, view->simulationEndTime, step,
                         first, total)) {
        const std::string text = "The simulation times or the fastest chip system clock give no time steps.";
        showMessage(text, "Simulation Error", MB_ICONERROR, false);
        return stopRun(text);
    }
    scope->SetSampleInterval(step);

    // A local copy, because each step receives its address; the view's own setting is left alone.
    int showEquations = view->showSimulationEquations;
    bool headerWritten = false;
    bool stuck = false;
    int firstStep = 1;
    double time = view->simulationStartTime;
    // The run reads its objects at its end and when a message stops it; the plan ends before the run
    // lets its objects' state go.
    std::optional<SimRunPlan> plan(std::in_place, runList, view->probeList, SimRunPlan::Readers::RunEnd);
    plan->ReserveTraces(*scope, size_t(total - first));
    // The index counts from time zero, not from the start time, so the step numbers in the output
    // file begin at first.
    for (int i = first; i < total; ++i) {
        if ((i + 1) % 100 == 0)
            view->SetStatusText(strFormat("Iteration:  %d of %d (Press Esc to terminate)", i + 1, total));
        if (view->PollStopRequest()) {
            // The plan holds the state while it steps; the objects must have it before the message
            // opens.
            plan->BringObjectsUpToDate();
            showMessage(kTerminated, "Simulation", MB_OK, false);
            break;
        }
        const SimRunPlan::Outcome outcome = plan->Step(firstStep, &showEquations, time);
        if (outcome != SimRunPlan::Outcome::Done)
            plan->BringObjectsUpToDate();
        if (outcome == SimRunPlan::Outcome::Failed) {
            showMessage(kTerminated, "Simulation", MB_OK, false);
            break;
        }
        // A circuit without any generator gets the simple explanation. Otherwise the plan names
        // the CAMs it could not evaluate, so this has to happen before the plan is ended.
        if (outcome == SimRunPlan::Outcome::Stuck) {
            stuck = true;
            std::string text;
            if (view->generatorList.empty()) {
                text = "This circuit does not have a voltage source.\n\nThe simulation will be terminated.";
            } else {
                text =
                    "This circuit Contains a loop which is not simulating due to one or both of the "
                    "following "
                    "reasons:\n\n1) A Zero-Delay feedback loop is present in the circuit\n2) A CAM is never "
                    "receiving input voltage and therefore cannot simulate.\n\nThe simulation can not "
                    "proceed "
                    "until this configuration is corrected.\n\nThe following CAMs are included in the loop "
                    "which is not executing:\n\n";
                for (CAMg* c : plan->Unevaluated()) {
                    auto* owner = dynamic_cast<chip*>(c->GetOwnerChip());
                    text += strFormat("CAM %s from  %s\n", c->GetInstanceName().c_str(),
                                      owner ? owner->GetChipName().c_str() : "");
                }
            }
            showMessage(text, "Simulation Error", MB_ICONERROR, false);
            break;
        }
        // Reached only after a completed step: one that failed or got stuck adds no row and is not
        // counted. The flag is true just while the header is still to be written, the one time the
        // probes' path texts are used.
        const std::vector<ProbeSample>& samples = plan->SampleProbes(time, outputRequested && !headerWritten);
        if (outputRequested)
            AppendOutputLines(outputLines, headerWritten, i, samples);
        ++myFinishedSteps;
        time += step;
        firstStep = 0;
    }
    plan.reset();
    // The scope is shown after a user's stop or a failed step too, as there may be traces up to
    // that point, but not for a circuit that got stuck.
    if (!stuck)
        view->ShowScope();
    // A file that could not be written whole is the run's answer, as a report that stopped it is.
    const std::string failed =
        outputRequested ? writeOutputFile(outputLines, view->simulationOutputFileName, view) : "";
    endRun(false);
    return failed;
}

// Lists the CAMs that ran at least once, as RTF. One counts as compiled when it has an equation
// set above 0 and compiled code is not switched off. The average divides the time by the runs of
// all CAMs together: 8000 and 2000 runs in 50 ms give 0.005 ms.
std::string simulator::BuildRunStatistics(double milliseconds, bool doNotRunCompiled)
{
    std::string text;
    long long runs = 0;
    for (CAMg* c : registryObjects()) {
        if (c->GetSimRunCount() == 0)
            continue;
        runs += c->GetSimRunCount();
        if (c->GetSimEquationSet() > 0 && !doNotRunCompiled)
            text += strFormat(
                "CAM \\b\\cf5 %s \\cf0\\b0 (id = %d) was simulated with \\b\\cf3 COMPILED \\b0\\cf0 "
                "code and ran %d times \\par\n",
                c->GetInstanceName().c_str(), c->GetId(), static_cast<int>(c->GetSimRunCount()));
        else
            text +=
                strFormat("CAM \\b\\cf5 %s \\cf0\\b0 (id = %d) was simulated with \\b\\cf10 INTERPRETED "
                          "\\b0\\cf0 code and ran %d times\\par\n",
                          c->GetInstanceName().c_str(), c->GetId(), static_cast<int>(c->GetSimRunCount()));
    }
    text += strFormat("\\par\n\\b Total simulation time \\b0 = %f \\i ms \\i0\\par\n", milliseconds);
    text +=
        strFormat("\\b Total simulations \\b0 = %d \\par\n\\b Average time per simulation \\b0 = %f \\i ms "
                  "\\i0\\par\n",
                  static_cast<int>(runs), milliseconds / static_cast<double>(runs));
    return text;
}
