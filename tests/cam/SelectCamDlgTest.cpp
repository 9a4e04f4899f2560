// The CAM library browser over a fixture library: listing, colours, creating, dragging, the
// documentation link and the saved placement.
#include "LibraryTestSupport.h"

#include "cam/ui/SelectCamDlg.h"
#include "cam/ui/WindowPlacement.h"
#include "foundation/DialogLayout.h"

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "ListTestSupport.h"

using namespace vemo::test;

namespace {

// A name that is not in the list gives a negative row. The ASSERT then leaves only this helper,
// and the calling test runs on without the wanted selection. The item is made current and marked
// selected, so both states point to the same row.
void selectRow(CListCtrlEx& list, const std::string& text)
{
    const int row = rowOf(list, text);
    ASSERT_GE(row, 0) << text;
    list.setCurrentItem(list.topLevelItem(row));
    list.topLevelItem(row)->setSelected(true);
}

// Members are destroyed in reverse order, so dlg, declared last, goes while the host, the message
// catcher and the library are still there. installed refers to host and must stay below it.
struct Browser : testing::Test
{
    LibraryProgram program;
    TakingHost host;
    InstalledHost installed{host};
    CaughtMessages messages;
    std::unique_ptr<SelectCamDlg> dlg;

    // The assignment builds the new dialog before it destroys the old one. References from an
    // earlier open() dangle afterwards, and a test that needs the old dialog gone beforehand calls
    // dlg.reset() first.
    SelectCamDlg& open()
    {
        dlg = std::make_unique<SelectCamDlg>();
        dlg->show();
        return *dlg;
    }
    // Selecting the library fills the CAM list, so its rows can be used as soon as this returns.
    SelectCamDlg& openOn(const std::string& library)
    {
        open();
        selectRow(*dlg->LibraryList(), library);
        return *dlg;
    }
};

} // namespace

