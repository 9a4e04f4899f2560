// What a routed chip holds: the router's fixed tables are shared by every chip, so the heap a routed
// chip takes stays small and the same per chip from 10 to 100 chips.
#include "ViewFixture.h"

#include "app/CamPlacement.h"
#include "app/VEMOViewModel.h"
#include "config/Router.h"
#include "foundation/core/StrFormat.h"

#include <malloc.h>

using namespace viewtest;

namespace {

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

} // namespace

class RoutedChipMemory : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries/");
        pause = chip::SetRoutingPause(0);
        start();
    }
    void TearDown() override
    {
        chip::SetRoutingPause(pause);
        ViewFixture::TearDown();
    }

    // A new design of the chips, each its input cell into a gain stage into a filter into its output
    // cell; the heap each chip's routing leaves held, per chip.
    double heapPerRoutedChip(int count)
    {
        frame->FileNew(frame->GetDocument());
        VEMOViewModel& model = view->Model();
        model.ClearWorkspace();
        for (int i = 0; i < count; ++i) {
            chip* c = model.CreateChip(0, 5 + 110 * (i % 10), 10 + 110 * (i / 10));
            c->SetChipName(vemo::strFormat("C%02d", i));
            model.DrawWorkspace();
            std::string error;
            CAMg* gain = vemo::MakeCAM(c, view->GetGrafUtil(), "GainInv", vemo::strFormat("G%d", i), 30, 30,
                                       {0, -1, -1, -1}, error);
            CAMg* filter = vemo::MakeCAM(c, view->GetGrafUtil(), "FILTERBIQUAD", vemo::strFormat("F%d", i), 70,
                                         60, {0, -1, -1, -1}, error);
            EXPECT_NE(gain, nullptr) << error;
            EXPECT_NE(filter, nullptr) << error;
            if (!gain || !filter)
                return 0;
            connectContacts(c->FindCAM("InputCell1")->FindContactByName("Out"), gain->FindContactByName("In"));
            connectContacts(gain->FindContactByName("Out"), filter->FindContactByName("In"));
            connectContacts(filter->FindContactByName("Out"), c->FindCAM("OutputCell1")->FindContactByName("In"));
        }
        const size_t before = heapInUse();
        for (chip* c : chips()) {
            EXPECT_EQ(c->RouteCircuit(), 1) << c->GetChipName();
            EXPECT_TRUE(c->GetRouter() && !c->GetRouter()->HasRoutingFailed()) << c->GetChipName();
        }
        return double(heapInUse() - before) / count;
    }

    int pause = 0;
};

TEST_F(RoutedChipMemory, TheTablesAreSharedBetweenChips)
{
    // The tables are made once, by the first router.
    ASSERT_NE(Router::SharedTables(), nullptr);
    const double at10 = heapPerRoutedChip(10);
    const double at100 = heapPerRoutedChip(100);
    RecordProperty("bytes per routed chip at 10", int(at10));
    RecordProperty("bytes per routed chip at 100", int(at100));
    // Each chip's router: its image and CABs, its copies of the CABs' chip components and node trees,
    // the bits it names and what its CAMs' netlists made; not the tables (about 0.4 MB more a chip when
    // each router had its own).
    EXPECT_LT(at10, 250e3);
    EXPECT_LT(at100, 250e3);
    EXPECT_LT(at100, 1.2 * at10);
    const auto routers = chips();
    ASSERT_EQ(routers.size(), 100u);
    EXPECT_EQ(&routers.front()->GetRouter()->GetTables(), &routers.back()->GetRouter()->GetTables());
}
