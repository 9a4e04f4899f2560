// The CAM dialog with an owner chip: clock assignments and divisors, and settings the chip cannot
// take (the CAM moves outside the chip, or the failure is reported and the dialog asked for again).
#include "CAMgTestSupport.h"
#include "cam/Netlist.h"
#include "cam/ui/CamDialog.h"
#include "tests/chip/ChipTestSupport.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

using namespace vemo::test;

namespace {

// Runs the CAM settings dialog against a chip with too few parts for one of the CAM's two
// netlists. SetUp places the CAM with "slow", which fits; a test then builds the dialog directly,
// or opens it through DoModal or the menu command while a driver callback plays the user. Message
// boxes are answered by a second callback that stores their text in boxes, and calls to the
// surrounding sheet show up in host.requests. The driver and the log folder are static settings,
// so TearDown resets them before the next test.
class CamDialogChipTest : public ChipFixture
{
protected:
    void SetUp() override
    {
        ChipFixture::SetUp();
        vemo::setFolderOverride(vemo::FolderKind::Log, folder.path() + "/log/");
        VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            boxes.push_back(box.RichEdit()->toPlainText().toStdString());
            // Yes where the box asks; the default button otherwise.
            const auto row = VMMsgBox::ButtonRow(MB_YESNO);
            // Compares the positions with the layout of a Yes/No box. A position counts only if
            // its Yes button is visible, since a box without that question keeps the button
            // hidden; nothing is pressed here then.
            for (int p = 0; p < 4; ++p)
                if (row[p].kind == VMMsgBox::ButtonCell::Result && row[p].result == IDYES &&
                    !box.Button(p)->isHidden())
                    box.PressButton(VMMsgBox::kButtonIds[p]);
        });
        target = addChip(0);
        // One block with one opamp and one capacitor: the "slow" netlist fits, "fast" does not.
        ChipData& d = target->GetChipData();
        // Empties what addChip set up, so that the single block below is the chip's whole supply
        // and the outcome of the fit does not depend on the chip type.
        d.cabs.clear();
        d.globalComponents.Clear();
        CAB cab("CAB");
        cab.AddComponent("opamp", 1);
        cab.AddComponent("cap", 1);
        cab.SetClocks(4, 2);
        d.cabs.push_back(cab);
        d.AddGlobalComponent("counter", 1);

        cam.reset(new CAMg("filter"));
        ASSERT_EQ(cam->readloadDatafromFile(std::string(VEMO_FIXTURES_DIR) + "/equations/filter.cam"), 0);
        cam->SelectDialogItemList("Lowpass");
        cam->myCurrentDialogName = "Lowpass";
        cam->SetUserVisibleInstanceName("Filter1");
        // Setting the radio's state does not change the netlist by itself; the dialog equations
        // run next and derive "slow" from it. The assertion makes sure the CAM starts from the
        // netlist that fits.
        cam->GetCurrentDialogItemList().GetRadios().front()->selected = 1; // "Slow"
        cam->runDialogEquations();
        ASSERT_EQ(cam->myCurrentNetlistName, "slow");
        cam->SetOwner(target);
        // A fatal failure in SetUp makes gtest skip the test body, so each test can rely on a
        // placed CAM.
        ASSERT_TRUE(cam->PlaceMeInChip(target));
    }
    void TearDown() override
    {
        CAM_Dialog::SetDriver(nullptr);
        cam.reset();
        vemo::setFolderOverride(vemo::FolderKind::Log, "");
        ChipFixture::TearDown();
    }
    bool requested(const std::string& r) const
    {
        return std::find(host.requests.begin(), host.requests.end(), r) != host.requests.end();
    }
    // Opens the CAM's settings from its menu and switches to the netlist that does not fit.
    bool chooseTheNetlistThatDoesNotFit()
    {
        // The driver acts once the dialog is open and must end it, here with OnOK. It stays
        // registered until another one replaces it or TearDown clears it.
        CAM_Dialog::SetDriver([](CAM_Dialog& d) {
            d.RadioButton(0, 0)->click(); // "Fast"
            d.OnOK();
        });
        return cam->OnContextMenuCommand(CAMg::kCmdSettings);
    }

    chip* target = nullptr;
    CamPtr cam;
};

} // namespace

