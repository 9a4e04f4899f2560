// The signal-generator probe on the sheet: attaching single-ended and differential, the source
// voltage the contacts ask for, the record, the context menu, the target search while dragging and
// the picture's place.
#include "RecordingSheetHost.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/MessageHook.h"
#include "platform/BCMenu.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/ui/SigGenDialog.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives sProbe against one CAMg with five contacts and checks what each operation leaves behind
// in the probe, in the contacts and in the host. The fixture builds the contacts, registers the
// cell with the CAMManager singleton and installs a host that counts modifications and, through
// the override below, collects the ids posted for data files that could not be loaded. A test then
// attaches, toggles, saves, restores or drags a probe and reads the results back. Singletons and
// the message hook are shared by the whole process, so the fixture's destructor puts them back
// before the next test.
struct PostingHost : vemo::test::RecordingSheetHost
{
    std::vector<int> posted;
    bool PostSignalGeneratorLoadError(int id) override
    {
        posted.push_back(id);
        return true;
    }
};

class SignalProbe : public ::testing::Test
{
protected:
    SignalProbe() : window(QSize(1000, 750)), gu(&window, &scroll), installed(host)
    {
        host.gu = &gu;
        gu.UpdateScale();
        cell = new CAMg("cell");
        cell->SetUserVisibleInstanceName("Cell1");
        // The names decide the cases: "In_pos" and "In_neg" form a pair, "Solo_pos" has a polarity
        // but no counterpart, and "Plain" has no polarity. "Out1" has type 8 instead of 17 and is
        // the contact the tests expect to be refused as an input. The inputs stand 10 units apart,
        // so search offsets of up to 3.5 units stay clearly nearest to the intended one.
        inPos = add("In_pos", 17, 20, 20);
        inNeg = add("In_neg", 17, 20, 30);
        solo = add("Solo_pos", 17, 20, 40);
        plain = add("Plain", 17, 20, 50);
        out = add("Out1", 8, 60, 20);
        Singleton<CAMManager>::Instance()->AddCAM(cell);
        // The lambda captures this and writes into messages, so it must not stay installed longer
        // than the fixture lives; the hook it replaces is kept for the destructor.
        previousHook = vemo::setMessageHook([this](vemo::MessageKind, const std::string& text,
                                                   const std::string&) { messages.push_back(text); });
    }
    // Members are destroyed after this body, so the hook goes while messages still exists, and the
    // CAMs go while gu, whose address the contacts were given, is still alive.
    ~SignalProbe() override
    {
        vemo::setMessageHook(previousHook);
        Singleton<CAMManager>::Instance()->DeleteAllCAMs();
    }
    Contact* add(const char* name, int type, double x, double y)
    {
        CAMg::ContactPtr c(new Contact(&gu));
        c->SetName(name);
        c->SetContactType(type);
        c->SetOwnerCAM(cell);
        c->SetGeometry(x, y, 1.0);
        // The raw pointer is taken before the move, because c is empty afterwards. From then on
        // the cell owns the contact and the pointer is only borrowed.
        Contact* raw = c.get();
        cell->AddContact(std::move(c));
        return raw;
    }
    // The flag is true for a position on the sheet; where a test converts a distance instead, it
    // passes false to the opposite function.
    POINT windowPoint(double x, double y) { return gu.LogicalToDevice(DPoint(x, y), true); }
    std::unique_ptr<sProbe> singleEndedProbe()
    {
        auto p = std::make_unique<sProbe>(&gu);
        // A new probe is differential, so a single toggle through the menu command is enough to
        // make it single-ended.
        p->OnContextMenuCommand(sProbe::kCmdToggleOutput);
        return p;
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. So gu goes before the window and scroll view it points to, and installed goes
    // before the host it was given.
    FixedGrafWindow window;
    FixedScrollView scroll;
    GrafUtil gu;
    PostingHost host;
    vemo::test::InstalledHost installed;
    CAMg* cell = nullptr;
    Contact *inPos, *inNeg, *solo, *plain, *out;
    vemo::MessageHook previousHook;
    std::vector<std::string> messages;
};

TEST_F(SignalProbe, NewProbeDefaults)
{
    sProbe p(&gu);
    EXPECT_EQ(p.GetObjectType(), DRAWABLE_SPROBE);
    EXPECT_EQ(p.GetName(), "Sine Generator");
    EXPECT_TRUE(p.IsDifferential());
    // Id 0 stands for no contact; Detach leaves the same value behind.
    EXPECT_EQ(p.GetContactId(), 0);
    EXPECT_EQ(p.GetLocation().x, -100.0);
    EXPECT_EQ(p.GetPictureId(), 4104u);
    EXPECT_EQ(p.GetToolTipText(), "Sine Generator" + p.GetGenerator().GetSummaryText());
}

TEST_F(SignalProbe, SingleEndedProbeFeedsItsContact)
{
    auto p = singleEndedProbe();
    ASSERT_FALSE(p->IsDifferential());
    EXPECT_DOUBLE_EQ(p->GetGenerator().dcOffset, 2.0);
    ASSERT_TRUE(p->AttachToContact(plain));
    EXPECT_EQ(plain->GetSignalGenerator(), p.get());
    EXPECT_EQ(p->GetContact(), plain);
    p->GetGenerator().frequency = 1000;
    p->GetGenerator().phase = 90;
    // At t = 0 the frequency has no influence and a phase of 90 degrees gives sin = 1, so the
    // result is offset plus amplitude: 2.0 + 1.0 * 1 = 3.0. The amplitude is the default of 1.
    EXPECT_NEAR(p->GetSourceVoltage(0.0, "Plain"), 3.0, 1e-9);
    EXPECT_TRUE(p->Detach());
    EXPECT_EQ(plain->GetSignalGenerator(), nullptr);
    EXPECT_EQ(p->GetContactId(), 0);
    EXPECT_EQ(plain->GetSourceVoltage(0.0, "Plain"), 0.0); // not a generator
}

TEST_F(SignalProbe, DifferentialProbeTakesBothMembersWhicheverWasDropped)
{
    // Each pass uses a new probe on the same two contacts, so the Detach at the end is needed:
    // without it the second pass would start with contacts that still have a generator.
    for (Contact* dropped : {inPos, inNeg}) {
        sProbe p(&gu);
        p.GetGenerator().frequency = 1000;
        p.GetGenerator().phase = 90; // v = 1 at t = 0
        ASSERT_TRUE(p.AttachToContact(dropped)) << dropped->GetName();
        // The positive member gives the probe its contact id, even when the negative one was the
        // drop target.
        EXPECT_EQ(p.GetContactId(), inPos->GetId());
        EXPECT_EQ(p.GetPosContactId(), inPos->GetId());
        EXPECT_EQ(p.GetNegContactId(), inNeg->GetId());
        EXPECT_EQ(inPos->GetSignalGenerator(), &p);
        EXPECT_EQ(inNeg->GetSignalGenerator(), &p);
        // The two members share the swing in opposite directions around the offset of 2.0: with v
        // = 1 they get 2.0 + 0.5 = 2.5 and 2.0 - 0.5 = 1.5. Their difference is the full amplitude
        // of 1.0 and their mean stays 2.0.
        EXPECT_NEAR(p.GetSourceVoltage(0.0, "In_pos"), 2.5, 1e-9);
        EXPECT_NEAR(p.GetSourceVoltage(0.0, "In_neg"), 1.5, 1e-9);
        p.Detach();
        EXPECT_EQ(inPos->GetSignalGenerator(), nullptr);
        EXPECT_EQ(inNeg->GetSignalGenerator(), nullptr);
    }
}

TEST_F(SignalProbe, DifferentialWithoutPartnerAttachesOnlyThePositiveMember)
{
    sProbe p(&gu);
    // False reports an incomplete pair, not that nothing happened: the next line shows that the
    // contact is driven all the same. A caller must not read false as "still detached".
    EXPECT_FALSE(p.AttachToContact(solo));
    EXPECT_EQ(solo->GetSignalGenerator(), &p);
    EXPECT_EQ(p.GetNegContactId(), 0);
    // A name without a polarity has no partner at all (not itself).
    EXPECT_EQ(sProbe::FindPolarityContact(plain, true), nullptr);
    // The flag names the wanted polarity, true for positive and false for negative. Asking for the
    // polarity the contact already has gives the contact itself.
    EXPECT_EQ(sProbe::FindPolarityContact(inNeg, true), inPos);
    EXPECT_EQ(sProbe::FindPolarityContact(inPos, false), inNeg);
    EXPECT_EQ(sProbe::FindPolarityContact(inPos, true), inPos);
}

TEST_F(SignalProbe, UsableInputContacts)
{
    EXPECT_TRUE(sProbe::IsUsableInputContact(inPos));
    EXPECT_FALSE(sProbe::IsUsableInputContact(out));
    // The argument may be a drawable of another kind or null; both are answered with false, so
    // callers need no check of their own first.
    EXPECT_FALSE(sProbe::IsUsableInputContact(cell));
    EXPECT_FALSE(sProbe::IsUsableInputContact(nullptr));
    sProbe p(&gu);
    p.AttachToContact(inPos);
    EXPECT_FALSE(sProbe::IsUsableInputContact(inPos)); // driven by the probe now
}

TEST_F(SignalProbe, ContextMenuFollowsTypeModeAndPartner)
{
    auto p = singleEndedProbe();
    p->AttachToContact(solo);
    BCMenu menu;
    // The returned 4 is also the position at which the popup is found in the menu that was passed
    // in.
    ASSERT_EQ(p->BuildContextMenu(&menu), 4);
    BCMenu* popup = menu.GetSubMenuAt(4);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsItemChecked(36002));
    EXPECT_FALSE(popup->IsItemChecked(36007));
    EXPECT_FALSE(popup->IsItemEnabled(36003)); // no data file
    EXPECT_FALSE(popup->IsItemEnabled(36001)); // "Solo_pos" has no "neg" partner
    std::string text;
    // The entry names the mode the command would switch to, not the present one: a single-ended
    // probe offers "Differential" and, after the toggle below, the entry reads "Single-ended".
    ASSERT_TRUE(popup->GetItemText(36001, text, true));
    EXPECT_EQ(text, "Differential");

