#pragma once
// The list control of every list that can be empty: a report view that, while it holds no items,
// paints a short text across the empty area telling the user why it is empty.
#include <QTreeWidget>
#include <cstdint>
#include <string>

class CListCtrlEx : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CListCtrlEx(QWidget* parent = nullptr);
    ~CListCtrlEx() override;

    // Stores the text; an empty list shows the new text at once.
    void SetEmptyText(std::string text);
    const std::string& GetEmptyText() const { return emptyText_; }

    // The list control's usual operations on rows and columns.
    int InsertColumn(int column, const std::string& heading, int width = 100);
    int InsertItem(int row, const std::string& text);
    bool SetItemText(int row, int column, const std::string& text);
    std::string GetItemText(int row, int column) const;
    bool SetItemData(int row, std::intptr_t data);
    std::intptr_t GetItemData(int row) const;
    int GetItemCount() const;
    bool DeleteItem(int row);
    void DeleteAllItems();
    // The first selected row, -1 when none.
    int GetSelectedRow() const;

    static constexpr QRgb kEmptyTextColour = 0xFF141464; // RGB(20, 20, 100)

    // In a layout the list is never narrower than its columns and a scroll bar.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::string emptyText_ = "No items to show.";
    int columns_ = 0;
};
