// The handlers of the circuit-building commands: clearing, chips, CAMs, CAM and cell changes, nets.
#include "automation/CommandProcessor.h"

#include "app/CamPlacement.h"
#include "app/CommandIds.h"
#include "app/DesignCeiling.h"
#include "app/MainFrame.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "cam/ui/CamDialog.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/Singleton.h"
#include "foundation/core/ChipTypeNames.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/TextUtils.h"
#include "foundation/id_table.h"
#include "platform/Folders.h"
#include "wiring/WireMeshManager.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Prefixes of the CAM's clock variables, in the same order as the ClockA to ClockD keys in
// MakeCAM, since one index serves both.
const char* const kClockNames[4] = {"clocka", "clockb", "clockc", "clockd"};

// A number of the line: a value kept as text (1e1, say) is none.
int getNumber(const GenericVariableCollection& list, const char* name, double& out)
{
    const GenericVariable* v = list.Find(name);
    // A missing name or a text value returns 0 without writing out, so callers test the result
    // before they use the number.
    return v && v->myType == kGvDouble ? list.GetDouble(name, out) : 0;
}

// A number truncated to an integer; false when the truncation does not fit an int.
bool truncated(double value, int& out)
{
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    const double t = std::trunc(value);
    // The negated test also refuses NaN, for which both comparisons are false. It has to come
    // before the cast, because converting a double outside the int range is undefined.
    if (!(t >= double(INT_MIN) && t <= double(INT_MAX)))
        return false;
    out = int(t);
    return true;
}

// A chip's top-left corner held on the sheet: the chip's square (its side as a chip is made) lies
// wholly on the sheet, as every other placement keeps it.
double heldOnSheet(double corner)
{
    constexpr double kSheet = 100.0, kChipSide = 20.0;
    // The largest corner is 100 - 20 = 80, so 95 becomes 80 and -5 becomes 0. NaN would pass
    // through clamp unchanged; BuildChip_v1 refuses it beforehand.
    return std::clamp(corner, 0.0, kSheet - kChipSide);
}

} // namespace

chip* AutomatedCommandProcessor::findChip(const std::string& name) const
{
    // May be null. Most handlers turn that into a FatalCommandError, while SetContactWireMeshName
    // just returns 0.
    return Singleton<ChipManager>::Instance()->FindChip(ChipFromName(name));
}

int AutomatedCommandProcessor::ClearWorkSpace(std::string)
{
    if (view) {
        if (CVEMODoc* doc = view->GetDocument())
            doc->SetModifiedFlag(false);
        if (QWidget* top = view->window())
            top->activateWindow();
        // CAMs go before the chips, because a CAM refers to its chip as its owner.
        view->DeleteAllCAMsAndRedraw();
    }
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    if (view)
        view->ClearWorkspace();
    // Every fifth clearing also runs the File New command: the counter passes 1 to 4 without
    // effect, reaches 5, and is set back to 0 even when no frame was found.
    if (++clearCounter > 4) {
        CMainFrame* frame = view ? dynamic_cast<CMainFrame*>(view->window()) : GetMainFrame();
        if (frame)
            frame->OnCommand(kCmdFileNew);
        clearCounter = 0;
    }
    invalidateView();
    return 1;
}

int AutomatedCommandProcessor::DeleteAllChips(std::string)
{
    // The same order as in ClearWorkSpace, CAMs before chips, but the document's modified flag and
    // the clearing counter are left alone.
    if (view)
        view->DeleteAllCAMsAndRedraw();
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    invalidateView();
    return 1;
}