    p->Detach();
    p->AttachToContact(inPos);
    BCMenu second;
    p->BuildContextMenu(&second);
    EXPECT_TRUE(second.GetSubMenuAt(4)->IsItemEnabled(36001));

    // The count is read only now, so that the attaching above does not enter into the comparison;
    // the command itself must add exactly one.
    const int before = host.modified;
    EXPECT_TRUE(p->OnContextMenuCommand(36007));
    EXPECT_EQ(p->GetGenerator().GetType(), sigGen::kPulse);
    EXPECT_EQ(p->GetName(), "Pulse Generator");
    EXPECT_EQ(host.modified, before + 1);
    EXPECT_TRUE(p->OnContextMenuCommand(sProbe::kCmdToggleOutput));
    EXPECT_TRUE(p->IsDifferential());
    EXPECT_EQ(inNeg->GetSignalGenerator(), p.get()); // reattached as a pair
    BCMenu third;
    p->BuildContextMenu(&third);
    EXPECT_TRUE(third.GetSubMenuAt(4)->IsItemChecked(36007));
    third.GetSubMenuAt(4)->GetItemText(36001, text, true);
    EXPECT_EQ(text, "Single-ended");
    EXPECT_FALSE(p->OnContextMenuCommand(33023)); // the view deletes
}

