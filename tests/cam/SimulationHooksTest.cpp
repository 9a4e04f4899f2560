// What the simulation run asks of a CAM: tracing, the contacts' simulation variables, the clocked
// variable sets, latching the arriving values and the readiness of the inputs.
#include "CAMgTestSupport.h"
#include "cam/CAMg.h"
#include "cam/ClockedVariables.h"
#include "cam/Contact.h"
#include "simulation/simulator.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A drawable that is not a contact. The tests make it a driver in two ways: by id, which tracing
// has to resolve, or directly with SetDrivingObject.
struct Generator : Drawable
{
    Generator() { SetObjectType(DRAWABLE_SPROBE); }
};

// An output whose value the test gives.
struct ValuedContact : Contact
{
    ValuedContact() : Contact(nullptr) {}
    // Writes the inherited cached value directly, so latching can be checked against an exact
    // number without running an equation.
    void SetValue(double v) { m_CachedSourceValue = v; }
};

// cam is the CAM under test, while source holds the outputs that drive it, so the evaluated flag
// of the driving side can be switched on its own. The owner is set because tracing messages put
// its name before the instance name, as in "Chip1/Gain1".
struct Hooks : ::testing::Test
{
    Hooks() : cam("gain"), source("src")
    {
        cam.SetUserVisibleInstanceName("Gain1");
        cam.SetOwner(&owner);
        source.SetUserVisibleInstanceName("Src1");
    }
    // The CAM receives the contact through ContactPtr, so the returned raw pointer is for setup
    // and checks and must not be deleted by the test.
    Contact* add(CAMg& to, const char* name, int type)
    {
        auto* c = new Contact(nullptr);
        c->SetName(name);
        c->SetContactType(type);
        c->SetOwnerCAM(&to);
        to.AddContact(CAMg::ContactPtr(c));
        return c;
    }
    // Places a type 9 output in source, not in cam. An input driven by it therefore depends on
    // whether source has been evaluated.
    ValuedContact* addOutput(const char* name, double value)
    {
        auto* c = new ValuedContact;
        c->SetName(name);
        c->SetContactType(9);
        c->SetOwnerCAM(&source);
        c->SetValue(value);
        source.AddContact(CAMg::ContactPtr(c));
        return c;
    }
    // Declared before the CAMs because members are destroyed in reverse order: owner and generator
    // must outlive the CAMs that hold pointers to them.
    NamedChip owner;
    Generator generator;
    CAMg cam, source;
};

TEST_F(Hooks, TracingNeedsASimulatorAndTriesEveryContact)
{
    // The old text shows that tracing clears earlier errors even when it gives up at once for lack
    // of a wire list.
    cam.AppendError("old");
    EXPECT_FALSE(cam.TraceContactSources(nullptr));
    EXPECT_EQ(cam.GetErrorText(), "");

    // The two plain inputs, types 0 and 2, surround contacts that must not be reported: an output,
    // a terminal with a generator id and a type 18 contact.
    add(cam, "a", 0);
    add(cam, "out", 9);
    add(cam, "term", 17)->SetSignalGeneratorId(generator.GetId());
    add(cam, "fixed", 18);
    add(cam, "b", 2);
    simulator sim;
    // A new simulator has an empty wire list, so a plain input has no wire through which to find a
    // source.
    EXPECT_FALSE(cam.TraceContactSources(&sim.GetWireList()));
    // Both unconnected inputs are reported, in contact order.
    EXPECT_EQ(cam.GetErrorText(),
              "\n\nInput Contact Node \\b \"a\" \\b0 from CAM \\b \"Chip1/Gain1\" \\b0  is not connected to "
              "any Input Sources.\\par\\par\n"
              "\n\nInput Contact Node \\b \"b\" \\b0 from CAM \\b \"Chip1/Gain1\" \\b0  is not connected to "
              "any Input Sources.\\par\\par\n");
    // The terminal comes after the failing input "a" and is still resolved, so a failure must not
    // end the pass over the contacts.
    EXPECT_EQ(cam.FindContactByName("term")->GetDrivingObject(), &generator);

    // With an output and a generator-fed terminal there is nothing left unconnected, so tracing
    // succeeds and leaves no text.
    CAMg fed("fed");
    add(fed, "out", 24);
    add(fed, "term", 17)->SetSignalGeneratorId(generator.GetId());
    EXPECT_TRUE(fed.TraceContactSources(&sim.GetWireList()));
    EXPECT_EQ(fed.GetErrorText(), "");
}