TEST_F(Browser, ListsTheLibrariesAndTheCamsOfTheSelectedOne)
{
    SelectCamDlg& d = openOn("Basic");
    EXPECT_EQ(columnTexts(*d.LibraryList(), 0), (std::vector<std::string>{"Basic", "Filters"}));
    EXPECT_EQ(SelectCamDlg::GetCurrentLibrary(), "Basic");
    EXPECT_EQ(columnTexts(*d.CamList(), 0), (std::vector<std::string>{"Gain", "Rectifier"}));
    EXPECT_EQ(columnTexts(*d.CamList(), 1), (std::vector<std::string>{"Gain Stage", "Half-Wave Rectifier"}));
    EXPECT_EQ(columnTexts(*d.CamList(), 2), (std::vector<std::string>{"Yes", "No"}));

    selectRow(*d.LibraryList(), "Filters");
    EXPECT_EQ(columnTexts(*d.CamList(), 0), (std::vector<std::string>{"Gain", "Lowpass"}));
    // Gain exists in both libraries, so the first column alone could not show whether its row was
    // left over from Basic. The name column does.
    EXPECT_EQ(columnTexts(*d.CamList(), 1), (std::vector<std::string>{"Filter Gain Stage", "Lowpass"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Browser, EmptyTextsTellWhyAListIsEmpty)
{
    SelectCamDlg& d = open();
    // The text depends on what the list was filled with: an empty library name gives one reason, a
    // library folder without CAMs the other.
    d.FillCamList("");
    EXPECT_EQ(d.CamList()->GetEmptyText(), "No Library Selected");
    EXPECT_EQ(d.CamList()->GetItemCount(), 0);
    std::filesystem::create_directory(program.libraries() + "Empty");
    d.FillCamList("Empty");
    EXPECT_EQ(d.CamList()->GetEmptyText(), "No CAMs Found");
    // The library list has its text ready even though it holds rows here.
    EXPECT_EQ(d.LibraryList()->GetEmptyText(), "No Libraries Found");
}

TEST_F(Browser, OpensOnTheLibraryChosenLastOrTheFirstWhenItIsGone)
{
    openOn("Filters");
    // The choice has to outlive the dialog, so the old one is destroyed before the next is built.
    dlg.reset();
    SelectCamDlg& again = open();
    EXPECT_EQ(again.LibraryList()->GetSelectedRow(), rowOf(*again.LibraryList(), "Filters"));
    EXPECT_EQ(columnTexts(*again.CamList(), 0), (std::vector<std::string>{"Gain", "Lowpass"}));
    dlg.reset();
    // With its folder gone Filters can no longer be selected. Row 0, which is Basic, takes its
    // place, and the current library has to follow.
    std::filesystem::remove_all(program.libraries() + "Filters");
    SelectCamDlg& third = open();
    EXPECT_EQ(third.LibraryList()->GetSelectedRow(), 0);
    EXPECT_EQ(SelectCamDlg::GetCurrentLibrary(), "Basic");
}

TEST_F(Browser, AnUnapprovedRowIsRedOnPinkAndYesIsDarkGreen)
{
    // set tells whether colours apply at all. An expected QColor() means that colour is left
    // alone, so Yes in column 2 changes the text and not the background. A No row gives the same
    // pair in columns 0 and 2, because the whole row is marked and not just the approval cell.
    struct Case
    {
        const char* approved;
        int column;
        bool set;
        QColor text, background;
    } cases[] = {
        {"No", 0, true, QColor(180, 0, 0), QColor(230, 215, 215)},
        {"No", 2, true, QColor(180, 0, 0), QColor(230, 215, 215)},
        {"Yes", 2, true, QColor(0, 75, 0), QColor()},
        {"Yes", 0, false, QColor(), QColor()},
        {"Yes", 1, false, QColor(), QColor()},
    };
    for (const Case& c : cases) {
        // set has no start value, so CamCellColours must write it on each call, also when no
        // colour applies.
        bool set;
        QColor text, background;
        SelectCamDlg::CamCellColours(c.approved, c.column, set, text, background);
        EXPECT_EQ(set, c.set) << c.approved << " " << c.column;
        EXPECT_EQ(text, c.text) << c.approved << " " << c.column;
        EXPECT_EQ(background, c.background) << c.approved << " " << c.column;
    }

    // As painted: the background of the unapproved row's name cell.
    SelectCamDlg& d = openOn("Basic");
    CListCtrlEx& list = *d.CamList();
    // A selected row would be painted in the selection's colour and hide the one under test.
    list.clearSelection();
    const QRect cell = list.visualItemRect(list.topLevelItem(rowOf(list, "Rectifier")));
    const QImage image = list.viewport()->grab().toImage();
    // Four pixels inside the right edge of column 1, where a short name leaves bare background.
    // With widths of 100 and 150 that is x = 246.
    const QPoint inside(list.columnWidth(0) + list.columnWidth(1) - 4, cell.center().y());
    EXPECT_EQ(QColor(image.pixel(inside)), QColor(230, 215, 215));
}

TEST_F(Browser, SelectingACamEnablesTheButtonsAndAnotherLibraryDisablesThem)
{
    SelectCamDlg& d = openOn("Basic");
    EXPECT_FALSE(d.CreateButton()->isEnabled());
    EXPECT_FALSE(d.DocumentationButton()->isEnabled());
    selectRow(*d.CamList(), "Gain");
    EXPECT_TRUE(d.CreateButton()->isEnabled());
    EXPECT_TRUE(d.DocumentationButton()->isEnabled());
    // Another library refills the CAM list and drops its selection, so the buttons have nothing
    // left to act on.
    selectRow(*d.LibraryList(), "Filters");
    EXPECT_FALSE(d.CreateButton()->isEnabled());
    EXPECT_FALSE(d.DocumentationButton()->isEnabled());
}

TEST_F(Browser, CreateHandsTheHostACamOfItsLibraryWithAQualifiedIdOfItsOwn)
{
    SelectCamDlg& d = openOn("Filters");
    selectRow(*d.CamList(), "Gain");
    d.CreateButton()->click();
    // The click hides the dialog but does not destroy it, since dlg still owns it; that is why its
    // result can be read next.
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(host.inserted.size(), 1u);
    CAMg* filters = host.inserted[0];
    EXPECT_EQ(filters->GetLibraryName(), "Filters");
    EXPECT_EQ(filters->GetLibraryQualifiedId('_'), "Filters_Gain");
    // The module name ends in a blank that the browser's name column does not show.
    EXPECT_EQ(filters->GetModuleName(), "Filter Gain Stage ");
    EXPECT_EQ(filters->GetInstanceName(), "Gain1");
    EXPECT_EQ(filters->GetName(), "Gain");
    // The button leaves the flag for opening the dialog set, and unlike a drag it starts no wait
    // for a placement.
    EXPECT_TRUE(SelectCamDlg::GetOpenDialogAfterInsert());
    EXPECT_FALSE(SelectCamDlg::IsWaitingForPlacement());

    SelectCamDlg& second = openOn("Basic");
    selectRow(*second.CamList(), "Gain");
    second.CreateButton()->click();
    ASSERT_EQ(host.inserted.size(), 2u);
    CAMg* basic = host.inserted[1];
    EXPECT_EQ(basic->GetLibraryQualifiedId('_'), "Basic_Gain");
    // Both CAMs share one module id, so only the library prefix tells them apart, and their
    // instance names must differ as well. filters is read after the dialog that created it is
    // gone, so the CAM has to outlive that dialog.
    EXPECT_EQ(basic->GetModuleId(), filters->GetModuleId());
    EXPECT_NE(basic->GetInstanceName(), filters->GetInstanceName());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Browser, NothingIsCreatedWithoutASelectedCam)
{
    SelectCamDlg& d = openOn("Basic");
    EXPECT_FALSE(d.CreateSelectedCam(true));
    // With no CAM selected the drag must not start: the host gets nothing, and no wait begins that
    // would need ending.
    d.BeginDrag();
    EXPECT_TRUE(host.inserted.empty());
    EXPECT_FALSE(SelectCamDlg::IsWaitingForPlacement());
}

TEST_F(Browser, ADoubleClickClosesTheBrowserAndCreatesTheCam)
{
    SelectCamDlg& d = openOn("Basic");
    CListCtrlEx& list = *d.CamList();
    const QPoint at = list.visualItemRect(list.topLevelItem(rowOf(list, "Rectifier"))).center();
    // The platform's order: down, up, double click, up.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // A mouse event carries the button state after the event, so a release passes no button,
        // while a press and a double click pass the left one.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &e);
    }
    // Exactly one CAM: the first press and release may only select, and the last release comes
    // when the browser has already closed.
    ASSERT_EQ(host.inserted.size(), 1u);
    EXPECT_EQ(host.inserted[0]->GetLibraryQualifiedId('_'), "Basic_Rectifier");
    EXPECT_FALSE(d.isVisible());
}

TEST_F(Browser, ADragGivesTheMainWindowTheMouseUntilThePlacementEnds)
{
    QMainWindow main;
    main.show();
    main.setEnabled(false); // as the browser's modal run leaves it
    SelectCamDlg& d = openOn("Basic");
    selectRow(*d.CamList(), "Gain");
    CListCtrlEx& list = *d.CamList();
    const QPoint from = list.visualItemRect(list.topLevelItem(rowOf(list, "Gain"))).center();
    QMouseEvent press(QEvent::MouseButtonPress, from, list.viewport()->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &press);
    // A move becomes a drag only beyond the start distance, and the extra 5 pixels take it past
    // that limit. With a distance of 10 the mouse goes 15 pixels down.
    const QPoint to = from + QPoint(0, QApplication::startDragDistance() + 5);
    // No button changes during a move, so the event names none; the held left button appears only
    // in the state argument.
    QMouseEvent move(QEvent::MouseMove, to, list.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);

    ASSERT_EQ(host.inserted.size(), 1u);
    EXPECT_EQ(host.inserted[0]->GetLibraryQualifiedId('_'), "Basic_Gain");
    // The host already has the CAM while the wait goes on. The browser stays visible but takes no
    // input, and the main window is enabled in its place.
    EXPECT_TRUE(SelectCamDlg::IsWaitingForPlacement());
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.isEnabled());
    EXPECT_TRUE(main.isEnabled());

    // Undoes the swap: the browser takes input again, and the main window returns to the disabled
    // state of the modal run.
    SelectCamDlg::EndPlacementWait();
    EXPECT_FALSE(SelectCamDlg::IsWaitingForPlacement());
    EXPECT_TRUE(d.isEnabled());
    EXPECT_FALSE(main.isEnabled());
}

TEST_F(Browser, ADragThatCreatesNothingEndsTheWaitAtOnce)
{
    QMainWindow main;
    main.show();
    main.setEnabled(false);
    host.accept = false; // no view takes new CAMs
    SelectCamDlg& d = openOn("Basic");
    selectRow(*d.CamList(), "Gain");
    // No CAM means no placement whose end could undo the swap of the enabled windows, so BeginDrag
    // has to do it before it returns.
    d.BeginDrag();
    EXPECT_FALSE(SelectCamDlg::IsWaitingForPlacement());
    EXPECT_TRUE(d.isEnabled());
    EXPECT_FALSE(main.isEnabled());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, vemo::MessageKind::Error);
}

