// Runs of a CAM's dialog equations: values held inside their limits, the program text, the interpreter,
// error and traffic files, and re-runs while values come back inside their limits.
#include "cam/DialogEquations.h"

#include "cam/CAMg.h"
#include "cam/EquationDebugHooks.h"
#include "cam/EquationStatements.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "equations/Interpret.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/Vu_timer_Object.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"
#include "platform/Folders.h"

#include <cmath>
#include <set>

const char* const kEquationErrorFileName = "equation_error.txt";
const char* const kEquationTrafficFileName = "equation_traffic.txt";

namespace {

const char* const kInputHeader = "\n****************Equation Run Input Parameter**********\n";
const char* const kResultsHeader = "\n****************Equation Run Results**********\n";

// The set belongs to the process and not to a CAM. A path gets in through SetEquationTrafficFile,
// so a variable loaded with a design is not enough to direct output to a file.
std::set<std::string>& chosenTrafficFiles()
{
    static std::set<std::string> paths;
    return paths;
}

EquationTrafficDisplay& trafficDisplay()
{
    static EquationTrafficDisplay display;
    return display;
}

// The depth is shared by the runs of all CAMs, so nested runs count together.
int& dialogRunDepth()
{
    static int depth = 0;
    return depth;
}

// Set when the user abandoned the results of a run; every active call then puts its CAM back.
bool& dialogRunAbandoned()
{
    static bool abandoned = false;
    return abandoned;
}

// The fallback is put into v first and is the result as long as the lookup leaves v alone.
int intVariable(const CAMg& cam, const std::string& name, int fallback = 0)
{
    int v = fallback;
    cam.GetIntVariable(name, v);
    return v;
}

void appendTraffic(const CAMg& cam, const std::string& text)
{
    const std::string path = GetEquationTrafficFile(cam);
    // rfind with position 0 tests whether the path begins with the log folder. For a chosen file
    // elsewhere no folder is created here.
    if (path.rfind(GetProgramLogFolder(), 0) == 0)
        vemo::ensureFolderExists(GetProgramLogFolder());
    AppendWrappedTextToFile(path, text);
}

chip* chipOf(CAMg& cam)
{
    if (chip* c = dynamic_cast<chip*>(cam.GetOwnerChip()))
        return c;
    // Without a view there is no cursor: the first chip of the design stands in.
    if (!Singleton<ChipManager>::Exists())
        return nullptr;
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    return chips.IsEmpty() ? nullptr : *chips.Begin();
}

// What a run may change in a CAM, to put it back when the user abandons the results.
class DialogRunSnapshot
{
public:
    // The state is copied by value while the CAM is held by reference, so the snapshot must not
    // outlive its CAM. It has to be built before the run changes anything.
    explicit DialogRunSnapshot(CAMg& cam)
        : myCam(cam), myVariables(cam.GetGenericVariables()), myList(cam.GetCurrentDialogItemList()),
          myDialogName(cam.myCurrentDialogName), mySymbols(cam.myCurrentSymbolNames),
          myNetlist(cam.myCurrentNetlistName), myNotes(cam.myCurrentNotesName),
          myGroup(cam.myCurrentMcuGroup), myProgram(cam.myDialogEquationProgram),
          myPrologue(cam.myLastDialogPrologue)
    {
    }

    void Restore()
    {
        myCam.GetGenericVariables() = myVariables;
        // Copying a DialogItemList turns the order of its items round. The constructor's copy and
        // this one cancel out: 3,2,1 is kept as 1,2,3 and comes back as 3,2,1.
        myCam.GetCurrentDialogItemList() = myList;
        myCam.myCurrentDialogName = myDialogName;
        // The symbol is invalidated only when its names really differ, so restoring an unchanged
        // CAM does not discard it.
        if (myCam.myCurrentSymbolNames != mySymbols) {
            myCam.myCurrentSymbolNames = mySymbols;
            myCam.InvalidateCurrentSymbol();
        }
        myCam.myCurrentNetlistName = myNetlist;
        myCam.myCurrentNotesName = myNotes;
        if (myCam.myCurrentMcuGroup != myGroup)
            myCam.SelectMcuGroup(myGroup);
        myCam.myDialogEquationProgram = myProgram;
        myCam.myLastDialogPrologue = myPrologue;
    }

private:
    CAMg& myCam;
    GenericVariableCollection myVariables;
    DialogItemList myList;
    std::string myDialogName, mySymbols, myNetlist, myNotes, myGroup, myProgram, myPrologue;
};

} // namespace

void SetEquationTrafficFile(CAMg& cam, const std::string& path)
{
    cam.SetStringVariable("traffic_dump_file_name", path);
    if (!path.empty())
        chosenTrafficFiles().insert(path);
}