// Finds the probe's header line and parses what follows it. The caller must pass lines that
// contain the header, since reading begins one line after the place where the search stopped.
GenericVariableCollection readRecord(const std::vector<std::string>& lines)
{
    size_t header = 0;
    // Searching backwards from position 0 can only match at the start of the line, which makes
    // this a prefix test; whatever follows the prefix on the header line does not matter.
    while (header < lines.size() && lines[header].rfind("SAVED_VARIABLES: KP40_Saved_Sprobe", 0) != 0)
        ++header;
    GenericVariableCollection vars;
    vars.ReadFromStringArray(std::vector<std::string>(lines.begin() + long(header) + 1, lines.end()));
    return vars;
}

TEST_F(SignalProbe, RecordRoundTrip)
{
    auto p = singleEndedProbe();
    p->AttachToContact(plain);
    // The reference changes the settings without the probe taking part, so RefreshFromGenerator is
    // called before saving to bring the probe in line with them.
    sigGen& g = p->GetGenerator();
    g.SetType(sigGen::kSquare);
    g.amplitude = 0.5;
    g.dutyCycle = 25;
    g.frequency = 1234;
    g.pulseDelay = 1e-3;
    g.SetDataFilePath("/tmp/x.csv");
    p->RefreshFromGenerator();
    std::vector<std::string> lines;
    p->Save(lines);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "\n");
    EXPECT_EQ(lines.back(), "\n");
    const GenericVariableCollection vars = readRecord(lines);
    EXPECT_TRUE(vars.IsChecksumValid());
    const char* order[] = {
        "SG_ConnectionObject",   "SG_PosDrawableID",    "SG_NegDrawableID", "SG_name",       "SG_signalType",
        "SG_differentialSignal", "SG_commonModeOffset", "SG_amplitude",     "SG_dutyCycle",  "SG_phase",
        "SG_frequency",          "SG_DCOffset",         "SG_pulseDelay",    "SG_pulseWidth", "SG_pulsePeriod",
        "SG_signalFileName"};
    // The order of the entries is part of the record's format. The sixteen names take the indexes
    // 1 to 16, so index 0 belongs to an entry that is not in this list.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(vars.IndexOf(order[k]), k + 1) << order[k];

    sProbe q(&gu);
    std::vector<std::string> problems;
    // Here p is still attached to the same contact; q takes the contact id from the record
    // nevertheless. An empty problem list means every value was accepted.
    q.RestoreConnections(vars, 0, &problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(q.GetContactId(), plain->GetId());
    EXPECT_FALSE(q.IsDifferential());
    EXPECT_EQ(q.GetName(), "Square Generator");
    EXPECT_EQ(q.GetGenerator().GetType(), sigGen::kSquare);
    EXPECT_DOUBLE_EQ(q.GetGenerator().amplitude, 0.5);
    EXPECT_DOUBLE_EQ(q.GetGenerator().dutyCycle, 25);
    EXPECT_DOUBLE_EQ(q.GetGenerator().frequency, 1234);
    EXPECT_DOUBLE_EQ(q.GetGenerator().dcOffset, 2.0);
    EXPECT_EQ(q.GetGenerator().GetDataFileName(), "/tmp/x.csv");
    EXPECT_EQ(q.GetPictureId(), 4099u);
}

