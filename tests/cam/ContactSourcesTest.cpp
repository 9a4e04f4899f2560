// Source tracing of contacts, their simulation variable sets and the values arriving at them.
#include "CAMgTestSupport.h"
#include "cam/CAMg.h"
#include "cam/ClockedVariables.h"
#include "cam/Contact.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Fixture : ::testing::Test
{
    Fixture()
    {
        cam = std::make_unique<CAMg>("gain");
        cam->SetUserVisibleInstanceName("Gain1");
        cam->SetOwner(&chipOwner);
        source = std::make_unique<CAMg>("src");
        source->SetUserVisibleInstanceName("Src1");
    }
    std::unique_ptr<Contact> contact(CAMg* owner, const char* name, int type)
    {
        auto c = std::make_unique<Contact>(nullptr);
        c->SetName(name);
        c->SetContactType(type);
        c->SetOwnerCAM(owner);
        return c;
    }
    NamedChip chipOwner;
    std::unique_ptr<CAMg> cam, source;
};

TEST_F(Fixture, NoSourceFailsWithTheRichTextMessage)
{
    auto in = contact(cam.get(), "in1", 0);
    auto other = contact(cam.get(), "in2", 1); // inputs are no sources
    EXPECT_FALSE(in->TraceSourceAmong({other.get()}));
    EXPECT_EQ(in->GetTraceText(),
              "\n\nInput Contact Node \\b \"in1\" \\b0 from CAM \\b \"Chip1/Gain1\" \\b0  is not "
              "connected to any Input Sources.\\par\\par\n");
    EXPECT_EQ(in->GetDrivingObject(), nullptr);
    EXPECT_FALSE(in->CreateSimulationVariables());
    EXPECT_DOUBLE_EQ(in->GetSourceValue(0.0), 10.0);
}

TEST_F(Fixture, OneSourceDrives)
{
    auto in = contact(cam.get(), "in1", 0);
    auto out = contact(source.get(), "out1", 8);
    EXPECT_TRUE(in->TraceSourceAmong({out.get()}));
    EXPECT_EQ(in->GetTraceText(), "\n\n");
    EXPECT_EQ(in->GetDrivingObject(), out.get());
    ASSERT_TRUE(in->CreateSimulationVariables());
    ASSERT_NE(in->GetInputVariableSet(), nullptr);
    // The driving CAM has not been evaluated in this step.
    EXPECT_FALSE(in->IsSourceReady());
    EXPECT_EQ(in->GetSourceVariableSet(), in->GetInputVariableSet()); // an output driver feeds the own set
    ASSERT_TRUE(out->CreateSimulationVariables());
    ASSERT_NE(out->GetOutputVariableSet(), nullptr);
    EXPECT_TRUE(out->HoldClockedValue(102));
    EXPECT_TRUE(in->ReleaseSimulationVariables());
    EXPECT_EQ(in->GetInputVariableSet(), nullptr);
}

TEST_F(Fixture, TwoSourcesAreInvalid)
{
    auto in = contact(cam.get(), "in1", 0);
    auto a = contact(source.get(), "outA", 8);
    auto b = contact(nullptr, "outB", 24);
    EXPECT_FALSE(in->TraceSourceAmong({a.get(), b.get()}));
    const std::string expected =
        "\n\n" + std::string("Input Contact Node in1 (id = ") + std::to_string(in->GetId()) +
        ") from CAM Chip1/Gain1 is connected to 2 invalid sources.  Those sources are:\n"
        "Source Contact Name = outA (id = " +
        std::to_string(a->GetId()) + ") from CAMc named Src1 (id = " + std::to_string(source->GetId()) +
        ")\nSource Contact Name = outB (id = " + std::to_string(b->GetId()) + ")\n";
    EXPECT_EQ(in->GetTraceText(), expected);
    EXPECT_EQ(in->GetDrivingObject(), nullptr);
}

TEST_F(Fixture, OutputsAndNullInputsNeedNoSource)
{
    for (int type : {8, 9, 10, 11, 24, 25, 18}) {
        auto c = contact(cam.get(), "x", type);
        EXPECT_TRUE(c->TraceSourceAmong({})) << type;
        EXPECT_EQ(c->GetTraceText(), "\n\n");
    }
}

