// A CAM's run (CamRun): readying it and one step of its equations (interpreted, or by its
// compiled set); the answer is stored through its step cache (SimStepCache.cpp).
#include "simulation/CamRun.h"

#include "cam/CAMg.h"
#include "cam/EquationStatements.h"
#include "equations/Interpret.h"
#include "foundation/VMMsgBox.h"
#include "foundation/Vu_timer_Object.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/StrFormat.h"
#include "simulation/SimStepCache.h"
#include "simulation/SimulationEquations.h"
#include "simulation/simulator.h"
#include "simulation/ui/DebugDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>

using vemo::strFormat;

namespace {

std::unique_ptr<Interpret>& sharedInterpreter()
{
    static std::unique_ptr<Interpret> interpreter;
    return interpreter;
}

std::string& interpreterFolder()
{
    static std::string folder;
    return folder;
}

const std::string kParameterCount = "NumberOfParameters";

} // namespace

namespace vemo {

Interpret& SimulationInterpreter()
{
    auto& ip = sharedInterpreter();
    if (!ip)
        ip = interpreterFolder().empty() ? std::make_unique<Interpret>()
                                         : std::make_unique<Interpret>(interpreterFolder());
    return *ip;
}

void SetSimulationInterpreterFolder(const std::string& folder)
{
    interpreterFolder() = folder;
    sharedInterpreter().reset();
}

} // namespace vemo

namespace {

vemo::EquationLibrary& installedLibrary()
{
    static vemo::EquationLibrary library;
    return library;
}

} // namespace

vemo::EquationLibrary vemo::SetEquationLibrary(const EquationLibrary& library)
{
    EquationLibrary previous = installedLibrary();
    installedLibrary() = library;
    return previous;
}

const vemo::EquationLibrary& vemo::GetEquationLibrary()
{
    return installedLibrary();
}

int CamRun::Prepare(const vemo::WireList* wires, simulator* sim)
{
    CAMg& cam = myCam;
    mySimulator = sim;
    CreateClockCounters();
    cam.SetSimRunCount(0);
    SetEvaluated(false);
    CreateVariables();
    // The equation variable collection is described as "part of the CAM for its whole life and never
    // emptied". It is emptied here, at every preparation, on purpose: a run starts from its own values,
    // and none of an earlier run's step values reach this run's chooser. (The output mode of the
    // multiplexed input cells declares names that only a kept collection would hold; those cells run
    // interpreted.)
    cam.GetEquationVariables().RemoveAll();
    cam.GetAndClearLoadErrors();
    if (!sim)
        return 0;
    if (wires)
        sim->SetWireList(*wires);
    if (!cam.TraceContactSources(&sim->GetWireList()))
        return 0;
    myPrologue = cam.BuildSimulationPrologue();
    if (!cam.CheckContactConnections() || !BuildClockedVariableSets())
        return 0;
    cam.ComputeFeedthroughFlag();
    return 1;
}