TEST_F(SignalProbe, OlderAndEmptyAndDamagedRecords)
{
    GenericVariableCollection older;
    // This record has the connection under a name without the "SG_" prefix and no entry for the
    // output mode. The probe then ends up single-ended, although a new one starts differential.
    older.SetInt("ConnectionObject", plain->GetId());
    older.SetDouble("SG_amplitude", 3.0);
    sProbe a(&gu);
    a.RestoreConnections(older, 0);
    EXPECT_FALSE(a.IsDifferential());
    EXPECT_EQ(a.GetContactId(), plain->GetId());
    EXPECT_DOUBLE_EQ(a.GetGenerator().amplitude, 3.0);

    // Contact id 0: the settings are not read.
    GenericVariableCollection detached;
    detached.SetInt("SG_ConnectionObject", 0);
    detached.SetDouble("SG_amplitude", 3.0);
    sProbe b(&gu);
    b.RestoreConnections(detached, 0);
    EXPECT_DOUBLE_EQ(b.GetGenerator().amplitude, 1.0);

    GenericVariableCollection damaged;
    // Two values are bad, a type outside 1 to 6 and an amplitude that is not a number. Each gives
    // one line in the problem list and leaves its default in place, sine and 1.0.
    damaged.SetInt("SG_ConnectionObject", plain->GetId());
    damaged.SetInt("SG_signalType", 9);
    damaged.SetDouble("SG_amplitude", std::numeric_limits<double>::quiet_NaN());
    damaged.SetDouble("SG_frequency", 50.0);
    sProbe c(&gu);
    std::vector<std::string> problems;
    c.RestoreConnections(damaged, 0, &problems);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "SG_signalType 9 is not a signal type (1 to 6)");
    EXPECT_EQ(problems[1], "SG_amplitude is not a finite number");
    EXPECT_EQ(c.GetGenerator().GetType(), sigGen::kSine);
    EXPECT_DOUBLE_EQ(c.GetGenerator().amplitude, 1.0);
    EXPECT_DOUBLE_EQ(c.GetGenerator().frequency, 50.0); // the rest is taken
}

