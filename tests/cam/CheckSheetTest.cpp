// The version check sheet and its list: rows, colours, selection both ways, the divider rules and
// the layout kept across openings.
#include "LibraryTestSupport.h"

#include "cam/io_cells.h"
#include "cam/ui/CheckSheet.h"
#include "cam/ui/SelectCamDlg.h"
#include "cam/ui/WindowPlacement.h"
#include "chip/chip.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "ListTestSupport.h"

using namespace vemo::test;

namespace {

// Handling one event can post others, for example when a resize leads to a new layout, so the
// queue is worked through three times.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

std::vector<int> widths(const CListCtrlEx& list)
{
    std::vector<int> w;
    for (int i = 0; i < list.columnCount(); ++i)
        w.push_back(list.columnWidth(i));
    return w;
}

// Members are destroyed in reverse order, so the sheet goes before the installed host it works
// with, and program, with the library files, goes last. cams lists what TearDown has to delete; a
// test that deletes a CAM itself must take it out of the list.
struct Sheet : testing::Test
{
    LibraryProgram program;
    TakingHost host;
    InstalledHost installed{host};
    CaughtMessages messages;
    CheckSheet sheet;
    std::vector<CAMg*> cams;

    void SetUp() override
    {
        vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
    }
    void TearDown() override
    {
        // The sheet is shut down first because its rows refer to the CAMs that the loop then
        // deletes.
        sheet.prepareForExit();
        for (CAMg* cam : cams)
            Singleton<CAMManager>::Instance()->DeleteCAM(cam);
    }
    // Loads a CAM from the test's library folder and adds it to the CAMManager, which makes it
    // part of the design that the sheet lists. If loading fails, the test is marked as failed and
    // null is returned.
    CAMg* place(const std::string& library, const std::string& name)
    {
        CAMg* cam = SelectCamDlg::LoadNewCam(program.libraries() + library + "/" + name + ".cam", library);
        EXPECT_NE(cam, nullptr) << library << "/" << name;
        if (cam) {
            Singleton<CAMManager>::Instance()->AddCAM(cam);
            cams.push_back(cam);
        }
        return cam;
    }
    CheckSheetDialog& show()
    {
        // The events are handled before the window is given out, so tests measure a finished
        // layout.
        sheet.ShowSheet();
        settle();
        EXPECT_NE(sheet.GetWindow(), nullptr);
        return *sheet.GetWindow();
    }
    // The list is looked up again at each call because closing the sheet drops the window, and a
    // new one with new lists is made at the next opening.
    CAMVersion_ListCtrl& camList() { return *sheet.GetWindow()->Tabs()->CamPage()->List(); }
};

} // namespace

TEST_F(Sheet, AnEmptyDesignSaysSoOnBothPages)
{
    CheckSheetDialog& w = show();
    EXPECT_EQ(w.windowTitle(), "Check Sheet");
    EXPECT_EQ(w.Tabs()->tabText(0), "CAM Versions");
    EXPECT_EQ(w.Tabs()->tabText(1), "IOCell Versions");
    EXPECT_EQ(camList().GetItemCount(), 0);
    EXPECT_EQ(camList().GetEmptyText(), "There are no CAMs.");
    EXPECT_EQ(w.Tabs()->IOCellPage()->List()->GetEmptyText(), "There are no IOCells.");
}

TEST_F(Sheet, RowsShowLibraryTypeAndBothVersionsInInstanceOrder)
{
    place("Basic", "Gain");
    place("Basic", "Rectifier");
    // Placed last but expected first, so rows are sorted by instance name and not by order of
    // placing. The order also ignores case: by plain character codes "Gain1" would come before
    // "alpha".
    place("Filters", "Lowpass")->SetUserVisibleInstanceName("alpha");
    show();
    CAMVersion_ListCtrl& list = camList();
    // New CAMs are named after their module id with a number.
    EXPECT_EQ(columnTexts(list, 0), (std::vector<std::string>{"alpha", "Gain1", "Rectifier1"}));
    EXPECT_EQ(columnTexts(list, 1), (std::vector<std::string>{"Filters", "Basic", "Basic"}));
    // The module name as read ends in a blank.
    EXPECT_EQ(columnTexts(list, 2), (std::vector<std::string>{"Lowpass", "Gain - Gain Stage ",
                                                              "Rectifier - Half-Wave Rectifier "}));
    EXPECT_EQ(columnTexts(list, 3), (std::vector<std::string>{"1.0.0", "1.0.0", "1.0.0"}));
    EXPECT_EQ(columnTexts(list, 4), (std::vector<std::string>{"1.0.0", "1.0.0", "1.0.0"}));
}

