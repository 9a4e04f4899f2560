#pragma once
// The program's menus with icons, over QMenu. Menus and toolbars are data of ours registered by id
// (the menu resources of the program); their images are drawn by code. Each item is a QAction that
// carries its command id; a chosen item reaches the owner through QMenu::triggered (sub-menus
// included), and BCMenu::CommandIdOf gives its command.
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <functional>
#include <string>
#include <vector>

// Menu-item flags of the platform.
inline constexpr unsigned MF_STRING = 0x0;
inline constexpr unsigned MF_ENABLED = 0x0;
inline constexpr unsigned MF_GRAYED = 0x1;
inline constexpr unsigned MF_DISABLED = 0x2;
inline constexpr unsigned MF_UNCHECKED = 0x0;
inline constexpr unsigned MF_CHECKED = 0x8;
inline constexpr unsigned MF_POPUP = 0x10;
inline constexpr unsigned MF_SEPARATOR = 0x800;
inline constexpr unsigned MF_BYCOMMAND = 0x0;
inline constexpr unsigned MF_BYPOSITION = 0x400;

// One item of a menu resource: a command (id > 0), a pop-up (items not empty) or a separator (neither).
struct BCMenuItemDef
{
    std::string text;
    int id = 0;
    std::vector<BCMenuItemDef> items;
    unsigned flags = 0; // MF_GRAYED, MF_CHECKED
};

// The items of a menu resource written as data: a command, a separator, a pop-up.
namespace vemo::menudef {
inline BCMenuItemDef cmd(const char* text, int id, unsigned flags = 0)
{
    return BCMenuItemDef{text, id, {}, flags};
}
inline BCMenuItemDef sep()
{
    return BCMenuItemDef{};
}
inline BCMenuItemDef popup(const char* text, std::vector<BCMenuItemDef> items)
{
    return BCMenuItemDef{text, 0, std::move(items), 0};
}
} // namespace vemo::menudef

// One button of a toolbar resource; commandId 0 is a separator.
struct BCToolbarButtonDef
{
    int commandId = 0;
    std::function<QPixmap()> image; // drawn on demand, 16 x 15 pixels
};

class BCMenu : public QMenu
{
    Q_OBJECT
public:
    explicit BCMenu(QWidget* parent = nullptr);
    ~BCMenu() override;

    // Registries of the program's menu, toolbar and bitmap resources.
    static void RegisterMenuResource(int id, std::vector<BCMenuItemDef> items);
    static bool HasMenuResource(int id);
    static void RegisterToolbarResource(int id, std::vector<BCToolbarButtonDef> buttons);
    static void RegisterBitmapResource(int id, std::function<QPixmap()> image);
    static QPixmap BitmapResource(int id); // null when not registered
    // An icon of a button's image, drawn when the icon is first shown.
    static QIcon ButtonIcon(const std::function<QPixmap()>& image);

    // Builds the menu from a registered resource, pop-ups included; false (menu empty) when unknown.
    virtual bool LoadMenuById(int id);
    // Gives every item whose command id equals a button's command id that button's image.
    bool LoadToolbarImages(int toolbarId);
    // The pop-up at a position, or null.
    BCMenu* GetSubMenuAt(int position) const;
    int GetMenuItemCount() const;
    // Appends an item (MF_SEPARATOR for a separator; MF_GRAYED, MF_CHECKED); bitmapId -1 for no image.
    bool AppendItemWithBitmap(unsigned flags, int commandId, const std::string& text, int bitmapId = -1);
    // Appends a pop-up; the menu takes it over.
    BCMenu* AppendPopup(const std::string& text, BCMenu* popup = nullptr);
    // New text and (bitmapId >= 0) image for every item with the command id, sub-menus included;
    // false when there is none.
    bool ModifyItem(int commandId, const std::string& text, int bitmapId = -1);
    // Finds the first item with the text (sub-menus included) and gives it the new text and image.
    bool ModifyItemByText(const std::string& currentText, const std::string& newText, int bitmapId = -1);
    // Removes an item by position or command id (first match, sub-menus searched); a pop-up goes with
    // its items.
    bool RemoveItem(int positionOrId, bool byCommand);
    // The text of an item by position or command id, sub-menus searched.
    bool GetItemText(int positionOrId, std::string& text, bool byCommand) const;
    // Grey or enable, check or uncheck every item with the command id; false when there is none.
    bool EnableItem(int commandId, bool enabled);
    bool CheckItem(int commandId, bool checked);
    bool IsItemEnabled(int commandId) const;
    bool IsItemChecked(int commandId) const;
    // Renames the pop-up at a position.
    bool SetPopupText(int position, const std::string& text);
    // Frees sub-menus and items and unregisters the pop-ups.
    virtual void FreeMenu();

    // Shows the menu at a screen point and returns the chosen command id, 0 when cancelled.
    int TrackPopupMenu(const QPoint& screenPos, QWidget* owner = nullptr);
    // Tests answer TrackPopupMenu without a window: the hook returns the command to choose (0 = cancel).
    using TrackHook = std::function<int(BCMenu& menu)>;
    static TrackHook SetTrackHook(TrackHook hook);

    static bool IsRegisteredMenu(const QMenu* menu);
    static bool IsRegisteredHandle(const void* handle);
    // The position of the item of the menu whose text has "&" before the character (case ignored), -1
    // when none.
    static int OnMenuChar(char ch, unsigned flags, const QMenu* menu);
    // Brings the item data of a pop-up in line with its items before it opens (Qt keeps them in line).
    static void OnInitMenuPopup(QMenu* menu);
    // The size of an item in the system menu font.
    virtual QSize MeasureItem(const QAction* action) const;

    static int CommandIdOf(const QAction* action);
    // The action of the first item with the command id (sub-menus searched), or null.
    QAction* FindAction(int commandId) const;

protected:
    // A letter shared by several items' mnemonics goes to the enabled ones only: one enabled holder
    // runs at once, several are stepped through (Return runs the highlighted one).
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build(const std::vector<BCMenuItemDef>& items);
    void collect(int commandId, std::vector<QAction*>& out) const;
    QAction* findByText(const std::string& text) const;
    static void setItemText(QAction* a, const std::string& text);
};