int AutomatedCommandProcessor::BuildChip_v1(std::string line)
{
    const auto list = ParseNameValueList(afterKeyword(parser, line));
    if (!list)
        return 0;
    std::string type, name, power;
    if (!list->GetString("ChipType", type))
        return 0;
    const int typeIndex = ChipTypeIndex(type, 3); // an unknown type makes a KP311R06
    double x, y, master, systemDivisor, clocks[4];
    // All of these entries are required, and a single missing or non-numeric one fails the command
    // before a chip exists. Power_Settings below is optional.
    if (!list->GetString("ChipInstance", name) || !getNumber(*list, "PosX", x) ||
        !getNumber(*list, "PosY", y) || !getNumber(*list, "MasterClockFreqInKhz", master) ||
        !getNumber(*list, "SystemClockDivisor", systemDivisor) ||
        !getNumber(*list, "Clock0_Divisor", clocks[0]) || !getNumber(*list, "Clock1_Divisor", clocks[1]) ||
        !getNumber(*list, "Clock2_Divisor", clocks[2]) || !getNumber(*list, "Clock3_Divisor", clocks[3]))
        return 0;
    list->GetString("Power_Settings", power);
    int divisor = 0;
    // NaN positions are refused here because heldOnSheet cannot bring them onto the sheet;
    // infinite ones are clamped to its edge.
    if (!view || !truncated(systemDivisor, divisor) || std::isnan(x) || std::isnan(y))
        return 0;
    chip* c = nullptr;
    try {
        c = view->CreateChip(typeIndex, heldOnSheet(x), heldOnSheet(y));
    } catch (const std::string& refusal) {
        // CreateChip refuses by throwing a string. The user sees it as a warning, c stays null and
        // the command returns 0.
        vemo::showMessage(vemo::MessageKind::Warning, refusal, "QuorlexDesigner2");
    }
    if (!c)
        return 0;
    // Must precede the clocks below, since systemClock is derived from what GetSystemDivisor
    // returns.
    c->SetSystemDivisor(divisor);
    c->SetChipName(name);
    // The chopper and system clocks are both divided from this rounded value and not from the
    // number in the line, so the three stay consistent.
    const double m = RoundToDecimals(master, 5);
    c->masterClock = m;
    c->chopperClock = m / c->GetChopperDivisor();
    c->systemClock = m / c->GetSystemDivisor();
    // Each divisor is rounded to three decimals and then narrowed to float: 2.50049 becomes 2.5. A
    // value such as 0.333 therefore keeps only float precision and does not compare equal to the
    // double 0.333.
    for (int n = 0; n < 4; ++n)
        c->SetClockDivisor(n, double(float(RoundToDecimals(clocks[n], 3))));
    // Any other text, or no Power_Settings at all, leaves the chip's power mode as it was created.
    if (power == "High_Bandwidth")
        c->lowPower = false;
    else if (power == "Low_Power")
        c->lowPower = true;
    invalidateView();
    return 1;
}

// Returns a new CAM that belongs to the caller until it is handed to the CAMManager, or null after
// load errors have been shown.
CAMg* AutomatedCommandProcessor::loadCam(const std::string& type, const std::string& camName, const chip& on)
{
    const QString before = QDir::currentPath();
    const std::string libraries = GetLibrariesFolder();
    // The folder names searched below are relative, so the current directory is switched to the
    // libraries for the search. It is restored before the result is examined, so that the error
    // path leaves it restored too.
    QDir::setCurrent(QString::fromStdString(libraries));
    // Chip types up to 1 search the KPx10 folder, all higher ones the KPx11 folder.
    const std::string path =
        FindFileInFolderTree(type + ".cam", on.GetChipType() <= 1 ? "KPx10 Standard" : "KPx11 Standard");
    QDir::setCurrent(before);
    if (path.empty())
        FatalCommandError("Can't find file " + type + ".cam in path " + libraries +
                          ". Aborting processing of Create CAM command");

    auto* cam = new CAMg(camName, 6);
    // The CAM knows its view before it reads its file.
    if (view)
        cam->SetGrafUtil(view->GetGrafUtil());
    cam->readloadDatafromFile(path);
    const std::string errors = cam->GetAndClearLoadErrors();
    if (!errors.empty()) {
        vemo::showMessage(vemo::MessageKind::Warning, errors, "");
        cam->WriteLoadErrorFile("load_error.txt");
        // The CAM has not been added to the CAMManager yet, so it is deleted directly here and not
        // through DeleteCAM.
        delete cam;
        return nullptr;
    }
    if (view)
        cam->SetGrafUtil(view->GetGrafUtil());
    return cam;
}