TEST_F(Sheet, ColoursShowApprovalAndHowTheVersionsCompare)
{
    CAMg* gain = place("Basic", "Gain");           // approved; the library now holds a newer one
    CAMg* rectifier = place("Basic", "Rectifier"); // not approved, up to date
    CAMg* lowpass = place("Filters", "Lowpass");   // its library file is gone
    // The library file is changed after the CAM was loaded from it, so the instance stays at 1.0.0
    // while the sheet reads 1.2.0 from disk. The 21 is the length of the text being replaced.
    std::string text = readFileBytes(program.libraries() + "Basic/Gain.cam");
    text.replace(text.find("MODULE_VERSION: 1.0.0"), 21, "MODULE_VERSION: 1.2.0");
    writeFileBytes(program.libraries() + "Basic/Gain.cam", text);
    std::filesystem::remove(program.libraries() + "Filters/Lowpass.cam");
    ASSERT_TRUE(gain->IsApproved());
    ASSERT_FALSE(rectifier->IsApproved());

    show();
    CAMVersion_ListCtrl& list = camList();
    // The two colours are independent. The text colour follows from comparing the instance version
    // with the library version, the background from approval alone: greenish for gain and lowpass,
    // reddish for rectifier.
    struct Case
    {
        CAMg* cam;
        const char* libraryVersion;
        QColor text, background;
    } cases[] = {
        {gain, "1.2.0", QColor(0, 0, 100), QColor(230, 255, 230)},
        {rectifier, "1.0.0", QColor(0, 100, 0), QColor(255, 230, 230)},
        {lowpass, "Not Found", QColor(100, 0, 0), QColor(230, 255, 230)},
    };
    for (const Case& c : cases) {
        // Rows are sorted by name, so each one is found by its instance name and not by the order
        // of placing.
        const int row = rowOf(list, c.cam->GetInstanceName());
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.GetItemText(row, 4), c.libraryVersion) << c.cam->GetInstanceName();
        const vemo::CellColours colours = list.RowColours(row);
        EXPECT_EQ(colours.textColour, c.text) << c.cam->GetInstanceName();
        EXPECT_EQ(colours.backgroundColour, c.background) << c.cam->GetInstanceName();
    }

    // As painted: the not-approved row's background beside its text.
    list.clearSelection();
    const int row = rowOf(list, rectifier->GetInstanceName());
    ASSERT_GE(row, 0);
    const QRect cell = list.visualItemRect(list.topLevelItem(row));
    const QImage image = list.viewport()->grab().toImage();
    // The sample is taken 3 pixels inside the right edge of the first column at half the row's
    // height, away from the left-aligned text. The selection was cleared before, as a selected row
    // would show the highlight colour instead.
    EXPECT_EQ(QColor(image.pixel(list.columnWidth(0) - 3, cell.center().y())), QColor(255, 230, 230));
}

