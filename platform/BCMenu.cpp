/*
 * Builds popup menus from item tables registered by number and lets callers reach the items by
 * command id, position or text. The tables, the set of live menus and the track hook are shared by
 * the whole process; the tables must be registered before a menu loads from them, and toolbar
 * images go only to items already in the menu. Each action carries its command id and its code
 * page 1252 text as properties, which the searches read. Searches by id or text go down into
 * submenus that are BCMenu objects, while positions count within one menu, separators included.
 */
#include "platform/BCMenu.h"

#include "platform/Cp1252.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIconEngine>
#include <QKeyEvent>
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace {

// Draws its image at the first request and from then on answers as an icon of that pixmap.
class ButtonIconEngine : public QIconEngine
{
public:
    explicit ButtonIconEngine(std::function<QPixmap()> image) : myImage(std::move(image)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().availableSizes(mode, state);
    }
    // The copy takes the image function and whatever icon exists by then, so a copy made before
    // the first request draws for itself.
    QIconEngine* clone() const override { return new ButtonIconEngine(*this); }
    QString key() const override { return QStringLiteral("ButtonIconEngine"); }

private:
    QIcon& drawn()
    {
        // A function that returns a null pixmap leaves the icon null, so it is called again at the
        // next request.
        if (myIcon.isNull())
            myIcon = QIcon(myImage());
        return myIcon;
    }
    std::function<QPixmap()> myImage;
    QIcon myIcon;
};

// The tables live in function-local statics, so a registration made while another file's globals
// are being initialised already finds its map constructed.
std::map<int, std::vector<BCMenuItemDef>>& menuResources()
{
    static std::map<int, std::vector<BCMenuItemDef>> r;
    return r;
}

std::map<int, std::vector<BCToolbarButtonDef>>& toolbarResources()
{
    static std::map<int, std::vector<BCToolbarButtonDef>> r;
    return r;
}

std::map<int, std::function<QPixmap()>>& bitmapResources()
{
    static std::map<int, std::function<QPixmap()>> r;
    return r;
}

// Holds the addresses of the live menus, entered by the constructor and taken out by the
// destructor. They are only compared, so a stale pointer can be looked up without being followed.
std::set<const void*>& registeredMenus()
{
    static std::set<const void*> s;
    return s;
}

BCMenu::TrackHook& trackHook()
{
    static BCMenu::TrackHook h;
    return h;
}

const char* const kCommandProperty = "vemoCommandId";
const char* const kTextProperty = "vemoText";

// Prefers the bytes stored by setItemText, which come back exactly as given; an action that got
// its text another way is converted from Unicode.
std::string itemText(const QAction* a)
{
    QVariant v = a->property(kTextProperty);
    if (v.isValid())
        return v.toByteArray().toStdString();
    return vemo::toCp1252(a->text());
}

} // namespace

// Steps in only when enabled and disabled items share the typed mnemonic, so that the disabled
// ones do not count as choices. Every other key goes to QMenu.
void BCMenu::keyPressEvent(QKeyEvent* e)
{
    const QString typed = e->text();
    // Shift, keypad and Alt are masked out and do not matter; Ctrl or Meta remains and sends the
    // key to QMenu.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::AltModifier);
    if (typed.size() == 1 && typed[0].isLetterOrNumber() && mods == Qt::NoModifier) {
        // Qt's key codes for Latin letters and digits equal the upper-case character, so a typed
        // "f" becomes 0x46, which is Qt::Key_F.
        const int key = typed[0].toUpper().unicode();
        std::vector<QAction*> holders, enabled;
        for (QAction* a : actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QKeySequence mnemonic = QKeySequence::mnemonic(a->text());
            if (mnemonic.isEmpty() || mnemonic[0].key() != key)
                continue;
            holders.push_back(a);
            if (a->isEnabled())
                enabled.push_back(a);
        }
        // With three holders of which one is enabled, that one is chosen at once; with two
        // enabled, the key only moves the highlight between them.
        if (!enabled.empty() && enabled.size() < holders.size()) {
            e->accept();
            if (enabled.size() == 1) {
                setActiveAction(enabled.front());
                // A made-up Return lets QMenu activate the item in its usual way, including
                // closing the menu or opening a submenu.
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QMenu::keyPressEvent(&enter);
                return;
            }
            auto at = std::find(enabled.begin(), enabled.end(), activeAction());
            // Goes to the next enabled holder and wraps from the last to the first. The test for
            // end() comes first because at + 1 is not valid there.
            setActiveAction(at == enabled.end() || at + 1 == enabled.end() ? enabled.front() : *(at + 1));
            return;
        }
    }
    QMenu::keyPressEvent(e);
}

