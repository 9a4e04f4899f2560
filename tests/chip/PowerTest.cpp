// The power estimate and the resource panel's rows, texts and clicks.
#include <QLineEdit>
#include <filesystem>
#include <gtest/gtest.h>

#include "GrafTestSupport.h"

#include "ChipTestSupport.h"
#include "chip/ComponentManager.h"
#include "foundation/GrafUtil.h"

using namespace vemo::test;

namespace {

// Lends the host a GrafUtil at zoom 1.0 that the fixture owns. The host gets the bare pointer, so
// it must not be used past the fixture's life.
struct PowerFixture : ChipFixture
{
    TestWindow window;
    TestScroll scroll;
    std::unique_ptr<GrafUtil> gu;
    void SetUp() override
    {
        ChipFixture::SetUp();
        gu = std::make_unique<GrafUtil>(&window, &scroll);
        gu->SetZoom(1.0);
        host.gu = gu.get();
        host.frequency = 1000.0;
    }
    // The base class tears down first, while the host can still reach the GrafUtil; the pointer is
    // cleared before the member that owns the object is destroyed.
    void TearDown() override
    {
        ChipFixture::TearDown();
        host.gu = nullptr;
    }
    // The expected power of a chip before any CAM or cell is added. The clocks are scaled by 0.001
    // to MHz; the terms that do not depend on a clock come to 30.45 + 1 + 2 = 33.45, and the rest
    // grows with the chopper clock and the four divided system clocks.
    static double emptyPower(const chip& c)
    {
        const double h = c.chopperClock * 0.001, s = c.systemClock * 0.001;
        double p = 5.0 * (0.74 + 0.7 + 0.77 + 0.79 + 0.24 + 1.0 + 1.85) + 5.0 * (0.2 + 0.04 * h);
        for (int i = 0; i < 4; ++i)
            p += 5.0 * (0.1 + 0.02 * s / c.GetClockDivisor(i));
        return p;
    }
};

ShoppingList list(std::initializer_list<std::pair<const char*, int>> entries)
{
    ShoppingList l;
    for (auto [n, k] : entries)
        l.AddComponent(n, k);
    l.SortClocksFirst();
    return l;
}

} // namespace