TEST(VersionList, TextColourByVersionComparison)
{
    // Versions are compared part by part: 1.0.1 is newer than 1.0.0 and gives blue, while 1.9.9 is
    // older than 2.0.0 because the first part decides. Text that is not a full three-part version,
    // such as "1.0" or an empty one, gets the same dark red as "Not Found".
    struct Case
    {
        const char* instance;
        const char* library;
        QColor colour;
    } cases[] = {
        {"1.0.0", "1.0.0", QColor(0, 100, 0)}, {"1.0.0", "1.0.1", QColor(0, 0, 100)},
        {"2.0.0", "1.9.9", QColor(70, 70, 0)}, {"1.0.0", "Not Found", QColor(100, 0, 0)},
        {"1.0", "1.0.0", QColor(100, 0, 0)},   {"1.0.0", "", QColor(100, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAMVersion_ListCtrl::VersionTextColour(c.instance, c.library), c.colour)
            << c.instance << " / " << c.library;
}

TEST_F(Sheet, InputOutputCellsAreFoundInTheDataFolder)
{
    auto* cell = new io_cells("IN1");
    cell->SetUserVisibleInstanceName("IN1");
    ASSERT_EQ(cell->readloadDatafromFile(std::string(VEMO_DATA_DIR) + "/VMdata/KPx10_input.cam"), 0)
        << cell->GetAndClearLoadErrors();
    Singleton<CAMManager>::Instance()->AddCAM(cell);
    // Entering the cell in cams leaves its deletion to TearDown, as for CAMs made by place.
    cams.push_back(cell);
    place("Basic", "Gain");

    CheckSheetDialog& w = show();
    // The design now holds one CAM and one cell, and the cell must not show up on the CAM page.
    EXPECT_EQ(columnTexts(camList(), 0), std::vector<std::string>{"Gain1"});
    w.Tabs()->setCurrentIndex(1);
    CAMVersion_ListCtrl& cells = *w.Tabs()->IOCellPage()->List();
    ASSERT_EQ(cells.GetItemCount(), 1);
    EXPECT_EQ(cells.GetItemText(0, 0), "IN1");
    // This page has no library column, so the type stands in column 1 and the two versions in
    // columns 2 and 3.
    EXPECT_EQ(cells.GetItemText(0, 1), "KPx10 Input Cell ");
    EXPECT_EQ(cells.GetItemText(0, 2), "1.0.0");
    EXPECT_EQ(cells.GetItemText(0, 3), "1.0.0");
    // The version is looked up by file name in the data folder set in SetUp; a name without a file
    // there gives the same text as a missing library CAM.
    EXPECT_EQ(IOCellVersionCheckSheet::GetAvailableVersion("KPx10_nothing.cam"), "Not Found");
}

TEST_F(Sheet, RowsAndTheDesignSelectionFollowEachOther)
{
    CAMg* gain = place("Basic", "Gain");
    CAMg* rectifier = place("Basic", "Rectifier");
    // The design's selection is set before the sheet opens, so the highlighted row must come from
    // reading the host and not from a click.
    host.selected = {rectifier};
    show();
    CAMVersion_ListCtrl& list = camList();
    EXPECT_TRUE(list.topLevelItem(rowOf(list, rectifier->GetInstanceName()))->isSelected());
    EXPECT_FALSE(list.topLevelItem(rowOf(list, gain->GetInstanceName()))->isSelected());

    // Selecting a row adds its CAM behind those already selected, which is why gain follows
    // rectifier in the expected order.
    list.topLevelItem(rowOf(list, gain->GetInstanceName()))->setSelected(true);
    EXPECT_EQ(host.selected, (std::vector<Drawable*>{rectifier, gain}));
    list.topLevelItem(rowOf(list, rectifier->GetInstanceName()))->setSelected(false);
    EXPECT_EQ(host.selected, std::vector<Drawable*>{gain});

    host.ClearSelection();
    // Clearing the host changes the design's side alone; this call carries the change over to the
    // rows.
    sheet.UpdateSelectionHighlight();
    EXPECT_TRUE(list.selectedItems().isEmpty());
    EXPECT_TRUE(host.selected.empty()); // the highlight does not feed back
}

TEST_F(Sheet, ARefreshFollowsTheDesignAndARowOutlivingItsCamIsHarmless)
{
    // The sheet is opened on an empty design, so the row checked below must come from the refresh.
    show();
    EXPECT_EQ(camList().GetItemCount(), 0);
    CAMg* gain = place("Basic", "Gain");
    sheet.RefreshCurrentPage();
    ASSERT_EQ(camList().GetItemCount(), 1);

    Singleton<CAMManager>::Instance()->DeleteCAM(gain);
    // The CAM is already deleted, so it is removed from the list that TearDown deletes.
    cams.clear();
    // The row is still there until the next refresh, but asking for its object gives null instead
    // of the old pointer, and no text colour is set for it.
    EXPECT_EQ(camList().GetRowObject(0), nullptr);
    EXPECT_FALSE(camList().RowColours(0).text);
    // Painting the leftover row must not touch the deleted CAM either.
    camList().viewport()->grab();
    sheet.RefreshCurrentPage();
    EXPECT_EQ(camList().GetItemCount(), 0);
}

TEST_F(Sheet, PlacementTabAndColumnWidthsComeBackAtTheNextOpening)
{
    place("Basic", "Gain");
    CheckSheetDialog& w = show();
    w.move(30, 40);
    w.resize(760, 420);
    settle();
    // Acts as the end of a divider drag that makes column 0 wider by 40 pixels at the cost of
    // column 1. The stored widths can then be told apart from the starting ones.
    ASSERT_EQ(camList().OnEndTrack(0, camList().columnWidth(0) + 40), 1);
    const std::vector<int> camWidths = widths(camList());
    w.Tabs()->setCurrentIndex(1);
    settle();
    CAMVersion_ListCtrl& cells = *w.Tabs()->IOCellPage()->List();
    cells.OnEndTrack(1, cells.columnWidth(1) - 30);
    const std::vector<int> cellWidths = widths(cells);
    w.CloseButton()->click();
    EXPECT_EQ(sheet.GetWindow(), nullptr);
    settle();
    // The default of -1 tells a missing entry from a stored 0, which would be a valid tab.
    EXPECT_EQ(vemo::GetProfileInt("CheckSheet", "tab", -1), 1);
    EXPECT_EQ(vemo::GetProfileInt("CheckSheet\\CAMVersion", "Col0", -1), camWidths[0]);

    // The first window is gone, so w must not be used from here on. Everything checked below has
    // to come from the stored profile.
    CheckSheetDialog& again = show();
    EXPECT_EQ(again.pos(), QPoint(30, 40));
    EXPECT_EQ(again.size(), QSize(760, 420));
    EXPECT_EQ(again.Tabs()->currentIndex(), 1);
    EXPECT_EQ(widths(*again.Tabs()->IOCellPage()->List()), cellWidths);
    again.Tabs()->setCurrentIndex(0);
    settle();
    EXPECT_EQ(widths(camList()), camWidths);
}

TEST_F(Sheet, ACornerStoredOffTheScreenComesBackInside)
{
    int sw, sh;
    vemo::screenSize(sw, sh);
    // The stored corner lies 100 pixels right of the screen and 50 below it. At opening it is
    // pulled back until an area of kIconWidth by kIconHeight fits between the corner and the
    // screen's edge.
    vemo::writePlacement("CheckSheet", {0, vemo::kShowNormal, sw + 100, sh + 50, sw + 700, sh + 400});
    CheckSheetDialog& w = show();
    EXPECT_EQ(w.pos(), QPoint(sw - vemo::kIconWidth, sh - vemo::kIconHeight));
}

TEST_F(Sheet, ResizingKeepsTheButtonsBottomRightAndTheTabsFillingTheRest)
{
    CheckSheetDialog& w = show();
    const int bw = w.GetButtonWidth();
    // The smallest size is measured in button widths, 8 across and 4 down, so it grows with the
    // size of the buttons.
    EXPECT_EQ(w.minimumWidth(), 8 * bw);
    EXPECT_EQ(w.minimumHeight(), 4 * bw);
    // QRect::right() is the last pixel inside the rectangle, so both gaps come out one larger than
    // the free space. This does not matter, as they are measured the same way before and after the
    // resize.
    const int rightGap = w.width() - w.CloseButton()->geometry().right();
    const int bottomGap = w.height() - w.CloseButton()->geometry().bottom();
    w.resize(900, 500);
    settle();
    EXPECT_EQ(w.width() - w.CloseButton()->geometry().right(), rightGap);
    EXPECT_EQ(w.height() - w.CloseButton()->geometry().bottom(), bottomGap);
    EXPECT_EQ(w.HelpButton()->size(), w.CloseButton()->size());
    const int m = w.GetTabMargin();
    // The margin counts twice across and three times down: above the tabs, between tabs and
    // buttons, and below the buttons. With a margin of 10 and buttons 25 high, the tabs measure
    // 880 by 445.
    EXPECT_EQ(w.Tabs()->geometry(), QRect(m, m, 900 - 2 * m, 500 - 3 * m - w.CloseButton()->height()));
    // The page keeps the legend in its bottom-left corner under the list.
    CAMVersionCheckSheet* page = w.Tabs()->CamPage();
    // The extra 1 comes from QRect::bottom() being the last row inside: on a page 300 high with a
    // margin of 5, the legend ends at row 294. The same 1 is added between the list and the legend
    // below.
    EXPECT_EQ(page->Legend()->geometry().bottom(), page->height() - page->GetListMargin() - 1);
    EXPECT_EQ(page->List()->geometry().bottom() + page->GetListMargin() + 1,
              page->Legend()->geometry().top());
    // A request below the minimum is not refused but raised to it.
    w.resize(100, 100);
    EXPECT_EQ(w.width(), 8 * bw);
}

// Made as small as it goes, the sheet still shows each page's headings whole, left-aligned, and its
// columns within the list: the narrow columns keep their headings and the wide ones give way.
TEST_F(Sheet, HeadingsStayWholeAndLeftAlignedAtTheSmallestSize)
{
    place("Basic", "Gain");
    CheckSheetDialog& w = show();
    // The request for 1 by 1 ends at the minimum size, so the test need not know that size in
    // pixels.
    w.resize(1, 1);
    settle();
    EXPECT_GE(w.width(), 8 * w.GetButtonWidth());
    for (int page = 0; page < 2; ++page) {
        w.Tabs()->setCurrentIndex(page);
        settle();
        CAMVersion_ListCtrl& list = page == 0 ? camList() : *w.Tabs()->IOCellPage()->List();
        EXPECT_EQ(list.header()->defaultAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft) << page;
        for (int c = 0; c < list.columnCount(); ++c)
            EXPECT_GE(list.columnWidth(c), list.header()->sectionSizeHint(c))
                << page << " " << list.headerItem()->text(c).toStdString();
        // The header's length is the sum of its column widths; staying within the viewport means
        // that no sideways scrolling is needed.
        EXPECT_LE(list.header()->length(), list.viewport()->width()) << page;
    }
}

// ---- the list control alone ----

namespace {

// Tests the list without the sheet, with five columns whose shares add up to 1 and whose starting
// widths are cut to whole pixels.
struct VersionListFixture : testing::Test
{
    LibraryProgram program;
    CAMVersion_ListCtrl list;
    void SetUp() override
    {
        list.resize(506, 200);
        const int client = list.ClientWidth();
        const double shares[] = {0.3, 0.3, 0.2, 0.1, 0.1};
        for (int i = 0; i < 5; ++i)
            list.InsertColumn(i, "c" + std::to_string(i), int(client * shares[i]));
        // Called after all columns have their widths, since these fractions are what later resizes
        // work from.
        list.RecordColumnFractions();
        list.show();
        settle();
    }
    int total() const
    {
        int sum = 0;
        for (int i = 0; i < list.columnCount(); ++i)
            sum += list.columnWidth(i);
        return sum;
    }
};

} // namespace

TEST_F(VersionListFixture, ResizingKeepsTheProportionsAndFillsTheWidth)
{
    // Ending at the starting width of 506 shows that going through 700 and 400 leaves no lasting
    // change in the proportions.
    for (int width : {700, 400, 506}) {
        list.resize(width, 200);
        settle();
        // Six pixels of the list's width stay free, so 700 gives 694. As column 0 is its fraction
        // of the full width cut to whole pixels and the total is still exact, the pixels lost by
        // cutting must go to another column.
        EXPECT_EQ(total(), width - 6) << width;
        EXPECT_EQ(list.columnWidth(0), int(width * list.GetColumnFractions()[0])) << width;
        EXPECT_FALSE(list.horizontalScrollBar()->isVisible()) << width;
    }
    // With more rows than fit, the vertical scroll bar's width is left free.
    for (int i = 0; i < 40; ++i)
        list.InsertItem(i, "row");
    // The full width is passed in, and both the 6 pixels and the scroll bar come off it: with a
    // bar of 14, the columns share 486.
    list.ApplyColumnFractions(506);
    EXPECT_EQ(total(), 506 - 6 - list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list));
}

TEST_F(VersionListFixture, ADividerDragMovesWidthBetweenTwoNeighboursOnly)
{
    const std::vector<int> before = widths(list);
    const int sum = total();
    EXPECT_EQ(list.OnBeginTrack(4), 1); // the last divider cannot be dragged
    // Here 0 lets the drag begin, whereas the 1 above refuses it.
    EXPECT_EQ(list.OnBeginTrack(1), 0);
    EXPECT_TRUE(list.IsSizing());
    int proposed = 10000;
    // OnTrack corrects the proposed width through its reference parameter. The limit is what
    // columns 1 and 2 hold together: with 150 and 100, the 10000 becomes 250.
    list.OnTrack(1, proposed);
    EXPECT_EQ(proposed, before[1] + before[2]);
    EXPECT_EQ(list.OnEndTrack(1, before[1] + 20), 1);
    EXPECT_FALSE(list.IsSizing());
    EXPECT_EQ(list.columnWidth(1), before[1] + 20);
    EXPECT_EQ(list.columnWidth(2), before[2] - 20);
    EXPECT_EQ(list.columnWidth(0), before[0]);
    EXPECT_EQ(list.columnWidth(3), before[3]);
    EXPECT_EQ(total(), sum);
    // Beyond the neighbour: it goes to 0, never below.
    list.OnBeginTrack(1);
    // The same limit holds at the end of a drag: column 1 takes all of column 2's width and the
    // total stays as it was.
    list.OnEndTrack(1, 10000);
    EXPECT_EQ(list.columnWidth(2), 0);
    EXPECT_EQ(total(), sum);
    // The end of a drag also records the fractions, so a later resize keeps the new division.
    EXPECT_DOUBLE_EQ(list.GetColumnFractions()[2], 0.0);
}

TEST_F(VersionListFixture, ADragWithTheMouseOnTheHeaderEndsWithTheSameRule)
{
    const std::vector<int> before = widths(list);
    // The cast is unchecked and relies on the list having a CAMVersionHeader as its header.
    auto* header = static_cast<CAMVersionHeader*>(list.header());
    // The right edge of column 0 in viewport coordinates; DividerAt names a divider by the column
    // on its left.
    const int edge = header->sectionViewportPosition(0) + header->sectionSize(0);
    EXPECT_EQ(header->DividerAt(edge), 0);
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge, 5));
    // A move event has no button of its own that changed, so the first button argument is
    // NoButton. The held left button goes into the second, which marks the move as a drag and not
    // as hovering.
    QMouseEvent move(QEvent::MouseMove, QPoint(edge + 25, 5),
                     header->viewport()->mapToGlobal(QPoint(edge + 25, 5)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    EXPECT_EQ(list.columnWidth(0), before[0]); // widths change at the end only
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge + 25, 5));
    EXPECT_EQ(list.columnWidth(0), before[0] + 25);
    EXPECT_EQ(list.columnWidth(1), before[1] - 25);
}