int AutomatedCommandProcessor::MakeCAM(std::string line)
{
    const auto list = ParseNameValueList(afterKeyword(parser, line));
    if (!list)
        return 0;
    std::string type, chipName, camName;
    double x, y;
    if (!list->GetString("CAMType", type) || !list->GetString("ChipInstance", chipName) ||
        !list->GetString("CAMInstance", camName) || !getNumber(*list, "PosX", x) ||
        !getNumber(*list, "PosY", y))
        return 0;
    double clocks[4];
    int assigned[4];
    const char* const keys[4] = {"ClockA", "ClockB", "ClockC", "ClockD"};
    for (int k = 0; k < 4; ++k) {
        // A clock missing from the line is marked with -1, and the assignment loop below skips it.
        // A line that gives -1 itself is treated the same way. A value of 2.7 is cut to assignment
        // 2.
        if (!getNumber(*list, keys[k], clocks[k]))
            clocks[k] = -1.0;
        if (!truncated(clocks[k], assigned[k]))
            return 0;
    }
    chip* on = findChip(chipName);
    // The next lines dereference the chip, so this handler relies on FatalCommandError not
    // returning.
    if (!on)
        FatalCommandError("Chip " + chipName + " is not found");
    const RECT d = on->GetDeviceRect();
    const RECT ws = on->GetPositionRect();
    int centreX = 0, centreY = 0;
    // PosX and PosY are percentages of the chip's size and name the CAM's centre. The size comes
    // from the position rectangle, the offset from the device rectangle: with a width of 200 and a
    // left edge of 50, PosX 25 gives 0.01 * 25 * 200 + 50 = 100.
    if (!truncated(x * 0.01 * (ws.right - ws.left) + d.left, centreX) ||
        !truncated(y * 0.01 * (ws.bottom - ws.top) + d.top, centreY))
        return 0;

    CAMg* cam = loadCam(type, camName, *on);
    if (!cam)
        return 0;
    cam->SetUserVisibleInstanceName(camName);
    cam->runDialogEquations();
    // From here on the CAM is in the manager, so the failure paths below remove it with DeleteCAM.
    Singleton<CAMManager>::Instance()->AddCAM(cam);
    cam->SetOwner(on);
    for (int k = 0; k < 4; ++k) {
        // An unassigned clock keeps the variables that the CAM's file and equations gave it.
        if (clocks[k] == -1.0)
            continue;
        cam->SetIntVariable(std::string(kClockNames[k]) + "_chipClock_assignment", assigned[k]);
        cam->SetIntVariable(std::string(kClockNames[k]) + "_systemClock_divisor",
                            int(on->GetClockDivisor(assigned[k])));
    }
    {
        // The dialog is never shown; it is built only for InitClockAssignments, and the inner
        // scope destroys it before the equations run again.
        CAM_Dialog dialog(cam, nullptr);
        dialog.InitClockAssignments();
    }
    cam->SetCircuitRestore(true);
    // A second run, so that the clock assignments made since the first one are taken into account
    // before the bitmaps and contacts are built.
    cam->runDialogEquations();
    cam->BuildScaledSymbolBitmaps(true);
    cam->CreateContacts();
    {
        // A CAM that would pass a ceiling of the design goes again.
        std::vector<std::string> text;
        // The text is not written anywhere; it serves only as input for designTextRefusal, which
        // is asked when the object limit has not been passed.
        cam->Save(text);
        const std::string refusal = vemo::objectsPastLimit()
                                        ? vemo::objectLimitRefusal("the CAM was not inserted")
                                        : vemo::designTextRefusal(text, "the CAM was not inserted");
        if (!refusal.empty()) {
            Singleton<CAMManager>::Instance()->DeleteCAM(cam);
            vemo::showMessage(vemo::MessageKind::Warning, refusal, "QuorlexDesigner2");
            re_paint();
            return 0;
        }
    }
    const RECT b = cam->GetBoundingRect();
    const long long w = b.right - b.left, h = b.bottom - b.top;
    POINT p;
    // Turns the wanted centre into the top-left corner: centre 100 and width 40 give 80. The
    // subtraction is done in long long, so a centre near the ends of the int range cannot overflow
    // before it is clamped.
    p.x = int(std::clamp<long long>(centreX - w / 2, INT_MIN, INT_MAX));
    p.y = int(std::clamp<long long>(centreY - h / 2, INT_MIN, INT_MAX));
    cam->MoveToDevicePoint(p);
    // A CAM off the sheet would be dropped when the design opens again: the command fails instead.
    const DPoint origin = cam->GetOrigin();
    // Read after the move, since the move decides the origin. The negated form also catches NaN
    // coordinates.
    if (!(origin.x >= 0 && origin.y >= 0)) {
        Singleton<CAMManager>::Instance()->DeleteCAM(cam);
        re_paint();
        return 0;
    }
    // Comes after all the checks, so the removals above never have to undo a placement in the
    // chip.
    cam->PlaceMeInChip(on);
    cam->Draw();
    re_paint();
    return 1;
}

