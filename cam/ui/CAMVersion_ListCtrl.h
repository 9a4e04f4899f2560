#pragma once
// The list of the version check-sheet pages: column widths kept as fractions of the list's width and
// re-proportioned on every resize, divider drags and double clicks that move width between two
// neighbouring columns only, and rows coloured by approval (background) and by how the instance's
// version compares with its library's (text).
#include "cam/ui/ListCellColours.h"
#include "foundation/CListCtrlEx.h"

#include <QHeaderView>
#include <string>
#include <vector>

class CAMg;
class CAMVersion_ListCtrl;

// The header of the list: divider drags and double clicks go to the list's rules.
class CAMVersionHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit CAMVersionHeader(CAMVersion_ListCtrl* list);
    // The column whose right divider is at the x position, -1 for none.
    int DividerAt(int x) const;
    bool IsTracking() const { return myTrackColumn >= 0; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    CAMVersion_ListCtrl* myList;
    int myTrackColumn = -1;
    int myPressX = 0;
    int myStartWidth = 0;
    int myProposed = 0;
};

class CAMVersion_ListCtrl : public CListCtrlEx
{
    Q_OBJECT
public:
    explicit CAMVersion_ListCtrl(QWidget* parent = nullptr);
    ~CAMVersion_ListCtrl() override;

    static const QColor kApprovedBackground;
    static const QColor kNotApprovedBackground;
    static const QColor kUpToDateText;
    static const QColor kNewerAvailableText;
    static const QColor kOlderAvailableText;
    static const QColor kNotFoundText;

    // The list's width inside its frame, less a vertical scroll bar that shows.
    int ClientWidth() const;
    void RecordColumnFractions();
    const std::vector<double>& GetColumnFractions() const { return myColumnFractions; }
    // Divider drags change the widths only at their end; true when live dragging was on.
    bool DisableLiveColumnDrag();
    bool IsLiveColumnDrag() const { return myLiveDrag; }
    void SaveColumnWidths(const std::string& section);
    // False when a column had no stored width (that column keeps its width).
    bool RestoreColumnWidths(const std::string& section);
    void ApplyColumnFractions(int width);
    // The least width of each column (its heading's), kept when the columns are sized to the list.
    void SetLeastWidths(std::vector<int> least) { myLeastWidths = std::move(least); }
    int LeastTotal() const;
    // Widths raised to the least widths; what that adds beyond the total is taken from the columns
    // wider than their least, in proportion to what each has above it.
    std::vector<int> FitToLeast(std::vector<int> widths, int total) const;

    // The divider rules; their answers are those of the header notifications (1 refused or handled).
    int OnBeginTrack(int column);
    // Limits a proposed width so that the right neighbour never goes below 0.
    void OnTrack(int column, int& width);
    int OnEndTrack(int column, int width);
    int OnDividerDoubleClick(int column);
    bool IsSizing() const { return mySizing; }

    // The row's object (its item data is the object's id), null when it is gone.
    CAMg* GetRowObject(int row) const;
    // The colours of a row by its object and its last two columns; nothing set without an object.
    vemo::CellColours RowColours(int row) const;
    // The text colour of an instance version against a library version.
    static QColor VersionTextColour(const std::string& instanceVersion, const std::string& libraryVersion);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void setWidth(int column, int width);

    std::vector<double> myColumnFractions;
    std::vector<int> myLeastWidths;
    bool mySizing = false;
    bool myLiveDrag = true;
    int myProportionedWidth = -1;
    CAMVersionHeader* myHeader;
};