TEST_F(VersionListFixture, DoubleClickingTheLastDividerFitsItAndGivesTheRestToTheLeft)
{
    const std::vector<int> before = widths(list);
    const int sum = total();
    EXPECT_EQ(list.OnDividerDoubleClick(4), 1);
    // The fitted width depends on the font and the contents, so it is read back and not predicted.
    // With 50 and 50 before and a fitted width of 30, column 3 would end at 70.
    const int fitted = list.columnWidth(4);
    EXPECT_EQ(list.columnWidth(3), before[3] + before[4] - fitted);
    EXPECT_EQ(total(), sum);
    EXPECT_EQ(list.columnWidth(2), before[2]);
}

TEST_F(VersionListFixture, RestoringWithAMissingValueKeepsThatWidthAndTheProportions)
{
    list.SaveColumnWidths("CheckSheet\\CAMVersion");
    const std::vector<int> saved = widths(list);
    const std::vector<double> fractions = list.GetColumnFractions();
    // Setting all columns to 33 shows which of them the restore reaches: a column still at 33 was
    // left alone.
    for (int i = 0; i < 5; ++i)
        list.setColumnWidth(i, 33);
    vemo::DeleteProfileEntry("CheckSheet\\CAMVersion", "Col2");
    // False reports that a value was missing, yet the other four widths are applied. The fractions
    // stay as they were, so neither the 33s nor a partial restore becomes the new proportions.
    EXPECT_FALSE(list.RestoreColumnWidths("CheckSheet\\CAMVersion"));
    EXPECT_EQ(widths(list), (std::vector<int>{saved[0], saved[1], 33, saved[3], saved[4]}));
    EXPECT_EQ(list.GetColumnFractions(), fractions);
    vemo::WriteProfileInt("CheckSheet\\CAMVersion", "Col2", 50);
    EXPECT_TRUE(list.RestoreColumnWidths("CheckSheet\\CAMVersion"));
    EXPECT_EQ(list.columnWidth(2), 50);
}

