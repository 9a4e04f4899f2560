#pragma once
// What the design objects (CAMs, contacts, cells, chips, the resource meter, wires, nodes, meshes,
// labels) and the layers beside them need of the design view. The view installs its host; until then
// a stand-in answers as a new program would (no window, nothing selected, preference defaults) and
// refuses every mode request.
#include "foundation/Design.h"
#include "foundation/GrafUtilTypes.h"
#include "foundation/core/DPoint.h"
#include "foundation/core/ObstacleList.h"

#include <cstdint>
#include <string>
#include <vector>

class CAMg;
class CompoundWire;
class Drawable;
class GrafUtil;
class chip;
struct WirePreferences;

namespace vemo {

class SheetHost
{
public:
    SheetHost() = default;
    virtual ~SheetHost();
    SheetHost(const SheetHost&) = delete;
    SheetHost& operator=(const SheetHost&) = delete;

    // The current design's routed wires (Design::Wires) as a member of the host.
    struct DesignWires
    {
        WireList& get() const;
        operator WireList&() const { return get(); }
        operator const std::vector<CompoundWire*>&() const { return get().Items(); }
        WireList::const_iterator begin() const { return get().begin(); }
        WireList::const_iterator end() const { return get().end(); }
        size_t size() const { return get().size(); }
        bool empty() const { return get().empty(); }
        CompoundWire* operator[](size_t i) const { return get()[i]; }
        CompoundWire* back() const { return get().back(); }
        void push_back(CompoundWire* w) const { get().push_back(w); }
        void clear() const { get().clear(); }
    };
    // The current design's obstacle list (Design::Obstacles) as a member of the host.
    struct DesignObstacles
    {
        ObstacleList& get() const;
        operator ObstacleList&() const { return get(); }
        ObstacleList::const_iterator begin() const { return get().begin(); }
        ObstacleList::const_iterator end() const { return get().end(); }
        size_t size() const { return get().size(); }
        bool empty() const { return get().empty(); }
        void clear() const { get().clear(); }
        void push_back(const AvoidanceObject& o) const { get().push_back(o); }
        template <class It> void insert(ObstacleList::const_iterator at, It first, It last) const
        {
            get().insert(at, first, last);
        }
    };

    // The routed wires of the design, in drawing order. A wire takes itself out when it is destroyed;
    // the deletion operations delete the wires they take out.
    DesignWires wireList;
    DesignObstacles obstacleList;
    // What the current load dropped, re-created or changed, one line each (with the design-file line);
    // the design reader tells them with the load warning.
    std::vector<std::string> loadNotes;

    // The wire's place in the list; -1 when it is not there.
    int IndexOfWire(const CompoundWire* w) const;
    void RemoveWire(const CompoundWire* w);

    // The design ends (Design::End): the objects of the design the host holds itself go first.
    virtual void EndDesignObjects() {}

    // The drawing utility of the view, null when there is none.
    virtual GrafUtil* GetGrafUtil() { return nullptr; }
    // Whether the view window exists (label placement and invalidation need it).
    virtual bool HasViewWindow() { return false; }
    // The path name of the main frame's active document; "" without a frame or document, or while
    // the design was never saved.
    virtual std::string GetActiveDocumentPath() { return ""; }
    // The title of the main frame's active document; "" without a frame or document.
    virtual std::string GetActiveDocumentTitle() { return ""; }

    // CAM bodies and chip border bands for the obstacle list, in manager order, each body's rectangles
    // one after the other. With orders, each rectangle's body's place among the bodies goes there too
    // (increasing along the list, below kWireObstacleOrder).
    virtual void CollectBodyObstacles(AvoidanceList& list, std::vector<uint64_t>* orders) {}
    // Whether the bodies note every change of their obstacle rectangles (noteObstacleChange), so that a
    // build of the obstacle list may take only those anew; false (the stand-in) has every build collect
    // every body.
    virtual bool BodiesNoteObstacleChanges() { return false; }
    // Whether the object is a body of the sheet (a CAM or chip its list takes); when it is, its rectangles
    // as CollectBodyObstacles gives them (perhaps none) and its place among the bodies.
    virtual bool CollectObstaclesOf(Drawable* body, AvoidanceList& list, uint64_t& order) { return false; }
    // The start and end limits of an outside-chip wire end at the chip's body. False while the chip
    // cannot tell (the end is then routed as an inside end).
    virtual bool GetChipRoutingLimits(Drawable* chip, double& upper, double& lower) { return false; }
    // The chip at a window point, null for none.
    virtual Drawable* FindChipAt(int x, int y) { return nullptr; }
    // The active chip (made active first when asked and none is), null for none.
    virtual chip* GetActiveChip(bool makeActive) { return nullptr; }
    // The chip under the cursor, null for none.
    virtual chip* GetChipAtCursor() { return nullptr; }
    // Removes probes, generators and wires left unattached after a chip went (a quiet delete mode).
    virtual void RemoveUnattachedAfterChipDeletion() {}