BCMenu::BCMenu(QWidget* parent) : QMenu(parent)
{
    registeredMenus().insert(this);
}

BCMenu::~BCMenu()
{
    registeredMenus().erase(this);
}

void BCMenu::RegisterMenuResource(int id, std::vector<BCMenuItemDef> items)
{
    menuResources()[id] = std::move(items);
}

bool BCMenu::HasMenuResource(int id)
{
    return menuResources().count(id) != 0;
}

void BCMenu::RegisterToolbarResource(int id, std::vector<BCToolbarButtonDef> buttons)
{
    toolbarResources()[id] = std::move(buttons);
}

void BCMenu::RegisterBitmapResource(int id, std::function<QPixmap()> image)
{
    bitmapResources()[id] = std::move(image);
}

QPixmap BCMenu::BitmapResource(int id)
{
    // The function runs at each call and nothing is cached. An unknown id or an empty function
    // gives a null pixmap, which the callers take as "leave the icon alone".
    auto it = bitmapResources().find(id);
    if (it == bitmapResources().end() || !it->second)
        return QPixmap();
    return it->second();
}

// Zero stands for "no command": a null action and an action without the property both give it.
int BCMenu::CommandIdOf(const QAction* action)
{
    if (!action)
        return 0;
    QVariant v = action->property(kCommandProperty);
    return v.isValid() ? v.toInt() : 0;
}

void BCMenu::setItemText(QAction* a, const std::string& text)
{
    a->setProperty(kTextProperty, QByteArray::fromStdString(text));
    a->setText(vemo::fromCp1252(text));
}

// An entry with children becomes a popup and is filled by recursion; its own id is not used, and
// of its flags only grayed and disabled count.
void BCMenu::build(const std::vector<BCMenuItemDef>& items)
{
    for (const BCMenuItemDef& d : items) {
        if (!d.items.empty()) {
            BCMenu* sub = AppendPopup(d.text);
            sub->build(d.items);
            if (d.flags & (MF_GRAYED | MF_DISABLED))
                sub->menuAction()->setEnabled(false);
        } else if (d.id == 0 && d.text.empty()) {
            AppendItemWithBitmap(MF_SEPARATOR, 0, "");
        } else {
            AppendItemWithBitmap(d.flags, d.id, d.text);
        }
    }
}

bool BCMenu::LoadMenuById(int id)
{
    // Emptying comes before the look-up, so an unknown id returns false and leaves the menu empty.
    FreeMenu();
    auto it = menuResources().find(id);
    if (it == menuResources().end())
        return false;
    build(it->second);
    return true;
}

// Collects every match depth first, in menu order. An action that opens a BCMenu is searched
// through, never matched itself.
void BCMenu::collect(int commandId, std::vector<QAction*>& out) const
{
    for (QAction* a : actions()) {
        if (auto* sub = qobject_cast<BCMenu*>(a->menu()))
            sub->collect(commandId, out);
        else if (!a->isSeparator() && CommandIdOf(a) == commandId)
            out.push_back(a);
    }
}

// Gives the first match only, so the state queries speak for that one item while EnableItem and
// CheckItem change all items with the id.
QAction* BCMenu::FindAction(int commandId) const
{
    std::vector<QAction*> found;
    collect(commandId, found);
    return found.empty() ? nullptr : found.front();
}

QIcon BCMenu::ButtonIcon(const std::function<QPixmap()>& image)
{
    return QIcon(new ButtonIconEngine(image));
}

bool BCMenu::LoadToolbarImages(int toolbarId)
{
    auto it = toolbarResources().find(toolbarId);
    if (it == toolbarResources().end())
        return false;
    for (const BCToolbarButtonDef& b : it->second) {
        if (b.commandId == 0 || !b.image)
            continue;
        std::vector<QAction*> found;
        collect(b.commandId, found);
        if (found.empty())
            continue;
        // All actions of one command share this icon and its engine, so the image is not drawn
        // separately for each of them.
        const QIcon icon = ButtonIcon(b.image);
        for (QAction* a : found)
            a->setIcon(icon);
    }
    return true;
}