std::string GetEquationTrafficFile(const CAMg& cam)
{
    std::string path;
    // The variable and the set must agree. An empty or unknown path falls through to the default
    // file in the log folder.
    if (cam.GetStringVariable("traffic_dump_file_name", path) && !path.empty() &&
        chosenTrafficFiles().count(path))
        return path;
    return GetProgramLogFolder() + kEquationTrafficFileName;
}

void ResetEquationTrafficFiles()
{
    chosenTrafficFiles().clear();
}

EquationTrafficDisplay SetEquationTrafficDisplay(EquationTrafficDisplay display)
{
    // The previous display is handed back so that the caller can install it again later; an empty
    // function brings back the text window.
    EquationTrafficDisplay previous = std::move(trafficDisplay());
    trafficDisplay() = std::move(display);
    return previous;
}

// ---- values and limits ----

int CAMg::ClampDialogValues(GenericVariableCollection& dialogValues, GenericVariableCollection& violations)
{
    // Both collections are pure outputs. They are emptied first because runDialogEquations passes
    // the same ones again after each run.
    dialogValues.RemoveAll();
    violations.RemoveAll();
    std::unique_ptr<GenericVariableCollection> items(GetDialogValueVariables());
    // Index 0 marks the end of the collection.
    for (int i = items->GetFirstIndex(); i != 0; items->GetNextIndex(i)) {
        GenericVariable* item = items->GetAt(i);
        if (!item)
            continue;
        double v = item->myDouble;
        double limit;
        if (GetDoubleVariable(item->myName + "_upper_limit", limit) && v > limit) {
            // The size of the violation is stored without its fraction: 12.7 against a limit of 10
            // gives 2. A value of 10.4 gives 0 but still has an entry, so it counts as a
            // violation.
            violations.SetDouble(item->myName, std::fabs(std::trunc(v - limit)));
            v = limit;
        } else if (GetDoubleVariable(item->myName + "_lower_limit", limit) && v < limit) {
            violations.SetDouble(item->myName, std::fabs(std::trunc(v - limit)));
            v = limit;
        }
        // Every value goes into the output, clamped or not, so the next run gets a complete set of
        // inputs.
        dialogValues.SetDouble(item->myName, v);
    }
    return 1;
}

double CAMg::GetClampedDialogValue(const std::string& name)
{
    for (const auto& item : myCurrentDialogItemList.GetValues()) {
        if (item->name != name)
            continue;
        double v = item->value;
        double limit;
        if (GetDoubleVariable(name + "_upper_limit", limit) && v > limit)
            v = limit;
        else if (GetDoubleVariable(name + "_lower_limit", limit) && v < limit)
            v = limit;
        return v;
    }
    // This large number means that the current list has no value of that name.
    return 1e19;
}

// ---- one run ----

int CAMg::SetupAndExecuteDialogEquations(const GenericVariableCollection& dialogValues)
{
    Vu_timer_Object timer("int\tCAMg::SetupAndExecuteDialogEquations(:PATH30{");
    BuildDialogPrologue(dialogValues);
    const bool traffic = intVariable(*this, "traffic_save_status") != 0;
    if (traffic)
        appendTraffic(*this, kInputHeader + myLastDialogPrologue);

    // The equations are appended, so whatever myDialogEquationProgram holds after
    // BuildDialogPrologue runs ahead of them. The prologue must therefore be built first.
    myDialogEquationProgram += myDialogEquations;

    std::string result;
    int status = 0;
    {
        Interpret interpreter;
        result = interpreter.Execute(myDialogEquationProgram);
        // This exact text is the interpreter's sign of failure. The message has to be fetched
        // inside this block, while the interpreter still exists.
        if (result == "ERROR") {
            SetIntVariable("RunTimeErrors_detected", 1);
            std::string path;
            vemo::ensureFolderExists(GetProgramLogFolder());
            AppendToLogFile(path, kResultsHeader + interpreter.GetErrorMessage(), kEquationErrorFileName);
            const std::string message =
                vemo::strFormat("Equation Error.  See file %s for information", path.c_str());
            VMMsgBox::Show(message.c_str(), nullptr, vemo::programTitle().c_str(), MB_OK | MB_ICONEXCLAMATION,
                           false, "");
            status = 1;
        } else {
            SetIntVariable("RunTimeErrors_detected", 0);
        }
    }

    // The result is logged, and below displayed, before it is applied, because applying it erases
    // the keywords from the text.
    if (traffic)
        appendTraffic(*this, kResultsHeader + result);

    int display = 0;
    if (GetIntVariable("m_display_eq_traffic", display) && display != 0) {
        const std::string text = "\n\n--------------------------\nEquations:\n\n" + myDialogEquationProgram +
                                 "\n\n--------------------------\nreturn Data:\n\n" + result +
                                 "\n\n--------------------------\n";
        if (trafficDisplay()) {
            trafficDisplay()(text);
        } else {
            GrafUtil* gu = GetGrafUtil();
            vemo::equationDebugHooks().ShowText(gu && gu->GetWindow() ? gu->GetWindow()->Widget() : nullptr,
                                                text);
        }
    }

    // Results are applied after an equation error too, so the list is still refreshed from the
    // variables. An abandoned application returns 2, which outranks the error status 1.
    if (!ApplyDialogEquationResults(result))
        return 2;
    return status;
}

