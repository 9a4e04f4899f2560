// The CAM instance record: write, find, re-read, id mapping, approval and the dialog snapshot.
#include "CAMgTestSupport.h"

#include "cam/DialogItemList.h"
#include "cam/Netlist.h"
#include "cam/anbitmap.h"
#include "cam/io_cells.h"
#include "foundation/GrafUtil.h"
#include "foundation/core/Compression.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/id_table.h"
#include "mcucode/McuCode.h"

#include "RecordingSheetHost.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Puts CAMs through write and read cycles and checks what survives. Most tests load a fixture with
// loadCam, change names, variables or claims, and let Save append the CAM's text record to a
// vector of lines; GetFirstCAMaFromStringArray or GetNextCAMaFromStringArray then builds a new CAM
// from those lines. Some tests edit the lines in between, so that a missing, altered or cut part
// of a record shows its effect. Further tests cover the checksum that decides approval and the
// snapshot taken around a dialog. QuietMessages collects message texts instead of showing boxes,
// so it has to outlive the calls that may raise one.
CamPtr loadStandard()
{
    int r = 0;
    CamPtr cam = loadCam(camFixturePath("standard.cam"), r);
    EXPECT_EQ(r, 0) << cam->GetErrorText();
    return cam;
}

// Writes the CAM and reads the record back as a second object, which the returned pointer owns.
// The search starts at 0 and so has to pass the three header lines from designLines. Only EXPECT
// checks are possible here, because a gtest ASSERT needs a function that returns void; callers
// therefore test the pointer before they use it.
CamPtr reload(CAMg& cam)
{
    std::vector<std::string> lines = designLines(cam);
    int index = 0;
    CamPtr back(GetFirstCAMaFromStringArray(lines, index));
    EXPECT_TRUE(back);
    if (back) {
        EXPECT_EQ(back->myDefinitionLoaded, 0) << back->GetErrorText();
    }
    return back;
}

// Gives the record without the header lines of designLines, as one string, so that two CAMs can be
// compared in a single check. Save takes a non-const CAM because it also updates the CAM's own
// variables, as RecordLayout shows with CAB_count.
std::string recordText(CAMg& cam)
{
    std::vector<std::string> lines;
    cam.Save(lines);
    return joinLines(lines);
}

// A stamped copy of a fixture in dir; returns its path.
std::string stampedCopy(const QTemporaryDir& dir, const std::string& fixture, std::string* text = nullptr)
{
    std::vector<std::string> lines = textLines(readFileText(camFixturePath(fixture)));
    std::string error;
    // Stamping changes the lines in place, so both the file and the optional text hold the stamped
    // form and not the fixture's own.
    EXPECT_TRUE(StampCamDefinition(lines, error)) << error;
    std::string path = dir.path().toStdString() + "/" + fixture;
    writeFileText(path, joinLines(lines));
    if (text)
        *text = joinLines(lines);
    return path;
}

} // namespace