BCMenu* BCMenu::GetSubMenuAt(int position) const
{
    const QList<QAction*> list = actions();
    if (position < 0 || position >= list.size())
        return nullptr;
    return qobject_cast<BCMenu*>(list[position]->menu());
}

int BCMenu::GetMenuItemCount() const
{
    return int(actions().size());
}

bool BCMenu::AppendItemWithBitmap(unsigned flags, int commandId, const std::string& text, int bitmapId)
{
    if (flags & MF_SEPARATOR) {
        addSeparator();
        return true;
    }
    // The menu is made the parent, which is how RemoveItem and FreeMenu know that they may delete
    // the action.
    auto* a = new QAction(this);
    setItemText(a, text);
    a->setProperty(kCommandProperty, commandId);
    // Only an item whose state shows as a check is checkable (CheckItem makes it so).
    if (flags & MF_CHECKED) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    a->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    if (bitmapId >= 0) {
        QPixmap pm = BitmapResource(bitmapId);
        if (!pm.isNull())
            a->setIcon(QIcon(pm));
    }
    addAction(a);
    return true;
}

BCMenu* BCMenu::AppendPopup(const std::string& text, BCMenu* popup)
{
    if (!popup)
        popup = new BCMenu(this);
    else
        popup->setParent(this, popup->windowFlags());
    QAction* a = addMenu(popup);
    setItemText(a, text);
    popup->setTitle(vemo::fromCp1252(text));
    return popup;
}

bool BCMenu::ModifyItem(int commandId, const std::string& text, int bitmapId)
{
    std::vector<QAction*> found;
    collect(commandId, found);
    QPixmap pm = bitmapId >= 0 ? BitmapResource(bitmapId) : QPixmap();
    for (QAction* a : found) {
        setItemText(a, text);
        if (!pm.isNull())
            a->setIcon(QIcon(pm));
    }
    return !found.empty();
}

// The match is exact, with ampersands included. An item is compared before its submenu is
// searched, so popup titles can be found too.
QAction* BCMenu::findByText(const std::string& text) const
{
    for (QAction* a : actions()) {
        if (a->isSeparator())
            continue;
        if (itemText(a) == text)
            return a;
        if (auto* sub = qobject_cast<BCMenu*>(a->menu()))
            if (QAction* f = sub->findByText(text))
                return f;
    }
    return nullptr;
}

bool BCMenu::ModifyItemByText(const std::string& currentText, const std::string& newText, int bitmapId)
{
    QAction* a = findByText(currentText);
    if (!a)
        return false;
    setItemText(a, newText);
    if (a->menu())
        a->menu()->setTitle(vemo::fromCp1252(newText));
    if (bitmapId >= 0) {
        QPixmap pm = BitmapResource(bitmapId);
        if (!pm.isNull())
            a->setIcon(QIcon(pm));
    }
    return true;
}

bool BCMenu::RemoveItem(int positionOrId, bool byCommand)
{
    if (!byCommand) {
        const QList<QAction*> list = actions();
        if (positionOrId < 0 || positionOrId >= list.size())
            return false;
        QAction* a = list[positionOrId];
        // The submenu is fetched before the action leaves the menu. An owned submenu takes its
        // action along, so deleting both would free the action twice; objects owned elsewhere are
        // only detached.
        QMenu* sub = a->menu();
        removeAction(a);
        if (sub && sub->parent() == this)
            delete sub; // its action goes with it
        else if (a->parent() == this)
            delete a;
        return true;
    }
    const QList<QAction*> list = actions();
    for (int i = 0; i < list.size(); ++i) {
        QAction* a = list[i];
        if (auto* sub = qobject_cast<BCMenu*>(a->menu())) {
            // Stops at the first match, so a second item with the same id stays until another
            // call.
            if (sub->RemoveItem(positionOrId, true))
                return true;
        } else if (!a->isSeparator() && CommandIdOf(a) == positionOrId) {
            return RemoveItem(i, false);
        }
    }
    return false;
}

bool BCMenu::GetItemText(int positionOrId, std::string& text, bool byCommand) const
{
    if (!byCommand) {
        const QList<QAction*> list = actions();
        if (positionOrId < 0 || positionOrId >= list.size())
            return false;
        text = itemText(list[positionOrId]);
        return true;
    }
    QAction* a = FindAction(positionOrId);
    if (!a)
        return false;
    text = itemText(a);
    return true;
}

