// Oscilloscope probes in a design: their records in the view block, damaged records, the channel slots
// and the oscilloscope's channels, and the probe on the sheet (path text, connection, drawing, drag
// targets).
#include "DesignFileTestSupport.h"
#include "simulation/oProbe.h"
#include "simulation/ui/oScope.h"
#include "tests/common/CamLookup.h"
#include "wiring/ContactTypes.h"

#include <QImage>
#include <QThread>
#include <memory>

using namespace designtest;

namespace {

using camlookup::camNamed;

Contact* contactOfCam(const std::string& cam, const std::string& name)
{
    CAMg* c = camNamed(cam);
    Contact* k = c ? c->FindContactByName(name) : nullptr;
    EXPECT_NE(k, nullptr) << cam << "/" << name;
    return k;
}

oProbe* probeAt(VEMOViewModel& view, size_t i)
{
    return i < view.probeList.size() ? static_cast<oProbe*>(view.probeList[i]) : nullptr;
}

std::vector<std::string> probeRecord(int contactId, int channel)
{
    GenericVariableCollection vars;
    vars.SetInt("saved_drawable_id", contactId);
    vars.SetInt("myProbeChannelNumber", channel);
    std::vector<std::string> lines;
    vars.WriteToStringArray(lines, "KP40_Saved_Oprobe");
    return lines;
}

} // namespace

class ScopeProbes : public DesignWiringFixture
{
protected:
    void SetUp() override
    {
        DesignWiringFixture::SetUp();
        grafUtil->SetZoom(1.0);
        ASSERT_EQ(view->OpenDesign(std::string(VEMO_FIXTURES_DIR) + "/designs/OneChip.vmo", false), "");
        scope = view->GetScope();
        scope->ClearAllTraces();
    }
    // The design saved, cleared and loaded again from its lines.
    std::string reload(std::vector<std::string>& lines)
    {
        view->NewDesign();
        messages.clear();
        return LoadCircuitLines(*view, grafUtil.get(), root + "probes.vmo", lines, view->wireList);
    }
    std::vector<std::string> save()
    {
        std::vector<std::string> lines;
        BuildCircuitLines(*view, lines);
        return lines;
    }
    // A CAM outside every chip, with its contacts.
    CAMg* placeLone(double x, double y)
    {
        CAMg* cam = addCam("Lone", x, y);
        if (cam->myCurrentNetlistName.empty() && !cam->GetNetlists().empty())
            cam->myCurrentNetlistName = cam->GetNetlists().front()->GetName();
        cam->SetGrafUtil(grafUtil.get());
        cam->CreateContacts();
        return cam;
    }
    oScope* scope = nullptr;
};

TEST_F(ScopeProbes, RecordRoundTrip)
{
    Contact* in = contactOfCam("Gain_2", "in1");
    ASSERT_EQ(view->ClaimScopeChannel(1), 1);
    ASSERT_EQ(view->ClaimScopeChannel(2), 1);
    oProbe* probe = view->AttachOscilloscopeProbe(in);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetChannel(), 3);
    EXPECT_EQ(in->GetOscilloscopeProbe(), probe);
    EXPECT_TRUE(scope->IsChannelEnabled(3));
    view->FreeScopeChannel(1);
    view->FreeScopeChannel(2);

    std::vector<std::string> lines = save();
    const std::vector<std::string> record = probeRecord(in->GetId(), 3);
    auto at = std::search(lines.begin(), lines.end(), record.begin(), record.end());
    ASSERT_NE(at, lines.end()) << joined(lines);
    ASSERT_GE(record.size(), 4u);
    EXPECT_EQ(record[1], "SAVED_VARIABLES: KP40_Saved_Oprobe\n");
    EXPECT_EQ(record[2].rfind(vemo::strFormat("saved_drawable_id %d ", in->GetId()), 0), 0u) << record[2];
    EXPECT_EQ(record[3].rfind("myProbeChannelNumber 3 ", 0), 0u) << record[3];

    ASSERT_EQ(reload(lines), "");
    EXPECT_TRUE(messages.empty()) << messages.front();
    ASSERT_EQ(view->probeList.size(), 1u);
    oProbe* back = probeAt(*view, 0);
    EXPECT_EQ(back->GetChannel(), 3);
    EXPECT_TRUE(view->IsScopeChannelInUse(3));
    EXPECT_FALSE(view->IsScopeChannelInUse(1));
    EXPECT_TRUE(scope->IsChannelEnabled(3));
    EXPECT_FALSE(scope->IsChannelEnabled(1));
    Contact* again = contactOfCam("Gain_2", "in1");
    EXPECT_EQ(back->FindContact(), again);
    EXPECT_EQ(again->GetOscilloscopeProbe(), back);
    EXPECT_EQ(back->DrawBitmap(4), 1);
    EXPECT_EQ(back->GetBitmapId(), 1062u);
    // Saved again it writes the same record for the contact's id now.
    std::vector<std::string> second = save();
    const std::vector<std::string> record2 = probeRecord(again->GetId(), 3);
    EXPECT_NE(std::search(second.begin(), second.end(), record2.begin(), record2.end()), second.end());
}

