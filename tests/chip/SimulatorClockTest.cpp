// The simulator's chip clock check: every chip system clock must divide the fastest one.
#include "ChipTestSupport.h"

#include "chip/chip.h"
#include "simulation/simulator.h"

#include <gtest/gtest.h>

using namespace vemo::test;

namespace {

struct ClockCase
{
    std::vector<double> clocks;
    int passes;
    const char* named; // chip named in the error, when it fails
};

TEST_F(ChipFixture, SimulatorClockCheck)
{
    const ClockCase cases[] = {
        {{4000, 1000}, 1, nullptr},       {{1000, 4000}, 1, nullptr}, // the fastest need not come first
        {{4000, 3000}, 0, "Slow"},        {{2500}, 1, nullptr},       // one chip always passes
        {{4000, 4000, 2000}, 1, nullptr}, {{4000, 0.0}, 0, "Slow"},   // a clock below 1 Hz divides nothing
    };
    for (const ClockCase& c : cases) {
        manager().DeleteAllChips();
        boxes.clear();
        for (size_t i = 0; i < c.clocks.size(); ++i) {
            chip* ch = addChip(0, 10 + 40.0 * i, 10);
            ch->systemClock = c.clocks[i];
            ch->SetChipName(i == 0 ? "Fast" : "Slow");
        }
        simulator sim("sim1", nullptr, nullptr);
        EXPECT_EQ(sim.checkChipClocks(), c.passes) << c.clocks.size() << " " << c.clocks.back();
        EXPECT_EQ(sim.GetChipCount(), static_cast<int>(c.clocks.size()));
        if (c.passes) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(std::string("The system clock for chip ") + c.named), std::string::npos)
            << boxes[0];
        EXPECT_NE(boxes[0].find("This does not evenly divide into the fastest system clock."),
                  std::string::npos);
        EXPECT_EQ(sim.GetClockError().find("The fastest clock for all chips is 4000.000000 Khz.  "), 0u);
    }
}

} // namespace