int AutomatedCommandProcessor::ChangeCAM(std::string line)
{
    const auto list = ParseNameValueList(afterKeyword(parser, line));
    if (!list)
        return 0;
    std::string chipName, camName;
    if (!list->GetString("ChipInstance", chipName) || !list->GetString("CAMInstance", camName))
        return 0;
    // Only the changes themselves may remain in the list, because the loops below treat each entry
    // as a dialog item.
    list->Remove("ChipInstance");
    list->Remove("CAMInstance");
    chip* on = findChip(chipName);
    // An unknown chip and an unknown CAM end in the same error message.
    CAMg* cam = on ? on->FindCAM(camName) : nullptr;
    if (!cam)
        FatalCommandError("CAM  " + chipName + "/" + camName + " is not found");
    // A radio value whose truncation is none of the radio's choices fails the command before anything
    // changes: the equations would look for a netlist the CAM does not have.
    for (int i = list->GetFirstIndex(); i != 0; list->GetNextIndex(i)) {
        const GenericVariable* v = list->GetAt(i);
        int selected = 0;
        if (v && v->myType == kGvDouble && cam->GetDialogItemType(v->GetName()) == 0 &&
            !vemo::RadioChoice(*cam, v->GetName(), v->myDouble, selected))
            return 0;
    }

    const std::string table = cam->GetLookUpTableName();
    std::vector<double> entries;
    if (!table.empty() && list->GetDoubleArray(table, entries)) {
        int32_t first = -1, last = -1;
        list->GetInt(table + "_startIndex", first);
        list->GetInt(table + "_endIndex", last);
        // Entry n of the array goes to index first + n: a start of 4 and an end of 6 write entries
        // 0, 1 and 2 to indices 4, 5 and 6. A short array ends the loop early, and a missing start
        // or end index stays -1, so nothing is written.
        for (int i = first; i <= last && i >= 0 && size_t(i - first) < entries.size(); ++i)
            cam->SetParameterListEntry(i, entries[size_t(i - first)]);
    }
    // Kept from before the item changes, to tell at the end whether the circuit behind the CAM has
    // become another one.
    const std::string netlist = cam->GetCurrentNetlistName();
    while (list->GetCount() > 0) {
        GenericVariable* v = list->GetAt(list->GetFirstIndex());
        // A copy, because the name is still needed when Remove takes the entry out of the list.
        const std::string name = v->GetName();
        // A text value has no number: writing the unset value would spoil the CAM.
        const bool number = v->myType == kGvDouble;
        const int type = cam->GetDialogItemType(name);
        int selected = 0;
        if (number && type == 0) {
            // An earlier change may have brought another list of items.
            if (!vemo::RadioChoice(*cam, name, v->myDouble, selected))
                return 0;
            cam->SetIntVariable(name, selected);
            cam->SetCircuitRestore(true);
            // The equations run after each change and not once at the end, so the next entry's
            // item type is looked up in the state this change left.
            cam->runDialogEquations();
        } else if (number && type == 3) {
            cam->SetCircuitRestore(true);
            cam->SetDoubleVariable(name, v->myDouble);
            cam->runDialogEquations();
        }
        // Entries that fit neither branch are removed as well; the loop ends only when the list is
        // empty.
        list->Remove(name);
    }
    // With the same netlist name the existing contacts stay; only another netlist needs them
    // deleted and made anew.
    if (cam->GetCurrentNetlistName() != netlist) {
        cam->DeleteContacts();
        cam->CreateContacts();
        cam->BuildScaledSymbolBitmaps(true);
        cam->Draw();
        re_paint();
    }
    return 1;
}

int AutomatedCommandProcessor::ConnectWires(std::string line)
{
    // Word 1 is the wire name, words 2 to 4 are the chip, CAM and contact of one end, and words 5
    // to 7 those of the other.
    const auto w = splitWhite(line);
    if (w.size() < 8)
        return 0;
    for (size_t i = 0; i < 8; ++i)
        if (w[i].size() > ((i >= 1 && i <= 4) ? 51u : 99u))
            return 0;
    chip* c1 = findChip(w[2]);
    if (!c1)
        FatalCommandError("chip " + w[2] + " is not found");
    chip* c2 = findChip(w[5]);
    if (!c2)
        FatalCommandError("chip " + w[5] + " is not found");
    CAMg* m1 = c1->FindCAM(w[3]);
    if (!m1)
        FatalCommandError("CAM " + w[3] + " is not found");
    CAMg* m2 = c2->FindCAM(w[6]);
    if (!m2)
        FatalCommandError("CAM " + w[6] + " is not found");
    Contact* k1 = m1->FindContactByName(w[4]);
    if (!k1)
        FatalCommandError("Contact " + w[2] + "/" + w[3] + "/" + w[4] + " is not found");
    Contact* k2 = m2->FindContactByName(w[7]);
    if (!k2)
        FatalCommandError("Contact " + w[5] + "/" + w[6] + "/" + w[7] + " is not found");
    try {
        Singleton<WireMeshManager>::Instance()->ConnectContacts(k1, k2);
    } catch (const std::string& refusal) {
        vemo::showMessage(vemo::MessageKind::Warning, refusal, "QuorlexDesigner2");
    }
    re_paint();
    // The naming runs as a command of its own, where it can be retried. Its order differs from
    // this line's: wire net1 from chip c1, CAM m1, contact out is queued as keyword, m1, c1, out,
    // net1.
    queue.push_back(parser.GetKeywordText(cmdtok::SET_WIRE_NAME) + " " + w[3] + " " + w[2] + " " + w[4] + " " + w[1] + " \n");
    return 1;
}