// Damaged probe records are reported by file and line; the rest of the design and the good probes load.
TEST_F(ScopeProbes, DamagedRecordsAreReportedByLine)
{
    Contact* in = contactOfCam("Gain_2", "in1");
    Contact* out = contactOfCam("Gain_1", "out1");
    std::vector<std::string> lines = save();
    const std::vector<std::string> design = describeDesign();
    auto begin = std::find(lines.begin(), lines.end(), "BEGIN_VEMO_VIEWSAVE:\n");
    ASSERT_NE(begin, lines.end());
    int at = int(begin - lines.begin()) + 2;
    struct Case
    {
        std::vector<std::string> record;
        std::string problem; // empty: no report
    };
    GenericVariableCollection noChannel;
    noChannel.SetInt("saved_drawable_id", in->GetId());
    std::vector<std::string> noChannelLines;
    noChannel.WriteToStringArray(noChannelLines, "KP40_Saved_Oprobe");
    const std::vector<Case> cases = {
        {probeRecord(in->GetId(), 0), "the channel number 0 is not 1 to 4"},
        {probeRecord(in->GetId(), -3), "the channel number -3 is not 1 to 4"},
        {probeRecord(in->GetId(), 5), "the channel number 5 is not 1 to 4"},
        {noChannelLines, "the record has no channel number"},
        {probeRecord(in->GetId(), 2), ""},
        {probeRecord(out->GetId(), 2), ""}, // the channel is taken: one probe per channel
        {probeRecord(out->GetId(), 4), ""},
    };
    std::vector<std::string> expected;
    for (const Case& k : cases) {
        // the record's heading is its second line
        if (!k.problem.empty())
            expected.push_back(vemo::strFormat("  line %d: %s\n", at + 2, k.problem.c_str()));
        lines.insert(lines.begin() + at, k.record.begin(), k.record.end());
        at += int(k.record.size());
    }
    ASSERT_EQ(reload(lines), "");
    view->DrawWorkspace();
    ASSERT_EQ(messages.size(), 1u);
    std::string text = "The design " + root + "probes.vmo holds oscilloscope probe records that cannot be " +
                       "restored; they are left out:\n";
    for (const std::string& e : expected)
        text += e;
    EXPECT_EQ(messages[0], text);
    // Nothing else is lost.
    EXPECT_EQ(describeDesign(), design);
    ASSERT_EQ(view->probeList.size(), 2u);
    EXPECT_EQ(probeAt(*view, 0)->GetChannel(), 4);
    EXPECT_EQ(probeAt(*view, 0)->FindContact(), contactOfCam("Gain_1", "out1"));
    EXPECT_EQ(probeAt(*view, 1)->GetChannel(), 2);
    EXPECT_EQ(probeAt(*view, 1)->FindContact(), contactOfCam("Gain_2", "in1"));
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(view->IsScopeChannelInUse(n), n == 2 || n == 4) << n;
}