// Moves clock A from chip clock 3 to chip clock 0 and checks that assignment, divisor and
// frequency all follow.
TEST_F(CamDialogChipTest, ClockSpinWrapsAndStoresTheDivisorOfTheNewChipClock)
{
    target->SetClockDivisor(0, 4.0);
    target->SetClockDivisor(3, 64.0);
    cam->SetIntVariable("clocka_chipClock_assignment", 3);
    CAM_Dialog d(cam.get(), nullptr);
    d.InitClockAssignments();
    EXPECT_EQ(d.m_clockAssignment[0], 3);
    // The system clock is divided by the chip clock's divisor and then multiplied by 1000 to give
    // Hz. A system clock of 16000 with divisor 64 gives 250, stored as 250000.
    EXPECT_EQ(cam->GetClockFrequencyHz(0), target->GetSystemClockFrequency() / 64.0 * 1000.0);
    d.UpdateData(false);
    // An argument of -1 steps the assignment up, not down: from 3, the last chip clock, it wraps
    // round to 0.
    d.OnClockSpin(0, -1);
    EXPECT_EQ(d.m_clockAssignment[0], 0);
    // Starts at -1 so that a variable that was never stored cannot pass for the expected 0.
    int v = -1;
    cam->GetIntVariable("clocka_chipClock_assignment", v);
    EXPECT_EQ(v, 0);
    cam->GetIntVariable("clocka_systemClock_divisor", v);
    // The divisor of the newly chosen clock 0, not the 64 of clock 3 that was in use before.
    EXPECT_EQ(v, 4);
    double hz = 0;
    cam->GetDoubleVariable("CAMa_ClockA", hz);
    EXPECT_EQ(hz, target->GetSystemClockFrequency() / 4.0 * 1000.0);
}

TEST_F(CamDialogChipTest, AssignmentOutsideTheChipClocksAndDivisorZero)
{
    // One value above and one below the valid range 0 to 3; each must fall back to the default of
    // its own clock and not to a common one.
    cam->SetIntVariable("clocka_chipClock_assignment", 7);
    cam->SetIntVariable("clockb_chipClock_assignment", -2);
    cam->SetIntVariable("clockc_chipClock_assignment", 1);
    target->SetClockDivisor(1, 0.0);
    CAM_Dialog d(cam.get(), nullptr);
    d.InitClockAssignments();
    EXPECT_EQ(d.m_clockAssignment[0], 0) << "clock A's own default";
    EXPECT_EQ(d.m_clockAssignment[1], 1) << "clock B's own default";
    // A plain division by the zero divisor would give infinity. Clock C, the one on chip clock 1,
    // must report 0 instead.
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(std::isfinite(cam->GetClockFrequencyHz(k))) << k;
    EXPECT_EQ(cam->GetClockFrequencyHz(2), 0.0) << "chip clock 1 has divisor 0";
}

TEST_F(CamDialogChipTest, WithoutAnyChipTheClocksKeepTheirFrequencies)
{
    // The CAM gives up its owner and its claims while the chip still exists. Only then are the
    // chips deleted, and target is cleared because it would point to a deleted object.
    cam->SetOwner(nullptr);
    cam->deallocateAllChipResourcesThatI_Use();
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    target = nullptr;
    EXPECT_EQ(cam->GetOwnerChip(), nullptr);
    CAM_Dialog d(cam.get(), nullptr);
    d.InitClockAssignments();
    EXPECT_EQ(d.m_clockFrequency[0], 1000.0);
    CAM_Dialog::SetDriver([](CAM_Dialog& dialog) { dialog.OnOK(); });
    EXPECT_EQ(cam->DoModal(), IDOK);
}

TEST_F(CamDialogChipTest, OwnerChipFallsBackToTheActiveChip)
{
    struct ActiveHost : RecordingSheetHost
    {
        chip* active = nullptr;
        bool askedToMakeActive = false;
        chip* GetActiveChip(bool makeActive) override
        {
            askedToMakeActive = makeActive;
            return active;
        }
    } activeHost;
    // The active chip is set before the host is installed and asked. The unplaced CAM has no owner
    // of its own, so its answer can only come from the host.
    activeHost.active = target;
    InstalledHost installed(activeHost);
    CAMg unplaced("u");
    EXPECT_EQ(unplaced.GetOwnerChip(), target);
    EXPECT_TRUE(activeHost.askedToMakeActive);
    EXPECT_EQ(cam->GetOwnerChip(), target);
}