int CamRun::Step(int firstStep, int* showEquations, double time)
{
    CAMg& cam = myCam;
    cam.CountSimRun();
    std::string& text = myStepText;
    text.clear();
    int32_t* const latches = EnabledClocks();
    latches[0] = latches[1] = latches[2] = latches[3] = 0;
    const SimulationView* view = mySimulator ? mySimulator->GetView() : nullptr;
    const vemo::EquationLibrary& library = installedLibrary();
    const bool compiled = cam.GetSimEquationSet() >= 1 && cam.GetSimRunCount() >= 2 &&
                          !(view && view->doNotRunCompiledSimEq) && !(showEquations && *showEquations) &&
                          library.executeEquations && mySimulator;
    const int* used = myUsedClocks;
    GenericVariableCollection& eq = cam.GetEquationVariables();
    int count = 0;

    SimStepCache& cache = Cache();
    // A compiled step writes through the plan made on an earlier one; a compiled step without one
    // writes by name and makes it.
    const bool planned = compiled && cache.writeCompiledStep(firstStep, time, count);
    SimStepPlan& plan = cache.plan;
    if (!planned)
        cache.writeStepByName(firstStep, time, compiled, count);
    if (cache.stringHints.size() != myStringNames.size())
        cache.stringHints.resize(myStringNames.size());
    for (size_t i = 0; i < myStringNames.size(); ++i) {
        const std::string& name = myStringNames[i];
        auto& hints = cache.stringHints[i];
        GenericVariable* v =
            myVariables ? myVariables->Find(name, hints.first) : nullptr;
        if (!v || v->myType != kGvString)
            continue;
        if (compiled)
            eq.SetString(name, v->myString, hints.second);
        else
            CAMg::AddStringDeclaration(v->myString, name, text, eq, compiled);
    }

    // GetIntVariable("m_simulation_trace") through a kept position; while the CAM has no such variable,
    // the search is made again only when its variables change in number or the last is that one.
    static const std::string kTrace = "m_simulation_trace";
    int trace = 0;
    const int variables = cam.GetGenericVariables().GetCount();
    if (cache.traceAbsentAt != variables ||
        (variables > 0 && cam.GetGenericVariables().myVariables[size_t(variables)]->myName == kTrace)) {
        const GenericVariable* v = cam.GetGenericVariables().Find(kTrace, cache.traceHint);
        if (v && v->myType == kGvInt)
            trace = v->myInt;
        cache.traceAbsentAt = v ? -1 : variables;
    }
    const int parameters = count + cam.GetSimulationDeclarationCount();
    std::string& answer = myAnswer;
    answer.clear();
    if (compiled) {
        if (planned) {
            plan.parameters->myType = kGvInt;
            plan.parameters->myInt = parameters;
        } else {
            eq.SetInt(kParameterCount, parameters, cache.fixedHints[2]);
            cache.makeCompiledStepPlan();
        }
        // A traced step shows its answer's text.
        if (library.executeEquationValues && !trace && cache.storeStepValues(library, used))
            return 1;
        return RunCompiledStepByText(library, showEquations, trace);
    }
    runStepInterpreted(parameters, view, library);
    return finishStep(answer, 0, &vemo::SimulationInterpreter(), showEquations, trace);
}

int CamRun::RunCompiledStepByText(const vemo::EquationLibrary& library, int* showEquations, int trace)
{
    CAMg& cam = myCam;
    GenericVariableCollection& eq = cam.GetEquationVariables();
    char* buffer = mySimulator->GetAnswerBuffer();
    const int size = simulator::kAnswerBufferSize;
    // A set that writes nothing leaves the marker; one that fills the buffer leaves no terminator.
    buffer[0] = '\x01';
    buffer[1] = '\0';
    buffer[size - 1] = '\0';
    eq.myReserved[0] = 1;
    const int result = library.executeEquations(eq, cam.GetSimEquationSet(), buffer, size);
    eq.myReserved[0] = 0;
    // 1: the set gave no answer; 2: its answer filled the buffer.
    int failure = 0;
    // A compiled set's answer is read where the set wrote it.
    std::string_view answerText;
    if (result != 1 || buffer[0] == '\x01')
        failure = 1;
    else if (buffer[size - 1] != '\0')
        failure = 2;
    else
        answerText = buffer;
    buffer[size - 1] = '\0';
    return finishStep(answerText, failure, nullptr, showEquations, trace);
}

int CamRun::finishStep(std::string_view answerText, int failure, Interpret* interpreter, int* showEquations,
                     int trace)
{
    CAMg& cam = myCam;
    if ((showEquations && *showEquations) || trace)
        showStep(answerText, showEquations);
    if (failure != 0 || answerText == "ERROR") {
        const int size = simulator::kAnswerBufferSize;
        const std::string message =
            failure == 1 ? strFormat("The compiled equation set %d gave no answer.", cam.GetSimEquationSet())
            : failure == 2
                ? strFormat("The answer of the compiled equation set %d is longer than %d characters.",
                            cam.GetSimEquationSet(), size - 1)
                : std::string();
        return reportStepError(interpreter, message, showEquations);
    }
    return StoreResults(answerText, myUsedClocks);
}