// ---- the run with its re-runs ----

int CAMg::runDialogEquations()
{
    Vu_timer_Object timer("int\tCAMg::runDialogEquations() {");
    // The guard works on the shared depth with a limit of 5, which bounds the recursion at the end
    // of this method.
    ReentryGuard guard(&dialogRunDepth(), 5);
    if (!guard.CanEnter())
        return 0;
    // Just the outermost call clears the flag. A nested call that cleared it could hide from its
    // callers that the user gave up.
    if (guard.Enter() == 1)
        dialogRunAbandoned() = false;
    DialogRunSnapshot snapshot(*this);
    // A run the user abandoned ends the call with the CAM as it was when the call began.
    auto abandon = [&]() {
        dialogRunAbandoned() = true;
        snapshot.Restore();
        return 0;
    };

    // A restored circuit brings its values as variables, so they are copied into the items before
    // clamping. Clearing the flag keeps later runs from repeating this.
    if (IsCircuitRestore()) {
        ApplyVariablesToDialogItems(myCurrentDialogItemList);
        SetCircuitRestore(false);
    }

    // This is set before the run so that the equations can use it. Without a chip the variable
    // keeps what it had.
    if (chip* c = chipOf(*this))
        SetDoubleVariable("GBW_MHz", c->GetPowerData().GetGbwMHz(c->lowPower ? "00" : "11"));

    // a holds the inputs of the runs and b the violations before the first run. cValues and d hold
    // the clamped values and violations found after a run.
    GenericVariableCollection a, b, cValues, d;
    ClampDialogValues(a, b);
    if (SetupAndExecuteDialogEquations(a) == 2)
        return abandon();
    // Nothing was clamped, so one run is enough.
    if (b.GetCount() == 0)
        return 0;

    ClampDialogValues(cValues, d);
    // Some values came back inside their limits. With X and Y violated before and only Y now, X is
    // fed in again with its present value and the equations run once more.
    if (d.GetCount() < b.GetCount()) {
        for (int i = b.GetFirstIndex(); i != 0; b.GetNextIndex(i)) {
            GenericVariable* item = b.GetAt(i);
            if (!item || d.Find(item->myName))
                continue;
            double v = 0.0;
            cValues.GetDouble(item->myName, v);
            a.SetDouble(item->myName, v);
            if (SetupAndExecuteDialogEquations(a) == 2)
                return abandon();
            // A run can move other values too, so the violations are taken afresh before the next
            // name is tested.
            ClampDialogValues(cValues, d);
        }
    } else if (d.GetCount() == b.GetCount()) {
        // With equal counts the re-run makes sense only if the same values are violated; otherwise
        // the results stand as they are.
        if (!d.IsContainedIn(b))
            return 0;
        std::string best;
        double bestDistance = 1e15;
        for (int i = b.GetFirstIndex(); i != 0; b.GetNextIndex(i)) {
            GenericVariable* item = b.GetAt(i);
            double distance;
            // Finds the value that is closest to its limit, since d holds the distance beyond it.
            if (item && d.GetDouble(item->myName, distance) && distance < bestDistance) {
                bestDistance = distance;
                best = item->myName;
            }
        }
        if (best.empty())
            return 0;
        double before = 0.0;
        b.GetDouble(best, before);
        // A distance that went from 3 to 5 stops here, while 5 to 3 or an unchanged one goes on.
        if (before < bestDistance)
            return 0; // the violation has grown
        // The second pass starts from the value the first pass left in the list, clamped again. An
        // equation error ends the passes early.
        for (int k = 0; k < 2; ++k) {
            a.SetDouble(best, GetClampedDialogValue(best));
            int status = SetupAndExecuteDialogEquations(a);
            if (status == 2)
                return abandon();
            if (status != 0)
                break;
        }
    } else {
        return 0;
    }

    ClampDialogValues(cValues, d);
    // Recursion needs progress with something left over, such as three violations down to one. The
    // nested call then starts with that one as its own first set.
    if (d.GetCount() < b.GetCount() && d.GetCount() > 0) {
        runDialogEquations();
        // The nested call returns 0 in either case, so the flag is the one sign that the user gave
        // up. Each level then restores its own snapshot.
        if (dialogRunAbandoned())
            return abandon();
    }
    return 0;
}