// Sets each kind of state that a record carries to a recognisable value, reads it back once, and
// then repeats the cycle to show that the text settles.
TEST(CAMgRecord, RoundTripKeepsTheDefinition)
{
    QuietMessages quiet;
    CamPtr cam = loadStandard();
    cam->SetUserVisibleInstanceName("Gain_1");
    cam->myCurrentNetlistName = "main";
    cam->myCurrentDialogName = "Main";
    cam->myCurrentSymbolNames = "GainBitmap body";
    cam->myCurrentNotesName = "Usage";
    cam->myCurrentMcuGroup = "Gain Group";
    cam->SetLookUpTableName("table");
    cam->SetDoubleVariable("gain", 4.5);
    cam->MoveTo(DPoint(12.5, 30.25));

    CamPtr back = reload(*cam);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), "test");
    EXPECT_EQ(back->GetInstanceName(), "Gain_1");
    EXPECT_EQ(back->GetOrigin().x, 12.5);
    EXPECT_EQ(back->GetOrigin().y, 30.25);
    EXPECT_EQ(back->myCurrentNetlistName, "main");
    EXPECT_EQ(back->myCurrentDialogName, "Main");
    EXPECT_EQ(back->myCurrentSymbolNames, "GainBitmap body");
    EXPECT_EQ(back->myCurrentNotesName, "Usage");
    EXPECT_EQ(back->myCurrentMcuGroup, "Gain Group");
    EXPECT_EQ(back->GetLookUpTableName(), "table");
    EXPECT_EQ(back->GetModuleName(), cam->GetModuleName());
    EXPECT_EQ(back->GetChipVersion(), cam->GetChipVersion());
    EXPECT_EQ(back->GetModuleType(), "STANDARD");
    EXPECT_EQ(back->GetSimStepMode(), 1);
    EXPECT_EQ(back->GetDialogEquations(), cam->GetDialogEquations());
    EXPECT_EQ(back->GetSimEquations(), cam->GetSimEquations());
    double g = 0;
    EXPECT_TRUE(back->GetDoubleVariable("gain", g));
    EXPECT_EQ(g, 4.5);
    int restore = 0;
    EXPECT_TRUE(back->GetIntVariable("circuit_restore", restore));
    EXPECT_EQ(restore, 1);
    std::string samples, original;
    EXPECT_TRUE(back->GetSimVariables().GetString("samples", samples));
    cam->GetSimVariables().GetString("samples", original);
    EXPECT_EQ(samples, original);

    // Lists in the CAM's own order; notes and revisions unchanged.
    ASSERT_EQ(back->GetNotes().size(), 2u);
    EXPECT_EQ(back->GetNotes()[0]->myLines, cam->GetNotes()[0]->myLines);
    ASSERT_EQ(back->GetRevisionHistory().size(), 3u);
    EXPECT_EQ(back->GetRevisionHistory()[0]->myVersion, "1.2.0");
    EXPECT_EQ(back->GetRevisionHistory()[2]->myLines, cam->GetRevisionHistory()[2]->myLines);
    // ASSERT rather than EXPECT, since the next line reads element 1 and must not run on a shorter
    // list.
    ASSERT_EQ(back->GetNetlists().size(), 2u);
    EXPECT_EQ(back->GetNetlists()[1]->GetName(), "lowpower");
    ASSERT_EQ(back->GetDialogItemLists().size(), 2u);
    EXPECT_EQ(back->GetBitmaps().size(), 1u);
    EXPECT_EQ(back->GetBitmaps()[0]->GetWidth(), 4);
    EXPECT_EQ(back->GetMcuCode().GetMethodState(false).GetState("Gain Control", "SetGain"), 1);

    // Element lists run newest first, so one write and read reverses them.
    const auto& before = cam->GetNetlists()[0]->GetInputs();
    const auto& after = back->GetNetlists()[0]->GetInputs();
    // With inputs [A, B] the record lists A, then B; the reader puts each new element at the
    // front, which gives [B, A]. That is why index 0 is compared with index 1 below.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0]->myText, before[1]->myText);
    EXPECT_EQ(after[1]->myText, before[0]->myText);
    EXPECT_EQ(back->GetNetlists()[0]->GetClockTokens(), cam->GetNetlists()[0]->GetClockTokens());

    // Two more round trips give the same record again.
    CamPtr third = reload(*back);
    CamPtr fourth = reload(*third);
    ASSERT_TRUE(third && fourth);
    CamPtr fifth = reload(*fourth);
    ASSERT_TRUE(fifth);
    // The third and fifth CAM are compared because they lie two cycles apart. One cycle reverses
    // the element lists, so neighbours such as the third and fourth differ in order, while the
    // second cycle turns the lists back.
    EXPECT_EQ(recordText(*third), recordText(*fifth));
}

// A restored CAM keeps the list its record names, even when its definition has a "default" list.
TEST(CAMgRecord, RecordedDialogListWinsOverTheDefault)
{
    QTemporaryDir dir;
    std::string text = readFileText(camFixturePath("standard.cam"));
    // The anchor covers the block's opening line and the name of its first list, so the new
    // "default" block lands directly before the fixture's own. The check that follows matters
    // because inserting at npos would throw.
    const std::string anchor = "DIALOGITEMS:\nDIALOGITEMLIST: \"main\"";
    ASSERT_NE(text.find(anchor), std::string::npos);
    text.insert(text.find(anchor), "DIALOGITEMS:\nDIALOGITEMLIST: \"default\"\nVALUE: \"gain\" \"Gain\" 1 "
                                   "\"0 to 9\"\nENDDIALOGITEMLIST:\nENDDIALOGITEMS:\n");
    const std::string path = dir.path().toStdString() + "/withdefault.cam";
    writeFileText(path, text);
    int r = 0;
    CamPtr cam = loadCam(path, r);
    ASSERT_EQ(r, 0) << cam->GetErrorText();
    // Loading alone selects "default". The CAM has to be moved to "Main" before the save, or the
    // reread could not show whether the record or the default decided.
    EXPECT_EQ(cam->GetCurrentDialogItemList().GetName(), "default");
    cam->myCurrentDialogName = "Main";
    ASSERT_TRUE(cam->SelectDialogItemList("Main"));
    CamPtr back = reload(*cam);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetCurrentDialogItemList().GetName(), "Main");
    EXPECT_EQ(back->myCurrentDialogName, "Main");
}