int AutomatedCommandProcessor::SetContactWireMeshName(std::string line)
{
    const auto w = splitWhite(line);
    if (w.size() < 5)
        return 0;
    for (size_t i = 0; i < 5; ++i)
        if (w[i].size() > 51)
            return 0;
    // Word 1 is the CAM and word 2 the chip. A missing chip, CAM or contact makes the rest of the
    // chain null, and the command returns 0 without a fatal error.
    chip* on = findChip(w[2]);
    CAMg* cam = on ? on->FindCAM(w[1]) : nullptr;
    Contact* contact = cam ? cam->FindContactByName(w[3]) : nullptr;
    if (!contact)
        return 0;
    if (contact->SetWireMeshName(w[4])) {
        wireNameReturns.erase(line);
        re_paint();
        return 1;
    }
    // Attempts are counted by the full text of the line. With a limit of 3, three failures put the
    // line back and the fourth gives up. Both ways out erase the count, so the same line starts
    // from zero when it comes again.
    if (++wireNameReturns[line] > kWireNameRetries) {
        wireNameReturns.erase(line);
        return 0;
    }
    // The line goes to the back, so commands already waiting run before the next attempt. The
    // result is 1 because the command has not failed yet.
    queue.push_back(line);
    return 1;
}

int AutomatedCommandProcessor::ChangeIOCell(std::string line)
{
    // After the chip and the cell come three whole numbers for diff, chop and filt, then Faa and
    // G.
    const auto w = splitWhite(line);
    if (w.size() < 8 || w[1].size() > 99 || w[2].size() > 99)
        return 0;
    char* end = nullptr;
    long ints[3];
    for (int i = 0; i < 3; ++i) {
        // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise
        // refuse a good number.
        errno = 0;
        ints[i] = std::strtol(w[size_t(3 + i)].c_str(), &end, 10);
        // Refuses trailing characters, as in 12x, and values that fit a long but not an int, since
        // the numbers are cast to int below.
        if (*end || errno == ERANGE || ints[i] < INT_MIN || ints[i] > INT_MAX)
            return 0;
    }
    const float faa = std::strtof(w[6].c_str(), &end);
    if (*end)
        return 0;
    const float g = std::strtof(w[7].c_str(), &end);
    if (*end)
        return 0;
    chip* on = findChip(w[1]);
    if (!on)
        FatalCommandError("chip " + w[1] + " is not found");
    CAMg* cell = on->FindCAM(w[2]);
    if (!cell)
        FatalCommandError("IOcell  " + w[1] + "/" + w[2] + " is not found");
    // As in ChangeCAM: a value that is none of its radio's choices fails before anything changes.
    const char* const options[3] = {"diff", "chop", "filt"};
    for (int i = 0; i < 3; ++i) {
        int selected = 0;
        // An option that this cell does not have as a radio is not checked here.
        if (cell->GetDialogItemType(options[i]) == 0 &&
            !vemo::RadioChoice(*cell, options[i], double(ints[i]), selected))
            return 0;
    }
    // All five values are stored before this handler runs the equations once, whereas ChangeCAM
    // runs them after each value.
    cell->SetDoubleVariable("G", double(g));
    cell->SetDoubleVariable("Faa", double(faa));
    cell->SetIntVariable("diff", int(ints[0]));
    cell->SetIntVariable("chop", int(ints[1]));
    cell->SetIntVariable("filt", int(ints[2]));
    const std::string netlist = cell->GetCurrentNetlistName();
    cell->SetCircuitRestore(true);
    cell->runDialogEquations();
    if (cell->GetCurrentNetlistName() != netlist) {
        cell->DeleteContacts();
        cell->CreateContacts();
        cell->BuildScaledSymbolBitmaps(true);
        re_paint();
    }
    return 1;
}
