#pragma once
// The one selection of design objects: the selected objects with a counter per object type, the click,
// Shift, Ctrl and rubber-band rules, what belongs together (a chip with its cells, CAMs and wires, a
// CAM with its probes and generators), the context menu of the selection, the dispatch of commands to
// the selected objects and the deletion of the selection. Its second half drags the selection: the
// drag image, the validation of positions, the drop groups with their resource check, and the drop.
#include "foundation/GrafUtilTypes.h"

#include <QImage>
#include <array>
#include <map>
#include <string>
#include <vector>

class BCMenu;
class CAMg;
class Drawable;
class chip;

class SelectionManager
{
public:
    static constexpr int kTypeCount = 13;

    SelectionManager();
    virtual ~SelectionManager();
    SelectionManager(const SelectionManager&) = delete;
    SelectionManager& operator=(const SelectionManager&) = delete;

    // Queries. Nothing looks selected while the drag image is drawn.
    bool IsSelected(const Drawable* object) const;
    Drawable* GetSelectedItem(int n) const;
    int GetCount() const { return int(selected.size()); }
    bool IsEmpty() const { return selected.empty(); }
    int GetTypeCount(int type) const { return type >= 0 && type < kTypeCount ? counters[size_t(type)] : 0; }
    const std::vector<Drawable*>& GetSelection() const { return selected; }
    bool IsBorrowedChip() const { return borrowedChip; }

    // Changes. With toMembers the object goes to (or leaves) the members of the current rubber band.
    void AddToSelection(Drawable* object, bool toMembers = false);
    void RemoveFromSelection(Drawable* object, bool fromMembers = false);
    // Takes a dying object out of every list, without touching it further.
    void ForgetObject(const Drawable* object);
    void ClearSelection();
    void SelectOnClick(Drawable* object, unsigned flags, int x, int y);
    void SelectChipContents(chip* c, bool toMembers = false);
    void SelectAll();
    void BeginRubberBand(unsigned flags);
    void RubberBandUpdate(const RECT& band, unsigned flags);
    void EndRubberBand();
    void UpdateEditMenu();
    void ShowContextMenu(int x, int y);
    bool OnCommand(unsigned id);
    // Deletes pasted objects that still hang on the mouse (nothing while no paste is placed).
    void CancelPaste();

    // The drag.
    RECT GetSelectionBounds(bool wholeMeshes, bool withoutProbes)
    {
        return BoundsOf(selected, wholeMeshes, withoutProbes);
    }
    // The bounds of the objects, as of a selection of them.
    static RECT BoundsOf(const std::vector<Drawable*>& objects, bool wholeMeshes, bool withoutProbes);
    // The selected objects drawn unselected on black, the size of the selection's bounds.
    QImage RenderSelectionBitmap() { return RenderBitmap(selected); }
    // The same for the objects: the drag image, and the picture of copied objects.
    QImage RenderBitmap(const std::vector<Drawable*>& objects);
    void NormalizeSelection();
    bool BeginDragMove(unsigned flags, int x, int y);
    // Nonzero while the drag image moves.
    int DragMove(unsigned flags, int x, int y);
    bool Drop(unsigned flags, int x, int y);
    void EndDrag();
    bool HideDragImage();
    bool ShowDragImage(int x, int y);
    // 33150 "Copy Here", 33151 "Move Here", 33152 "Cancel" or 0.
    int ShowDragMenu(int x, int y);

    // The message why the chip cannot move by (dx, dy) window pixels; empty when it can.
    std::string ValidateChipPlacement(chip* c, int dx, int dy, bool exemptSelected) const;
    // The same for a CAM; skipWorkspaceCheck leaves out the test against the sheet's bounds.
    std::string ValidateCamPlacement(CAMg* cam, int dx, int dy, bool skipWorkspaceCheck) const;
    std::string CheckDropResources();
    void AddToDropGroup(CAMg* cam, chip* c);
    void RemoveFromDropGroup(CAMg* cam, chip* c);
    void ClearDropGroups();

    // What the view paints and the modes read during a drag.
    bool IsDragging() const { return dragging; }
    bool IsDragImageVisible() const { return dragging && !imageHidden; }
    const QImage& GetDragImage() const { return dragBitmap; }
    // The window point of the drag image's top-left corner.
    POINT GetDragImageTopLeft() const;
    bool IsDropInvalid() const { return invalidDrop; }
    const std::string& GetResourceMessage() const { return resourceMessage; }
    // The chip id the CAM would land in (-1 for none); -2 when the CAM has no target yet.
    int GetDropTarget(int camId) const;
    POINT GetDragStart() const { return startPoint; }
    // Places that failed during the last drop (a CAM that no chip took back), empty when none.
    const std::string& GetDropFailure() const { return dropFailure; }

    void prepareForExit();

private:
    static RECT objectRect(Drawable* d);
    void updateRubberBandMember(bool inside, Drawable* object);
    bool isMember(const Drawable* object) const;
    POINT dragOffset(int x, int y) const;
    void placeChip(chip* c, POINT offset);
    void placeCam(CAMg* cam, POINT offset);
    bool deleteSelection();
    void filterDynamicMenu(BCMenu* popup, int x, int y);

    bool drawingDragImage = false;
    bool borrowedChip = false;
    bool invalidDrop = false;
    std::array<int, kTypeCount> counters{};
    std::vector<Drawable*> selected;
    std::vector<Drawable*> members;
    std::vector<Drawable*> snapshot;
    bool shiftAddMode = false;
    bool ctrlToggleMode = false;
    // CAM id -> chip id (-1 none); chip id -> the CAM ids that would move into it.
    std::map<int, int> dropTargets;
    std::map<int, std::vector<int>> dropGroups;
    std::string resourceMessage;
    std::string dropFailure;
    QImage dragBitmap;
    POINT hotSpot{};
    POINT imagePoint{};
    bool dragging = false;
    bool imageHidden = false;
    POINT startScroll{};
    POINT startPoint{};
};

// Menu helpers of the owner-drawn menus (items walked by position, blanks ignored in the two last).
bool EnableMenuItemByText(BCMenu* menu, const std::string& text, bool enable);
bool RemoveMenuItemByText(BCMenu* menu, const std::string& text);
