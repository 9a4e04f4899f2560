// The objects of the model go with the design's clear, and the work of it grows with what is cleared:
// the entries of the model's table that its walks look at are counted, not timed.
#include "AutomationFixture.h"

#include "automation/ObjectModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "wiring/WireMeshManager.h"

#include <fstream>
#include <sstream>

namespace {

using autotest::AutomationFixture;

// The nets of a chip: a wire from each output of one stage to an input of the other.
constexpr int kNetsPerChip = 20;

class ObjectModelClear : public AutomationFixture
{
protected:
    void SetUp() override
    {
        AutomationFixture::SetUp();
        vemo::automation::StartObjectModel();
        // Straight wires: the routing around obstacles is not what is counted here.
        view->GetPreferences().wirePage.routeMethod = 0;
    }
    void TearDown() override
    {
        vemo::automation::StopObjectModel();
        AutomationFixture::TearDown();
    }

    // The fixture's gain stage with as many more inputs and outputs as a chip has nets.
    std::string wideDefinition()
    {
        std::ifstream in(VEMO_FIXTURES_DIR "/cam/standard.cam");
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        const std::string anchor = "OUTPUT: out1 0 1 right 50 10\n";
        std::string extra;
        for (int i = 0; i < kNetsPerChip; ++i) {
            const std::string y = std::to_string(30 + 3 * i);
            extra += "INPUT: i" + std::to_string(i) + " 0 1 left 0 " + y + "\n";
            extra += "OUTPUT: o" + std::to_string(i) + " 0 1 right 50 " + y + "\n";
        }
        const size_t at = s.find(anchor);
        EXPECT_NE(at, std::string::npos);
        s.insert(at + anchor.size(), extra);
        const std::string path = root + "wide.cam";
        std::ofstream(path) << s;
        return path;
    }

    // Chips of two wide stages, wired output to input; the design's nets.
    void makeNets(int nets, const std::string& definition)
    {
        for (int k = 0; k < nets / kNetsPerChip; ++k) {
            chip* c = view->Model().CreateChip(0, 5 + 110 * (k % 20), 10 + 110 * (k / 20));
            c->Draw();
            CAMg* a = placeCam(c, "a" + std::to_string(k), 30, 60, definition);
            CAMg* b = placeCam(c, "b" + std::to_string(k), 200, 60, definition);
            for (int i = 0; i < kNetsPerChip; ++i)
                viewtest::connectContacts(a->FindContactByName("o" + std::to_string(i)),
                                          b->FindContactByName("i" + std::to_string(i)));
        }
    }

    static int usedMeshes()
    {
        WireMeshManager& m = *Singleton<WireMeshManager>::Instance();
        int n = 0;
        for (int i = 0; i < m.GetMeshCount(); ++i)
            n += m.GetMeshEntry(i)->free ? 0 : 1;
        return n;
    }
};

// Ctrl+N on designs of 1,000 and 4,000 nets: every net's object goes as its net is cleared, and the
// entries looked at grow as the nets do (each net's clear walked the whole table before, so four times
// the nets took sixteen times the work).
TEST_F(ObjectModelClear, TheClearOfADesignGrowsWithItsNets)
{
    const std::string definition = wideDefinition();
    const int sizes[] = {1000, 4000};
    unsigned long long work[2] = {};
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(sizes[s]);
        makeNets(sizes[s], definition);
        ASSERT_EQ(usedMeshes(), sizes[s]);
        frame->GetDocument().SetModifiedFlag(false);
        const unsigned long long before = vemo::automation::ModelObjectsVisited();
        QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier);
        work[s] = vemo::automation::ModelObjectsVisited() - before;
        EXPECT_EQ(usedMeshes(), 0);
        EXPECT_LE(chips().size(), 1u); // the new design's own chip
        // A net's object and its contact collection are the least the clear looks at.
        EXPECT_GE(work[s], 2ull * unsigned(sizes[s]));
        EXPECT_LE(work[s], 6ull * unsigned(sizes[s]));
        Singleton<ChipManager>::Instance()->DeleteAllChips();
    }
    EXPECT_LE(work[1], work[0] * 9 / 2) << work[0] << " then " << work[1];
}

} // namespace