// Pins the exact text of the first lines, spaces included, and then the variables that Save
// derives from the claimed CABs.
TEST(CAMgRecord, RecordLayout)
{
    QuietMessages quiet;
    CamPtr cam = loadStandard();
    cam->SetUserVisibleInstanceName("G");
    cam->GetClaimedCabs() = {3, 5, 7};
    std::vector<std::string> lines;
    cam->Save(lines);
    // Guards the fixed indices 0 to 8 below and the access to the line before the last.
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], "//----------------------------------------------------\n");
    EXPECT_EQ(lines[1], "MODULE:\n");
    EXPECT_EQ(lines[2], "APPROVAL_LVL:  \"This is NOT an Quorlex Approved CAM\"\n");
    EXPECT_EQ(lines[3], " MODULE_TYPE: \"STANDARD\" \n");
    EXPECT_EQ(lines[4], " MODULE_NAME: Inverting Gain Stage  \n");
    EXPECT_EQ(lines[5], " MODULE_ID: GainInv \n");
    EXPECT_EQ(lines[6], " MODULE_VERSION: 1.2.0 \n");
    EXPECT_EQ(lines[7], " CHIPVERSION: \"KP310R06 KP410R06  \" \n");
    EXPECT_EQ(lines[8], " VMVERSION: \"2.2.0\" \n");
    EXPECT_EQ(lines[lines.size() - 2], "ENDMODULE: \n");
    // An element may hold one newline at most, and only as its last character. For example
    // "a\nb\n" has its first newline at 1 and not at 3, so two lines packed into one element would
    // fail.
    for (const std::string& l : lines) {
        size_t nl = l.find('\n');
        EXPECT_TRUE(nl == std::string::npos || nl == l.size() - 1) << l;
    }
    int count = 0;
    // The count comes from Save, which copies the size of the claim list, here 3, into the CAM's
    // variables; the test never sets CAB_count itself.
    EXPECT_TRUE(cam->GetIntVariable("CAB_count", count));
    EXPECT_EQ(count, 3);
    // A later save with fewer CABs writes the smaller count; cab2 stays.
    cam->GetClaimedCabs() = {3, 5};
    // The vector is not cleared, so this save appends a second record. That does no harm, because
    // the checks that follow read the CAM's variables and not the lines.
    cam->Save(lines);
    EXPECT_TRUE(cam->GetIntVariable("CAB_count", count));
    EXPECT_EQ(count, 2);
    // Only the presence of cab2 matters here; count merely receives the value. Names start at
    // cab0, so cab2 belongs to the third claim of the first save, and readers have to go by
    // CAB_count.
    EXPECT_TRUE(cam->GetIntVariable("cab2", count));

    // No equations, no equation blocks.
    CAMg empty("e");
    std::string text = recordText(empty);
    EXPECT_EQ(text.find("DIALOGEQUATIONS:"), std::string::npos);
    EXPECT_EQ(text.find("SIMEQUATIONS:"), std::string::npos);
}

