// A design's lifetime in one program: opened, closed by File > New and opened again, ended as at the
// program's exit and opened again, and another design opened over it. What a close leaves is nothing,
// and a design opened again is the design it was, down to its objects' ids.
#include "DesignChecksums.h"
#include "ViewFixture.h"
#include "app/ClipboardManager.h"
#include "app/DesignFile.h"
#include "app/VEMOApp.h"
#include "app/VEMOViewModel.h"
#include "foundation/Design.h"
#include "foundation/EditableText.h"
#include "foundation/id_table.h"
#include "wiring/CompoundWire.h"
#include "wiring/WiringOperations.h"

#include <QApplication>
#include <QScrollBar>

namespace {

// What the design holds, by what holds it, for each that holds anything.
std::vector<std::string> heldBy(VEMOViewModel& model)
{
    std::vector<std::string> held;
    const auto note = [&held](const char* what, size_t n) {
        if (n)
            held.push_back(std::string(what) + ": " + std::to_string(n));
    };
    note("CAMs", size_t(Singleton<CAMManager>::Instance()->GetCount()));
    note("chips", size_t(Singleton<ChipManager>::Instance()->GetChipCount()));
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    size_t nets = 0;
    for (int i = 0; i < meshes.GetMeshCount(); ++i)
        nets += !meshes.GetMeshEntry(i)->free;
    note("nets", nets);
    note("wire nodes", Singleton<WireNodeManager>::Instance()->GetNodes().size());
    note("routed wires", model.wireList.size());
    note("generators", model.generatorList.size());
    note("probes", model.probeList.size());
    note("labels", size_t(Singleton<CNameEdit>::Instance()->GetCount()));
    note("contacts naming a generator", Contact::ContactsWithGenerator().size());
    note("obstacles", model.obstacleList.size());
    note("obstacle notes", vemo::Design::Current().ObstacleChangeCount());
    id_table& ids = *id_table::Global();
    note("live objects", size_t(ids.GetLiveObjectCount()));
    // A trim leaves the first id taken.
    size_t taken = 0;
    for (int id = id_table::kFirstId + 1; id < ids.GetTableSize(); ++id)
        taken += ids.IsIdTaken(id);
    note("ids taken", taken);
    return held;
}

class DesignLifetime : public viewtest::ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        start();
    }
    void TearDown() override
    {
        SetNewDocumentDefaultChips(true);
        ViewFixture::TearDown();
    }

    VEMOViewModel& model() { return view->Model(); }

    // Opened through the frame, painted, every chip routed as the routing commands do, then its lines.
    std::vector<std::string> open(const std::string& path)
    {
        EXPECT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), path)) << view->GetLastLoadReport();
        view->viewport()->repaint();
        QApplication::processEvents();
        {
            ConnectionWalkScope walks;
            for (chip* c : chips())
                EXPECT_EQ(c->RouteCircuit(), 1) << c->GetChipName();
        }
        std::vector<std::string> lines;
        BuildCircuitLines(model(), lines);
        return lines;
    }

    // File > New without the new design's chip: the design closed.
    void close()
    {
        SetNewDocumentDefaultChips(false);
        ASSERT_TRUE(frame->FileNew(frame->GetDocument()));
        QApplication::processEvents();
        SetNewDocumentDefaultChips(true);
    }
};

TEST_F(DesignLifetime, AClosedDesignLeavesNothingAndOpensAgainTheSame)
{
    const std::string path = sampleCopy("Rectifier.vmo");
    const std::vector<std::string> first = open(path);
    ASSERT_FALSE(model().generatorList.empty());
    ASSERT_FALSE(model().probeList.empty());
    ASSERT_FALSE(Contact::ContactsWithGenerator().empty());
    close();
    EXPECT_EQ(heldBy(model()), std::vector<std::string>{});
    EXPECT_EQ(open(path), first) << "the ids start anew";

    // Ended as at the program's exit: nothing of it is left, and the next design has a new id table,
    // whose first id is the one a trim keeps.
    vemo::Design::End();
    EXPECT_EQ(vemo::Design::IfExists(), nullptr);
    EXPECT_EQ(Singleton<CNameEdit>::Instance()->GetCount(), 0) << "the labels went with their chips and nets";
    EXPECT_TRUE(model().generatorList.empty());
    EXPECT_TRUE(model().probeList.empty());
    EXPECT_EQ(model().placingProbe, nullptr);
    EXPECT_EQ(designtext::sortedMasked(open(path)), designtext::sortedMasked(first));
    close();
    EXPECT_EQ(heldBy(model()), std::vector<std::string>{});
    EXPECT_EQ(open(path), first);
}

// A design opened over another is the design opened alone: the first one's objects and ids went with it.
TEST_F(DesignLifetime, ADesignOpenedOverAnotherIsThatDesignAlone)
{
    const std::string first = sampleCopy("TwoChips.vmo"), second = sampleCopy("Rectifier.vmo");
    open(first);
    const std::vector<std::string> over = open(second);
    close();
    EXPECT_EQ(open(second), over);
    // Again over the first design opened anew, in a new design after the last one ended, and with a
    // chip pasted into it: the chip's first number labels went when the paste gave it new ones.
    vemo::Design::End();
    open(first);
    std::vector<Drawable*> copied;
    chip* c = chips().front();
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetOwner() == c)
            copied.push_back(*it);
    copied.push_back(c);
    std::vector<std::string> lines;
    ClipboardManager::BuildSelectionLines(copied, lines);
    QScrollBar* bar = view->horizontalScrollBar();
    bar->setValue(bar->maximum());
    view->viewport()->repaint();
    ClipboardManager& clip = *Singleton<ClipboardManager>::Instance();
    ASSERT_TRUE(clip.PasteLines(lines, POINT{400, 300})) << statusText();
    QApplication::processEvents();
    ASSERT_FALSE(clip.IsPasting()) << statusText();
    ASSERT_EQ(chips().size(), 3u);
    // Where the sheet is scrolled to is the view's, not the design's.
    bar->setValue(0);
    EXPECT_EQ(open(second), over);
}

} // namespace