TEST_F(Fixture, UnconnectedNullInputReadsTheDcSource)
{
    auto c = contact(cam.get(), "nin", 18);
    ASSERT_TRUE(c->CreateSimulationVariables());
    Drawable* d = c->GetDrivingObject();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetObjectType(), DRAWABLE_VOLTAGESOURCE);
    EXPECT_TRUE(c->IsSourceReady());
    EXPECT_TRUE(c->IsSignalReady());
    EXPECT_DOUBLE_EQ(c->GetSourceValue(0.5), -1.23456789);
    EXPECT_EQ(c->GetSourceVariableSet(), c->GetInputVariableSet());
    const int id = d->GetId();
    EXPECT_TRUE(c->ReleaseSimulationVariables());
    EXPECT_EQ(c->GetDrivingObject(), nullptr);
    EXPECT_EQ(Drawable::GetObjectById(id), nullptr);
}

TEST_F(Fixture, ValueRulesOfInputs)
{
    auto out = contact(source.get(), "out1", 8);
    ASSERT_TRUE(out->CreateSimulationVariables());
    auto cellIn = contact(cam.get(), "cin", 2);  // an in-chip terminal
    auto inner = contact(cam.get(), "inner", 0); // fed by the terminal, which has no output set
    cellIn->SetDrivingObject(out.get());
    EXPECT_DOUBLE_EQ(cellIn->GetSourceValue(0.0), 0.0);
    inner->SetDrivingObject(cellIn.get());
    // A driver that is not an output and not generator-fed gives the fixed 10.0.
    EXPECT_DOUBLE_EQ(inner->GetSourceValue(0.0), 10.0);
    // Its output set does not exist: no set and no crash.
    EXPECT_EQ(inner->GetSourceVariableSet(), nullptr);
    // Any other type reads 0 as its cached value.
    auto spare = contact(cam.get(), "spare", 4);
    EXPECT_DOUBLE_EQ(spare->GetCachedValue(), 0.0);
    EXPECT_FALSE(spare->HoldClockedValue(102));
}

// The value and set read with one lookup of the driver are those GetSourceValue and then
// GetSourceVariableSet give, and leave the same kept value, for every input type and kind of driver.
TEST_F(Fixture, ValueAndSetTogetherMatchTheSeparateReads)
{
    auto driver = [&](const char* name, int type, int objectType) {
        auto c = contact(source.get(), name, type);
        c->SetObjectType(objectType);
        c->CreateSimulationVariables();
        c->SetSimulationOutputValue(0.75);
        return c;
    };
    std::vector<std::unique_ptr<Contact>> contacts;
    contacts.push_back(driver("out9", 9, DRAWABLE_CONTACT));
    contacts.push_back(driver("out24", 24, DRAWABLE_CONTACT));
    contacts.push_back(driver("node8", 8, DRAWABLE_WIRENODE));
    contacts.push_back(driver("in2", 2, DRAWABLE_CONTACT));
    contacts.push_back(driver("in3", 3, DRAWABLE_WIRENODE));
    Contact::SimulatorVoltageSource dc(-2.5);
    std::vector<Drawable*> drivers = {nullptr, &dc};
    for (const auto& c : contacts)
        drivers.push_back(c.get());
    for (int type : {0, 1, 2, 3, 17, 18, 4}) {
        for (Drawable* d : drivers) {
            auto separate = contact(cam.get(), "in", type);
            auto together = contact(cam.get(), "in", type);
            for (Contact* c : {separate.get(), together.get()}) {
                c->CreateSimulationVariables();
                c->SetDrivingObject(d);
                c->SetSimulationOutputValue(0.25);
            }
            const std::string where =
                "type " + std::to_string(type) + " driver " + (d ? d->GetName() : "none");
            const double value = separate->GetSourceValue(0.0);
            ClockedVariableSet* set = separate->GetSourceVariableSet();
            ClockedVariableSet* setTogether = reinterpret_cast<ClockedVariableSet*>(1);
            EXPECT_DOUBLE_EQ(together->GetSourceValueAndSet(0.0, setTogether), value) << where;
            // The own input set, the driver's output set or none, alike.
            if (set == separate->GetInputVariableSet())
                EXPECT_EQ(setTogether, together->GetInputVariableSet()) << where;
            else
                EXPECT_EQ(setTogether, set) << where;
            EXPECT_DOUBLE_EQ(together->GetCachedValue(), separate->GetCachedValue()) << where;
            // The kept value of a type-18 input is read through the next step's value only.
            together->SetContactType(0);
            separate->SetContactType(0);
            EXPECT_DOUBLE_EQ(together->GetCachedValue(), separate->GetCachedValue()) << where;
        }
    }
}

} // namespace
