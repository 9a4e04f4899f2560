#pragma once
// The clipboard manager of the design sheet: copies the selected CAMs, input/output cells, wires with
// their meshes and chips to the clipboard in the private format (with a bitmap beside it, no plain
// text), and pastes such data back: the objects are rebuilt from their records with fresh ids, moved
// as a group, given unique names and IDs, placed into chips and reconnected. Reached through
// Singleton<ClipboardManager>.
#include "foundation/GrafUtilTypes.h"
#include "foundation/Singleton.h"

#include <string>
#include <vector>

class Drawable;
class chip;

class ClipboardManager
{
public:
    static constexpr const char* kFormatName = "QuorlexDesigner2 Data";
    // Commands of the view's Edit menu.
    static constexpr unsigned kCmdPaste = 33114, kCmdCut = 33115, kCmdCopy = 33116, kCmdDelete = 33023;

    ClipboardManager();
    virtual ~ClipboardManager();

    // Registers the private format; true when it has an id.
    bool RegisterFormat();
    unsigned GetFormatId() const { return formatId; }
    bool CanPaste() const;

    // Commands 33116 and 33115 on the selection.
    bool CopySelection();
    bool CutSelection();
    // The same on given objects.
    bool CopyObjects(const std::vector<Drawable*>& objects);
    bool CutObjects(const std::vector<Drawable*>& objects);
    // Command 33114: point is the current mode's copy origin in window pixels.
    bool Paste(POINT point);

    // The clipboard text of the selection without the clipboard ("Copy Here"); false when empty.
    bool GetSelectionText(std::string& text);
    static void BuildSelectionLines(const std::vector<Drawable*>& objects, std::vector<std::string>& lines);
    bool PasteText(const std::string& text, POINT point);
    bool PasteLines(const std::vector<std::string>& lines, POINT point);
    // Reads the objects of the lines; the error text, empty on success (every object read is deleted on
    // an error).
    std::string ParseObjects(const std::vector<std::string>& lines, std::vector<Drawable*>& objects);
    // Places the parsed group with its centre at point; point becomes the grab point. The error text.
    std::string PlaceObjects(POINT& point, std::vector<Drawable*>& objects);
    // Deletes the pasted objects still waiting to be dropped.
    void CancelPaste();
    // The selection's drop placed the pasted objects: the paste is over.
    void PasteDropped()
    {
        pasting = false;
        pastedIds.clear();
    }

    bool IsPasting() const { return pasting; }
    bool IsCutting() const { return cutting; }
    // Ids of the objects the last paste placed.
    const std::vector<int>& GetPastedIds() const { return pastedIds; }

    // The selection manager's objects, in selection order.
    std::vector<Drawable*> SelectedObjects() const;
    // The pasted group is dropped with the mouse when the view is in the edit mode; otherwise it is
    // placed at once.
    bool HasPlacement() const;

    void prepareForExit() {}

private:
    bool copy(const std::vector<Drawable*>& objects);
    bool startPlacement(int x, int y);
    void beep();
    void status(const std::string& text);
    bool isChipAreaFree(chip* c, const std::vector<Drawable*>& group);
    void deleteObjects(const std::vector<int>& ids);

    bool cutting = false;
    bool pasting = false;
    unsigned formatId = 0;
    std::vector<int> pastedIds;
};

// Whether the program's clipboard manager exists and is pasting.
inline bool clipboardPasting()
{
    return Singleton<ClipboardManager>::Exists() && Singleton<ClipboardManager>::Instance()->IsPasting();
}

// The bounding rectangle (window pixels) of the objects, meshes of wires whole.
RECT SelectionBounds(const std::vector<Drawable*>& objects);