// Covers the three results of the finder: a CAM that loaded, a null pointer when no complete
// record follows, and a CAM marked as failed. The index moves forward only in the first case.
TEST(CAMgRecord, FinderRulesAndFailures)
{
    QuietMessages quiet;
    CamPtr cam = loadStandard();
    cam->SetUserVisibleInstanceName("A");
    // Seven filler lines put the first record at index 7, a number that can be recognised later in
    // the temporary name. Save appends, so A and B end up one after the other in the same vector.
    std::vector<std::string> lines(7, "// filler\n");
    cam->Save(lines);
    cam->SetUserVisibleInstanceName("B");
    cam->Save(lines);

    // A search from index 7 names the CAM after that index; two records are found in a row.
    int index = 7;
    CamPtr first(GetNextCAMaFromStringArray(lines, index));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetInstanceName(), "A");
    EXPECT_GT(index, 7);
    // Marks a place behind the first record's ENDMODULE: line. The copies made below up to this
    // point therefore hold a complete first record.
    int afterFirst = index;
    CamPtr second(GetNextCAMaFromStringArray(lines, index));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetInstanceName(), "B");
    EXPECT_GT(index, afterFirst);
    EXPECT_EQ(GetNextCAMaFromStringArray(lines, index), nullptr);

    std::vector<std::string> plain(lines.begin(), lines.begin() + afterFirst);
    // Without its "myName" the temporary name stays: drop the stateVariables block's name line.
    for (auto it = plain.begin(); it != plain.end(); ++it)
        if (it->rfind("myName ", 0) == 0) {
            // Erasing makes the iterator invalid, so the loop has to stop at once. This also
            // limits the edit to the first matching line.
            plain.erase(it);
            break;
        }
    // The earlier searches moved the index. It must be 7 again, because the temporary name
    // "CAMg_7" is built from the starting value.
    index = 7;
    CamPtr unnamed(GetNextCAMaFromStringArray(plain, index));
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->GetName(), "CAMg_7");
    EXPECT_EQ(unnamed->myRestoreFailed, 1); // the block's checksum no longer matches

    // A record without ENDMODULE: is not found; the index stays.
    std::vector<std::string> cut(lines.begin(), lines.begin() + 40);
    // Starts at 3, inside the filler, so that an unchanged index can be told from one that moved
    // on to the record at 7. The 40 lines kept are 7 of filler and 33 of the record, too few to
    // reach ENDMODULE:.
    index = 3;
    EXPECT_EQ(GetNextCAMaFromStringArray(cut, index), nullptr);
    EXPECT_EQ(index, 3);

    // A record that fails to read comes back with its errors, and the index stays.
    std::vector<std::string> broken(lines.begin(), lines.begin() + afterFirst);
    // Puts a word where a number belongs, so the record is complete and can be found but does not
    // parse.
    for (auto& l : broken)
        if (l.rfind("SIMSTEP:", 0) == 0)
            l = "SIMSTEP: x\n";
    index = 7;
    CamPtr bad(GetNextCAMaFromStringArray(broken, index));
    // Unlike the cut record, this one yields an object. A non-null pointer is thus no proof of
    // success; callers must also look at myDefinitionLoaded, which is 0 after a good read and -1
    // here.
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->myDefinitionLoaded, -1);
    EXPECT_EQ(index, 7);
    EXPECT_NE(bad->GetErrorText().find("reload_circuit.vmo"), std::string::npos) << bad->GetErrorText();
    EXPECT_FALSE(bad->GetLineReader().GetErrors().empty());
}

TEST(CAMgRecord, IoCellRecordMakesAnIoCell)
{
    QuietMessages quiet;
    int r = 0;
    CamPtr cam = loadCam(camFixturePath("iocell.cam"), r);
    ASSERT_EQ(r, 0);
    CamPtr back = reload(*cam);
    ASSERT_TRUE(back);
    // loadCam made a plain CAMg, so the derived class can only come from the record's text: the
    // finder picks the class to create from what it reads.
    EXPECT_NE(dynamic_cast<io_cells*>(back.get()), nullptr);
    EXPECT_EQ(back->GetObjectType(), 11);
    // No such dialog list name: the first list is selected.
    EXPECT_EQ(back->myCurrentDialogName, "default");
}

