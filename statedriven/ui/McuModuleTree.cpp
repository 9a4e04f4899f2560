/*
 * Fills a tree widget from a named grouping scheme and keeps the selected item's panel in step
 * with the current row. SetUp takes the CAM list, cuts the icons and creates the message window;
 * AddScheme then enables the tree. ShowScheme deselects, deletes the old items, lets the scheme's
 * roots build new ones through InsertItem, and selects the first. The data objects live in
 * myItems, keyed by their tree item, and mySelected points into that map, so it must be cleared
 * before the map is. myQuiet silences selection signals while items come and go.
 */
#include "statedriven/ui/McuModuleTree.h"

#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "foundation/Singleton.h"
#include "platform/Cp1252.h"
#include "statedriven/McuDisplayManager.h"
#include "statedriven/ui/McuGroupBox.h"
#include "statedriven/ui/McuTreeItems.h"

#include <QApplication>
#include <QBitmap>
#include <QHeaderView>
#include <QPainter>
#include <functional>

namespace {

// Case-insensitive order, byte order among texts that differ only in case.
bool sortsBefore(const std::string& a, const std::string& b)
{
    // Compares letters without case first, then length, then raw bytes, so that only identical
    // texts tie: "PWM" comes before "pwm_2", and "ADC" before "adc". The casts are needed because
    // tolower is undefined for negative values, which a signed char gives for bytes above 127.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// Shows the wait cursor for the lifetime of the object, so that ShowScheme gives it back on its
// early return as well as at its end.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

McuModuleTree::McuModuleTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Long names stay whole: the column is as wide as they are, and the tree scrolls across.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEnabled(false);
    setIconSize(QSize(16, 15));
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentChanged(current); });
}

McuModuleTree::~McuModuleTree()
{
    // The order matters: the selected item is told to deselect while it still exists, and
    // deleteItems still walks the schemes to release their groups, so the schemes go after it.
    onCurrentChanged(nullptr);
    deleteItems();
    mySchemes.clear();
    delete myMessage;
}

QPixmap McuModuleTree::ImageListBitmap()
{
    // Six 16 x 15 images: CAM, CAM type, chip header, instance header, chip, type header.
    QPixmap strip(96, 15);
    strip.fill(Qt::white);
    QPainter p(&strip);
    auto box = [&](int i, const QColor& fill) {
        // Image i owns the 16 pixels from i * 16, and the body starts 2 pixels in: image 2 starts
        // at 32 and its body at 34, where its bar is drawn too.
        const int x = i * 16;
        p.setPen(Qt::black);
        p.setBrush(fill);
        p.drawRect(x + 2, 2, 11, 10);
    };
    // CAM instance: a small triangle (an amplifier symbol).
    p.setPen(Qt::black);
    p.setBrush(QColor(0, 128, 0));
    const QPoint amp[3] = {QPoint(3, 2), QPoint(13, 7), QPoint(3, 12)};
    p.drawPolygon(amp, 3);
    // CAM type: two stacked triangles.
    p.setBrush(QColor(0, 0, 160));
    const QPoint t1[3] = {QPoint(17, 1), QPoint(25, 5), QPoint(17, 9)};
    const QPoint t2[3] = {QPoint(21, 5), QPoint(29, 9), QPoint(21, 13)};
    p.drawPolygon(t1, 3);
    p.drawPolygon(t2, 3);
    // Chip header: a chip with a bar above.
    box(2, QColor(128, 128, 128));
    p.fillRect(34, 0, 12, 2, Qt::black);
    // Instance header: a folder.
    box(3, QColor(255, 220, 80));
    // Chip: a chip with pins.
    box(4, QColor(64, 64, 64));
    for (int y = 4; y < 12; y += 3) {
        p.drawLine(64, y, 65, y);
        p.drawLine(77, y, 78, y);
    }
    // Type header: a folder of another colour.
    box(5, QColor(120, 180, 255));
    p.end();
    // White becomes transparent, so white can't be used inside a symbol. The painter has to be
    // finished first, as a pixmap's mask must not be set while it is being painted on.
    strip.setMask(strip.createMaskFromColor(Qt::white));
    return strip;
}

void McuModuleTree::SetUp(QWidget* host, const QRect& panelRect)
{
    myCams.clear();
    CAMManager* cams = Singleton<CAMManager>::Instance();
    // The list is taken here once, and ShowScheme and Refresh build from this copy without asking
    // the manager again.
    for (auto it = cams->Begin(); it != cams->End(); ++it)
        myCams.push_back(*it);
    myHost = host;
    myPanelRect = panelRect;
    const QPixmap strip = ImageListBitmap();
    for (int i = 0; i < 6; ++i)
        myImages[i] = QIcon(strip.copy(i * 16, 0, 16, 15));
    McuDisplay().SetScheme(McuDisplayManager::kGeneralScheme, true);
    myMessage = new McuStringView(host);
    myMessage->setObjectName("McuMessage5521");
    myMessage->setGeometry(panelRect);
    myMessage->SetWindowText("No Tree Loaded");
    myMessage->show();
    setEnabled(false);
}

void McuModuleTree::SetPanelRect(const QRect& panelRect)
{
    myPanelRect = panelRect;
    if (myMessage)
        myMessage->setGeometry(panelRect);
    for (const auto& [item, data] : myItems)
        if (QWidget* panel = data ? data->GetPanel() : nullptr)
            panel->setGeometry(panelRect);
}

