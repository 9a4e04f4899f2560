#pragma once
// A scrollable list of check boxes inside one titled group box; rows are found by (text, key value),
// the key value being whatever the list's user tells rows apart by (a chip, a CAM, or null).
#include <QScrollArea>
#include <map>
#include <string>
#include <vector>

#include "statedriven/McuDisplayManager.h"

class McuCheckBox;
class McuGroupBox;

class McuCheckView : public QScrollArea, public McuDisplayObserver
{
public:
    static constexpr int kGroupBoxId = 101;
    static constexpr int kMargin = 10;
    static constexpr int kInnerSpacing = 4;

    struct ItemAssoc
    {
        std::string text;
        const void* key = nullptr;
        bool operator<(const ItemAssoc& o) const { return text != o.text ? text < o.text : key < o.key; }
    };

    explicit McuCheckView(QWidget* parent = nullptr);
    ~McuCheckView() override;

    // Creates the group box, sizes the scroll area and starts listening to the display manager.
    void OnInitialUpdate();
    void SetTitle(const std::string& text);

    void AddItem(const std::string& text, int state, const void* key = nullptr);
    // Nothing when no row matches.
    void EnableItem(const std::string& text, bool enable, const void* key = nullptr);
    void SetItemState(const std::string& text, int state, const void* key = nullptr);
    // 0 when no row matches.
    int GetState(const std::string& text, const void* key = nullptr) const;
    // Ascending by label text, byte by byte; equal texts keep their insertion order.
    void Sort();

    void OnDisplayChanged() override;

    // The row of (text, key), or null.
    McuCheckBox* GetItem(const std::string& text, const void* key = nullptr) const;
    // Rows in display order.
    const std::vector<McuCheckBox*>& GetDisplayOrder() const { return myDisplay; }
    McuGroupBox* GetGroupBox() const { return myGroupBox; }
    // The logical (scrolled) view the rows and the group box live in.
    QWidget* GetCanvas() const { return myCanvas; }
    bool NeedsLayout() const { return myNeedsLayout; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void updateScrollSize();
    void fitGroupBox();
    int titleHeight() const;
    // The client area of the view, less the vertical scroll bar while it shows.
    int clientWidth() const;
    int clientHeight() const;

    QWidget* myCanvas = nullptr;
    McuGroupBox* myGroupBox = nullptr;
    std::map<ItemAssoc, McuCheckBox*> myMap;
    std::vector<McuCheckBox*> myRows;    // insertion order, owned
    std::vector<McuCheckBox*> myDisplay; // display order
    McuCheckBox* myLastRow = nullptr;
    bool myNeedsLayout = false;
    bool myBarNeeded = false;
    int myNextId = 102;
};