// The interpreted step: the program text (declarations, prologue, equations) run by the interpreter,
// its answer in myAnswer; on a run's first step the chooser picks the compiled set.
void CamRun::runStepInterpreted(int parameters, const SimulationView* view,
                              const vemo::EquationLibrary& library)
{
    CAMg& cam = myCam;
    std::string& text = myStepText;
    std::string& answer = myAnswer;
    GenericVariableCollection& eq = cam.GetEquationVariables();
    const bool firstRun = cam.GetSimRunCount() == 1;
    if (firstRun)
        ParseVariableDeclarations(myPrologue, eq);
    // "//CAMg name =  %s; \n", "int simulationRunCount = %d; \n", "int NumberOfParameters = %d; \n",
    // the step values, the prologue and (below) the equations, built in one buffer.
    std::string& program = myStepProgram;
    program.clear();
    program.reserve(text.size() + myPrologue.size() + cam.GetSimEquations().size() + 128);
    program += "//CAMg name =  ";
    program += cam.GetInstanceName();
    program += "; \nint simulationRunCount = ";
    vemo::appendInt(program, static_cast<int>(cam.GetSimRunCount()));
    program += "; \nint NumberOfParameters = ";
    vemo::appendInt(program, parameters);
    program += "; \n";
    program += text;
    program += myPrologue;
    text.swap(program);
    // The chooser runs on the first step of every run, so a changed CAM never keeps a stale set.
    if (firstRun) {
        if (cam.GetSimEquationSet() == 0 && view && view->makeSimEquations) {
            Vu_timer_Object timer("formCompilableEquations");
            SimEquationCompiler& generator = GetSimEquationCompiler();
            generator.SetOutputFileName(view->simEquationsFileName);
            generator.AddEquationSet(eq, cam.GetSimEquations(), cam.GetId(), cam.GetModuleName());
        }
        Vu_timer_Object timer("chooseEquations");
        cam.SetSimEquationSet(library.chooseEquations ? library.chooseEquations(eq, cam.GetSimEquations()) : 0);
    }
    text += cam.GetSimEquations();
    answer = vemo::SimulationInterpreter().Execute(text);
}

// The step's text and answer shown (the trace or the step display), the answer kept apart first.
void CamRun::showStep(std::string_view& answerText, int* showEquations)
{
    std::string& text = myStepText;
    std::string& answer = myAnswer;
    // The display may run events: the answer is kept apart from the shared buffer first.
    if (answerText.data() != answer.data()) {
        answer.assign(answerText);
        answerText = answer;
    }
    const std::string shown =
        "\n\n--------------------------\nEquations Plus return Data displayed:\n\nreturn "
        "Data:\n" +
        std::string(answerText) + "\n\n--------------------------\nInput equations:\n\n" + text +
        "\n\n--------------------------\n";
    if (vemo::showDisplayText(nullptr, shown)) {
        if (showEquations)
            *showEquations = 0;
        myCam.SetIntVariable("m_simulation_trace", 0);
    }
}

// A failed step: the flag, the log and the display of the error.
int CamRun::reportStepError(Interpret* interpreter, const std::string& failure, int* showEquations)
{
    const std::string& text = myStepText;
    myCam.SetIntVariable("RunTimeErrors_detected", 1);
    const std::string report = "\n****************Simulation  Run Error**********\n" +
                               (interpreter ? interpreter->GetErrorMessage() : failure + "\n") + text;
    std::string path;
    AppendToLogFile(path, report, "simulation_error.txt");
    if (vemo::showDisplayText(nullptr, report) && showEquations)
        *showEquations = 0;
    return 0;
}