TEST_F(Browser, TheRunDisablesTheMainWindowUntilTheBrowserCloses)
{
    QMainWindow main;
    main.show();
    // Both start with the value that fails the checks below, so a driver that is never called
    // cannot pass the test.
    bool disabledMeanwhile = false, modal = true;
    // The driver runs during DoModal and clicks Close, so the call returns without a user.
    // SetDriver hands back the former driver, which is put back afterwards so that later tests do
    // not call this lambda.
    const SelectCamDlg::Driver before = SelectCamDlg::SetDriver([&](SelectCamDlg& d) {
        disabledMeanwhile = !main.isEnabled();
        // Not modal to the toolkit, so that a drag can hand the main window the mouse.
        modal = d.isModal();
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == "Close")
                QTest::mouseClick(b, Qt::LeftButton);
    });
    dlg = std::make_unique<SelectCamDlg>();
    EXPECT_EQ(dlg->DoModal(), QDialog::Rejected);
    SelectCamDlg::SetDriver(before);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_FALSE(modal);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(Browser, ACorruptedCamIsReportedAndSkipped)
{
    // The file must exist before the library is selected, because filling the CAM list is what
    // reads it and raises the message.
    vemo::test::writeFileBytes(program.libraries() + "Basic/Empty.cam", "");
    SelectCamDlg& d = openOn("Basic");
    EXPECT_EQ(columnTexts(*d.CamList(), 0), (std::vector<std::string>{"Gain", "Rectifier"}));
    ASSERT_FALSE(messages.shown.empty());
    // The path in the message loses its extension but keeps the dot. Only the last message is
    // compared, so the same report may come more than once.
    EXPECT_EQ(messages.shown.back().text, "Corrupted CAM:  " + program.libraries() + "Basic/Empty.");
    EXPECT_EQ(messages.shown.back().caption, "Could not read CAM");
}

