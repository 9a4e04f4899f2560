// The run's step plan against the steps it replaces: the sample designs' output files as the program
// wrote them before the plan, and runs with the plan beside runs without it.
#include "DesignFileTestSupport.h"
#include "ViewFixture.h"

#include "eqnpack/Eqnpack.h"
#include "simulation/SimulationEquations.h"
#include "simulation/simulator.h"

using namespace designtest;

namespace {

class RunPlan : public viewtest::ViewFixture
{
protected:
    void SetUp() override
    {
        viewtest::ViewFixture::SetUp();
        start();
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        previous = vemo::SetEquationLibrary({&chooseEquations, &ExecuteEquations, &ExecuteEquationValues, &ExecuteEquationsBound});
    }
    void TearDown() override
    {
        vemo::SetEquationLibrary(previous);
        viewtest::ViewFixture::TearDown();
    }
    // The design run headless from start to end with its output file; the run's answer.
    std::string run(double end, const std::string& csv)
    {
        VEMOViewModel& model = view->Model();
        SimulationView settings;
        settings.simulationEndTime = end;
        settings.simulationOutputFileName = csv;
        settings.wires = model.wireList;
        settings.probeList = model.probeList;
        settings.generatorList = model.generatorList;
        simulator sim("sim", nullptr, &settings);
        return sim.runSimulator(settings.wires);
    }
    vemo::EquationLibrary previous;
};

} // namespace

// The output files of 100 us of two sample designs are byte for byte those the steps without a plan
// wrote.
TEST_F(RunPlan, SampleDesignFilesAreTheOnesWrittenBeforeThePlan)
{
    for (const char* design : {"TwoChips", "BiquadLowpass"}) {
        SCOPED_TRACE(design);
        const std::string name = std::string(design) + "_100us.csv";
        ASSERT_EQ(view->Model().OpenDesign(std::string(VEMO_DATA_DIR) + "/Circuits/" + design + ".vmo", false), "");
        ASSERT_EQ(run(100e-6, root + name), "");
        EXPECT_EQ(readBytes(root + name), readBytes(fixture("simulation/" + name)));
    }
}