TEST_F(PowerFixture, EmptyChipWithOpenPanel)
{
    chip* c = addChip(0);
    ResourceMeter& m = c->GetResourceMeter();
    EXPECT_TRUE(m.GetRows().empty()); // closed: nothing computed
    m.Open();
    // The chip's own terms plus its cells: both output cells drive their pins ("voltage"), two d2s terms
    // each; the input cells in bypass add nothing.
    const double cells = 4 * 5.0 * m.GetPowerData().GetValue("output_d2s_11");
    // A zero here would let the next check pass without showing that the cell terms were added.
    EXPECT_GT(cells, 0.0);
    EXPECT_NEAR(m.GetPowerData().totalPower, emptyPower(*c) + cells, 1e-9);
    const auto& rows = m.GetRows();
    // Power, two chip-level rows, then per block a header and five rows (swap and CABbus have none).
    ASSERT_EQ(rows.size(), 1u + 2u + 4u * 6u);
    EXPECT_EQ(rows[0]->name, "Power");
    EXPECT_DOUBLE_EQ(rows[0]->power, m.GetPowerData().totalPower);
    // Rows 0 to 2 are the power row and the two chip-level rows, so index 3 is the first block's
    // header.
    EXPECT_EQ(rows[3]->name, "CAB");
    EXPECT_EQ(rows[3]->cabNumber, 1);
    for (const auto& r : rows) {
        EXPECT_NE(r->name, "swap");
        EXPECT_NE(r->name, "CABbus");
    }
    // The report lines are composed, never written.
    const auto& lines = m.GetPowerData().GetComposedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "*** Power consumption for chip - chip1\n");
    // rfind with start position 0 is a prefix test, so the figures after the label are left open.
    EXPECT_EQ(lines.back().rfind("\nTotal Power, ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(GetProgramLogFolder() + "power_data_chip1.csv"));
}

TEST_F(PowerFixture, CamTermsAndIoCells)
{
    chip* c = addChip(0);
    ChipData& stock = c->GetChipData();
    ComponentManager cm;
    const ShoppingList l = list({{"clock1", 1}, {"clock2", 1}, {"opamp", 1}, {"comp", 1}, {"LUT", 1}});
    ASSERT_EQ(cm.ClaimShoppingList(&stock, l, 1), 1);
    Drawable cam;
    MeterCam m;
    m.cam = &cam;
    m.claimedCabs = {1};
    m.currentLists.push_back(l);
    m.chipClocks = {0, 1, -1, -1}; // 0.25 MHz and 1 MHz
    Drawable cell;
    MeterCam out;
    out.cam = &cell;
    out.ordinary = false;
    out.direction = 1;
    out.subNetTexts = {{"KP40outputCell OutputCell1 voltage filter"}};
    ResourceMeter& meter = c->GetResourceMeter();
    // The flag is set directly because Open() would fill the meter from the chip's own cells, as
    // the test above shows; here only the CAMs passed in are to count.
    meter.open = true;
    meter.UpdateResourcesFrom({m});
    const double f0 = 0.25, f1 = 1.0;
    // The opamp, comparator, LUT and clock terms: 43.075 + 2.5 + 7.5 + 0.25 = 53.325. The opamp
    // term depends on the first clock, the last term on the sum of both.
    const double camTerms = 5.0 * (8.54 + 0.3 * f0) + 5.0 * 0.5 + 5.0 * 1.5 + 5.0 * 0.04 * (f0 + f1);
    EXPECT_NEAR(meter.GetPowerData().totalPower, emptyPower(*c) + camTerms, 1e-9);
    c->lowPower = true;
    meter.UpdateResourcesFrom({m, out});
    // Low power changes only the opamp's constant, from 8.54 to 0.65, so the CAM's share falls
    // from 53.325 to 13.875.
    const double lowTerms = 5.0 * (0.65 + 0.3 * f0) + 5.0 * 0.5 + 5.0 * 1.5 + 5.0 * 0.04 * (f0 + f1);
    // The output cell is counted only now that it is passed in; it adds 92.4 + 14.9 = 107.3.
    const double cellTerms = 2 * 5.0 * 9.24 + 5.0 * 2.98;
    EXPECT_NEAR(meter.GetPowerData().totalPower, emptyPower(*c) + lowTerms + cellTerms, 1e-9);
    // The rows name the CAM that uses them.
    int rowsWithCam = 0;
    for (const auto& r : meter.GetRows())
        if (!r->cams.empty() && r->cams[0] == &cam)
            ++rowsWithCam;
    EXPECT_EQ(rowsWithCam, 4); // LUT, CAB 1 header, opamp, comp
    EXPECT_DOUBLE_EQ(c->GetPowerData().GetGbwMHz("00"), 4.0);
    EXPECT_DOUBLE_EQ(c->GetPowerData().GetGbwMHz("11"), 12.0);
}

TEST(ResourceRows, Texts)
{
    ResourceData power;
    power.SetPower("Power", -1, 3000);
    power.ComposeTexts();
    // The figure after the plus-minus sign is 30% of the power: 900 for 3000, and 270 for 900
    // below. The literal is split because a hex escape takes in every hex digit that follows, so
    // the 9 and the zeros would become part of it.
    EXPECT_EQ(power.valueText, "3000\xB1"
                               "900mW");
    // The four-digit value comes with the shorter label; the three-digit one below keeps the full
    // word.
    EXPECT_EQ(power.labelText, "Pow: ");
    power.SetPower("Power", -1, 900);
    power.ComposeTexts();
    EXPECT_EQ(power.valueText, "900\xB1"
                               "270mW");
    EXPECT_EQ(power.labelText, "Power: ");
    ResourceData one;
    one.SetUsage("LUT", -1, 1, 0);
    one.ComposeTexts();
    EXPECT_EQ(one.valueText, "available");
    one.SetUsage("LUT", -1, 1, 1);
    one.ComposeTexts();
    EXPECT_EQ(one.valueText, "in use");
    EXPECT_EQ(one.labelText, "  LUT: ");
    ResourceData three;
    // The total comes before the number in use, while the text shows them the other way round: 2
    // of 3 in use.
    three.SetUsage("comp", 2, 3, 2);
    three.ComposeTexts();
    EXPECT_EQ(three.valueText, "(2 / 3)");
    ResourceData header;
    header.name = "CAB";
    header.cabNumber = 1;
    // The text names the positions that hold a positive value, here 0 and 2, and not the values
    // themselves.
    header.clockSlots = {1, 0, 2, -1};
    header.ComposeTexts();
    EXPECT_EQ(header.valueText, "Clocks 0 2");
    EXPECT_EQ(header.labelText, "CAB 1");
}

TEST_F(PowerFixture, PanelClicksIconsAndTooltips)
{
    chip* c = addChip(0);
    QImage image(2000, 1500, QImage::Format_RGB32);
    CDC dc(&image);
    // The geometry is worked out against an off-screen image, so the target has to be set before
    // the first refresh.
    gu->SetTargetDC(&dc);
    c->RefreshGeometry();
    ResourceMeter& m = c->GetResourceMeter();
    const RECT tab = m.toggleRect;
    EXPECT_EQ(m.GetToolTipTextAt(tab.left, tab.top), "Click here to open the resource panel....");
    EXPECT_EQ(m.GetToolTipTextAt(tab.left - 50, tab.top), "Resource Meter");
    m.OnClick(tab.left, tab.top);
    EXPECT_TRUE(m.IsOpen());
    // Opening changes the panel's layout, so the geometry is refreshed before the toggle rectangle
    // is read again.
    c->RefreshGeometry();
    EXPECT_EQ(m.GetToolTipTextAt(m.toggleRect.left, m.toggleRect.top),
              "Click here to close the resource panel...");

    // Opamps: one used by a selected CAM, one by another.
    Drawable selectedCam, otherCam;
    ResourceData opamps;
    opamps.SetUsage("opamp", 1, 4, 2);
    // The two lists run in parallel: each CAM has its number of opamps at the same index.
    opamps.cams = {&selectedCam, &otherCam};
    opamps.counts = {1, 1};
    host.selected = {&selectedCam};
    opamps.Draw(gu.get(), RECT{0, 0, 300, 20}, false, 0xFFFFFF, 0xA0A0FF);
    // Four opamps with two in use: two free ones as "o", then "*" for the selected CAM's and "x"
    // for the other's.
    EXPECT_EQ(opamps.valueText, "oo*x");

    // A click in the content on no row empties the selection; on a row it selects the row's CAMs.
    host.selected = {&otherCam};
    const RECT content = m.contentRect;
    // The right and bottom edges of a RECT lie just outside it, so one is taken off each to hit
    // the last pixel inside.
    m.OnClick(content.right - 1, content.bottom - 1);
    EXPECT_TRUE(host.selected.empty());
    // The device context and the image are locals, while the GrafUtil belongs to the fixture and
    // outlives them, so it must let go of them here.
    gu->SetTargetDC(nullptr);
    m.OnClick(m.toggleRect.left, m.toggleRect.top);
    EXPECT_FALSE(m.IsOpen());
}