// Follows a CAM through a compressed file into a design where the chip has a new id. References
// stored as old ids must lead to the new objects afterwards.
TEST(CAMgRecord, CompressedDesignWithIdMapping)
{
    QuietMessages quiet;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/design.vmo";
    int oldChipId = 0;
    {
        // The inner block ends the life of the first chip and CAM before the file is read. The
        // chip is declared first and so destroyed last, which keeps the CAM's owner alive as long
        // as the CAM.
        Drawable chip;
        oldChipId = chip.GetId();
        CamPtr cam = loadStandard();
        cam->SetOwner(&chip);
        cam->myCurrentNetlistName = "main";
        cam->GetClaimedCabs() = {2, 4};
        // An arbitrary old id under a contact's name; after loading it must have been replaced.
        cam->SetLongVariable("in1.unique_id", 777);
        ASSERT_TRUE(WriteCompressedLines(path, designLines(*cam)));
    }
    cStdioFileArray reader;
    ASSERT_EQ(reader.Open(path), 1);
    std::vector<std::string> lines(reader.begin(), reader.end());

    // Mapping spans the whole section up to FinishLoading. The new chip is registered under the
    // old id, the CAM is read with its owner still unresolved, and FinishLoading then connects the
    // two. Asking for the owner earlier gives 0.
    Drawable::BeginLoading();
    Drawable newChip; // the chip of the loaded design, registered under the old id
    newChip.RegisterOldId(oldChipId);
    int index = 0;
    CamPtr cam(GetFirstCAMaFromStringArray(lines, index));
    ASSERT_TRUE(cam);
    ASSERT_EQ(cam->myDefinitionLoaded, 0) << cam->GetErrorText();
    EXPECT_EQ(cam->GetOwnerId(), 0); // cleared until the ids are mapped
    Drawable::FinishLoading();

    EXPECT_EQ(cam->GetOwnerId(), newChip.GetId());
    int32_t contactId = 0;
    EXPECT_TRUE(cam->GetLongVariable("in1.unique_id", contactId));
    EXPECT_NE(contactId, 777);
    EXPECT_GT(contactId, 0);
    int count = 0, cab1 = 0, restored = 0;
    EXPECT_TRUE(cam->GetIntVariable("CAB_count", count));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(cam->GetIntVariable("cab1", cab1));
    // Numbering starts at cab0, so cab1 is the second claim of {2, 4}.
    EXPECT_EQ(cab1, 4);
    EXPECT_TRUE(cam->GetIntVariable("RestoredOwnerChipObjectid", restored));
    // The old chip id stays available in a variable of its own, although the owner id now names
    // the new chip.
    EXPECT_EQ(restored, oldChipId);
}

// Removes the corner coordinates from a record, which leaves the centre as the only position, and
// checks that the symbol is placed around that point.
TEST(CAMgRecord, CentreOnlyRecordPlacesByCentre)
{
    QuietMessages quiet;
    // The CAMs take the host's drawing utility when made, so the symbol has its size when placed.
    FixedGrafWindow window{QSize(2000, 1500)};
    FixedScrollView scroll;
    GrafUtil grafUtil(&window, &scroll);
    vemo::test::RecordingSheetHost host;
    host.gu = &grafUtil;
    // The host must have its drawing utility before it is installed. Being declared after both,
    // the installation also ends before they are destroyed.
    vemo::test::InstalledHost installed(host);
    CamPtr cam = loadStandard();
    cam->SetUserVisibleInstanceName("C");
    std::vector<std::string> lines = designLines(*cam);
    // Keep xcenter/ycenter only (the block then fails its checksum, which is kept as a mark).
    std::vector<std::string> edited;
    for (const std::string& l : lines) {
        if (l.rfind("vTopCoordinate", 0) == 0 || l.rfind("vLeftCoordinate", 0) == 0)
            continue;
        if (l.rfind("xcenter ", 0) == 0)
            edited.push_back("xcenter 40.0000000000 DOUBLE_VARIABLE:\n");
        else if (l.rfind("ycenter ", 0) == 0)
            edited.push_back("ycenter 20.0000000000 DOUBLE_VARIABLE:\n");
        else
            edited.push_back(l);
    }
    int index = 0;
    CamPtr back(GetFirstCAMaFromStringArray(edited, index));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->myDefinitionLoaded, 0) << back->GetErrorText();
    DPoint topLeft, centre;
    double h = 0, w = 0;
    back->GetSymbolCentre(topLeft, centre, h, w);
    // With a size of zero the corner and the centre would coincide, and the checks below could not
    // tell them apart.
    ASSERT_GT(w, 0.0);
    ASSERT_GT(h, 0.0);
    // The stored point is the symbol's centre, not its corner (within a window pixel).
    const DPoint pixel = grafUtil.GetUnitsPerPixel();
    // The origin is the top left corner, so half the size has to be added to reach the centre. A
    // symbol 10 wide with its centre at 40 must have its origin at 35, because 35 + 10 / 2 = 40.
    EXPECT_NEAR(back->GetOrigin().x + w / 2, 40.0, pixel.x);
    EXPECT_NEAR(back->GetOrigin().y + h / 2, 20.0, pixel.y);
    EXPECT_FALSE(back->myRestoredInstance);
}

