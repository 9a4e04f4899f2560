#pragma once
// The C-code browser's tree: the design's CAMs grouped by one of its schemes; the selected item shows
// its panel in the host's panel rectangle, and a message window stands there while none does.
#include <QIcon>
#include <QRect>
#include <QTreeWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "statedriven/ui/McuTreeScheme.h"

class McuStringView;
class McuTreeItem;

class McuModuleTree : public QTreeWidget
{
public:
    enum Image {
        kInstanceImage = 0,
        kTypeImage = 1,
        kChipHeaderImage = 2,
        kInstanceHeaderImage = 3,
        kChipImage = 4,
        kTypeHeaderImage = 5
    };
    static constexpr int kMessageId = 5521;
    // The item data role holding the image index.
    static constexpr int kImageRole = Qt::UserRole + 1;

    explicit McuModuleTree(QWidget* parent = nullptr);
    ~McuModuleTree() override;

    void SetUp(QWidget* host, const QRect& panelRect);
    // Moves the message window and every panel to a new panel rectangle (the host was resized).
    void SetPanelRect(const QRect& panelRect);
    // The tree takes the scheme.
    void AddScheme(McuTreeScheme* scheme);
    void ShowScheme(const std::string& name);
    void Refresh();

    QWidget* GetHost() const { return myHost; }
    QRect GetPanelRect() const { return myPanelRect; }
    const McuCamArray& GetAllCams() const { return myCams; }
    McuTreeScheme* GetCurrentScheme() const { return myCurrent; }
    McuStringView* GetMessageWindow() const { return myMessage; }
    std::string GetMessageText() const;
    McuTreeItem* GetTreeItem(QTreeWidgetItem* item) const;
    McuTreeItem* GetSelectedTreeItem() const { return mySelected; }

    // Inserts a text under the parent (null: the root), in sorted position or as the last child, and
    // attaches the item data, which the tree then owns.
    QTreeWidgetItem* InsertItem(QTreeWidgetItem* parent, const std::string& text, int image, bool sorted,
                                McuTreeItem* data);

    // The items as indented lines "text (image)", for reviewing a scheme.
    std::string Dump() const;

    static QPixmap ImageListBitmap();

private:
    void setMessage(const std::string& text);
    void repaintMessage();
    void deleteItems();
    void onCurrentChanged(QTreeWidgetItem* current);

    std::map<std::string, std::unique_ptr<McuTreeScheme>> mySchemes;
    McuTreeScheme* myCurrent = nullptr;
    McuCamArray myCams;
    QWidget* myHost = nullptr;
    QRect myPanelRect;
    McuStringView* myMessage = nullptr;
    std::map<QTreeWidgetItem*, std::unique_ptr<McuTreeItem>> myItems;
    McuTreeItem* mySelected = nullptr;
    QIcon myImages[6];
    bool myQuiet = false;
};