    // Preferences. The "Wires" page values, null for the defaults.
    virtual const WirePreferences* GetWirePreferences() { return nullptr; }
    // "Default frequency for new chips:" (kHz).
    virtual double GetDefaultFrequency() { return 16000.0; }
    // 1 outline style, 0 picture style.
    virtual int GetChipDisplayMode() { return 1; }
    virtual bool GetActiveChipColors() { return true; }
    // A colour of the colour scheme by its name.
    virtual COLORREF GetSchemeColor(const std::string& name);
    // The colour selected wires and CAM symbols are drawn in.
    virtual COLORREF GetSelectedItemColor() { return 0x0000FF; }

    // Selection.
    virtual bool IsSelected(Drawable* object) { return false; }
    virtual int GetSelectionCount() { return 0; }
    virtual void AddToSelection(Drawable* object) {}
    // Removes the drawable from the selection (flag 0) or from the secondary paste list (flag set).
    virtual void RemoveFromSelection(Drawable* object, int flag) {}
    virtual void ClearSelection() {}
    virtual void SelectChipContents(chip* c) {}

    // Instruments and debugging.
    virtual bool IsScopeChannelFree() { return false; }
    virtual bool IsDebugModeOn() { return false; }
    // Message 0x407: the data file of the signal generator with this object id could not be loaded
    // during a restore; the view reports it and opens the generator's settings. False when no view
    // takes it (the generator then reports the file itself).
    virtual bool PostSignalGeneratorLoadError(int generatorId) { return false; }

    // Notifications.
    virtual void SetModified() {}
    virtual void UpdateMainWindow() {}
    virtual void SetStatusBarText(const std::string& text) {}
    virtual void PlaySoundFile(const std::string& name) {}

    // Mode requests of the context menus; false while no mode can take them.
    // A new wire mode starts a wire at the window point, as if the left button went down there.
    virtual bool StartWireAtPoint(POINT p) { return false; }
    // A new edit mode runs the create command, then drops the new object at the window point.
    virtual bool DropNewObjectAt(unsigned createCommand, POINT p) { return false; }
    // Command 33134 of a wire: a wire mode starts at the last click point.
    virtual bool StartWireModeFromMenu() { return false; }
    // Places the CAM on a free place outside every chip and hands it to the mouse to be dropped.
    virtual bool PlaceCamOutsideChips(CAMg* cam) { return false; }
    // Posts a command to the view, to be run after the current one; false while there is no view.
    virtual bool PostViewCommand(unsigned commandId) { return false; }
    // Deletes the oscilloscope and generator probes whose contact went.
    virtual void DeleteDetachedProbes() {}

    // Set while a CAM parameter dialog runs its modal loop: the view's paint then copies its last
    // picture instead of drawing the design.
    virtual void SetCamDialogOpen(bool open) { myCamDialogOpen = open; }
    bool IsCamDialogOpen() const { return myCamDialogOpen; }

    // A new CAM that the library browser read from its file and named, not yet in the CAM manager: the
    // new-CAM command shows its parameter dialog, adds it to the CAM manager and hands it to the mouse;
    // when that placement ends (dropped or cancelled) it calls SelectCamDlg::EndPlacementWait. True
    // when the host took the CAM; false when no view takes new CAMs (the caller keeps the CAM).
    virtual bool InsertNewCam(CAMg* cam) { return false; }

    // The application's help window at a context id (the Help buttons and F1 of dialogs); false when
    // the help has no page for it.
    virtual bool ShowHelpContext(unsigned contextId);

private:
    bool myCamDialogOpen = false;
};

// The view commands that create a probe of either kind.
constexpr unsigned kCmdCreateProbe = 33048;     // "Create Oscilloscope &Probe"
constexpr unsigned kCmdCreateGenerator = 33046; // "Create Signal &Generator"

// The place of the first wire in the obstacle list's order: the bodies come before it.
inline constexpr uint64_t kWireObstacleOrder = uint64_t(1) << 63;

// The CAMs, chips and routed wires whose obstacle rectangles may have changed since the obstacle list
// was built, by id: each object notes itself when an input of its rectangles changes (its drawn box,
// its contacts' places and sides, its corners, its place in its manager), and the next build of the
// list takes the notes.
void noteObstacleChange(int id);
// The ids noted since the last take, each once; the notes are emptied.
void takeObstacleChanges(std::vector<int>& ids);

// The installed host, or the stand-in; never null.
SheetHost& sheetHost();
// Installs a host (null puts the stand-in back); returns the previous one, null for the stand-in.
SheetHost* setSheetHost(SheetHost* host);
// Whether a host other than the stand-in is installed.
bool sheetHostInstalled();

// Colour-scheme defaults by name (black for an unknown name).
COLORREF defaultSchemeColor(const std::string& name);

} // namespace vemo