TEST_F(Sheet, ACellOfAChipIsListedUnderItsChipAndLeavesTheSelectionWithIt)
{
    // The chip brings its own cells, which the sheet finds without any being placed here. They are
    // not entered in cams; the chip is deleted at the end of the test.
    auto* c = new chip(2, 10, 10);
    CheckSheetDialog& w = show();
    w.Tabs()->setCurrentIndex(1);
    settle();
    CAMVersion_ListCtrl& cells = *w.Tabs()->IOCellPage()->List();
    ASSERT_GT(cells.GetItemCount(), 0);
    const std::string prefix = c->GetChipName() + "\\";
    // Searching backwards from position 0 can match at the very start only, so the result is 0 for
    // a name that begins with the prefix and npos for all others.
    for (int row = 0; row < cells.GetItemCount(); ++row)
        EXPECT_EQ(cells.GetItemText(row, 0).rfind(prefix, 0), 0u) << cells.GetItemText(row, 0);

    cells.topLevelItem(0)->setSelected(true);
    CAMg* cell = cells.GetRowObject(0);
    // The chip is put into the host's selection directly, next to the cell selected through its
    // row. Deselecting the row must then remove both.
    host.selected.push_back(c);
    cells.topLevelItem(0)->setSelected(false);
    EXPECT_TRUE(host.selected.empty()) << "the cell and its chip leave the selection";
    // The sheet is shut down before the chip is deleted, as its rows still refer to the chip's
    // cells.
    sheet.prepareForExit();
    EXPECT_NE(cell, nullptr);
    DrawableDeleter()(c);
}