TEST_F(Hooks, VariablesAreMadeAndReleasedByContactType)
{
    // Each row gives a contact type and whether it has a driver, then which variable sets must
    // exist after the check and whether the contact's trace text must be reported. For example,
    // type 0 gets an input set when driven, but a report and no set when undriven.
    struct Case
    {
        int type;
        bool driven;
        bool input, output, reported;
    } cases[] = {
        {0, true, true, false, false},    {1, true, true, false, false},   {2, true, true, false, false},
        {3, true, true, false, false},    {17, true, true, false, false},  {0, false, false, false, true},
        {17, false, false, false, true},  {18, false, true, false, false}, {8, false, false, true, false},
        {9, false, false, true, false},   {10, false, false, true, false}, {11, false, false, true, false},
        {24, false, false, true, false},  {25, false, false, true, false}, {4, true, false, false, false},
        {12, false, false, false, false},
    };
    for (const Case& k : cases) {
        CAMg one("one");
        // Called while the CAM has no contacts, so a "pin" variable found later cannot come from
        // this call.
        one.CreateSimEquationVariables();
        Contact* c = add(one, "pin", k.type);
        simulator sim;
        one.TraceContactSources(&sim.GetWireList());
        // Copied before a driver is attached, as this is the text the check must repeat for an
        // undriven input.
        const std::string trace = c->GetTraceText();
        // The driver is attached after tracing, so the outcome of the trace cannot replace it.
        if (k.driven)
            c->SetDrivingObject(&generator);
        // Tracing may have left its own messages. They are dropped here so that the text compared
        // below comes from CheckContactConnections alone.
        one.GetAndClearLoadErrors();
        // The check returns true even for rows that report an unconnected input; the problem shows
        // in the error text, not in the result.
        EXPECT_TRUE(one.CheckContactConnections());
        EXPECT_EQ(c->GetInputVariableSet() != nullptr, k.input) << "type " << k.type;
        EXPECT_EQ(c->GetOutputVariableSet() != nullptr, k.output) << "type " << k.type;
        EXPECT_EQ(one.GetErrorText(), k.reported ? trace : std::string()) << "type " << k.type;
        // An output's run variable starts at 0.0.
        double v = -1;
        EXPECT_EQ(one.GetSimEquationVariables()->GetDouble("pin", v) != 0, k.output) << "type " << k.type;

        // Both kinds of set must be gone after the reset, whichever of them the type had received.
        EXPECT_TRUE(one.ResetContactSources());
        EXPECT_EQ(c->GetInputVariableSet(), nullptr) << "type " << k.type;
        EXPECT_EQ(c->GetOutputVariableSet(), nullptr) << "type " << k.type;
    }
}

TEST_F(Hooks, ClockedSetsAreFoundByName)
{
    // One variable of each kind: the int, long and double become clocked sets, while the string is
    // kept out of them and listed by name.
    cam.GetSimVariables().SetInt("count", 1);
    cam.GetSimVariables().SetLong("wide", 2);
    cam.GetSimVariables().SetDouble("level", 0.5);
    cam.GetSimVariables().SetString("mode", "fast");
    EXPECT_FALSE(cam.BuildClockedVariableSets()); // no run variables yet
    cam.CreateSimEquationVariables();
    ASSERT_TRUE(cam.BuildClockedVariableSets());
    ASSERT_EQ(cam.GetClockedVariableSets().size(), 3u);
    EXPECT_FALSE(cam.GetClockedVariableSets()[0]->IsDouble());
    EXPECT_FALSE(cam.GetClockedVariableSets()[1]->IsDouble());
    EXPECT_TRUE(cam.GetClockedVariableSets()[2]->IsDouble());
    EXPECT_EQ(cam.GetSimStringNames(), std::vector<std::string>{"mode"});
    std::string mode;
    EXPECT_TRUE(cam.GetSimEquationVariables()->GetString("mode", mode));
    EXPECT_EQ(mode, "fast");

    Contact* in = add(cam, "in", 0);
    in->SetDrivingObject(&generator);
    add(cam, "out", 25);
    add(cam, "level", 1)->SetDrivingObject(&generator); // the CAM's own set of that name comes first
    cam.CheckContactConnections();

    struct Case
    {
        // Tokens 102 to 105 address samples in a set. The rows with 101 and 106 use names that do
        // exist, so their failure comes from the token alone.
        const char* name;
        int token;
        bool found;
    } cases[] = {{"count", 103, true},    {"level", 102, true},  {"in", 105, true},    {"out", 104, true},
                 {"nothing", 102, false}, {"level", 106, false}, {"count", 101, false}};
    for (const Case& k : cases) {
        // Both setters accept both kinds of set, so each found row receives 7 first and 1.5
        // second.
        EXPECT_EQ(cam.SetClockedVariableValue(k.name, k.token, 7), k.found) << k.name << " " << k.token;
        EXPECT_EQ(cam.SetClockedDoubleVariable(k.name, k.token, 1.5), k.found) << k.name << " " << k.token;
    }
    // The int set still reads 7 after the double write of 1.5, while the double sets read 1.5.
    EXPECT_EQ(cam.FindClockedVariableSet("count")->GetInt(103, 0), 7);
    EXPECT_DOUBLE_EQ(cam.FindClockedVariableSet("level")->GetDouble(102, 0), 1.5);
    EXPECT_EQ(cam.FindClockedVariableSet("level"), cam.GetClockedVariableSets()[2].get());
    EXPECT_DOUBLE_EQ(in->GetInputVariableSet()->GetDouble(105, 0), 1.5);
    // Only token 105 was written for "in", so its value under 102 must still be 0.0: the tokens
    // keep separate samples.
    EXPECT_DOUBLE_EQ(in->GetInputVariableSet()->GetDouble(102, 0), 0.0);
    EXPECT_DOUBLE_EQ(cam.FindContactByName("out")->GetOutputVariableSet()->GetDouble(104, 0), 1.5);
}