TEST_F(ScopeProbes, ChannelsFollowTheProbes)
{
    std::vector<oProbe*> probes;
    for (const char* cam : {"Gain_1", "Gain_2", "Gain_3"})
        probes.push_back(view->AttachOscilloscopeProbe(contactOfCam(cam, "in1")));
    probes.push_back(view->AttachOscilloscopeProbe(contactOfCam("Gain_1", "out1")));
    for (int n = 1; n <= 4; ++n) {
        ASSERT_NE(probes[size_t(n - 1)], nullptr);
        EXPECT_EQ(probes[size_t(n - 1)]->GetChannel(), n);
    }
    EXPECT_FALSE(view->IsScopeChannelFree());
    EXPECT_EQ(view->AttachOscilloscopeProbe(contactOfCam("Gain_2", "out1")), nullptr);
    EXPECT_EQ(view->CreateOscilloscopeProbe(), nullptr);
    // Deleting a probe frees its contact and its channel, and clears the channel's trace.
    scope->SetSampleInterval(1e-5);
    probes[1]->SendSample(1.0);
    EXPECT_EQ(scope->GetChannel(2).GetCount(), 1u);
    Contact* c = probes[1]->GetContact();
    view->DeleteOscilloscopeProbe(probes[1]);
    EXPECT_EQ(c->GetOscilloscopeProbe(), nullptr);
    EXPECT_FALSE(view->IsScopeChannelInUse(2));
    EXPECT_FALSE(scope->IsChannelEnabled(2));
    EXPECT_EQ(scope->GetChannel(2).GetCount(), 0u);
    EXPECT_EQ(view->probeList.size(), 3u);
    // A new probe to be dragged takes the free channel, highlighted.
    oProbe* placing = view->CreateOscilloscopeProbe();
    ASSERT_NE(placing, nullptr);
    EXPECT_EQ(placing->GetChannel(), 2);
    EXPECT_TRUE(placing->IsHighlighted());
    EXPECT_EQ(placing->GetBitmapId(), 1144u);
    EXPECT_TRUE(placing->IsDragging());
    EXPECT_TRUE(scope->IsChannelEnabled(2));
    EXPECT_EQ(view->CreateOscilloscopeProbe(), nullptr); // one at a time
    view->DeleteOscilloscopeProbe(placing);
    EXPECT_EQ(view->placingProbe, nullptr);
    // A probe whose contact went is removed by the sweep.
    probes[0]->SetContactId(60000);
    EXPECT_EQ(view->DeleteDetachedOscilloscopeProbes(), 1);
    EXPECT_EQ(view->probeList.size(), 2u);
    // Clearing the workspace empties every channel of the oscilloscope.
    view->ClearWorkspace();
    for (int n = 1; n <= 4; ++n) {
        EXPECT_FALSE(scope->IsChannelEnabled(n)) << n;
        EXPECT_FALSE(view->IsScopeChannelInUse(n)) << n;
    }
}

TEST_F(ScopeProbes, PathTextsAndConnection)
{
    CAMg* lone = placeLone(80, 80);
    Contact* loneIn = lone->FindContactByName("in1");
    ASSERT_NE(loneIn, nullptr);
    Contact* in = contactOfCam("Gain_2", "in1");
    const std::string chipName = static_cast<chip*>(camNamed("Gain_2")->GetOwner())->GetChipName();
    struct Case
    {
        Contact* contact;
        std::string path;
        bool unconnected;
    } cases[] = {
        {in, chipName + "\\Gain_2\\in1", false}, // driven by Gain_1/out1
        {loneIn, "Lone\\in1", true},             // no net, no driver
        {nullptr, "", true},                     // not attached
    };
    for (const Case& k : cases) {
        oProbe probe(grafUtil.get(), 1, scope);
        if (k.contact)
            probe.AttachToContact(k.contact);
        EXPECT_EQ(probe.GetPathText(), k.path);
        EXPECT_EQ(probe.IsUnconnected(), k.unconnected) << k.path;
        probe.Detach();
    }
    // An outside-chip input that nothing may drive.
    oProbe probe(grafUtil.get(), 1, scope);
    const int type = in->GetContactType();
    in->SetContactType(18);
    probe.AttachToContact(in);
    EXPECT_TRUE(probe.IsUnconnected());
    in->SetContactType(type);
    EXPECT_FALSE(probe.IsUnconnected());
    // A contact id that does not resolve leaves the probe invisible and silent.
    probe.SetContactId(60000);
    EXPECT_EQ(probe.GetPathText(), "");
    EXPECT_EQ(probe.DrawBitmap(4), 0);
}

TEST_F(ScopeProbes, SamplesGoToTheChannel)
{
    scope->SetSampleInterval(1e-5);
    oProbe on2(grafUtil.get(), 2, scope);
    EXPECT_EQ(on2.SendSample(0.5), 1);
    EXPECT_EQ(scope->GetChannel(2).GetCount(), 1u);
    oProbe on5(grafUtil.get(), 5, scope);
    EXPECT_EQ(on5.SendSample(0.5), 0);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(scope->GetChannel(n).GetCount(), n == 2 ? 1u : 0u);
}

