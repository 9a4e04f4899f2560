// Placing library CAMs in chips without the parameter window, and changing their parameters.
#include "app/CamPlacement.h"
#include "app/DesignCeiling.h"

#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/ui/CamDialog.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/TextUtils.h"
#include "foundation/id_table.h"
#include "platform/Folders.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace vemo {

namespace {

// In the order of MakeCAM's clocks array: index 0 gives the variable
// "clocka_chipClock_assignment".
const char* const kClockKeys[4] = {"clocka", "clockb", "clockc", "clockd"};

// Runs the search from the library folder and comes back to the folder it started in.
std::string searchLibrary(const std::string& fileName, const std::string& filter)
{
    std::error_code ec;
    const std::filesystem::path before = std::filesystem::current_path(ec);
    // Without a known starting folder there would be no way back, so the search gives up before
    // changing anything. The current folder belongs to the whole process, so other threads see the
    // change while the search runs.
    if (ec)
        return std::string();
    std::filesystem::current_path(GetLibrariesFolder(), ec);
    if (ec)
        return std::string();
    std::string found = FindFileInFolderTree(fileName, filter);
    // A relative path holds only while the library folder is current, so it is made absolute
    // before the old folder is restored.
    if (!found.empty() && std::filesystem::path(found).is_relative())
        found = (std::filesystem::current_path() / found).string();
    std::filesystem::current_path(before, ec);
    return found;
}

} // namespace

std::string CamFamilyFolder(int chipType)
{
    // Every number other than 0 and 1 gets the KPx11 folder; there is no error for an unknown
    // type.
    return chipType == 0 || chipType == 1 ? "KPx10 Standard" : "KPx11 Standard";
}

std::string FindLibraryCam(int chipType, const std::string& camType)
{
    return searchLibrary(camType + ".cam", CamFamilyFolder(chipType));
}

// The CAM changes hands on the way: until AddCAM this function owns it and deletes it on failure,
// afterwards the manager does. Resources are claimed last, by PlaceMeInChip, once the limits are
// passed and the position is set.
CAMg* MakeCAM(chip* on, GrafUtil* grafUtil, const std::string& camType, const std::string& instance,
              double posX, double posY, const std::array<double, 4>& clocks, std::string& error)
{
    error.clear();
    if (!on) {
        error = "no chip";
        return nullptr;
    }
    const std::string path = FindLibraryCam(on->GetChipType(), camType);
    if (path.empty()) {
        error = "Can't find file " + camType + ".cam in path " + GetLibrariesFolder();
        return nullptr;
    }
    auto* cam = new CAMg(instance);
    cam->readloadDatafromFile(path);
    const std::string loadErrors = cam->GetAndClearLoadErrors();
    if (!loadErrors.empty()) {
        cam->WriteLoadErrorFile("load_error.txt");
        delete cam;
        error = loadErrors;
        return nullptr;
    }
    cam->SetGrafUtil(grafUtil);
    cam->SetUserVisibleInstanceName(instance);
    cam->runDialogEquations();
    Singleton<CAMManager>::Instance()->AddCAM(cam);
    cam->SetOwner(on);
    for (int k = 0; k < 4; ++k) {
        const double v = clocks[size_t(k)];
        // Exactly -1.0 leaves this clock's variables as the definition and its equations set them.
        if (v == -1.0)
            continue;
        // The fraction is cut off, so 2.0 and 2.7 both pick chip clock 2. The divisor stored
        // beside it is read from the chip for that same clock, to keep the pair consistent.
        const int assigned = int(v);
        cam->SetIntVariable(std::string(kClockKeys[k]) + "_chipClock_assignment", assigned);
        cam->SetIntVariable(std::string(kClockKeys[k]) + "_systemClock_divisor",
                            int(on->GetClockDivisor(assigned)));
    }
    {
        // The clock frequencies follow from the assignments; the dialog is never shown.
        CAM_Dialog dialog(cam, nullptr);
        dialog.InitClockAssignments();
    }
    cam->SetCircuitRestore(true);
    // Run a second time because the clock variables have changed since the first run.
    cam->runDialogEquations();
    cam->BuildScaledSymbolBitmaps(true);
    cam->CreateContacts();
    // A CAM that would pass a ceiling of the design goes again.
    std::vector<std::string> text;
    cam->Save(text);
    // An empty string means accepted. The saved text is judged only when the object limit has not
    // already refused the CAM.
    error = objectsPastLimit() ? objectLimitRefusal("the CAM was not inserted")
                               : designTextRefusal(text, "the CAM was not inserted");
    if (!error.empty()) {
        Singleton<CAMManager>::Instance()->DeleteCAM(cam);
        return nullptr;
    }
    const RECT d = on->GetDeviceRect();
    // The rectangle's corners may come in either order, so the smaller value is the start and the
    // size is taken as absolute.
    const int left = std::min(d.left, d.right), top = std::min(d.top, d.bottom);
    const int width = std::abs(d.right - d.left), height = std::abs(d.bottom - d.top);
    const RECT b = cam->GetBoundingRect();
    const int w = std::abs(b.right - b.left), h = std::abs(b.bottom - b.top);
    POINT p;
    // Turns the wanted centre into the left edge. With posX 50, a chip 400 wide starting at 100
    // and a CAM 60 wide: 200 + 100 - 30 = 270.
    p.x = int(posX * 0.01 * width + left) - w / 2;
    p.y = int(posY * 0.01 * height + top) - h / 2;
    cam->MoveToDevicePoint(p);
    cam->PlaceMeInChip(on);
    return cam;
}