TEST_F(Hooks, LatchingStoresTheArrivingValueOnEnabledClocks)
{
    Contact* in = add(cam, "in", 0);
    in->SetDrivingObject(addOutput("out", 2.5));
    Contact* term = add(cam, "term", 17);
    term->SetDrivingObject(&generator);
    // Undriven, so CheckContactConnections gives it no input set, and latching has to pass over
    // it.
    Contact* open = add(cam, "open", 2); // no source: nothing to store into
    add(cam, "result", 8);
    cam.CreateSimEquationVariables();
    cam.CheckContactConnections();
    // A value other than 0.0 is stored first, so the 0.0 expected later proves that latching wrote
    // it.
    term->GetInputVariableSet()->SetDouble(102, 9.0);
    // Clock index n goes with token 102 + n: enabling 0 and 2 fills 102 and 104 and leaves 103 and
    // 105 at 0.0.
    cam.SetClockEnabled(0, true);
    cam.SetClockEnabled(2, true);

    EXPECT_TRUE(cam.LatchInputContactValues(0.001));
    ClockedVariableSet* s = in->GetInputVariableSet();
    EXPECT_DOUBLE_EQ(s->GetDouble(102, 0), 2.5);
    EXPECT_DOUBLE_EQ(s->GetDouble(103, 0), 0.0);
    EXPECT_DOUBLE_EQ(s->GetDouble(104, 0), 2.5);
    EXPECT_DOUBLE_EQ(s->GetDouble(105, 0), 0.0);
    EXPECT_DOUBLE_EQ(s->GetDouble(102, 1), 0.0); // sample 0 is set, not pushed
    // A generator with no probe behind it gives 0.0.
    EXPECT_DOUBLE_EQ(term->GetInputVariableSet()->GetDouble(102, 0), 0.0);
    EXPECT_EQ(open->GetInputVariableSet(), nullptr);

    // With no clock enabled nothing is stored.
    cam.SetClockEnabled(0, false);
    cam.SetClockEnabled(2, false);
    // A marker value: had latching still stored anything, 2.5 would have replaced it.
    s->SetDouble(102, -1.0);
    EXPECT_TRUE(cam.LatchInputContactValues(0.0));
    EXPECT_DOUBLE_EQ(s->GetDouble(102, 0), -1.0);
}

TEST_F(Hooks, AllInputsReady)
{
    EXPECT_TRUE(cam.AreAllInputsReady()); // no contacts
    // Outputs wait for nothing, so they do not affect readiness.
    add(cam, "out", 9);
    add(cam, "out2", 24);
    EXPECT_TRUE(cam.AreAllInputsReady());
    // A contact driven by a generator is ready without any CAM having been evaluated.
    add(cam, "gen", 0)->SetDrivingObject(&generator);
    add(cam, "fixed", 18)->CreateSimulationVariables(); // fed by its own DC source
    EXPECT_TRUE(cam.AreAllInputsReady());
    Contact* in = add(cam, "in", 1);
    EXPECT_FALSE(cam.AreAllInputsReady()); // no driver
    in->SetDrivingObject(addOutput("src_out", 1.0));
    EXPECT_FALSE(cam.AreAllInputsReady()); // the driving CAM is not evaluated yet
    source.SetSimEvaluated(true);
    EXPECT_TRUE(cam.AreAllInputsReady());
}