TEST_F(CamDialogChipTest, KeptSettingsThatDoNotFitMoveTheCamOutside)
{
    // True means that the menu command was handled, not that the settings fit; the test without a
    // free place gets true as well.
    ASSERT_TRUE(chooseTheNetlistThatDoesNotFit());
    EXPECT_EQ(cam->myCurrentNetlistName, "fast");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("Not enough resources available in chip "), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("to accomodate this configuration of CAM \"Filter1\". If you want to keep these "
                            "settings you must place CAM \"Filter1\" outside of chip"),
              std::string::npos)
        << boxes[0];
    EXPECT_TRUE(requested("place outside"));
    EXPECT_EQ(host.placedOutside, cam.get());
    EXPECT_TRUE(requested("delete detached probes"));
    // Moving outside cuts both ties: the CAM loses its owner and no longer counts as placed in the
    // chip, while the new netlist is kept.
    EXPECT_EQ(cam->GetOwner(), nullptr);
    EXPECT_FALSE(cam->IsPlacedInChip());
    // This request asks for the dialog again, as the next test shows. It must be absent once the
    // CAM has found a place outside.
    EXPECT_FALSE(requested("post 33086"));
}

TEST_F(CamDialogChipTest, NoFreePlaceReportsAndAsksForTheDialogAgain)
{
    // Makes the host refuse a place outside the chip, which closes the only way to keep the new
    // settings.
    host.placeOutsideAnswer = false;
    ASSERT_TRUE(chooseTheNetlistThatDoesNotFit());
    // The first box asks whether to keep the settings and gets Yes; the second reports that no
    // place was found. The owner then stays the chip.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("No valid location found within the workspace to place CAM \"Filter1\"."),
              std::string::npos)
        << boxes[1];
    EXPECT_NE(boxes[1].find("You must select a different configuration."), std::string::npos);
    EXPECT_TRUE(requested("post 33086"));
    EXPECT_EQ(cam->GetOwner(), target);
}

TEST_F(CamDialogChipTest, CancelPutsBackTheClaims)
{
    // A copy and not a reference, so that later changes to the CAM's claims cannot alter the
    // expected value.
    const std::vector<int> claims = cam->GetClaimedCabs();
    CAM_Dialog::SetDriver([](CAM_Dialog& d) {
        // The choice is changed before the cancel, so the test shows that a real change is undone.
        // The question about resources must not appear, hence the empty boxes at the end.
        d.RadioButton(0, 0)->click();
        d.OnCancel();
    });
    ASSERT_TRUE(cam->OnContextMenuCommand(CAMg::kCmdSettings));
    EXPECT_EQ(cam->myCurrentNetlistName, "slow");
    EXPECT_TRUE(cam->IsPlacedInChip());
    EXPECT_EQ(cam->GetClaimedCabs(), claims);
    EXPECT_EQ(cam->GetOwner(), target);
    EXPECT_TRUE(boxes.empty());
}

// The clock check expects what the dialog stores: the chip's system clock over the chip clock's
// divisor. OK in the dialog clears the warning whichever divisor is the larger; a later change warns.
TEST_F(CamDialogChipTest, ClockCheckAfterTheDialogAndAfterARealChange)
{
    struct Case
    {
        int systemDivisor;
        // The cases take a larger system divisor, a larger clock divisor and two small ones. For
        // {2, 4} the system clock is 16000 / 2 = 8000 and clock B runs at 8000 / 4 = 2000, stored
        // as 2000000.
        double clockDivisor;
    } cases[] = {{314, 1}, {1, 314}, {2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemDivisor);
        target->masterClock = 16000;
        target->SetSystemDivisor(c.systemDivisor);
        target->systemClock = target->masterClock / c.systemDivisor;
        target->SetClockDivisor(1, c.clockDivisor);
        cam->SetIntVariable("clockb_chipClock_assignment", 1); // the netlist runs on clock B
        // Worked out from the master clock, which for {2, 4} gives 4000000 and not 2000000. OK has
        // to replace this value, or the check below would warn. With system divisor 1 both views
        // agree.
        cam->SetDoubleVariable("CAMa_ClockB", 16000.0 / c.clockDivisor * 1000.0); // the master clock's view
        CAM_Dialog::SetDriver([](CAM_Dialog& dialog) { dialog.OnOK(); });
        ASSERT_EQ(cam->DoModal(), IDOK);
        const std::string warning = "due to a change in ClockB frequency";
        cam->DesignRuleCheck();
        EXPECT_EQ(cam->GetErrorText().find(warning), std::string::npos) << cam->GetErrorText();

        // Doubling the divisor halves the chip's clock while the CAM keeps the frequency stored by
        // the dialog. For {2, 4} the check now expects 1000000 but finds 2000000, and so it warns.
        target->SetClockDivisor(1, 2 * c.clockDivisor);
        cam->DesignRuleCheck();
        EXPECT_NE(cam->GetErrorText().find(warning), std::string::npos) << "a real change warns";
    }
}