// The bitmap stands above and right of the contact with its bottom-left corner on it; highlighting
// switches between the channel's two bitmaps.
TEST_F(ScopeProbes, DrawingAndHighlight)
{
    Contact* in = contactOfCam("Gain_1", "in1");
    oProbe probe(grafUtil.get(), 3, scope);
    probe.AttachToContact(in);
    QImage image(2000, 1500, QImage::Format_RGB32);
    image.fill(Qt::black);
    CDC dc(&image);
    grafUtil->SetTargetDC(&dc);
    EXPECT_EQ(probe.DrawBitmap(4), 1);
    const POINT p = grafUtil->LogicalToDevice(in->GetLocation(), true);
    const RECT r = probe.GetBitmapRect();
    EXPECT_EQ(r.right - r.left, RoundToInt(32 * grafUtil->GetZoom()));
    EXPECT_EQ(r.left, p.x);
    EXPECT_NEAR(r.bottom, p.y, 1);
    EXPECT_TRUE(probe.HitTestBitmap(r.left + 5, r.bottom - 5));
    EXPECT_FALSE(probe.HitTestBitmap(r.left - 1, r.bottom - 5));
    // The body in the channel's colour.
    int coloured = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (gdi::toQColor(oScope::ChannelColor(3)).rgb() & 0xFFFFFF))
                ++coloured;
    EXPECT_GT(coloured, 20);
    probe.SetHighlight(true);
    EXPECT_EQ(probe.GetBitmapId(), 1145u);
    probe.SetHighlight(true);
    EXPECT_EQ(probe.GetBitmapId(), 1145u);
    probe.SetHighlight(false);
    EXPECT_EQ(probe.GetBitmapId(), 1062u);
    grafUtil->SetTargetDC(nullptr);
    EXPECT_EQ(probe.BuildContextMenu(nullptr), -1);
    EXPECT_FALSE(probe.OnContextMenuCommand(oProbe::kCmdOscilloscope));
}

// The pictures drawn ahead on another thread, while the main thread asks for them too, are each
// channel's own: its colour, a white body when highlighted.
TEST_F(ScopeProbes, PicturesDrawnOnAnotherThreadAreTheChannels)
{
    std::unique_ptr<QThread> ahead(QThread::create([] { oProbe::DrawPictures(); }));
    ahead->start();
    std::vector<QImage> asked;
    for (int n = 4; n >= 1; --n)
        asked.push_back(oProbe::LoadBitmap(oProbe::NormalBitmapId(n)));
    ahead->wait();
    auto count = [](const QImage& img, QRgb rgb) {
        int found = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                found += (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
        return found;
    };
    for (int n = 1; n <= 4; ++n) {
        const QImage normal = oProbe::LoadBitmap(oProbe::NormalBitmapId(n));
        const QImage lit = oProbe::LoadBitmap(oProbe::HighlightBitmapId(n));
        EXPECT_EQ(normal, asked[size_t(4 - n)]) << n;
        EXPECT_EQ(normal.size(), QSize(oProbe::kBitmapSize, oProbe::kBitmapSize)) << n;
        const QRgb colour = gdi::toQColor(oScope::ChannelColor(n)).rgb();
        EXPECT_GT(count(normal, colour), 20) << n;
        EXPECT_GT(count(lit, qRgb(255, 255, 255)), 20) << n;
        EXPECT_LT(count(lit, colour), count(normal, colour)) << n;
    }
}

// A dragged probe offers the contact within 3.0 sheet units of its tip, never one that has a probe.
TEST_F(ScopeProbes, DragTargets)
{
    view->NewDesign();
    CAMg* lone = placeLone(40, 40);
    Contact* in = lone->FindContactByName("in1");
    ASSERT_NE(in, nullptr);
    // Whole numbers, so that 3.0 units are exactly 3.0.
    in->SetPosition(20.0, 20.0);
    const DPoint at = in->GetLocation();
    oProbe probe(grafUtil.get(), 1, scope);
    struct Case
    {
        double dx;
        bool found;
    } cases[] = {{-2.9, true}, {-3.0, false}, {-0.5, true}, {-10.0, false}};
    for (const Case& k : cases)
        EXPECT_EQ(probe.FindTargetContact(DPoint(at.x + k.dx, at.y)) == in, k.found) << k.dx;
    oProbe other(grafUtil.get(), 2, scope);
    other.AttachToContact(in);
    EXPECT_NE(probe.FindTargetContact(at), in);
    other.Detach();
    // Tracking highlights the contact under the tip and returns it.
    probe.BeginDragImage(-10, -10);
    EXPECT_TRUE(probe.IsDragging());
    EXPECT_EQ(probe.GetHotSpot().x, 0);
    EXPECT_EQ(probe.GetHotSpot().y, 32);
    const POINT w = grafUtil->LogicalToDevice(at, true);
    EXPECT_EQ(probe.TrackDragOver(w.x + 2, w.y + 3), in);
    EXPECT_EQ(in->GetDisplayHighlight(), 1);
    EXPECT_EQ(probe.TrackDragOver(w.x + 2 + 500, w.y + 3), nullptr);
    EXPECT_EQ(in->GetDisplayHighlight(), 0);
    probe.EndDragImage();
    EXPECT_FALSE(probe.IsDragging());
}