// Approval depends on a checksum over the definition's text. The test follows it through a save, a
// second stamping, harmless spacing and a one-letter change.
TEST(CAMgRecord, StampedFileIsApprovedAndTamperedIsNot)
{
    QuietMessages quiet;
    QTemporaryDir dir;
    std::string text;
    std::string path = stampedCopy(dir, "standard.cam", &text);
    int r = 0;
    CamPtr cam = loadCam(path, r);
    ASSERT_EQ(r, 0) << cam->GetErrorText();
    EXPECT_TRUE(cam->IsApproved());
    EXPECT_EQ(cam->GetApprovalText(), "Quorlex Approved CAM");

    // The approved record carries its own checksum and stays approved.
    CamPtr back = reload(*cam);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsApproved());

    // Re-stamping a stamped file gives the same text.
    std::vector<std::string> again = textLines(text);
    std::string error;
    ASSERT_TRUE(StampCamDefinition(again, error));
    EXPECT_EQ(joinLines(again), text);

    // White space does not count; any other character does.
    std::string spaced = text;
    size_t p = spaced.find("MODULE_ID:");
    spaced.insert(p, "   \t");
    spaced.insert(spaced.find("ENDMODULE:"), "\n\n");
    writeFileText(path, spaced);
    cam = loadCam(path, r);
    EXPECT_TRUE(cam->IsApproved());
    std::string tampered = text;
    // "Fixed" becomes "Fixes", the same length with one letter changed, so nothing but the content
    // can cause the mismatch.
    tampered.replace(tampered.find("Fixed the clock ratio."), 5, "Fixes");
    writeFileText(path, tampered);
    cam = loadCam(path, r);
    // The altered file still loads without error. Approval is a separate result, and a caller that
    // needs it has to ask IsApproved.
    ASSERT_EQ(r, 0);
    EXPECT_FALSE(cam->IsApproved());
    EXPECT_EQ(cam->GetApprovalText(), "This is NOT an Quorlex Approved CAM");

    // The stamp tool refuses a file with the text MODULE: before its MODULE: line.
    std::vector<std::string> commented = textLines("// old MODULE: text\n" + text);
    EXPECT_FALSE(StampCamDefinition(commented, error));
}

TEST(CAMgRecord, DialogSnapshotRestoresOnCancel)
{
    QuietMessages quiet;
    CamPtr cam = loadStandard();
    cam->SetUserVisibleInstanceName("Before");
    cam->myCurrentDialogName = "Main";
    cam->SetDoubleVariable("gain", 1.0);
    // Keeps the name "Before", gain 1.0 and the dialog "Main". Whatever changes between this call
    // and RestoreDialogSnapshot is undone, so the values worth keeping must be set earlier. The
    // test calls both methods directly and opens no dialog.
    cam->TakeDialogSnapshot();
    cam->SetUserVisibleInstanceName("After");
    cam->SetDoubleVariable("gain", 7.0);
    cam->myCurrentDialogName = "nothing";
    cam->RestoreDialogSnapshot();
    EXPECT_EQ(cam->GetInstanceName(), "Before");
    double g = 0;
    EXPECT_TRUE(cam->GetDoubleVariable("gain", g));
    EXPECT_EQ(g, 1.0);
    EXPECT_EQ(cam->myCurrentDialogName, "Main");
}

TEST(CAMgRecord, ChecksumRangeRules)
{
    QuietMessages quiet;
    // Without ENDMODULE: the range has no end, so no checksum can be formed. The failure is
    // reported twice, in the message argument and as one message box, which quiet.shown counts.
    std::vector<std::string> none = textLines("MODULE:\nMODULE_NAME: x\n");
    std::string message, digest;
    EXPECT_FALSE(ComputeCamChecksum(none, 0, false, message, digest));
    EXPECT_EQ(message, "This is not a properly formatted CAM. ");
    ASSERT_EQ(quiet.shown.size(), 1u);

    // The two texts differ before MODULE:, after ENDMODULE: and in blank space between them. Equal
    // checksums show that none of these count.
    std::vector<std::string> a = textLines("// head\nMODULE:\nMODULE_NAME: x\nENDMODULE:\ntail\n");
    std::vector<std::string> b =
        textLines("// other head\nMODULE:\n\n  MODULE_NAME:   x\nENDMODULE:\nmore\n");
    std::string da, db;
    ASSERT_TRUE(ComputeCamChecksum(a, 0, false, message, da));
    ASSERT_TRUE(ComputeCamChecksum(b, 0, false, message, db));
    EXPECT_EQ(da, db);
    // Rules out that the two checksums were equal only because both were empty.
    EXPECT_FALSE(da.empty());
    ASSERT_TRUE(ComputeCamChecksum(a, 0, true, message, da));
    EXPECT_EQ(a[2], "IPCHECKSUM: " + da + "\n");
    EXPECT_EQ(a[3], "MODULE_NAME: x\n");
}
