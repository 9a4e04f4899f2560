// This program links the model alone: the router, the simulation and the debug windows above it are
// not there. A call that only they answer names its missing hook and ends the program (test programs
// make missing hooks fatal); where they are not fatal, the stand-ins answer and each CAM keeps its own.
#include <gtest/gtest.h>

#include "cam/CAMg.h"
#include "cam/CamRunState.h"
#include "cam/EquationDebugHooks.h"
#include "chip/RouterHooks.h"
#include "chip/chip.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/MissingHook.h"
#include "platform/Folders.h"

#include <QTemporaryDir>
#include <functional>

namespace {

// The chips read their resources from the shipped data; what their cells' equations cannot do here is
// logged in a folder of the test's own.
class MissingHooks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
        vemo::setFolderOverride(vemo::FolderKind::Log, log.path().toStdString() + "/");
        previous = vemo::setMessageHook([](vemo::MessageKind, const std::string&, const std::string&) {});
    }
    void TearDown() override
    {
        vemo::setMessageHook(previous);
        vemo::clearFolderOverrides();
    }

    QTemporaryDir log;
    vemo::MessageHook previous;
};

using MissingHooksDeathTest = MissingHooks;

TEST_F(MissingHooksDeathTest, EachCallNamesItsHook)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(vemo::missingHooksFatal());
    const struct
    {
        const char* hook;
        std::function<void()> call;
    } cases[] = {
        {"RouterHooks::RouteCircuit",
         [] {
             chip c(0, 50, 50);
             c.RouteCircuit();
         }},
        {"CamRunHooks::MakeRun",
         [] {
             CAMg cam("cam");
             cam.CreateSimEquationVariables();
         }},
        {"CamRunHooks::MakeRun",
         [] {
             CAMg cam("cam");
             cam.SetSimEvaluated(true);
         }},
        {"EquationDebugHooks::ShowText", [] { vemo::equationDebugHooks().ShowText(nullptr, "traffic"); }},
        // Only a router reaches the report; the stand-in's call names itself all the same.
        {"RouterHooks::CabLocationReport",
         [] {
             alignas(16) unsigned char none[16] = {};
             vemo::routerHooks().CabLocationReport(*reinterpret_cast<const Router*>(none), 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hook);
        EXPECT_DEATH(c.call(), std::string("Missing hook: ") + c.hook + " is not installed");
    }
}

// Not fatal: a chip routes into no router, and each CAM's simulation variables are its own.
TEST_F(MissingHooks, NotFatalTheStandInsAnswerAndEachCamKeepsItsOwnVariables)
{
    vemo::setMissingHooksFatal(false);
    {
        chip c(0, 50, 50);
        EXPECT_EQ(c.RouteCircuit(), 0);
        EXPECT_EQ(c.GetRouter(), nullptr);
        CAMg a("a"), b("b");
        GenericVariableCollection& va = a.CreateSimEquationVariables();
        va.SetDouble("x", 1.5);
        GenericVariableCollection& vb = b.CreateSimEquationVariables();
        EXPECT_NE(&va, &vb);
        double x = 0;
        EXPECT_FALSE(vb.GetDouble("x", x)) << "b does not see a's variables";
        EXPECT_TRUE(va.GetDouble("x", x));
        EXPECT_EQ(x, 1.5);
        EXPECT_EQ(a.CreateSimEquationVariables().GetCount(), 0) << "the next call starts it anew";
    }
    vemo::setMissingHooksFatal(true);
}

} // namespace