TEST_F(Hooks, ResetSimulationStateForgetsTheRun)
{
    // This flag and divisor describe clock A for CreateClockCounters.
    cam.SetIntVariable("CLOCKA:", 1);
    cam.SetIntVariable("clocka_systemClock_divisor", 2);
    cam.GetSimVariables().SetDouble("level", 0.0);
    Contact* in = add(cam, "in", 0);
    in->SetDrivingObject(&generator);
    Contact* fixed = add(cam, "fixed", 18);
    cam.CreateSimEquationVariables();
    cam.BuildClockedVariableSets();
    cam.CheckContactConnections();
    cam.CreateClockCounters();
    cam.SetSimEquationSet(3);
    cam.SetSimPrologue("double x = 1;\n");
    cam.SetSimEvaluated(true);
    // The type 18 contact must have its source by now, or the null check after the reset would
    // prove nothing.
    ASSERT_NE(fixed->GetDrivingObject(), nullptr);

    cam.ResetSimulationState();
    EXPECT_FALSE(cam.IsSimEvaluated());
    EXPECT_EQ(cam.GetSimPrologue(), "");
    EXPECT_TRUE(cam.GetClockedVariableSets().empty());
    EXPECT_TRUE(cam.GetClockCounters().empty());
    EXPECT_EQ(cam.GetSimEquationVariables(), nullptr);
    EXPECT_EQ(cam.GetSimEquationSet(), 3); // a matched set outlives the run
    EXPECT_EQ(in->GetInputVariableSet(), nullptr);
    EXPECT_EQ(fixed->GetInputVariableSet(), nullptr);
    EXPECT_EQ(fixed->GetDrivingObject(), nullptr); // its DC source went with it
    EXPECT_EQ(in->GetDrivingObject(), &generator); // tracing results stay until the next trace
}

TEST_F(Hooks, ExpiredClockHoldsSetsAndContacts)
{
    // Clock B alone is described here, so it gets a counter and clock A does not. Its samples are
    // stored under token 103.
    cam.SetIntVariable("CLOCKB:", 1);
    cam.SetIntVariable("clockb_systemClock_divisor", 3);
    cam.GetSimVariables().SetDouble("level", 0.0);
    cam.GetSimVariables().SetInt("count", 0);
    Contact* out = add(cam, "out", 10);
    cam.CreateSimEquationVariables();
    cam.BuildClockedVariableSets();
    cam.CheckContactConnections();
    cam.CreateClockCounters();
    ClockedVariableSet* level = cam.FindClockedVariableSet("level");
    // A push moves older samples back by one: after these two calls sample 0 is 2.0 and sample 1
    // is 1.0. The hold then repeats the newest, giving 2.0, 2.0, 1.0.
    level->PushDouble(103, 1.0);
    level->PushDouble(103, 2.0);
    out->GetOutputVariableSet()->PushDouble(103, 4.0);
    level->PushDouble(102, 5.0);
    ClockedVariableSet* count = cam.FindClockedVariableSet("count");
    ASSERT_NE(count, nullptr);
    ASSERT_FALSE(count->IsDouble());
    count->PushInt(103, 7);
    count->PushInt(103, 8);

    cam.TickClockCounters(); // the counter expires on the first step
    EXPECT_DOUBLE_EQ(level->GetDouble(103, 0), 2.0);
    EXPECT_DOUBLE_EQ(level->GetDouble(103, 1), 2.0);
    EXPECT_DOUBLE_EQ(level->GetDouble(103, 2), 1.0);
    EXPECT_EQ(count->GetInt(103, 0), 8);
    EXPECT_EQ(count->GetInt(103, 1), 8);
    EXPECT_EQ(count->GetInt(103, 2), 7);
    EXPECT_DOUBLE_EQ(out->GetOutputVariableSet()->GetDouble(103, 1), 4.0);
    // Clock A has no counter: its samples stay.
    EXPECT_DOUBLE_EQ(level->GetDouble(102, 0), 5.0);
    EXPECT_DOUBLE_EQ(level->GetDouble(102, 1), 0.0);

    cam.ReloadExpiredClockCounters();
    // The samples are now 3.0, 2.0, 2.0, 1.0. Another hold would move 3.0 into sample 1, so
    // reading 2.0 there shows that none took place.
    level->PushDouble(103, 3.0);
    cam.TickClockCounters(); // not expired: no hold
    EXPECT_DOUBLE_EQ(level->GetDouble(103, 1), 2.0);
}

TEST(Simulator, KeepsTheWiresAndTheFastestClock)
{
    simulator sim;
    EXPECT_EQ(sim.GetObjectType(), DRAWABLE_PLAIN);
    EXPECT_TRUE(sim.GetWireList().empty());
    // A new simulator starts from the value of the static search; the setter then replaces it for
    // this object.
    EXPECT_DOUBLE_EQ(sim.GetFastestSystemClock(), simulator::FindFastestSystemClock());
    sim.SetFastestSystemClock(4000.0);
    EXPECT_DOUBLE_EQ(sim.GetFastestSystemClock(), 4000.0);
}

} // namespace