TEST_F(Browser, ACamThatDoesNotLoadIsReportedAndItsErrorsWritten)
{
    // These two lines are enough for Broken to get a row, so the failure comes only when the CAM
    // is loaded to be created.
    vemo::test::writeFileBytes(program.libraries() + "Basic/Broken.cam", "MODULE:\nMODULE_NAME: x\n");
    SelectCamDlg& d = openOn("Basic");
    selectRow(*d.CamList(), "Broken");
    EXPECT_FALSE(d.CreateSelectedCam(true));
    EXPECT_TRUE(host.inserted.empty());
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().caption, "QuorlexDesigner2");
    EXPECT_TRUE(std::filesystem::exists(GetProgramLogFolder() + "load_error.txt"));
}

TEST_F(Browser, TheDocumentationPathNeverLeavesTheLibrariesFolder)
{
    const std::string root = program.libraries();
    vemo::test::writeFileBytes(root + "Basic/Gain.html", "help");
    vemo::test::writeFileBytes(program.path() + "/outside.html", "elsewhere");
    // The link itself lies inside the folder and its target outside, so comparing the path texts
    // is not enough: the link has to be resolved.
    std::filesystem::create_symlink(program.path() + "/outside.html", root + "Basic/Rectifier.html");
    // found stands for a non-empty path. Basic with ../../outside leads to the same place as ..
    // with outside, one step above the root, so the library and the CAM name both need checking.
    struct Case
    {
        const char* library;
        const char* cam;
        bool found;
    } cases[] = {
        {"Basic", "Gain", true},  {"Basic", "Rectifier", false}, // a link that points out of the folder
        {"..", "outside", false}, {"Basic", "../../outside", false}, {"Basic", "Missing", false},
    };
    for (const Case& c : cases) {
        const std::string path = SelectCamDlg::DocumentationPath(root, c.library, c.cam);
        EXPECT_EQ(!path.empty(), c.found) << c.library << "/" << c.cam;
    }

    std::vector<std::string> opened;
    // Records the path instead of showing the document, and true tells the dialog that this
    // worked. The former opener is restored at the end, as this one refers to the local opened.
    auto previous = SelectCamDlg::SetDocumentOpener([&](const std::string& p) {
        opened.push_back(p);
        return true;
    });
    SelectCamDlg& d = openOn("Basic");
    selectRow(*d.CamList(), "Gain");
    d.DocumentationButton()->click();
    ASSERT_EQ(opened.size(), 1u);
    // Compared as paths, so a doubled separator makes no difference.
    EXPECT_EQ(std::filesystem::path(opened[0]), std::filesystem::path(root + "Basic/Gain.html"));
    selectRow(*d.CamList(), "Rectifier");
    d.DocumentationButton()->click();
    // Still the one path from the first click. The message names the place in the library where
    // the document was looked for, not the link's target.
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Documentation for this CAM is not available:  \n" + root + "Basic/Rectifier.html");
    EXPECT_EQ(messages.shown[0].caption, "QuorlexDesigner2");
    SelectCamDlg::SetDocumentOpener(previous);
}

