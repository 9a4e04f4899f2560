#pragma once
// The time-step simulation run: readies every placed CAM and input/output cell, checks the chip
// clocks, steps from the view's start time to its end time evaluating the due CAMs in signal order,
// samples the oscilloscope probes and writes the optional output file.
#include "foundation/Design.h"
#include "foundation/Drawable.h"

#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

class CAMg;
class CamRun;
class CompoundWire;
class GrafUtil;

// What a run reads of the view and asks of its window. The defaults answer as a headless program.
class SimulationView
{
public:
    virtual ~SimulationView() = default;

    double simulationStartTime = 0.0;
    double simulationEndTime = 0.0;
    int showSimulationEquations = 0;
    int doNotRunCompiledSimEq = 0;
    // Set by "CreateSimEquations": the first steps hand their equations to the source generator.
    int makeSimEquations = 0;
    std::string simEquationsFileName;
    // Empty: no output file.
    std::string simulationOutputFileName;
    std::vector<CompoundWire*> wires;
    std::vector<Drawable*> probeList;     // oProbe
    std::vector<Drawable*> generatorList; // sProbe

    // A message box through VMMsgBox; the button the user chose.
    virtual int ShowMessage(const std::string& text, const char* caption, unsigned style, bool isRtf);
    virtual void SetStatusText(const std::string&) {}
    // Looks at one pending event: paints repaint, Esc answers true; everything else waits.
    virtual bool PollStopRequest() { return false; }
    // The oscilloscope window comes to the front.
    virtual void ShowScope() {}
};

class simulator : public Drawable
{
public:
    static constexpr int kAnswerBufferSize = 15000;

    simulator();
    simulator(const std::string& name, GrafUtil* grafUtil, SimulationView* view);
    ~simulator() override;

    const vemo::WireList& GetWireList() const { return myWireList; }
    void SetWireList(const vemo::WireList& wires) { myWireList = wires; }
    // The highest system clock among the design's chips, as taken for the run (kHz).
    double GetFastestSystemClock() const { return myFastestSystemClock; }
    void SetFastestSystemClock(double clock) { myFastestSystemClock = clock; }
    int GetChipCount() const { return myChipCount; }
    const std::string& GetClockError() const { return myClockError; }
    char* GetAnswerBuffer() { return myAnswerBuffer; }
    // The view of the run; null for a simulator without one.
    SimulationView* GetView() const { return myView; }

    // The highest system clock among the chips of the design now; 0 without chips.
    static double FindFastestSystemClock();

    // One run; empty after a run that reached the step loop and wrote its output file, else the report
    // that stopped it or the output file's failure.
    std::string runSimulator(const vemo::WireList& wires);
    // 1 when every chip system clock divides the fastest one, else 0 after showing the clock error.
    int checkChipClocks();
    // One probe of the view's list as a step saw it, in list order.
    struct ProbeSample
    {
        bool active = false;
        int channel = 0;
        double value = 0.0;
        std::string path;
    };
    // Appends the step's output line (and the header line before the first one).
    static void AppendOutputLines(std::vector<std::string>& lines, bool& headerWritten, int stepIndex,
                                  const std::vector<ProbeSample>& probes);
    // Writes the lines as the file, whole or not at all; "" when written, else the text of the box
    // shown.
    static std::string writeOutputFile(const std::vector<std::string>& lines, const std::string& fileName,
                                       SimulationView* view = nullptr);

    // The time base: half a period of the fastest clock (kHz); the first index and the total. False
    // when the clock is not positive, a time is negative or the count passes the int range.
    static bool ComputeTimeBase(double fastestKHz, double start, double end, double& step, int& first,
                                int& total);
    // Statistics text of the CAMs after a run.
    static std::string BuildRunStatistics(double milliseconds, bool doNotRunCompiled);
    // The steps the last run went through (first index up to the last finished one).
    int GetFinishedSteps() const { return myFinishedSteps; }

private:
    // A run object of the run for the CAM (made at the run's set-up, owned until the run's end).
    CamRun& newRun(CAMg& cam);
    // Every CAM's run state forgotten (of the placed ones only, or of all), the run objects freed.
    void endRun(bool placedOnly);
    std::string stopRun(const std::string& text);
    int showMessage(const std::string& text, const char* caption, unsigned style, bool isRtf);

    char myAnswerBuffer[kAnswerBufferSize] = {};
    SimulationView* myView = nullptr;
    double myFastestSystemClock = 0.0;
    int myChipCount = 0;
    std::string myClockError;
    vemo::WireList myWireList;
    int myFinishedSteps = 0;
    // The run objects and what the model keeps for the run take their storage here, one object after
    // the other in the order they are prepared; released at the run's end.
    std::pmr::monotonic_buffer_resource myRunMemory;
    struct RunDeleter
    {
        void operator()(CamRun* run) const;
    };
    std::vector<std::unique_ptr<CamRun, RunDeleter>> myRuns;
};