TEST_F(SignalProbe, MissingDataFileIsPostedWithTheProbeId)
{
    GenericVariableCollection vars;
    vars.SetInt("SG_ConnectionObject", plain->GetId());
    vars.SetInt("SG_signalType", sigGen::kDataFile);
    vars.SetString("SG_signalFileName", "/nonexistent/signal.csv");
    sProbe p(&gu);
    // The probe does not report the missing file itself but posts its own id through the host,
    // once, and keeps the fact in dataFileMissing.
    p.RestoreConnections(vars, 0);
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0], p.GetId());
    EXPECT_TRUE(p.GetGenerator().dataFileMissing);

    // The automation's fallback type replaces the type instead.
    sProbe q(&gu);
    // With a fallback type given, a missing file is settled by taking that type, so nothing more
    // is posted and the count stays at 1.
    q.RestoreGeneratorSettings(vars, sigGen::kSine);
    EXPECT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(q.GetGenerator().GetType(), sigGen::kSine);
}

TEST_F(SignalProbe, PictureSitsBesideTheContact)
{
    auto p = singleEndedProbe();
    p->AttachToContact(plain);
    const RECT r = p->GetPictureRect();
    // The picture is 32 by 31 at zoom 1. Adding 0.5 before the cut rounds to the nearest pixel: at
    // zoom 1.5 the height would be 46.5 + 0.5 = 47.
    EXPECT_EQ(r.right - r.left, int(32 * gu.GetZoom() + 0.5));
    EXPECT_EQ(r.bottom - r.top, int(31 * gu.GetZoom() + 0.5));
    const POINT c = windowPoint(plain->GetLocation().x, plain->GetLocation().y);
    // The lower right corner of the picture is at the contact.
    EXPECT_NEAR(r.right, c.x, 2);
    EXPECT_NEAR(r.bottom, c.y, 2);
    EXPECT_TRUE(p->HitTestPicture((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(p->HitTest(r.right + 5, r.bottom + 5), nullptr);
    // Redrawing the bitmap must not shift the picture.
    p->UpdateBitmap();
    EXPECT_EQ(p->GetPictureRect().left, r.left);

    const DPoint before = p->GetPictureOrigin();
    p->MoveByScreenOffset(POINT{10, 0});
    // Ten screen pixels move the origin by the same distance in sheet units, which depends on the
    // zoom; false asks for a distance, without the scroll position's share.
    EXPECT_NEAR(p->GetPictureOrigin().x - before.x, gu.DeviceToLogical(10, 0, false).x, 1e-9);
}

TEST_F(SignalProbe, DropTargetsAreUndrivenInputsNearby)
{
    auto p = singleEndedProbe();
    const DPoint at = plain->GetLocation();
    // The two points bracket the reach of the search: 2.0 units beside the contact still finds it,
    // 3.5 across and 1.0 down does not.
    POINT near = windowPoint(at.x + 2.0, at.y);
    POINT far = windowPoint(at.x + 3.5, at.y + 1.0);
    EXPECT_EQ(p->FindTargetContact(near.x, near.y), plain);
    EXPECT_EQ(p->FindTargetContact(far.x, far.y), nullptr);
    const DPoint o = out->GetLocation();
    // Half a unit is well within reach and the nearest input is about 40 units away, so null can
    // only come from the contact being an output.
    POINT onOutput = windowPoint(o.x + 0.5, o.y);
    EXPECT_EQ(p->FindTargetContact(onOutput.x, onOutput.y), nullptr);

    // A differential probe needs the pair and answers with the positive member, also when dropped
    // on the negative one.
    sProbe d(&gu);
    const DPoint n = inNeg->GetLocation();
    POINT onNeg = windowPoint(n.x, n.y);
    EXPECT_EQ(d.FindTargetContact(onNeg.x, onNeg.y), inPos);
    POINT nearPos = windowPoint(inPos->GetLocation().x + 1.5, inPos->GetLocation().y);
    EXPECT_EQ(d.FindTargetContact(nearPos.x, nearPos.y), inPos);
    // "Plain" has no partner: no target for a differential probe.
    POINT nearPlain = windowPoint(at.x + 1.0, at.y);
    EXPECT_EQ(d.FindTargetContact(nearPlain.x, nearPlain.y), nullptr);
}

TEST_F(SignalProbe, DraggingHighlightsTheTrackedContact)
{
    auto p = singleEndedProbe();
    const DPoint at = plain->GetLocation();
    // Grab the picture in its middle: the hot spot is its lower right corner.
    p->BeginDragImage(0, 0);
    ASSERT_TRUE(p->IsDragging());
    const POINT c = windowPoint(at.x, at.y);
    // With the cursor at (0, 0) this is the offset from cursor to hot spot. Subtracting it puts
    // the hot spot on the contact: for an offset of (16, 15) the cursor must be 16 pixels left of
    // and 15 above it.
    const POINT hot0 = p->GetDragHotSpot(0, 0);
    const int x = c.x - hot0.x, y = c.y - hot0.y;
    EXPECT_EQ(p->TrackDragOver(x, y), plain);
    EXPECT_EQ(plain->GetDisplayHighlight(), 1);
    // Moving off the contact must clear the highlight as well as the target.
    EXPECT_EQ(p->TrackDragOver(x + 400, y + 300), nullptr);
    EXPECT_EQ(plain->GetDisplayHighlight(), 0);
    // Changing the mode in mid-drag must not end the drag.
    p->ToggleDifferentialWhileDragging(x, y);
    EXPECT_TRUE(p->IsDifferential());
    EXPECT_TRUE(p->IsDragging());
    p->CancelDragImage();
    EXPECT_FALSE(p->IsDragging());
}

TEST_F(SignalProbe, SettingsRunUpdatesPictureNameAndMenu)
{
    auto p = singleEndedProbe();
    p->AttachToContact(solo);
    // Starts as true, so the later EXPECT_FALSE can only pass if the driver really ran and read
    // the control.
    bool allowed = true;
    SigGenDialog::SetDriver([&](SigGenDialog& d) {
        allowed = d.Control(SigGenDialog::kDifferential)->isEnabled();
        d.SelectType(sigGen::kTriangle);
        // The driver sets the mode directly, which takes effect although the control for it is
        // disabled for this contact.
        d.SetOutputMode(true);
        d.OnDone();
    });
    const int before = host.modified;
    EXPECT_TRUE(p->OnContextMenuCommand(sProbe::kCmdSettings));
    // The driver refers to locals of this test and must be removed before they go out of scope.
    SigGenDialog::SetDriver(nullptr);
    EXPECT_FALSE(allowed); // "Solo_pos" has no partner
    EXPECT_EQ(p->GetName(), "Triangle Generator");
    EXPECT_TRUE(p->IsDifferential());
    EXPECT_EQ(p->GetPictureId(), 4106u);
    // Type and mode changed in one run of the dialog count as a single modification.
    EXPECT_EQ(host.modified, before + 1);
    BCMenu menu;
    p->BuildContextMenu(&menu);
    EXPECT_TRUE(menu.GetSubMenuAt(4)->IsItemChecked(36005));
}

} // namespace