void McuModuleTree::AddScheme(McuTreeScheme* scheme)
{
    const bool first = mySchemes.empty();
    mySchemes[scheme->GetName()].reset(scheme);
    // SetUp disables the tree, so it has to run before the first scheme is added.
    setEnabled(true);
    if (first)
        setMessage("Select A Grouping Scheme");
}

void McuModuleTree::setMessage(const std::string& text)
{
    McuDisplay().SetScheme(McuDisplayManager::kGeneralScheme, true);
    if (myMessage)
        myMessage->SetWindowText(text);
}

std::string McuModuleTree::GetMessageText() const
{
    return myMessage ? myMessage->GetWindowText() : std::string();
}

void McuModuleTree::repaintMessage()
{
    if (!myMessage)
        return;
    if (myHost)
        myHost->update(myPanelRect);
    // Painted at once and not queued, because the load that follows in ShowScheme keeps the event
    // loop from running and "Loading Tree..." would not appear in time.
    myMessage->repaint();
}

void McuModuleTree::ShowScheme(const std::string& name)
{
    WaitCursor wait;
    setMessage("Loading Tree...");
    if (myMessage)
        myMessage->show();
    // The selected item writes its panel back before anything goes.
    setCurrentItem(nullptr);
    onCurrentChanged(nullptr);
    repaintMessage();
    deleteItems();
    repaint();
    // Stays null when the name is unknown, and Refresh then does nothing.
    myCurrent = nullptr;
    auto found = mySchemes.find(name);
    if (found == mySchemes.end()) {
        setMessage("Error Loading Tree Scheme");
        if (myMessage)
            myMessage->show();
        repaintMessage();
        return;
    }
    myCurrent = found->second.get();
    // Inserting may make an item current on its own; only the explicit selection below counts.
    myQuiet = true;
    for (int i = 0; i < myCurrent->GetRootCount(); ++i)
        myCurrent->GetRoot(i)->Build(*this, nullptr, myCams);
    myQuiet = false;
    if (topLevelItemCount() > 0) {
        setCurrentItem(topLevelItem(0));
        // Called directly because the row may have become current during the quiet build, in which
        // case setCurrentItem sends no signal. If the signal did arrive, this second call finds
        // the item already selected and returns.
        onCurrentChanged(topLevelItem(0));
        if (myMessage)
            myMessage->hide();
        repaint();
    } else {
        setMessage("No CAM C Code Found");
        repaintMessage();
    }
}

void McuModuleTree::Refresh()
{
    if (myCurrent)
        ShowScheme(myCurrent->GetName());
}

void McuModuleTree::deleteItems()
{
    // Callers must have deselected first, since mySelected would otherwise point at a deleted
    // object. The flag keeps the signals that clear() can send from looking up items whose data
    // has just gone.
    myQuiet = true;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        myItems.erase(item);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
    myItems.clear();
    clear();
    myQuiet = false;
    // The arrays the items were built from go with them.
    for (auto& [name, scheme] : mySchemes)
        for (int i = 0; i < scheme->GetRootCount(); ++i)
            scheme->GetRoot(i)->ReleaseGroups();
}

McuTreeItem* McuModuleTree::GetTreeItem(QTreeWidgetItem* item) const
{
    auto it = myItems.find(item);
    return it == myItems.end() ? nullptr : it->second.get();
}

void McuModuleTree::onCurrentChanged(QTreeWidgetItem* current)
{
    if (myQuiet)
        return;
    McuTreeItem* next = current ? GetTreeItem(current) : nullptr;
    if (next == mySelected)
        return;
    // The new selection is stored before either Select call, so GetSelectedTreeItem already
    // answers with it while they run. The old item is deselected before the new one is selected,
    // since both panels share one rectangle.
    McuTreeItem* previous = std::exchange(mySelected, next);
    if (previous)
        previous->Select(false);
    if (next)
        next->Select(true);
}

QTreeWidgetItem* McuModuleTree::InsertItem(QTreeWidgetItem* parent, const std::string& text, int image,
                                           bool sorted, McuTreeItem* data)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, vemo::fromCp1252(text));
    // The raw bytes are kept beside the displayed text because sorting and Dump work on the bytes
    // and not on the converted string.
    item->setData(0, Qt::UserRole, QByteArray::fromStdString(text));
    item->setData(0, kImageRole, image);
    if (image >= 0 && image < 6)
        item->setIcon(0, myImages[image]);
    QTreeWidgetItem* under = parent ? parent : invisibleRootItem();
    int at = under->childCount();
    if (sorted) {
        // After every sibling that does not sort after the new text.
        at = 0;
        // With "ADC" and "PWM" present, "Adc" passes "ADC", stops at "PWM" and goes in at 1. Equal
        // texts keep the order they were inserted in. The result is sorted only if the siblings
        // already were.
        while (at < under->childCount() &&
               !sortsBefore(text, under->child(at)->data(0, Qt::UserRole).toByteArray().toStdString()))
            ++at;
    }
    under->insertChild(at, item);
    // Takes ownership. Null is allowed, and GetTreeItem then returns null for the item.
    myItems[item].reset(data);
    return item;
}

std::string McuModuleTree::Dump() const
{
    std::string out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        // A child is indented two blanks more than its parent, so an instance at depth 1 reads "
        // name (0)".
        out += std::string(size_t(depth) * 2, ' ') + item->data(0, Qt::UserRole).toByteArray().toStdString() +
               " (" + std::to_string(item->data(0, kImageRole).toInt()) + ")\n";
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i), 0);
    return out;
}