// At the program's font every column title fits its column on both pages, and the legend is wide
// enough for its longest texts side by side.
TEST_F(Sheet, TitlesAndTheLegendFitAtTheDefaultFont)
{
    place("Basic", "Gain");
    CheckSheetDialog& w = show();
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        w.Tabs()->setCurrentIndex(page);
        settle();
        CAMVersion_ListCtrl& list = page == 0 ? camList() : *w.Tabs()->IOCellPage()->List();
        const QFontMetrics fm(list.header()->font());
        for (int c = 0; c < list.columnCount(); ++c) {
            const QString title = list.headerItem()->text(c);
            // Each title must have 8 pixels to spare beyond its own text width in the header's
            // font.
            EXPECT_GE(list.columnWidth(c), fm.horizontalAdvance(title) + 8) << title.toStdString();
        }
    }
    // The label is found by its object name, so the name "legend" has to stay with it.
    auto* legend = w.findChild<QLabel*>("legend");
    ASSERT_NE(legend, nullptr);
    // The texts are measured in the application font at 10 pixels, plus 30 pixels in all. Texts of
    // 60, 110 and 50 would need a legend of 250.
    QFont small = QApplication::font();
    small.setPixelSize(10);
    const QFontMetrics fm(small);
    EXPECT_GE(legend->width(), fm.horizontalAdvance("Not Approved") +
                                   fm.horizontalAdvance("Older version available") +
                                   fm.horizontalAdvance("Up to date") + 30);
}