TEST_F(Browser, ThePlacementIsKeptAndPulledBackOntoTheScreen)
{
    SelectCamDlg& d = open();
    d.move(40, 50);
    // Closing is what writes the placement. The frame's corner is stored, and pos() gives that
    // same corner, so the next browser reports 40, 50 again.
    d.reject();
    EXPECT_EQ(vemo::GetProfileInt("SelectCam", "x1", -1), d.frameGeometry().left());
    EXPECT_EQ(vemo::GetProfileInt("SelectCam", "y1", -1), d.frameGeometry().top());
    EXPECT_EQ(vemo::GetProfileInt("SelectCam", "showCmd", -1), vemo::kShowNormal);
    SelectCamDlg& again = open();
    EXPECT_EQ(again.pos(), QPoint(40, 50));
    again.reject();

    int sw, sh;
    vemo::screenSize(sw, sh);
    // Puts the stored corner 500 pixels beyond both screen edges. The browser must then open with
    // its corner one icon's width and height inside them.
    vemo::WriteProfileInt("SelectCam", "x1", sw + 500);
    vemo::WriteProfileInt("SelectCam", "y1", sh + 500);
    SelectCamDlg& off = open();
    EXPECT_EQ(off.pos(), QPoint(sw - vemo::kIconWidth, sh - vemo::kIconHeight));
    off.reject();

    // off.reject() has just stored the pulled-back corner. With one value missing the others must
    // not be used either, so the browser has to open somewhere else.
    vemo::DeleteProfileEntry("SelectCam", "y2");
    SelectCamDlg& partial = open();
    EXPECT_NE(partial.pos(), QPoint(sw - vemo::kIconWidth, sh - vemo::kIconHeight));
}

TEST(WindowPlacement, OnlyACornerBeyondTheScreenIsPulledBack)
{
    // On a screen of 800 by 600 the limits are 768 and 568, 32 less on each axis. A corner exactly
    // on the limit stays and 769 goes back to 768. The axes are handled apart: 5000, -10 becomes
    // 768, -10, so a negative value is left alone.
    struct Case
    {
        int x1, y1, x1After, y1After;
    } cases[] = {
        {10, 20, 10, 20},     {767, 567, 767, 567},  {768, 568, 768, 568},
        {769, 600, 768, 568}, {5000, -10, 768, -10},
    };
    for (const Case& c : cases) {
        vemo::StoredPlacement p;
        p.x1 = c.x1;
        p.y1 = c.y1;
        p.x2 = 900;
        p.y2 = 700;
        vemo::keepCornerOnScreen(p, 800, 600);
        EXPECT_EQ(p.x1, c.x1After) << c.x1;
        EXPECT_EQ(p.y1, c.y1After) << c.y1;
        // The far corner does not move along, so pulling the near one back changes the stored
        // size.
        EXPECT_EQ(p.x2, 900);
        EXPECT_EQ(p.y2, 700);
    }
}

// The browser lays out to its font: the buttons hold their texts and every column its title.
TEST_F(Browser, ButtonsAndColumnTitlesHoldTheirTexts)
{
    SelectCamDlg& d = openOn("Basic");
    for (QPushButton* b : d.findChildren<QPushButton*>())
        EXPECT_LE(vemo::TextWidthNeeded(b), b->width()) << b->text().toStdString();
    // The cast gives both entries one pointer type, without which the braced list would have no
    // type to deduce.
    for (CListCtrlEx* list : {d.LibraryList(), static_cast<CListCtrlEx*>(d.CamList())})
        for (int c = 0; c < list->header()->count(); ++c)
            EXPECT_GE(list->columnWidth(c), list->header()->sectionSizeHint(c)) << c;
}