bool RadioChoice(const CAMg& cam, const std::string& name, double value, int& out)
{
    const double t = std::trunc(value);
    // Written as a negation so that NaN, which fails every comparison, is refused too. The test
    // has to precede the cast, since converting an out-of-range double to int is undefined.
    if (!(t >= double(INT_MIN) && t <= double(INT_MAX)))
        return false;
    // Set even if the function then returns false, so use it only after true. Truncation goes
    // toward zero: 2.9 gives 2, and -0.5 gives 0, the first choice.
    out = int(t);
    for (const auto& r : cam.GetDialogRadios())
        if (r->name == name)
            return out >= 0 && out < int(r->choices.size());
    return false;
}

int ChangeCAM(CAMg* cam, const std::vector<std::pair<std::string, double>>& pairs)
{
    if (!cam)
        return 0;
    // A radio value that is none of the radio's choices changes nothing: the equations would look for a
    // netlist the CAM does not have.
    int selected = 0;
    // A first pass over all pairs, before anything is changed. Names that are not radios at this
    // moment are left to the second pass.
    for (const auto& [name, value] : pairs)
        if (cam->GetDialogItemType(name) == kGvInt && !RadioChoice(*cam, name, value, selected))
            return -1;
    const std::string netlist = cam->myCurrentNetlistName;
    int applied = 0;
    for (const auto& [name, value] : pairs) {
        // Asked again for each pair, because the equations run for the pair before may have
        // changed the dialog's items.
        const int type = cam->GetDialogItemType(name);
        if (type == kGvInt) {
            // An earlier pair may have brought another list of items.
            if (!RadioChoice(*cam, name, value, selected)) {
                // Earlier pairs stay applied. The loop is left by break and not by return, so the
                // netlist check below still brings contacts and resources into line with them.
                applied = -1;
                break;
            }
            cam->SetIntVariable(name, selected);
            cam->SetCircuitRestore(true);
        } else if (type == kGvDouble) {
            cam->SetCircuitRestore(true);
            cam->SetDoubleVariable(name, value);
        } else {
            continue;
        }
        cam->runDialogEquations();
        ++applied;
    }
    // Only the names before and after all pairs are compared: a netlist that changes and changes
    // back causes no rebuild.
    if (cam->myCurrentNetlistName != netlist) {
        cam->DeleteContacts();
        cam->CreateContacts();
        cam->BuildScaledSymbolBitmaps(true);
        // The new netlist's resources are claimed in place of the old one's.
        if (Drawable* owner = cam->GetOwner()) {
            cam->deallocateAllChipResourcesThatI_Use();
            cam->PlaceMeInChip(owner);
        }
    }
    return applied;
}

} // namespace vemo