// Without a stored layout the sheet starts wide enough that the Type column shows the library's
// widest type name whole, at the columns' shares.
TEST_F(Sheet, TheTypeColumnStartsWideEnoughForTheWidestLibraryType)
{
    // The library folder is changed before the sheet opens, because the starting width of the Type
    // column depends on the type names found there.
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries/");
    ASSERT_NE(place("KPx10 Standard", "FILTERBILINEAR"), nullptr);
    CheckSheetDialog& w = show();
    CAMVersion_ListCtrl& list = camList();
    ASSERT_EQ(list.GetItemCount(), 1);
    // Takes the part before the first " - ", so a text like "Gain - Gain Stage " would give
    // "Gain". The column has to show this part whole, not the description after it.
    const QString type = list.topLevelItem(0)->text(2).section(" - ", 0, 0);
    EXPECT_EQ(type, "FILTERBILINEAR");
    const QFontMetrics fm(list.font());
    EXPECT_GE(list.columnWidth(2), fm.horizontalAdvance(type) + 8) << type.toStdString();
    // The shares stay: the Type column is still the smaller of the first three.
    EXPECT_LT(list.columnWidth(2), list.columnWidth(0));
    // However long the widest type name is, the opening width must not exceed the usable part of
    // the screen.
    EXPECT_LE(w.width(), QApplication::primaryScreen()->availableGeometry().width());
}