bool BCMenu::EnableItem(int commandId, bool enabled)
{
    std::vector<QAction*> found;
    collect(commandId, found);
    for (QAction* a : found)
        a->setEnabled(enabled);
    return !found.empty();
}

bool BCMenu::CheckItem(int commandId, bool checked)
{
    std::vector<QAction*> found;
    collect(commandId, found);
    for (QAction* a : found) {
        // Checking makes the item checkable first, as setChecked needs; clearing leaves it
        // checkable.
        if (checked)
            a->setCheckable(true);
        a->setChecked(checked);
    }
    return !found.empty();
}

bool BCMenu::IsItemEnabled(int commandId) const
{
    QAction* a = FindAction(commandId);
    return a && a->isEnabled();
}

bool BCMenu::IsItemChecked(int commandId) const
{
    QAction* a = FindAction(commandId);
    return a && a->isChecked();
}

bool BCMenu::SetPopupText(int position, const std::string& text)
{
    const QList<QAction*> list = actions();
    if (position < 0 || position >= list.size() || !list[position]->menu())
        return false;
    setItemText(list[position], text);
    list[position]->menu()->setTitle(vemo::fromCp1252(text));
    return true;
}

void BCMenu::FreeMenu()
{
    // Runs over a copy of the list, since removeAction changes the menu's own list during the
    // loop.
    const QList<QAction*> list = actions();
    for (QAction* a : list) {
        QMenu* sub = a->menu();
        removeAction(a);
        if (sub && sub->parent() == this)
            delete sub;
        else if (a->parent() == this)
            delete a;
    }
}

int BCMenu::TrackPopupMenu(const QPoint& screenPos, QWidget* owner)
{
    // An installed hook replaces the display entirely and its result is returned. Otherwise exec
    // blocks until the menu closes, and a dismissed menu gives a null action and so 0.
    if (trackHook())
        return trackHook()(*this);
    QAction* chosen = exec(screenPos);
    return CommandIdOf(chosen);
}

BCMenu::TrackHook BCMenu::SetTrackHook(TrackHook hook)
{
    // Hands back the previous hook, so a caller can put it back afterwards.
    return std::exchange(trackHook(), std::move(hook));
}

bool BCMenu::IsRegisteredMenu(const QMenu* menu)
{
    return menu && registeredMenus().count(menu) != 0;
}

bool BCMenu::IsRegisteredHandle(const void* handle)
{
    return handle && registeredMenus().count(handle) != 0;
}

// Returns the position of the first item whose mnemonic is the character, ignoring case, or -1.
// Disabled items count as well.
int BCMenu::OnMenuChar(char ch, unsigned, const QMenu* menu)
{
    if (!menu)
        return -1;
    // The cast matters for characters above 127: tolower is undefined for negative values other
    // than EOF.
    const int want = std::tolower((unsigned char)ch);
    const QList<QAction*> list = menu->actions();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i]->isSeparator())
            continue;
        std::string t = itemText(list[i]);
        // Writing the bound as k + 1 keeps an empty text from wrapping around and ignores an
        // ampersand at the very end. In "R&&D &Log" the pair is skipped and "L" is the mnemonic.
        for (size_t k = 0; k + 1 < t.size(); ++k) {
            if (t[k] != '&')
                continue;
            if (t[k + 1] == '&') { // "&&" is a plain ampersand
                ++k;
                continue;
            }
            if (std::tolower((unsigned char)t[k + 1]) == want)
                return i;
            // Only the first single ampersand counts; later ones are not looked at.
            break;
        }
    }
    return -1;
}

void BCMenu::OnInitMenuPopup(QMenu*) {}

QSize BCMenu::MeasureItem(const QAction* action) const
{
    QFontMetrics fm(QApplication::font("QMenu"));
    QString t = action ? action->text() : QString();
    // A text 50 pixels wide in a font 14 high measures 86 by 20, because 18 is below the minimum
    // height. A null action is measured as empty text.
    t.remove('&');
    // Room for the image or check mark on the left and a margin on the right.
    return QSize(fm.horizontalAdvance(t) + 16 + 8 + 12, std::max(fm.height() + 4, 20));
}
